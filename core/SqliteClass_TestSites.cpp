// Bulk loaders of the test-site page: the whole knowledge tree and all its tags in two queries.

#include <QDebug>
#include <QSqlQuery>

#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

namespace {
int readRows(SqliteClass *db, QSqlQuery &q, QList<SqliteData *> &list, int columns)
{
    while (q.next()) {
        auto *record = new SqliteData;
        for (int i = 0; i < columns; ++i)
            record->text[i] = q.value(i).toString();
        list.append(record);
    }
    Q_UNUSED(db)
    return 0;
}
} // namespace

int SqliteClass::getKnowledgeTree(QList<SqliteData *> &list)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runQuery(q, QStringLiteral("select treeId,faId,name,con,descript from kTree order by rowid"), {})) {
        qDebug() << lastErrorText();
        return -1;
    }
    return readRows(this, q, list, 5);
}

int SqliteClass::getAllKnowledgeTags(QList<SqliteData *> &list)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runQuery(q, QStringLiteral("select treeId,tId,tagName from kTags order by rowid"), {})) {
        qDebug() << lastErrorText();
        return -1;
    }
    return readRows(this, q, list, 3);
}
