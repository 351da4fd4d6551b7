// Bulk loaders of the test-site page: the whole knowledge tree and all its tags in two queries.

#include <QDebug>
#include <QSqlQuery>

#include "core/Logging.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

namespace {
// Reads by position, so it serves only statements that return treeId, faId, name, con, descript in
// that order, as getKnowledgeTree's does.
KnowledgeNode knowledgeNodeOf(const QSqlQuery &q)
{
    KnowledgeNode node;
    node.treeId = q.value(0).toInt();
    node.parentId = q.value(1).toInt();
    node.name = q.value(2).toString();
    node.content = q.value(3).toString();
    node.description = q.value(4).toString();
    return node;
}
} // namespace

// Nodes are appended in rowid order to whatever list already holds, so the caller clears it if
// needed.
int SqliteClass::getKnowledgeTree(QVector<KnowledgeNode> &list)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runQuery(q, QStringLiteral("select treeId,faId,name,con,descript from kTree order by rowid"), {})) {
        qCWarning(lcCore) << lastErrorText();
        return -1;
    }
    while (q.next())
        list.append(knowledgeNodeOf(q));
    return 0;
}

int SqliteClass::getAllKnowledgeTags(QVector<KnowledgeTag> &list)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // All tags come in one query; rowid order keeps them in the order they were stored.
    if (!runQuery(q, QStringLiteral("select treeId,tId,tagName from kTags order by rowid"), {})) {
        qCWarning(lcCore) << lastErrorText();
        return -1;
    }
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()});
    return 0;
}
