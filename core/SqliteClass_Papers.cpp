// Exam papers: random draws from the main and video banks and from the chosen chapters,
// the fixed predicted, circled and secret papers, and the questions of a knowledge tag.
// Every drawn record holds one question, unanswered (status 0, empty answer).

#include "core/SqliteClass.h"

#include <QDebug>
#include <QSqlQuery>

#include "core/DataDelivery.h"
#include "core/QuestionTypes.h"
#include "core/SqliteClass_p.h"

// Hands a finished list on: to the delivery's deliverTalkQuestions when a delivery is given,
// otherwise through the sendTalkQuesion signal, so callers without a delivery still reach
// listeners.
void SqliteClass::handOverPaper(DataDelivery *delivery, int queTypeId, const QList<MainQuestion *> &questions)
{
    if (delivery)
        delivery->deliverTalkQuestions(queTypeId, questions);
    else
        emit sendTalkQuesion(queTypeId, questions);
}

// Builds one record per live question of group groupId, in the group's ord order, each record
// carrying a single question plus the header's category, group, type and shared stem. The question
// rows are read under the lock, options are filled afterwards for all of them at once, and only
// when that succeeds are the records appended to list; an empty group appends nothing and still
// returns 0.
int SqliteClass::loadExamGroup(const QString &bank, QList<MainQuestion *> &list, const MainQuestion *header,
                               int groupId)
{
    // The bank prefix is pasted into the table name, so anything but a plain identifier is refused
    // before any SQL is built; a null header is refused too because every row copies from it.
    if (!SqlText::isPlainIdentifier(bank) || !header) {
        setLastErrorText(QStringLiteral("loadExamGroup:%1").arg(bank));
        return -1;
    }
    QList<MainQuestion *> records;
    QList<QuestionData *> questions;
    {
        // The lock covers only the read of the question rows; the block closes before
        // loadOptionsOf runs.
        SqlLock lock(this);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q,
                      QStringLiteral("select queId,queText,answer,IsDel,userNote,userStatus,userAnswer,userTime,userFav,"
                                     "prompt from %1Que where cateListId = ? and IsDel != '1' order by ord")
                          .arg(bank),
                      {groupId}))
            return -1;
        while (q.next()) {
            auto *record = new MainQuestion;
            record->cateId = header->cateId;
            record->cateListId = header->cateListId;
            record->queTypeId = header->queTypeId;
            record->publicQueText = header->publicQueText;
            // The type info is looked up once per record, while the lock is still held.
            record->typeInfo = typeInfoLocked(header->queTypeId);
            auto *question = new QuestionData;
            question->queId = q.value(0).toInt();
            question->cateListId = groupId;
            question->queText = q.value(1).toString();
            question->answer = q.value(2).toString();
            question->isDel = q.value(3).toInt() != 0;
            question->userNote = q.value(4).toString();
            // Stored status and answer (columns 5 and 6) are selected but not used: every drawn
            // question starts unanswered, while note, time, favourite and prompt are kept from the
            // bank.
            question->userStatus = 0;
            question->userAnswer = QStringLiteral("");
            question->userTime = SqlText::parseTime(q.value(7));
            question->userFav = q.value(8).toInt() != 0;
            question->prompt = q.value(9).toString();
            record->questions.append(question);
            records.append(record);
            questions.append(question);
        }
    }
    // If options fail, every record built in this call is deleted and list is left as it was, so
    // the caller never gets part of a group.
    if (loadOptionsOf(questions, bank) < 0) {
        qDeleteAll(records);
        return -1;
    }
    list.append(records);
    return 0;
}

// Main bank: prefix t, so the questions come from tQue.
int SqliteClass::loadGroupQuestionsForExam(QList<MainQuestion *> &list, MainQuestion *header, int groupId)
{
    return loadExamGroup(QStringLiteral("t"), list, header, groupId);
}

// Same load from the vt bank.
int SqliteClass::loadVtGroupQuestions(QList<MainQuestion *> &list, MainQuestion *header, int groupId)
{
    return loadExamGroup(QStringLiteral("vt"), list, header, groupId);
}

// Same load from the yt bank, the one selectPaperQuestions draws from.
int SqliteClass::loadYtGroupQuestions(QList<MainQuestion *> &list, MainQuestion *header, int groupId)
{
    return loadExamGroup(QStringLiteral("yt"), list, header, groupId);
}

// Same load from the mj bank, the one selectSecretPaperQuestions draws from.
int SqliteClass::loadMjGroupQuestions(QList<MainQuestion *> &list, MainQuestion *header, int groupId)
{
    return loadExamGroup(QStringLiteral("mj"), list, header, groupId);
}

// Options of one question in the yt bank; the mj and vt loaders below differ only in the prefix.
int SqliteClass::loadYtOptions(QList<OptionData *> &list, int queId)
{
    return loadOptions(&list, queId, QStringLiteral("yt"));
}

int SqliteClass::loadMjOptions(QList<OptionData *> &list, int queId)
{
    return loadOptions(&list, queId, QStringLiteral("mj"));
}

int SqliteClass::loadVtOptions(QList<OptionData *> &list, int queId)
{
    return loadOptions(&list, queId, QStringLiteral("vt"));
}

// Reads group headers with one statement (columns: cateId, queTypeId, stem, cateListId).
int SqliteClass::readGroupHeaders(const QString &statement, const QVariantList &values, QList<GroupHeaderRow> &rows)
{
    // Rows are appended to whatever rows already holds; each statement must return its columns in
    // the order named above, since they are read by position.
    SqlLock lock(this);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!runQuery(q, statement, values))
        return -1;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt()});
    return 0;
}

int SqliteClass::drawGroups(const QString &bank, const QList<GroupHeaderRow> &rows, DataDelivery *delivery,
                            QList<MainQuestion *> *into)
{
    // Each group is loaded and handed over on its own (or appended to "into"); a group that
    // fails is left out and reported in the result, the others are still drawn.
    int result = 0;
    // One header is reused for every group: loadExamGroup copies its fields into each record it
    // builds, so overwriting it for the next row changes nothing already drawn.
    MainQuestion header;
    for (const GroupHeaderRow &row : rows) {
        // Cancellation is checked before each group: groups already handed over (or already
        // appended to into) stay where they are, and the rest are not loaded.
        if (delivery && delivery->isCancelled())
            return cancelled();
        header.cateId = row.cateId;
        header.queTypeId = row.queTypeId;
        header.cateListId = row.cateListId;
        header.publicQueText = row.stem;
        // With into, groups are gathered for the caller to hand over in one list; without it, each
        // group goes out as its own list under its type.
        if (into) {
            if (loadExamGroup(bank, *into, &header, row.cateListId) < 0)
                result = -1;
            continue;
        }
        QList<MainQuestion *> group;
        if (loadExamGroup(bank, group, &header, row.cateListId) < 0) {
            result = -1;
            continue;
        }
        handOverPaper(delivery, row.queTypeId, group);
    }
    return result;
}

int SqliteClass::drawRandomGroups(const QString &bank, int count, int queTypeId, DataDelivery *delivery)
{
    QList<GroupHeaderRow> rows;
    // count groups of this type picked at random from the bank through limit 0,count; e.g. count 5
    // with only 3 groups of the type yields 3 rows and so 3 hand-overs.
    if (readGroupHeaders(QStringLiteral("select a.cateId,b.queTypeId,b.publicQueText,b.cateListId from %1Cate a,%1CateList "
                                        "b  where  a.cateId = b.cateId and b.queTypeId =? order by random()  limit 0, ?")
                             .arg(bank),
                         {queTypeId, count}, rows)
        < 0)
        return -1;
    // Each row takes the requested type, which the where clause already requires of b.queTypeId.
    for (GroupHeaderRow &row : rows)
        row.queTypeId = queTypeId;
    return drawGroups(bank, rows, delivery, nullptr);
}

int SqliteClass::selectRandomGroups(int count, int queTypeId, DataDelivery *delivery)
{
    return drawRandomGroups(QStringLiteral("t"), count, queTypeId, delivery);
}

int SqliteClass::selectRandomVtGroups(int count, int queTypeId, DataDelivery *delivery)
{
    return drawRandomGroups(QStringLiteral("vt"), count, queTypeId, delivery);
}

int SqliteClass::drawSingleQuestions(const QString &statement, const QVariantList &values, const QString &bank,
                                     int queTypeId, bool withGroup, QList<MainQuestion *> &records)
{
    // Columns: queId, queText, answer, prompt, then (withGroup) cateId, cateListId, stem.
    QList<QuestionData *> questions;
    // Records of this call are kept apart from records so that a failure can delete exactly them
    // and leave the caller's list untouched.
    QList<MainQuestion *> drawn;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q, statement, values))
            return -1;
        while (q.next()) {
            auto *record = new MainQuestion;
            record->queTypeId = queTypeId;
            record->typeInfo = typeInfoLocked(queTypeId);
            // Category, group and stem are read only when the statement supplies columns 4 to 6;
            // otherwise the record keeps whatever MainQuestion starts with.
            if (withGroup) {
                record->cateId = q.value(4).toInt();
                record->cateListId = q.value(5).toInt();
                record->publicQueText = q.value(6).toString();
            }
            auto *question = new QuestionData;
            question->queId = q.value(0).toInt();
            question->queText = q.value(1).toString();
            question->answer = q.value(2).toString();
            question->prompt = q.value(3).toString();
            // Only the status is set here: note, answer, time and favourite are not read from the
            // bank at all.
            question->userStatus = 0;
            record->questions.append(question);
            drawn.append(record);
            questions.append(question);
        }
    }
    if (loadOptionsOf(questions, bank) < 0) {
        qDeleteAll(drawn);
        return -1;
    }
    records.append(drawn);
    return 0;
}

int SqliteClass::selectRandomQuestions(int count, int queTypeId, DataDelivery *delivery)
{
    QList<MainQuestion *> records;
    // Random questions of the type across all its groups in tQue, deleted ones left out;
    // cateListId only orders questions that tie on random().
    if (drawSingleQuestions(QStringLiteral("select tQue.queId,tQue.queText,tQue.answer,tQue.prompt from tQue,tCateList "
                                           "where  tQue.cateListId = tCateList.cateListId and tCateList.queTypeId=? and "
                                           "tQue.IsDel != '1'  order by random(),tQue.cateListId limit 0,?"),
                            {queTypeId, count}, QStringLiteral("t"), queTypeId, false, records)
        < 0)
        return -1;
    // Each question is handed over as a one-record list, so a receiver sees count separate
    // deliveries rather than one paper; unlike drawGroups, no cancellation is checked here.
    for (MainQuestion *record : qAsConst(records))
        handOverPaper(delivery, queTypeId, {record});
    return 0;
}

int SqliteClass::selectRandomVtQuestions(int count, int queTypeId, DataDelivery *delivery)
{
    QList<MainQuestion *> records;
    // Same draw on the vt bank, without the cateListId tie-break.
    if (drawSingleQuestions(QStringLiteral("select vtQue.queId,vtQue.queText,vtQue.answer,vtQue.prompt from vtQue,"
                                           "vtCateList where  vtQue.cateListId = vtCateList.cateListId and "
                                           "vtCateList.queTypeId=? and vtQue.IsDel != '1'  order by random()  limit 0,?"),
                            {queTypeId, count}, QStringLiteral("vt"), queTypeId, false, records)
        < 0)
        return -1;
    for (MainQuestion *record : qAsConst(records))
        handOverPaper(delivery, queTypeId, {record});
    return 0;
}

int SqliteClass::selectRandomChosenGroups(QList<MainQuestion *> &list, int count, int queTypeId, DataDelivery *delivery)
{
    QList<GroupHeaderRow> rows;
    // Like drawRandomGroups on the main bank, but only categories marked choose='1' are eligible,
    // and the groups are appended to list instead of being handed over.
    if (readGroupHeaders(QStringLiteral("select a.cateId,b.queTypeId,b.publicQueText,b.cateListId from tCate a,tCateList b "
                                        " where  a.cateId = b.cateId and a.choose='1' and b.queTypeId =? order by "
                                        "random()  limit 0, ?"),
                         {queTypeId, count}, rows)
        < 0)
        return -1;
    for (GroupHeaderRow &row : rows)
        row.queTypeId = queTypeId;
    return drawGroups(QStringLiteral("t"), rows, delivery, &list);
}

int SqliteClass::selectRandomChosenQuestions(QList<MainQuestion *> &list, int count, int queTypeId)
{
    // Only live questions: a chosen group without one yields nothing (no empty record).
    return drawSingleQuestions(
        QStringLiteral("select tQue.queId,tQue.queText,tQue.answer,tQue.prompt,tCate.cateId,tCateList.cateListId,"
                       "tCateList.publicQueText from tCate inner join tCateList on  tCate.cateId = tCateList.cateId and "
                       "tCate.choose = '1' and tCateList.queTypeId = ? INNER JOIN tQue on tQue.cateListId = "
                       "tCateList.cateListId and tQue.IsDel != '1' ORDER BY random() LIMIT 0,?"),
        {queTypeId, count}, QStringLiteral("t"), queTypeId, true, list);
}

int SqliteClass::selectRandomChosen(int count, int queTypeId, DataDelivery *delivery)
{
    QList<MainQuestion *> list;
    // Group types draw whole groups from the chosen categories, single types draw single
    // questions; both only fill list here.
    const int result = QuestionTypes::isGroup(queTypeId) ? selectRandomChosenGroups(list, count, queTypeId, delivery)
                                              : selectRandomChosenQuestions(list, count, queTypeId);
    // On cancellation the gathered records are deleted rather than delivered, so nothing partial
    // goes out.
    if (delivery && delivery->isCancelled()) {
        qDeleteAll(list);
        return cancelled();
    }
    // The whole draw goes out as one list even when result is -1: a group that failed to load is
    // simply absent, e.g. 4 of 5 groups delivered and -1 returned.
    handOverPaper(delivery, queTypeId, list);
    return result;
}

int SqliteClass::drawPaper(const QString &bank, int paperId, int queTypeId, DataDelivery *delivery)
{
    // The groups of the paper in their order within it; a paper is always delivered whole.
    QList<GroupHeaderRow> rows;
    // Groups of one paper (the category whose cateId equals paperId) and one type, in the paper's
    // ord order with cateListId breaking ties.
    if (readGroupHeaders(QStringLiteral("select a.cateId,b.queTypeId, b.publicQueText,b.cateListId from %1Cate a,%1CateList "
                                        "b  where a.cateId=b.cateId  and a.cateId = ?  and b.queTypeId = ? order by "
                                        "b.ord, b.cateListId")
                             .arg(bank),
                         {paperId, queTypeId}, rows)
        < 0) {
        // Failures are also written to the debug log before -1 goes back.
        qDebug() << lastErrorText();
        return -1;
    }
    const int result = drawGroups(bank, rows, delivery, nullptr);
    if (result < 0)
        qDebug() << lastErrorText();
    return result;
}

int SqliteClass::selectPaperQuestions(int paperId, int queTypeId, DataDelivery *delivery)
{
    return drawPaper(QStringLiteral("yt"), paperId, queTypeId, delivery);
}

int SqliteClass::selectSecretPaperQuestions(int paperId, int queTypeId, DataDelivery *delivery)
{
    return drawPaper(QStringLiteral("mj"), paperId, queTypeId, delivery);
}

int SqliteClass::selectTagQuestions(int tagId, int queTypeId, DataDelivery *delivery)
{
    if (QuestionTypes::isGroup(queTypeId)) {
        // For group types kTagsQue.queId holds a group id, joined to tCateList.cateListId, and
        // groups come in the order their links were stored (b.rowid).
        const QString statement = QStringLiteral(
            "select c.cateId,c.queTypeId,c.publicQueText,c.cateListId  from kTags a,kTagsQue b,tCateList c  where a.tId "
            "= ? and a.tId= b.tId and b.queId = c.cateListId  and b.queTypeId = ? order by b.rowid");
        qDebug() << "sql:" << statement << tagId << queTypeId;
        QList<GroupHeaderRow> rows;
        if (readGroupHeaders(statement, {tagId, queTypeId}, rows) < 0) {
            qDebug() << lastErrorText();
            return -1;
        }
        const int result = drawGroups(QStringLiteral("t"), rows, delivery, nullptr);
        if (result < 0)
            qDebug() << lastErrorText();
        return result;
    }

    // Single types: the linked questions themselves (a deleted one included), one list.
    const QString statement = QStringLiteral(
        "select d.queId,d.queText,d.answer,d.IsDel,d.userNote,d.userStatus,d.userAnswer,d.userTime,d.userFav,d.prompt, "
        "c.cateId, c.queTypeId,c.cateListId,c.publicQueText  from kTags a,kTagsQue b ,tCateList c,tQue d  where a.tId = "
        "? and a.tId= b.tId  and b.queId = d.queId and c.cateListId = d.cateListId  and b.queTypeId = ? order by b.rowid");
    qDebug() << "sql:" << statement << tagId << queTypeId;
    QList<MainQuestion *> records;
    QList<QuestionData *> questions;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q, statement, {tagId, queTypeId}))
            return -1;
        while (q.next()) {
            // Unlike loadExamGroup, category, group and stem come from each row's own group, since
            // the linked questions may belong to different groups.
            auto *record = new MainQuestion;
            record->cateId = q.value(10).toInt();
            record->queTypeId = queTypeId;
            record->typeInfo = typeInfoLocked(queTypeId);
            record->cateListId = q.value(12).toInt();
            record->publicQueText = q.value(13).toString();
            auto *question = new QuestionData;
            question->queId = q.value(0).toInt();
            question->cateListId = record->cateListId;
            question->queText = q.value(1).toString();
            question->answer = q.value(2).toString();
            question->isDel = q.value(3).toInt() != 0;
            question->userNote = q.value(4).toString();
            // As in loadExamGroup, stored status and answer are ignored and the question starts
            // unanswered.
            question->userStatus = 0;
            question->userAnswer = QStringLiteral("");
            question->userTime = SqlText::parseTime(q.value(7));
            question->userFav = q.value(8).toInt() != 0;
            question->prompt = q.value(9).toString();
            record->questions.append(question);
            records.append(record);
            questions.append(question);
        }
    }
    // Options for all linked questions are loaded in one call; on failure every record is deleted
    // and nothing is handed over.
    if (loadOptionsOf(questions, QStringLiteral("t")) < 0) {
        qDeleteAll(records);
        return -1;
    }
    // All linked questions go out as one list, even when none were found.
    handOverPaper(delivery, queTypeId, records);
    return 0;
}
