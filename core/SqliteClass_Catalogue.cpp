// What the paper, test-site, exam and video pages list before any question is loaded:
// papers of a paper set, the knowledge tree, the question types of a paper or tag, the
// lesson catalogue, and the download state of a lesson.

#include "core/SqliteClass.h"

#include <QDebug>
#include <QSqlQuery>

#include "core/ExamSectionData.h"
#include "core/Logging.h"
#include "core/SqliteClass_p.h"

int SqliteClass::getPaperCategories(QVector<PaperEntry> &list, int faId, int hType, PaperBank bank)
{
    // The table of the bank's papers, and the papers' kind within it under a title category.
    QString table;
    int proType = 0;
    switch (bank) {
    case PaperBank::Predicted:
        table = QStringLiteral("ytCate");
        proType = 4;
        break;
    case PaperBank::Circled:
        table = QStringLiteral("ytCate");
        proType = 9;
        break;
    case PaperBank::Secret:
        table = QStringLiteral("mjCate");
        break;
    }
    // Only the three cases above set a table, so any other bank value leaves it empty and fails
    // here; the error text carries the bank's number, for example "getPaperCategories:7" for a
    // value of 7.
    if (table.isEmpty()) {
        setLastErrorText(QStringLiteral("getPaperCategories:%1").arg(int(bank)));
        qCWarning(lcCore) << lastErrorText();
        return -1;
    }
    QString statement;
    QVariantList values;
    // With hType 0 every paper under faId is listed whatever its kind; otherwise H_type and
    // proType must both match. For the secret bank proType stays 0, so only rows with proType 0
    // qualify.
    if (hType == 0) {
        // Only the table name is spliced into the text, and only from the two fixed names above;
        // faId and the other filters are bound as values.
        statement = QStringLiteral("select cateId,cateName  from %1 where faId = ? order by ord ").arg(table);
        values = {faId};
    } else {
        statement = QStringLiteral("select cateId,cateName  from %1 where faId = ? and H_type = ? and proType = ? "
                                   "order by ord ").arg(table);
        values = {faId, hType, proType};
    }
    // The lock is taken only once the statement is ready, and it is held until the rows are read.
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, statement, values)) {
        qCWarning(lcCore) << lastErrorText();
        return -1;
    }
    // Rows are appended to what list already holds, so a caller that reuses a list gets the old
    // entries too.
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString()});
    return 0;
}

// Only the direct children of faId are read, one level of the tree; a deeper tree needs a call per
// node.
int SqliteClass::getKnowledgeNodes(QVector<KnowledgeNode> &list, int faId)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select treeId,faId,name,con,descript from kTree where faId = ? "), {faId})) {
        qCWarning(lcCore) << lastErrorText();
        return -1;
    }
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()});
    return 0;
}

// The statement must return a question type id as its first column and take exactly one bound
// value. Each row becomes a section allocated here and handed over in list, which keeps no other
// pointer to it.
int SqliteClass::sectionsOfTypes(QList<ExamSectionData *> &list, const QString &statement, int id)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, statement, {id})) {
        qCWarning(lcCore) << lastErrorText();
        return -1;
    }
    while (q.next()) {
        auto *section = new ExamSectionData;
        section->queTypeId = q.value(0).toInt();
        // The type details are looked up while the lock is still held. A type id with no entry
        // still gets a section, with an empty caption and description.
        if (const QuestionTypeInfo *info = typeInfoLocked(section->queTypeId)) {
            section->caption = info->queTypeName;
            section->description = info->memo;
        }
        list.append(section);
    }
    return 0;
}

int SqliteClass::getPaperQuestionTypes(QList<ExamSectionData *> &list, int paperId)
{
    return sectionsOfTypes(list,
                           QStringLiteral("select DISTINCT (queTypeId) from ytCateList where cateId =? ORDER BY queTypeId"),
                           paperId);
}

int SqliteClass::getTagQuestionTypes(QList<ExamSectionData *> &list, int tagId)
{
    return sectionsOfTypes(list,
                           QStringLiteral("select DISTINCT (queTypeId) from kTagsQue where tId =? ORDER BY queTypeId"),
                           tagId);
}

int SqliteClass::getVideoCategories(QVector<LessonCategory> &list)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    // Only top-level lesson categories (faid '0') are read. Because of select *, the columns are
    // read by position and depend on the table's column order.
    if (!runQuery(q, QStringLiteral("select * from vCate where faid = '0' order by ord ")))
        return -1;
    // vCate: cateId, cateName, ...
    while (q.next())
        list.append({q.value(0).toInt(), q.value(1).toString()});
    return 0;
}

int SqliteClass::getVideoLessons(int cateId, QVector<LessonEntry> &list)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    // The columns are taken by position from select *, so the indexes below depend on the column
    // order listed here.
    if (!runQuery(q, QStringLiteral("select * from vCateList where cateId = ? order by ord "), {cateId}))
        return -1;
    // vCateList: cateListId, cateId, title, ord, teacher, duration, url, choose, VideoSize,
    // PlaybackProgress, LocalVideoPath, EndTime.
    while (q.next()) {
        LessonEntry lesson;
        lesson.lessonId = q.value(0).toInt();
        lesson.title = q.value(2).toString();
        lesson.url = q.value(6).toString();
        // The stored choose value is turned into a state here, and setVideoChosen writes it back
        // through toStored, so the two mappings must stay inverse.
        lesson.state = lessonStateFromStored(q.value(7).toInt());
        lesson.videoSize = q.value(8).toString();
        lesson.playbackProgress = q.value(9).toString();
        lesson.localVideoPath = q.value(10).toString();
        lesson.endTime = SqlText::parseTime(q.value(11));
        list.append(lesson);
    }
    return 0;
}

int SqliteClass::setVideoChosen(int cateListId, LessonState choose)
{
    const QString statement = QStringLiteral("update vCateList set choose = ? where cateListId = ?");
    qCDebug(lcCore) << "\"" + statement + "\"" << toStored(choose) << cateListId;
    // The state is written as the text of its stored number, for example "2" for a stored value of
    // 2.
    return execSql(statement, {QString::number(toStored(choose)), cateListId}) ? 0 : -1;
}

int SqliteClass::saveVideoProgress(int cateListId, const QString &videoSize, const QString &playbackProgress,
                                   const QString &localVideoPath)
{
    const QString statement = QStringLiteral(
        "update vCateList set VideoSize = ? ,PlaybackProgress = ?,LocalVideoPath = ?  where cateListId = ?");
    qCDebug(lcCore) << "mysql:" << statement << videoSize << playbackProgress << localVideoPath << cateListId;
    return execSql(statement, {SqlText::text(videoSize), SqlText::text(playbackProgress),
                               SqlText::text(localVideoPath), cateListId}) ? 0 : -1;
}
