// Exam papers: random draws from the main and video banks and from the chosen chapters,
// the fixed predicted, circled and secret papers, and the questions of a knowledge tag.
// Every drawn record holds one question, unanswered (status 0, empty answer).

#include "core/PaperStore.h"

#include <QDebug>
#include <optional>
#include <utility>

#include "core/DataDelivery.h"
#include "core/Logging.h"
#include "core/QuestionStore.h"
#include "core/QuestionTypes.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

namespace {
// A question of a paper from the first ten columns of a row (queId, queText, answer, IsDel,
// userNote, userStatus, userAnswer, userTime, userFav, prompt) in group groupId, not answered:
// an exam starts afresh.
void readPaperQuestion(QuestionData &question, const BankStatement &q, int groupId)
{
    // Fills the question from the row's first ten columns; the two lines after it then overwrite
    // the stored answer state, so the user's earlier status and answer never reach the exam.
    SqlText::readQuestionColumns(question, q, groupId);
    question.userStatus = AnswerState::NotAnswered;
    question.userAnswer = QStringLiteral("");
}
} // namespace

PaperStore SqliteClass::papers()
{
    // Each call builds a new store around a connection made from this bank; the store holds
    // nothing else.
    return PaperStore(BankConnection(*this));
}

QString PaperStore::tablePrefix(QuestionTables tables)
{
    // The statements below put this prefix before Que, Cate and CateList: Video, for example,
    // reads vtQue, vtCate and vtCateList.
    switch (tables) {
    case QuestionTables::Main:
        return QStringLiteral("t");
    case QuestionTables::Video:
        return QStringLiteral("vt");
    case QuestionTables::Predicted:
        return QStringLiteral("yt");
    case QuestionTables::Secret:
        return QStringLiteral("mj");
    }
    return QStringLiteral("t"); // not reached: every value is named above
}

BankResult<QuestionRecords> PaperStore::loadExamGroup(QuestionTables tables, const GroupHeaderRow &header)
{
    // Reads the group's live questions in their order within it, then adds their options; a group
    // with no live question yields no record.
    const QString bank = tablePrefix(tables);
    const int groupId = header.cateListId;
    QuestionRecords records;
    {
        // The lock covers only the statement and the reading of its rows; it ends with the block,
        // before the options are loaded through the question store.
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select queId,queText,answer,IsDel,userNote,userStatus,userAnswer,userTime,userFav,"
                                     "prompt from %1Que where cateListId = ? and IsDel != '1' order by ord")
                          .arg(bank),
                      {groupId});
        if (!q)
            return q.bankError();
        // Looked up once, while the lock is held, and the same pointer is given to every record of
        // the group.
        QuestionTypeInfo *info = m_bank.typeInfoLocked(header.queTypeId);
        while (q->next()) {
            // Each question of the group becomes a record of its own that carries the header's
            // chapter, group, type and shared stem, so a group of three questions gives three
            // records.
            MainQuestion record;
            record.cateId = header.cateId;
            record.cateListId = header.cateListId;
            record.queTypeId = header.queTypeId;
            record.publicQueText = header.stem;
            record.typeInfo = info;
            record.questions.resize(1);
            readPaperQuestion(record.questions.first(), *q, groupId);
            records.append(std::move(record));
        }
        // An error on ending the statement discards the rows already read and fails the whole
        // group.
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    // The options of all records are added in one call; if it fails, the group's records are
    // dropped and the error returned.
    const BankResult<> options = m_bank.questions().loadOptionsOf(records, tables);
    if (!options)
        return options.bankError();
    return records;
}

// Reads group headers with one statement (columns: cateId, queTypeId, stem, cateListId).
BankResult<QList<PaperStore::GroupHeaderRow>> PaperStore::readGroupHeaders(const QString &statement,
                                                                           const QVariantList &values)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(statement, values);
    if (!q)
        return q.bankError();
    QList<GroupHeaderRow> rows;
    while (q->next())
        rows.append({q->value(0).toInt(), q->value(1).toInt(), q->value(2).toString(), q->value(3).toInt()});
    // A failure on ending the statement returns no headers, not even those already read.
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return rows;
}

BankResult<int> PaperStore::drawGroups(QuestionTables tables, const QList<GroupHeaderRow> &rows, DataDelivery &delivery,
                                       QuestionRecords *into)
{
    // Each group is loaded and handed over on its own (or appended to "into"); a group that
    // fails is left out and reported in the result, the others are still drawn.
    std::optional<BankError> failure;
    // For example, three headers where the second fails give the first and third groups to the
    // delivery, yet the result is the second's error, so the count of what was delivered is not
    // returned.
    int drawn = 0;
    for (const GroupHeaderRow &row : rows) {
        // Checked before each group, so a cancel stops the draw between groups; groups already
        // handed over stay delivered.
        if (delivery.isCancelled())
            return SqliteClass::cancelledError();
        BankResult<QuestionRecords> group = loadExamGroup(tables, row);
        if (!group) {
            // Only the first failure is kept; later ones are dropped while the loop goes on.
            if (!failure)
                failure = group.bankError();
            continue;
        }
        drawn += group->size();
        if (!into) {
            // The group's records are handed over as one list under the header's type.
            delivery.deliverComputerExamQuestions(row.queTypeId, std::move(*group));
            continue;
        }
        // With into given, nothing reaches the delivery here; the caller decides when the
        // collected list is handed over.
        for (MainQuestion &record : *group)
            into->append(std::move(record));
    }
    if (failure)
        return *failure;
    return BankResult<int>(drawn);
}

BankResult<int> PaperStore::selectRandomGroups(QuestionTables tables, int count, int queTypeId, DataDelivery &delivery)
{
    // Picks up to count groups of the type at random across every chapter of the tables (offset 0,
    // so a count of 5 gives at most five groups); fewer come back when the type has fewer groups.
    BankResult<QList<GroupHeaderRow>> rows = readGroupHeaders(QStringLiteral("select a.cateId,b.queTypeId,b.publicQueText,b.cateListId from %1Cate a,%1CateList "
                                        "b  where  a.cateId = b.cateId and b.queTypeId =? order by random()  limit 0, ?")
                             .arg(tablePrefix(tables)),
                         {queTypeId, count});
    if (!rows)
        return rows.bankError();
    for (GroupHeaderRow &row : *rows)
        row.queTypeId = queTypeId;
    // Each drawn group reaches the delivery on its own.
    return drawGroups(tables, *rows, delivery, nullptr);
}

BankResult<QuestionRecords> PaperStore::drawSingleQuestions(const QString &statement, const QVariantList &values,
                                                            QuestionTables tables, int queTypeId, bool withGroup)
{
    // Columns: queId, queText, answer, prompt, then (withGroup) cateId, cateListId, stem.
    QuestionRecords drawn;
    {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(statement, values);
        if (!q)
            return q.bankError();
        QuestionTypeInfo *info = m_bank.typeInfoLocked(queTypeId);
        while (q->next()) {
            MainQuestion record;
            record.queTypeId = queTypeId;
            record.typeInfo = info;
            // The group fields are read only when the statement lists them; otherwise cateId,
            // cateListId and the stem stay as a fresh record has them.
            if (withGroup) {
                record.cateId = q->value(4).toInt();
                record.cateListId = q->value(5).toInt();
                record.publicQueText = q->value(6).toString();
            }
            record.questions.resize(1);
            QuestionData &question = record.questions.first();
            // Note, time and favourite are not read from the bank here; only the status is set, to
            // unanswered.
            question.queId = q->value(0).toInt();
            question.queText = q->value(1).toString();
            question.answer = q->value(2).toString();
            question.prompt = q->value(3).toString();
            question.userStatus = AnswerState::NotAnswered;
            drawn.append(std::move(record));
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    const BankResult<> options = m_bank.questions().loadOptionsOf(drawn, tables);
    if (!options)
        return options.bankError();
    return drawn;
}

BankResult<int> PaperStore::selectRandomQuestions(QuestionTables tables, int count, int queTypeId, DataDelivery &delivery)
{
    // Ordering by random() first leaves cateListId only to break ties, so the questions come out
    // mixed across groups; deleted ones are left out.
    BankResult<QuestionRecords> records = drawSingleQuestions(QStringLiteral("select %1Que.queId,%1Que.queText,%1Que.answer,%1Que.prompt from %1Que,%1CateList "
                                           "where  %1Que.cateListId = %1CateList.cateListId and %1CateList.queTypeId=? and "
                                           "%1Que.IsDel != '1'  order by random(),%1Que.cateListId limit 0,?")
                                .arg(tablePrefix(tables)),
                            {queTypeId, count}, tables, queTypeId, false);
    if (!records)
        return records.bankError();
    // Each question reaches the delivery as its own one-record list, and the count returned is the
    // number of records drawn.
    for (MainQuestion &record : *records)
        delivery.deliverComputerExamQuestions(queTypeId, QuestionRecords{std::move(record)});
    return BankResult<int>(records->size());
}

BankResult<> PaperStore::selectRandomChosenGroups(QuestionRecords &list, int count, int queTypeId,
                                                  DataDelivery &delivery)
{
    // Limited to chapters marked choose='1' in the main tables; here count limits groups, not
    // questions.
    BankResult<QList<GroupHeaderRow>> rows = readGroupHeaders(QStringLiteral("select a.cateId,b.queTypeId,b.publicQueText,b.cateListId from tCate a,tCateList b "
                                        " where  a.cateId = b.cateId and a.choose='1' and b.queTypeId =? order by "
                                        "random()  limit 0, ?"),
                         {queTypeId, count});
    if (!rows)
        return rows.bankError();
    for (GroupHeaderRow &row : *rows)
        row.queTypeId = queTypeId;
    // The groups are collected into list instead of being delivered, so selectRandomChosen can
    // hand them over as one list.
    const BankResult<int> drawn = drawGroups(QuestionTables::Main, *rows, delivery, &list);
    if (!drawn)
        return drawn.bankError();
    return BankResult<>::success();
}

BankResult<> PaperStore::selectRandomChosenQuestions(QuestionRecords &list, int count, int queTypeId)
{
    // Only live questions: a chosen group without one yields nothing (no empty record).
    BankResult<QuestionRecords> drawn = drawSingleQuestions(
        QStringLiteral("select tQue.queId,tQue.queText,tQue.answer,tQue.prompt,tCate.cateId,tCateList.cateListId,"
                       "tCateList.publicQueText from tCate inner join tCateList on  tCate.cateId = tCateList.cateId and "
                       "tCate.choose = '1' and tCateList.queTypeId = ? INNER JOIN tQue on tQue.cateListId = "
                       "tCateList.cateListId and tQue.IsDel != '1' ORDER BY random() LIMIT 0,?"),
        {queTypeId, count}, QuestionTables::Main, queTypeId, true);
    if (!drawn)
        return drawn.bankError();
    // Here count limits questions, and the records are appended after whatever list already holds.
    list.reserve(list.size() + drawn->size());
    for (MainQuestion &record : *drawn)
        list.append(std::move(record));
    return BankResult<>::success();
}

BankResult<int> PaperStore::selectRandomChosen(int count, int queTypeId, DataDelivery &delivery)
{
    QuestionRecords list;
    // The type decides the path: group types draw whole groups, single types draw questions, both
    // into the one list.
    const BankResult<> result = QuestionTypes::isGroup(queTypeId)
                                    ? selectRandomChosenGroups(list, count, queTypeId, delivery)
                                    : selectRandomChosenQuestions(list, count, queTypeId);
    // A cancel discards the whole list, even what was drawn; the single-question path gets no
    // delivery, so this is its only cancel check.
    if (delivery.isCancelled())
        return SqliteClass::cancelledError();
    const int drawn = list.size();
    // Delivered before the result is checked: for example, two chosen groups drawn and a third
    // failing give both in one list, and the failure is returned instead of the count.
    delivery.deliverComputerExamQuestions(queTypeId, std::move(list));
    if (!result)
        return result.bankError();
    return BankResult<int>(drawn);
}

BankResult<int> PaperStore::selectPaperQuestions(QuestionTables tables, int paperId, int queTypeId,
                                                 DataDelivery &delivery)
{
    // The groups of the paper in their order within it; a paper is always delivered whole.
    BankResult<QList<GroupHeaderRow>> rows = readGroupHeaders(QStringLiteral("select a.cateId,b.queTypeId, b.publicQueText,b.cateListId from %1Cate a,%1CateList "
                                        "b  where a.cateId=b.cateId  and a.cateId = ?  and b.queTypeId = ? order by "
                                        "b.ord, b.cateListId")
                             .arg(tablePrefix(tables)),
                         {paperId, queTypeId});
    // A failed read of the headers is logged and returned before any group is drawn.
    if (!rows) {
        qCWarning(lcCore) << rows.error();
        return rows.bankError();
    }
    // The paper is the Cate row whose cateId equals paperId, its groups taken in ord order with
    // cateListId breaking ties; each reaches the delivery on its own, and the result is returned
    // unchanged after logging.
    const BankResult<int> result = drawGroups(tables, *rows, delivery, nullptr);
    if (!result)
        qCWarning(lcCore) << result.error();
    return result;
}

BankResult<int> PaperStore::selectTagQuestions(int tagId, int queTypeId, DataDelivery &delivery)
{
    if (QuestionTypes::isGroup(queTypeId)) {
        // For group types a tag links to groups: kTagsQue.queId is joined to tCateList.cateListId,
        // and links are read in kTagsQue rowid order.
        const QString statement = QStringLiteral(
            "select c.cateId,c.queTypeId,c.publicQueText,c.cateListId  from kTags a,kTagsQue b,tCateList c  where a.tId "
            "= ? and a.tId= b.tId and b.queId = c.cateListId  and b.queTypeId = ? order by b.rowid");
        qCDebug(lcCore) << "sql:" << statement << tagId << queTypeId;
        // Each header keeps the type stored in tCateList, and that is the type the group is loaded
        // and delivered with.
        BankResult<QList<GroupHeaderRow>> rows = readGroupHeaders(statement, {tagId, queTypeId});
        if (!rows) {
            qCWarning(lcCore) << rows.error();
            return rows.bankError();
        }
        // Main tables only, as the tag links point into tCateList.
        const BankResult<int> result = drawGroups(QuestionTables::Main, *rows, delivery, nullptr);
        if (!result)
            qCWarning(lcCore) << result.error();
        return result;
    }

    // Single types: the linked questions themselves (a deleted one included), one list.
    const QString statement = QStringLiteral(
        "select d.queId,d.queText,d.answer,d.IsDel,d.userNote,d.userStatus,d.userAnswer,d.userTime,d.userFav,d.prompt, "
        "c.cateId, c.queTypeId,c.cateListId,c.publicQueText  from kTags a,kTagsQue b ,tCateList c,tQue d  where a.tId = "
        "? and a.tId= b.tId  and b.queId = d.queId and c.cateListId = d.cateListId  and b.queTypeId = ? order by b.rowid");
    qCDebug(lcCore) << "sql:" << statement << tagId << queTypeId;
    // For single types the link's queId is the question's own id, and the tCateList join supplies
    // each question's chapter, group and stem.
    QuestionRecords records;
    {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(statement, {tagId, queTypeId});
        if (!q)
            return q.bankError();
        QuestionTypeInfo *info = m_bank.typeInfoLocked(queTypeId);
        while (q->next()) {
            MainQuestion record;
            // Columns 10 to 13 follow the ten question columns; column 12, the group, is also the
            // group id given to readPaperQuestion.
            record.cateId = q->value(10).toInt();
            record.queTypeId = queTypeId;
            record.typeInfo = info;
            record.cateListId = q->value(12).toInt();
            record.publicQueText = q->value(13).toString();
            record.questions.resize(1);
            readPaperQuestion(record.questions.first(), *q, record.cateListId);
            records.append(std::move(record));
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    // The options of every record are loaded before any is delivered, so a failure here delivers
    // nothing.
    const BankResult<> options = m_bank.questions().loadOptionsOf(records, QuestionTables::Main);
    if (!options)
        return options.bankError();
    // All of the tag's questions go to the delivery as one list; the count is taken before the
    // list is moved away.
    const int count = records.size();
    delivery.deliverComputerExamQuestions(queTypeId, std::move(records));
    return BankResult<int>(count);
}
