// Questions for practice and for the record lists: a chapter page, quick recitation, the
// wrong-answer, done, favourite and note lists, the keyword search, options and the stored
// state of one question.
//
// Records are collected under the lock, one statement (or short batch) at a time, and handed
// on to the run's DataDelivery after the lock is released.

#include "core/QuestionStore.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "core/DataDelivery.h"
#include "core/PaperStore.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

namespace {
// Bound values per statement when options are read for many questions at once.
const int kOptionBatch = 400;

QString placeholders(int n)
{
    QString list;
    list.reserve(n * 2);
    for (int i = 0; i < n; ++i)
        list += i ? QStringLiteral(",?") : QStringLiteral("?");
    return list;
}

} // namespace

QuestionStore SqliteClass::questions()
{
    return QuestionStore(BankConnection(*this));
}

BankResult<QVector<OptionData>> QuestionStore::loadOptions(int queId)
{
    const QString bank = PaperStore::tablePrefix(QuestionTables::Main);
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q =
        m_bank.run(QStringLiteral("select optId,optName,optText from %1QueOpt where queId = ? order by rowid").arg(bank), {queId});
    if (!q)
        return q.bankError();
    QVector<OptionData> list;
    while (q->next()) {
        OptionData option;
        option.optId = q->value(0).toInt();
        option.queId = queId;
        option.optName = q->value(1).toString();
        option.optText = q->value(2).toString();
        list.append(std::move(option));
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}

BankResult<> QuestionStore::loadOptionsOf(QVector<QuestionData> &questions, QuestionTables tables)
{
    QVector<QuestionData *> targets;
    targets.reserve(questions.size());
    for (QuestionData &question : questions)
        targets.append(&question);
    return appendOptions(targets, tables);
}

BankResult<> QuestionStore::loadOptionsOf(QuestionRecords &records, QuestionTables tables)
{
    QVector<QuestionData *> targets;
    targets.reserve(records.size());
    for (MainQuestion &record : records) {
        for (QuestionData &question : record.questions)
            targets.append(&question);
    }
    return appendOptions(targets, tables);
}

BankResult<> QuestionStore::appendOptions(const QVector<QuestionData *> &questions, QuestionTables tables)
{
    const QString bank = PaperStore::tablePrefix(tables);
    QHash<int, QVector<QuestionData *>> byId;
    byId.reserve(questions.size());
    QList<int> ids;
    ids.reserve(questions.size());
    for (QuestionData *question : questions) {
        if (!byId.contains(question->queId))
            ids << question->queId;
        byId[question->queId] << question;
    }
    for (int start = 0; start < ids.size(); start += kOptionBatch) {
        const int n = qMin(kOptionBatch, ids.size() - start);
        const QString statement = QStringLiteral("select optId,optName,optText,queId from %1QueOpt where queId in (%2) "
                                                 "order by queId, rowid")
                                      .arg(bank, placeholders(n));
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.append(ids.at(start + i));
        // Page-sized lists keep their prepared statement; longer ones are prepared each time.
        BankResult<BankStatement> read = m_bank.run(statement, values, BankConnection::preparedForList(n));
        if (!read)
            return read.bankError();
        while (read->next()) {
            sqlite3_stmt *q = read->handle();
            const int queId = SqlText::columnInt(q, 3);
            const int optId = SqlText::columnInt(q, 0);
            OptionData option;
            option.optId = optId;
            option.queId = queId;
            option.optName = SqlText::columnText(q, 1);
            option.optText = SqlText::columnText(q, 2);
            // The same question twice in the list: each copy gets the options (texts shared).
            for (QuestionData *question : byId.value(queId))
                question->options.append(option);
        }
        if (const BankResult<> ended = read->end(); !ended)
            return ended.bankError();
    }
    return BankResult<>::success();
}

BankResult<int> QuestionStore::loadCategoryPage(int cateId, int first, int count, DataDelivery &delivery)
{
    QuestionRecords page;
    {
        SqlLock lock(&m_bank);
        static const QString statement = QStringLiteral(
            "select tCateList.queTypeId,tCateList.publicQueText,tQue.queId, tQue.queText,"
            "tQue.answer,tQue.IsDel,tQue.userNote,tQue.userFav,tQue.prompt,tQue.userAnswer,"
            "tQue.userStatus,tQue.cateListId  from tCateList ,tQue where tCateList.cateId = ? "
            "and tCateList.cateListId ==tQue.cateListId and tQue.IsDel != '1' order by "
            "tCateList.queTypeId ,tQue.cateListId, tQue.ord LIMIT ?,?");
        BankResult<BankStatement> read = m_bank.run(statement, {cateId, qMax(0, first), count});
        if (!read)
            return read.bankError();
        page.reserve(qBound(0, count, 512)); // a page: tens of questions
        while (read->next()) {
            sqlite3_stmt *q = read->handle();
            MainQuestion group;
            group.cateId = cateId;
            group.queTypeId = SqlText::columnInt(q, 0);
            group.publicQueText = SqlText::columnText(q, 1);
            group.cateListId = SqlText::columnInt(q, 11);
            group.typeInfo = m_bank.typeInfoLocked(group.queTypeId);
            group.questions.resize(1);
            QuestionData &question = group.questions.first();
            question.queId = SqlText::columnInt(q, 2);
            question.queText = SqlText::columnText(q, 3);
            question.answer = SqlText::columnText(q, 4);
            question.isDel = SqlText::columnInt(q, 5) != 0;
            question.userNote = SqlText::columnText(q, 6);
            question.userFav = SqlText::columnInt(q, 7) != 0;
            question.prompt = SqlText::columnText(q, 8);
            question.userAnswer = SqlText::columnText(q, 9);
            question.userStatus = answerStateFromStored(SqlText::columnInt(q, 10));
            page.append(std::move(group));
        }
        if (const BankResult<> ended = read->end(); !ended)
            return ended.bankError();
    }
    if (delivery.isCancelled())
        return SqliteClass::cancelledError();
    const BankResult<> options = loadOptionsOf(page, QuestionTables::Main);
    if (!options)
        return options.bankError();
    const int delivered = page.size();
    delivery.deliverCategoryPage(std::move(page), first, count);
    return BankResult<int>(delivered);
}

BankResult<QVector<QuestionData>> QuestionStore::loadGroupQuestionsOfList(int cateListId, bool blankAnswers)
{
    QVector<QuestionData> loaded;
    {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select tQue.queId,tQue.queText,tQue.answer,tQue.IsDel,tQue.userNote,"
                                     "tQue.userStatus,tQue.userAnswer,tQue.userTime,tQue.userFav,tQue.prompt from tQue "
                                     "where tQue.cateListId = ? and tQue.IsDel != '1' order by ord"),
                      {cateListId});
        if (!q)
            return q.bankError();
        while (q->next()) {
            QuestionData question;
            SqlText::readQuestionColumns(question, *q, cateListId);
            if (blankAnswers)
                question.userAnswer = QStringLiteral("");
            loaded.append(std::move(question));
        }
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    const BankResult<> options = loadOptionsOf(loaded, QuestionTables::Main);
    if (!options)
        return options.bankError();
    return loaded;
}

BankResult<int> QuestionStore::loadQuickQuestions(int cateId, DataDelivery &delivery)
{
    struct GroupRow {
        int cateListId;
        int queTypeId;
        QString stem;
    };
    QList<GroupRow> groups;
    {
        SqlLock lock(&m_bank);
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select * from tCateList where cateId = ? order by ord"), {cateId});
        if (!q)
            return q.bankError();
        while (q->next())
            groups.append({q->value(0).toInt(), q->value(2).toInt(), q->value(3).toString()});
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    int delivered = 0;
    for (const GroupRow &row : qAsConst(groups)) {
        if (delivery.isCancelled())
            return SqliteClass::cancelledError();
        MainQuestion group;
        group.cateListId = row.cateListId;
        group.cateId = cateId;
        group.queTypeId = row.queTypeId;
        group.publicQueText = row.stem;
        QuestionTypeInfo *info = m_bank.bank().questionType(row.queTypeId);
        group.typeInfo = info;
        // Every group keeps its stored answers (the recitation shows them beside the right ones).
        BankResult<QVector<QuestionData>> questions = loadGroupQuestionsOfList(row.cateListId, false);
        if (!questions)
            return questions.bankError();
        group.questions = std::move(*questions);
        delivery.deliverQuickQuestion(std::move(group));
        ++delivered;
    }
    return BankResult<int>(delivered);
}

BankResult<int> QuestionStore::loadRecordList(ListKind kind, DataDelivery &delivery)
{
    // One statement over the questions joined with their group: the group's type and stem
    // come with each row. Options are left to the page (the question the user opens). The
    // questions are read in table order (not along the index on userTime, which would fetch
    // each row out of order, most of them only to skip them) and sorted here by answer time, as
    // "order by userTime" would (its sorter keeps rows of the same time in the order read): the
    // statement's sorter copied every row with its texts and grew as n log n over them.
    QString condition;
    switch (kind) {
    case ListKind::Wrong:
        condition = QStringLiteral("a.userStatus = '2'");
        break;
    case ListKind::Done:
        condition = QStringLiteral("a.userStatus != '0'");
        break;
    case ListKind::Favourite:
        condition = QStringLiteral("a.userFav = '1'");
        break;
    case ListKind::Noted:
        condition = QStringLiteral("a.userNote != ''");
        break;
    }
    // The records in the order read, and their answer times with their places: the sort moves
    // only these small pairs, and the records are handed on from their places.
    struct Read {
        SqlText::StoredOrder time;
        int index;
    };
    std::vector<Read> read;
    QuestionRecords records;
    // A slice of rows at a time in row id order (the order of the read in one statement), the
    // lock let go between slices: a read of the GUI thread waits for one slice, not the list.
    // Read through the C API: only the columns the list keeps become strings.
    const int kSlice = 2048;
    const QString statement =
        QStringLiteral("select a.queId,a.queText,a.answer,a.IsDel,a.userNote,a.userAnswer,a.userTime,"
                       "a.userFav,a.cateListId,a.prompt,a.userStatus,b.publicQueText,b.queTypeId,a.rowid  from tQue "
                       "a, tCateList b where %1 and a.rowid > ? and a.cateListId = b.cateListId and a.IsDel != '1' "
                       "order by a.rowid limit ?")
            .arg(condition);
    const auto cancelled = [&delivery] { return delivery.isCancelled(); };
    const BankResult<> readAll = m_bank.readInSlices(statement, 13, kSlice, cancelled, [&](sqlite3_stmt *q) {
        MainQuestion group;
        group.questions.resize(1);
        QuestionData &question = group.questions.first();
        question.queId = SqlText::columnInt(q, 0);
        question.queText = SqlText::columnText(q, 1);
        question.answer = SqlText::columnText(q, 2);
        question.isDel = SqlText::columnInt(q, 3) != 0;
        question.userNote = SqlText::columnText(q, 4);
        // The order first: it reads the value by its storage class, the time reads it as text.
        SqlText::StoredOrder time = SqlText::StoredOrder::ofColumn(q, 6);
        if (time.rank != 0)
            question.userTime = SqlText::parseTime(reinterpret_cast<const char *>(sqlite3_column_text(q, 6)),
                                                   sqlite3_column_bytes(q, 6));
        question.prompt = SqlText::columnText(q, 9);
        group.publicQueText = SqlText::columnText(q, 11);
        switch (kind) {
        case ListKind::Wrong:
            question.userAnswer = QStringLiteral("");
            question.userFav = SqlText::columnInt(q, 7) != 0;
            question.publicQueText = group.publicQueText;
            break;
        case ListKind::Done:
            question.userAnswer = QStringLiteral("");
            question.userFav = SqlText::columnInt(q, 7) != 0;
            question.userStatus = answerStateFromStored(SqlText::columnInt(q, 10));
            break;
        case ListKind::Favourite:
            question.userAnswer = SqlText::columnText(q, 5);
            question.userFav = true;
            question.publicQueText = group.publicQueText;
            break;
        case ListKind::Noted:
            question.userAnswer = SqlText::columnText(q, 5);
            question.userFav = SqlText::columnInt(q, 7) != 0;
            question.publicQueText = group.publicQueText;
            break;
        }
        group.queTypeId = SqlText::columnInt(q, 12);
        group.typeInfo = m_bank.typeInfoLocked(group.queTypeId);
        read.push_back({std::move(time), records.size()});
        records.append(std::move(group));
    });
    if (!readAll)
        return readAll.bankError();
    std::stable_sort(read.begin(), read.end(), [](const Read &a, const Read &b) { return a.time < b.time; });
    const int total = int(read.size());
    for (int i = 0; i < total; ++i) {
        if (delivery.isCancelled())
            return SqliteClass::cancelledError();
        delivery.deliverListQuestion(kind, i, std::move(records[read[size_t(i)].index]));
    }
    return BankResult<int>(total);
}

BankResult<QuestionTypeInfo *> QuestionStore::groupType(int cateListId)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q =
        m_bank.run(QStringLiteral("select queTypeId,publicQueText from tCateList where cateListId=?"), {cateListId});
    if (!q)
        return q.bankError();
    QuestionTypeInfo *found = nullptr;
    while (q->next())
        found = m_bank.typeInfoLocked(q->value(0).toInt());
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return BankResult<QuestionTypeInfo *>(found); // null when the group or its type is unknown
}

BankResult<QuestionData> QuestionStore::getAnswerState(int queId)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q =
        m_bank.run(QStringLiteral("select answer,userAnswer,userStatus,userNote,userFav  from tQue where queId = ? and "
                                  "IsDel != '1' "),
                   {queId});
    if (!q)
        return q.bankError();
    QuestionData question;
    question.queId = queId;
    if (q->next()) {
        question.answer = q->value(0).toString();
        question.userAnswer = q->value(1).toString();
        question.userStatus = answerStateFromStored(q->value(2).toInt());
        question.userNote = q->value(3).toString();
        question.userFav = q->value(4).toInt() != 0;
        BankResult<QVector<OptionData>> options = loadOptions(queId);
        if (!options)
            return options.bankError();
        question.options = std::move(*options);
    }
    return question;
}

BankResult<QVector<SearchHit>> QuestionStore::searchQuestions(const QString &keyword, DataDelivery *delivery)
{
    QVector<SearchHit> hits;
    const BankResult<int> found =
        searchQuestionsInBatches(keyword, delivery, [&hits](QVector<SearchHit> &batch) { hits += batch; });
    if (!found)
        return found.bankError();
    return hits;
}
