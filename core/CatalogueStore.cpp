// What the paper, test-site, exam and video pages list before any question is loaded:
// papers of a paper set, the knowledge tree (also in bulk, for the test-site page), the
// question types of a paper or tag, the questions per type of the chapters chosen for an exam,
// the lesson catalogue, and the download state of a lesson.

#include "core/CatalogueStore.h"

#include <QDebug>
#include <QStringList>

#include "core/Logging.h"
#include "core/PaperStore.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

namespace {
// Fills a node from a row whose columns are treeId, faId, name, con and descript, in that order,
// as knowledgeTree selects them; the row's faId becomes the node's parentId.
KnowledgeNode knowledgeNodeOf(const BankStatement &q)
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

CatalogueStore SqliteClass::catalogue()
{
    // Each call hands out a new store that holds only a connection made from this bank.
    return CatalogueStore(BankConnection(*this));
}

BankResult<QVector<PaperEntry>> CatalogueStore::papers(int faId, int hType, PaperBank bank)
{
    // The table of the bank's papers (the chapters of its question tables), and the papers'
    // kind within it under a title category, as stored.
    int proType = 0;
    // The bank decides the proType filter: Predicted gives 4 and Circled gives 9, while Secret
    // leaves 0. The value is bound only when hType is non-zero. Any other bank is refused before a
    // statement runs or the lock is taken.
    switch (bank) {
    case PaperBank::Predicted:
        proType = 4;
        break;
    case PaperBank::Circled:
        proType = 9;
        break;
    case PaperBank::Secret:
        break;
    default: {
        // The error text puts the bank, as its integer, after the "getPaperCategories:" tag, and
        // it is logged as well as returned.
        const BankError error{QStringLiteral("getPaperCategories:%1").arg(int(bank))};
        qCWarning(lcCore) << error.text;
        return error;
    }
    }
    // The table name is the bank's question-table prefix followed by "Cate", so each bank reads
    // its own paper table.
    const QString table = PaperStore::tablePrefix(questionTablesOf(bank)) + QStringLiteral("Cate");
    QString statement;
    QVariantList values;
    // With hType 0 only faId is bound, and every paper under it is listed. Otherwise faId, hType
    // and proType are bound in the order of the three placeholders, and all three filters apply
    // together.
    if (hType == 0) {
        statement = QStringLiteral("select cateId,cateName  from %1 where faId = ? order by ord ").arg(table);
        values = {faId};
    } else {
        statement = QStringLiteral("select cateId,cateName  from %1 where faId = ? and H_type = ? and proType = ? "
                                   "order by ord ").arg(table);
        values = {faId, hType, proType};
    }
    // The lock lives until the method returns, so it covers the run, every next() and the final
    // end().
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(statement, values);
    if (!q) {
        qCWarning(lcCore) << q.error();
        return q.bankError();
    }
    QVector<PaperEntry> list;
    while (q->next())
        list.append({q->value(0).toInt(), q->value(1).toString()});
    // A failure reported by end() wins over the rows already read: the caller gets the error and
    // no partial list.
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<QVector<KnowledgeNode>> CatalogueStore::knowledgeNodes(int faId)
{
    SqlLock lock(&m_bank);
    // The statement has no order by, so the children of faId come in whatever order SQLite returns
    // them. knowledgeTree orders by rowid instead.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select treeId,faId,name,con,descript from kTree where faId = ? "), {faId});
    if (!q) {
        qCWarning(lcCore) << q.error();
        return q.bankError();
    }
    QVector<KnowledgeNode> list;
    while (q->next())
        list.append({q->value(0).toInt(), q->value(1).toInt(), q->value(2).toString(), q->value(3).toString(),
                     q->value(4).toString()});
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<QVector<KnowledgeNode>> CatalogueStore::knowledgeTree()
{
    SqlLock lock(&m_bank);
    // Ordering by rowid returns the nodes in the order they were stored, as the header promises
    // for the test-site tree.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select treeId,faId,name,con,descript from kTree order by rowid"), {});
    if (!q) {
        qCWarning(lcCore) << q.error();
        return q.bankError();
    }
    QVector<KnowledgeNode> list;
    while (q->next())
        list.append(knowledgeNodeOf(*q));
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<QVector<KnowledgeTag>> CatalogueStore::allKnowledgeTags()
{
    SqlLock lock(&m_bank);
    // Each tag carries its node (treeId), its own id (tId) and its name, in the order the
    // aggregate is filled.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select treeId,tId,tagName from kTags order by rowid"), {});
    if (!q) {
        qCWarning(lcCore) << q.error();
        return q.bankError();
    }
    QVector<KnowledgeTag> list;
    while (q->next())
        list.append({q->value(0).toInt(), q->value(1).toInt(), q->value(2).toString()});
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

// The statement must select the question type id as its first column and take exactly one
// placeholder, which id fills. Every row becomes one section, in the statement's own order.
BankResult<QVector<ExamSectionData>> CatalogueStore::sectionsOfTypes(const QString &statement, int id)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(statement, {id});
    if (!q) {
        qCWarning(lcCore) << q.error();
        return q.bankError();
    }
    QVector<ExamSectionData> list;
    while (q->next()) {
        ExamSectionData section;
        section.queTypeId = q->value(0).toInt();
        // The type's name and memo are looked up while the lock is still held. A type the bank
        // does not know leaves caption and description empty, but the section is still listed.
        if (const QuestionTypeInfo *info = m_bank.typeInfoLocked(section.queTypeId)) {
            section.caption = info->queTypeName;
            section.description = info->memo;
        }
        list.append(section);
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<QVector<ExamSectionData>> CatalogueStore::paperQuestionTypes(int paperId)
{
    // Predicted and circled papers list their groups in ytCateList. DISTINCT with ORDER BY yields
    // each type once, in ascending order.
    return sectionsOfTypes(QStringLiteral("select DISTINCT (queTypeId) from ytCateList where cateId =? ORDER BY queTypeId"),
                           paperId);
}

BankResult<QVector<ExamSectionData>> CatalogueStore::tagQuestionTypes(int tagId)
{
    // A tag's questions are listed in kTagsQue under its tId, so the sections come from the tag's
    // own questions.
    return sectionsOfTypes(QStringLiteral("select DISTINCT (queTypeId) from kTagsQue where tId =? ORDER BY queTypeId"),
                           tagId);
}

BankResult<QVector<ExamSectionData>> CatalogueStore::secretPaperQuestionTypes(int paperId)
{
    // Secret papers read mjCateList instead of ytCateList, keyed by cateId like the other papers.
    return sectionsOfTypes(QStringLiteral("select DISTINCT (queTypeId) from mjCateList where cateId =? ORDER BY queTypeId"),
                           paperId);
}

BankResult<QMap<int, int>> CatalogueStore::countQuestionsPerTypeOfChapters(const QList<int> &cateIds)
{
    QMap<int, int> counts;
    // In slices, well below the number of values one statement may bind.
    const int slice = 400;
    // Chapters are taken 400 at a time: 900 ids run three statements, on entries 0–399, 400–799
    // and 800–899. An empty list runs no statement and returns an empty map.
    for (int first = 0; first < cateIds.size(); first += slice) {
        const QList<int> ids = cateIds.mid(first, slice);
        QStringList marks;
        QVariantList values;
        // Each id gets one "?" and is bound rather than pasted into the text. The marks are joined
        // with commas into the in (...) list.
        for (int id : ids) {
            marks << QStringLiteral("?");
            values << id;
        }
        // The lock is taken per slice and released at the end of each pass, so it is free between
        // statements.
        SqlLock lock(&m_bank);
        // A question counts when its group (cateListId) belongs to one of the chapters and its
        // IsDel is not '1'. The rows are grouped by the group's queTypeId.
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select b.queTypeId, count(a.queId) from tQue a, tCateList b where a.cateListId = "
                                     "b.cateListId and a.IsDel != '1' and b.cateId in (%1) group by b.queTypeId")
                          .arg(marks.join(QLatin1Char(','))),
                      values, BankConnection::preparedForList(values.size()));
        if (!q)
            return q.bankError();
        // Counts add up across slices: a type with 12 questions in the first slice and 5 in the
        // second ends at 17.
        while (q->next())
            counts[q->value(0).toInt()] += q->value(1).toInt();
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    return counts;
}

BankResult<QVector<LessonCategory>> CatalogueStore::lessonCategories()
{
    SqlLock lock(&m_bank);
    // Top categories are those whose faid is '0', ordered by ord. Because of select *, only the
    // column positions matter: cateId first, cateName second.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select * from vCate where faid = '0' order by ord "));
    if (!q)
        return q.bankError();
    QVector<LessonCategory> list;
    // vCate: cateId, cateName, ...
    while (q->next())
        list.append({q->value(0).toInt(), q->value(1).toString()});
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<QVector<LessonEntry>> CatalogueStore::lessons(int cateId)
{
    SqlLock lock(&m_bank);
    // Columns are read by position from select *, so the table's column order must match the list
    // below. ord, teacher and duration are not kept.
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select * from vCateList where cateId = ? order by ord "), {cateId});
    if (!q)
        return q.bankError();
    QVector<LessonEntry> list;
    // vCateList: cateListId, cateId, title, ord, teacher, duration, url, choose, VideoSize,
    // PlaybackProgress, LocalVideoPath, EndTime.
    while (q->next()) {
        LessonEntry lesson;
        lesson.lessonId = q->value(0).toInt();
        lesson.title = q->value(2).toString();
        lesson.url = q->value(6).toString();
        // The stored choose value becomes a LessonState through lessonStateFromStored, and EndTime
        // goes through SqlText::parseTime.
        lesson.state = lessonStateFromStored(q->value(7).toInt());
        lesson.videoSize = q->value(8).toString();
        lesson.playbackProgress = q->value(9).toString();
        lesson.localVideoPath = q->value(10).toString();
        lesson.endTime = SqlText::parseTime(q->value(11));
        list.append(lesson);
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<> CatalogueStore::setVideoChosen(int cateListId, LessonState choose)
{
    const QString statement = QStringLiteral("update vCateList set choose = ? where cateListId = ?");
    // The debug line shows the quoted statement followed by the stored choice and the lesson id,
    // in the order they are bound.
    qCDebug(lcCore) << "\"" + statement + "\"" << toStored(choose) << cateListId;
    SqlLock lock(&m_bank);
    // The choice is stored as the decimal text of toStored(choose), not as an integer; the lesson
    // id fills the where clause.
    return m_bank.exec(statement, {QString::number(toStored(choose)), cateListId});
}

BankResult<> CatalogueStore::saveVideoProgress(int cateListId, const QString &videoSize, const QString &playbackProgress,
                                               const QString &localVideoPath)
{
    const QString statement = QStringLiteral(
        "update vCateList set VideoSize = ? ,PlaybackProgress = ?,LocalVideoPath = ?  where cateListId = ?");
    qCDebug(lcCore) << "mysql:" << statement << videoSize << playbackProgress << localVideoPath << cateListId;
    SqlLock lock(&m_bank);
    // The three texts pass through SqlText::text and are bound in the order of the set list;
    // cateListId binds last, for the where clause.
    return m_bank.exec(statement, {SqlText::text(videoSize), SqlText::text(playbackProgress),
                                          SqlText::text(localVideoPath), cateListId});
}
