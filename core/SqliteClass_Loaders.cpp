// Questions for practice and for the record lists: a chapter page, quick recitation, the
// wrong-answer, done, favourite and note lists, the keyword search, options and the stored
// state of one question.
//
// Records are collected under the lock, one statement (or short batch) at a time, and handed
// on after the lock is released: to the run's DataDelivery when a worker runs the loader,
// else through the SqliteClass signal.

#include "core/SqliteClass.h"

#include <QSqlQuery>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/DataDelivery.h"
#include "core/SqliteClass_p.h"

namespace {
// Bound values per statement when options are read for many questions at once.
const int kOptionBatch = 400;

// Builds the bound-value marks of an IN list: 3 gives "?,?,?", 0 gives an empty string. Two
// characters per value are reserved up front.
QString placeholders(int n)
{
    QString list;
    list.reserve(n * 2);
    for (int i = 0; i < n; ++i)
        list += i ? QStringLiteral(",?") : QStringLiteral("?");
    return list;
}

// A stored value as SQLite orders it ascending (binary collation): NULL, then numbers, then
// text and then blobs byte by byte (text as UTF-8). The first 24 bytes are packed into three
// words, so two answer times ("yyyy-MM-dd hh:mm:ss:zzz") compare without touching their strings.
struct StoredOrder {
    int rank = 0; // 0 null, 1 number, 2 text, 3 blob
    int size = 0; // bytes
    double number = 0;
    // Bytes go in big-endian within each word, byte 0 in the top bits of word[0], so comparing
    // words as unsigned numbers is the same as comparing the bytes in order; bytes past the end
    // stay zero.
    quint64 word[3] = {0, 0, 0};
    // Lets two values that share their first 24 bytes still be told apart.
    QByteArray bytes; // only when longer than the words

    // Numbers of the five listed types compare by their double value, a QByteArray is a blob, and
    // any other value that is not null is taken as text.
    static StoredOrder of(const QVariant &value)
    {
        StoredOrder key;
        if (value.isNull())
            return key;
        switch (value.userType()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            key.rank = 1;
            key.number = value.toDouble();
            return key;
        case QMetaType::QByteArray:
            key.rank = 3;
            key.pack(value.toByteArray());
            return key;
        default:
            break;
        }
        key.rank = 2;
        const QString text = value.toString();
        // Text of at most 24 characters, all below 0x80, is one UTF-8 byte per character, so it is
        // packed straight from the QChars without building a UTF-8 copy; the words come out as
        // pack(text.toUtf8()) would make them.
        bool ascii = text.size() <= 24;
        for (int i = 0; ascii && i < text.size(); ++i)
            ascii = text.at(i).unicode() < 0x80;
        if (ascii) {
            key.size = text.size();
            for (int i = 0; i < text.size(); ++i)
                key.word[i / 8] |= quint64(text.at(i).unicode()) << (56 - 8 * (i % 8));
        } else {
            // Longer or non-ASCII text packs its UTF-8 bytes, the order SQLite's binary collation
            // compares.
            key.pack(text.toUtf8());
        }
        return key;
    }

    // A 30-byte value fills all three words with bytes 0 to 23 and also keeps the whole array in
    // bytes; a 5-byte value fills part of word[0] and leaves bytes empty.
    void pack(const QByteArray &data)
    {
        size = data.size();
        for (int i = 0; i < qMin(size, 24); ++i)
            word[i / 8] |= quint64(uchar(data.at(i))) << (56 - 8 * (i % 8));
        if (size > 24)
            bytes = data;
    }

    // Rank decides first. Two nulls are equal, so stable_sort keeps their read order. For text and
    // blobs the packed words decide: "ab" against "abc" has 0 against 'c' in byte 2, so "ab" comes
    // first, as a shorter prefix does in SQLite.
    bool operator<(const StoredOrder &other) const
    {
        if (rank != other.rank)
            return rank < other.rank;
        if (rank == 0)
            return false;
        if (rank == 1)
            return number < other.number;
        for (int i = 0; i < 3; ++i) {
            if (word[i] != other.word[i])
                return word[i] < other.word[i];
        }
        if (size > 24 && other.size > 24)
            return bytes < other.bytes; // the same first 24 bytes
        // Equal packed words with at most one side over 24 bytes: the shorter value comes first,
        // and equal sizes mean neither is less.
        return size < other.size;
    }
};
} // namespace

// Looks the id up in m_questionTypes; an unknown id gives null, which callers store as it is.
// Every caller in this file holds SqlLock when calling it.
QuestionTypeInfo *SqliteClass::typeInfoLocked(int queTypeId) const
{
    return m_questionTypes.value(queTypeId, nullptr);
}

// Appends without clearing: each option of the question in <bank>QueOpt, in rowid order, as a new
// OptionData. The bank prefix becomes part of a table name, so anything but a plain identifier is
// refused with -1 before the lock is taken; "t" reads tQueOpt.
int SqliteClass::loadOptions(QList<OptionData *> *list, int queId, const QString &bank)
{
    if (!list)
        return -1;
    if (!SqlText::isPlainIdentifier(bank)) {
        setLastErrorText(QStringLiteral("loadOptions:%1").arg(bank));
        return -1;
    }
    SqlLock lock(this);
    QSqlQuery *q = runCached(QStringLiteral("select optId,optName,optText from %1QueOpt where queId = ? order by rowid").arg(bank),
                             {queId}).valueOr(nullptr);
    // A failed prepare or run gives null here and -1 to the caller, with nothing appended.
    if (!q)
        return -1;
    SqlText::Finish finish(q);
    while (q->next()) {
        auto *option = new OptionData;
        option->optId = q->value(0).toInt();
        option->queId = queId;
        option->optName = q->value(1).toString();
        option->optText = q->value(2).toString();
        list->append(option);
    }
    return 0;
}

// Both short overloads read the main bank's tQueOpt; the pointer form also returns -1 for a null
// list.
int SqliteClass::loadOptions(QList<OptionData *> &list, int queId)
{
    return loadOptions(&list, queId, QStringLiteral("t"));
}

int SqliteClass::loadOptions(QList<OptionData *> *list, int queId)
{
    return loadOptions(list, queId, QStringLiteral("t"));
}

// Reads the options of many questions in a few statements and appends copies to each question's
// own list. Questions sharing an id are bound once: two QuestionData with queId 7 each get their
// own OptionData for every option of 7. Empty input returns 0 without reading the bank.
int SqliteClass::loadOptionsOf(const QList<QuestionData *> &questions, const QString &bank)
{
    if (!SqlText::isPlainIdentifier(bank)) {
        setLastErrorText(QStringLiteral("loadOptions:%1").arg(bank));
        return -1;
    }
    QHash<int, QList<QuestionData *>> byId;
    QList<int> ids;
    for (QuestionData *question : questions) {
        if (!byId.contains(question->queId))
            ids << question->queId;
        byId[question->queId] << question;
    }
    // For example, 1,000 distinct ids run as batches of 400, 400 and 200, each under its own lock;
    // a failure returns -1 with the options of earlier batches already appended.
    for (int start = 0; start < ids.size(); start += kOptionBatch) {
        const int n = qMin(kOptionBatch, ids.size() - start);
        const QByteArray statement = QStringLiteral("select optId,optName,optText,queId from %1QueOpt where queId in (%2) "
                                                    "order by queId, rowid")
                                         .arg(bank, placeholders(n))
                                         .toUtf8();
        SqlLock lock(this);
        // Page-sized lists keep their prepared statement; longer ones are prepared each time.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> once(nullptr, sqlite3_finalize);
        sqlite3_stmt *q = nullptr;
        // The statement text depends on n, so only lists of up to 64 values use a cached
        // statement; longer ones are prepared for this batch and finalized by once when the
        // iteration ends.
        if (n <= 64) {
            q = rawCached(statement).valueOr(nullptr);
        } else {
            q = rawPrepared(statement).valueOr(nullptr);
            once.reset(q);
        }
        if (!q)
            return -1;
        // Declared after once, so it is destroyed first and never touches a statement that has
        // already been finalized.
        SqlText::RawReset reset(q);
        for (int i = 0; i < n; ++i)
            sqlite3_bind_int(q, i + 1, ids.at(start + i));
        int step;
        // Rows come ordered by queId and then rowid, so each question's options are appended in
        // the same order loadOptions gives.
        while ((step = sqlite3_step(q)) == SQLITE_ROW) {
            const int queId = SqlText::columnInt(q, 3);
            const int optId = SqlText::columnInt(q, 0);
            const QString name = SqlText::columnText(q, 1);
            const QString text = SqlText::columnText(q, 2);
            for (QuestionData *question : byId.value(queId)) {
                auto *option = new OptionData;
                option->optId = optId;
                option->queId = queId;
                option->optName = name;
                option->optText = text;
                question->options.append(option);
            }
        }
        // Anything but SQLITE_DONE after the rows counts as an error, and the statement text is
        // recorded through setRawError.
        if (step != SQLITE_DONE) {
            setRawError(statement);
            return -1;
        }
    }
    return 0;
}

// Reads rows first to first+count of a chapter's undeleted questions, ordered by type, group and
// position, and delivers them as one page. Each row becomes its own MainQuestion holding one
// question, so two questions of one group arrive as two groups with the same cateListId. A
// negative first is read from 0.
int SqliteClass::loadCategoryPage(int cateId, int first, int count, DataDelivery &delivery)
{
    QList<MainQuestion *> page;
    QList<QuestionData *> questions;
    {
        SqlLock lock(this);
        static const QByteArray statement =
            "select tCateList.queTypeId,tCateList.publicQueText,tQue.queId, tQue.queText,"
            "tQue.answer,tQue.IsDel,tQue.userNote,tQue.userFav,tQue.prompt,tQue.userAnswer,"
            "tQue.userStatus,tQue.cateListId  from tCateList ,tQue where tCateList.cateId = ? "
            "and tCateList.cateListId ==tQue.cateListId and tQue.IsDel != '1' order by "
            "tCateList.queTypeId ,tQue.cateListId, tQue.ord LIMIT ?,?";
        sqlite3_stmt *q = rawCached(statement).valueOr(nullptr);
        if (!q)
            return -1;
        SqlText::RawReset reset(q);
        sqlite3_bind_int(q, 1, cateId);
        sqlite3_bind_int(q, 2, qMax(0, first));
        sqlite3_bind_int(q, 3, count);
        int step;
        while ((step = sqlite3_step(q)) == SQLITE_ROW) {
            auto *group = new MainQuestion;
            group->cateId = cateId;
            group->queTypeId = SqlText::columnInt(q, 0);
            group->publicQueText = SqlText::columnText(q, 1);
            group->cateListId = SqlText::columnInt(q, 11);
            group->typeInfo = typeInfoLocked(group->queTypeId);
            auto *question = new QuestionData;
            question->queId = SqlText::columnInt(q, 2);
            question->queText = SqlText::columnText(q, 3);
            question->answer = SqlText::columnText(q, 4);
            question->isDel = SqlText::columnInt(q, 5) != 0;
            question->userNote = SqlText::columnText(q, 6);
            question->userFav = SqlText::columnInt(q, 7) != 0;
            question->prompt = SqlText::columnText(q, 8);
            question->userAnswer = SqlText::columnText(q, 9);
            question->userStatus = answerStateFromStored(SqlText::columnInt(q, 10));
            group->questions.append(question);
            page.append(group);
            questions.append(question);
        }
        if (step != SQLITE_DONE) {
            setRawError(statement);
            qDeleteAll(page);
            return -1;
        }
    }
    // Options are read after the page lock is released, and loadOptionsOf locks once per batch. On
    // cancellation or failure the page is deleted and nothing is delivered; isCancelled is asked
    // again to choose cancelled() over -1.
    if (delivery.isCancelled() || loadOptionsOf(questions, QStringLiteral("t")) < 0) {
        qDeleteAll(page);
        return delivery.isCancelled() ? cancelled() : -1;
    }
    // The delivery receives first and count as given, even when fewer rows came back.
    delivery.deliverCategoryPage(page, first, count);
    return 0;
}

// Appends the undeleted questions of one group, in ord order, with their options. blankAnswers 1
// empties each stored user answer, and any other value keeps it. The list grows only when
// everything loaded: on failure the loaded questions are deleted and list is unchanged.
int SqliteClass::loadGroupQuestionsOfList(QList<QuestionData *> *list, int cateListId, int blankAnswers)
{
    if (!list)
        return -1;
    QList<QuestionData *> loaded;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q,
                      QStringLiteral("select tQue.queId,tQue.queText,tQue.answer,tQue.IsDel,tQue.userNote,"
                                     "tQue.userStatus,tQue.userAnswer,tQue.userTime,tQue.userFav,tQue.prompt from tQue "
                                     "where tQue.cateListId = ? and tQue.IsDel != '1' order by ord"),
                      {cateListId}))
            return -1;
        while (q.next()) {
            auto *question = new QuestionData;
            question->queId = q.value(0).toInt();
            question->cateListId = cateListId;
            question->queText = q.value(1).toString();
            question->answer = q.value(2).toString();
            question->isDel = q.value(3).toInt() != 0;
            question->userNote = q.value(4).toString();
            question->userStatus = answerStateFromStored(q.value(5).toInt());
            question->userAnswer = blankAnswers == 1 ? QStringLiteral("") : q.value(6).toString();
            question->userTime = SqlText::parseTime(q.value(7));
            question->userFav = q.value(8).toInt() != 0;
            question->prompt = q.value(9).toString();
            loaded.append(question);
        }
    }
    if (loadOptionsOf(loaded, QStringLiteral("t")) < 0) {
        qDeleteAll(loaded);
        return -1;
    }
    list->append(loaded);
    return 0;
}

// Delivers a chapter's groups one at a time in ord order, each with its questions and options. The
// group rows are read under the lock first and the lock is released, so each group's own reads
// take it afresh and a cancellation is seen between groups; groups already delivered stay
// delivered.
int SqliteClass::loadQuickQuestions(int cateId, DataDelivery &delivery)
{
    struct GroupRow {
        int cateListId;
        int queTypeId;
        QString stem;
    };
    QList<GroupRow> groups;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q, QStringLiteral("select * from tCateList where cateId = ? order by ord"), {cateId}))
            return -1;
        while (q.next())
            groups.append({q.value(0).toInt(), q.value(2).toInt(), q.value(3).toString()});
    }
    for (const GroupRow &row : qAsConst(groups)) {
        if (delivery.isCancelled())
            return cancelled();
        auto *group = new MainQuestion;
        group->cateListId = row.cateListId;
        group->cateId = cateId;
        group->queTypeId = row.queTypeId;
        group->publicQueText = row.stem;
        QuestionTypeInfo *info = questionType(row.queTypeId);
        group->typeInfo = info;
        // Every group keeps its stored answers (the recitation shows them beside the right ones).
        if (loadGroupQuestionsOfList(&group->questions, row.cateListId, 0) < 0) {
            // Only the failing group is deleted here, since none of it was delivered.
            delete group;
            return -1;
        }
        delivery.deliverQuickQuestion(group);
    }
    return 0;
}

int SqliteClass::loadRecordList(ListKind kind, DataDelivery &delivery)
{
    // One statement over the questions joined with their group: the group's type and stem
    // come with each row. Options are left to the page (the question the user opens). The
    // questions are read in table order (not along the index on userTime, which would fetch
    // each row out of order, most of them only to skip them) and sorted here by answer time, as
    // "order by userTime" would (its sorter keeps rows of the same time in the order read): the
    // statement's sorter copied every row with its texts and grew as n log n over them.
    QString condition;
    // The condition comes only from this switch, so no outside value enters the statement text.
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
    struct Read {
        StoredOrder time;
        MainQuestion *record;
    };
    std::vector<Read> read;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q,
                      QStringLiteral("select a.queId,a.queText,a.answer,a.IsDel,a.userNote,a.userAnswer,a.userTime,"
                                     "a.userFav,a.cateListId,a.prompt,a.userStatus,b.publicQueText,b.queTypeId  from tQue "
                                     "a, tCateList b where %1 and a.cateListId = b.cateListId and a.IsDel != '1'")
                          .arg(condition)))
            return -1;
        while (q.next()) {
            auto *group = new MainQuestion;
            auto *question = new QuestionData;
            question->queId = q.value(0).toInt();
            question->queText = q.value(1).toString();
            question->answer = q.value(2).toString();
            question->isDel = q.value(3).toInt() != 0;
            question->userNote = q.value(4).toString();
            question->userTime = SqlText::parseTime(q.value(6));
            question->prompt = q.value(9).toString();
            const QString stem = q.value(11).toString();
            // The kinds fill different fields. Wrong and Done blank the stored answer, only Done
            // copies userStatus, and Done leaves the question's own publicQueText unset while the
            // group always gets the stem. No group made here has cateId or cateListId set.
            switch (kind) {
            case ListKind::Wrong:
                question->userAnswer = QStringLiteral("");
                question->userFav = q.value(7).toInt() != 0;
                question->publicQueText = stem;
                break;
            case ListKind::Done:
                question->userAnswer = QStringLiteral("");
                question->userFav = q.value(7).toInt() != 0;
                question->userStatus = answerStateFromStored(q.value(10).toInt());
                break;
            case ListKind::Favourite:
                question->userAnswer = q.value(5).toString();
                question->userFav = true;
                question->publicQueText = stem;
                break;
            case ListKind::Noted:
                question->userAnswer = q.value(5).toString();
                question->userFav = q.value(7).toInt() != 0;
                question->publicQueText = stem;
                break;
            }
            group->queTypeId = q.value(12).toInt();
            group->typeInfo = typeInfoLocked(group->queTypeId);
            group->publicQueText = stem;
            group->questions.append(question);
            // The sort key is built from the raw stored value rather than the parsed userTime, so
            // it orders as SQLite would: nulls first, then numbers, then text byte by byte.
            read.push_back({StoredOrder::of(q.value(6)), group});
        }
    }
    // Stable, so rows with equal times keep table order. Times read as null, "b", "a" come out as
    // null, "a", "b".
    std::stable_sort(read.begin(), read.end(), [](const Read &a, const Read &b) { return a.time < b.time; });
    QList<MainQuestion *> records;
    records.reserve(int(read.size()));
    for (Read &r : read)
        records.append(r.record);
    read.clear();
    // Each record is handed on with its index in the sorted list. On cancellation the records not
    // yet delivered are deleted, while those before i have already been handed over.
    for (int i = 0; i < records.size(); ++i) {
        if (delivery.isCancelled()) {
            qDeleteAll(records.mid(i));
            return cancelled();
        }
        delivery.deliverListQuestion(kind, i, records.at(i));
    }
    return 0;
}

// Each of the four list loaders is loadRecordList with its own kind.
int SqliteClass::loadWrongQuestions(DataDelivery &delivery)
{
    return loadRecordList(ListKind::Wrong, delivery);
}

int SqliteClass::loadDoneQuestions(DataDelivery &delivery)
{
    return loadRecordList(ListKind::Done, delivery);
}

int SqliteClass::loadFavouriteQuestions(DataDelivery &delivery)
{
    return loadRecordList(ListKind::Favourite, delivery);
}

int SqliteClass::loadNotedQuestions(DataDelivery &delivery)
{
    return loadRecordList(ListKind::Noted, delivery);
}

// Sets *typeInfo to the type of the group's row, or to null when the group is missing or its type
// id is unknown; both cases still return 0. A null typeInfo is allowed and only runs the query.
int SqliteClass::getGroupInfo(QuestionTypeInfo **typeInfo, int cateListId)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select queTypeId,publicQueText from tCateList where cateListId=?"), {cateListId}))
        return -1;
    QuestionTypeInfo *found = nullptr;
    while (q.next())
        found = typeInfoLocked(q.value(0).toInt());
    if (typeInfo)
        *typeInfo = found; // null when the group or its type is unknown
    return 0;
}

// After a successful query a new QuestionData is always made and stored in question, replacing
// what it held without deleting it. With no undeleted row it carries only queId and no options. If
// the options fail, -1 is returned but question stays set.
int SqliteClass::getAnswerState(QuestionData *&question, int queId)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q,
                  QStringLiteral("select answer,userAnswer,userStatus,userNote,userFav  from tQue where queId = ? and "
                                 "IsDel != '1' "),
                  {queId}))
        return -1;
    question = new QuestionData;
    question->queId = queId;
    if (q.next()) {
        question->answer = q.value(0).toString();
        question->userAnswer = q.value(1).toString();
        question->userStatus = answerStateFromStored(q.value(2).toInt());
        question->userNote = q.value(3).toString();
        question->userFav = q.value(4).toInt() != 0;
        // Ends this read before loadOptions runs its own statement under the same lock.
        q.finish();
        if (loadOptions(&question->options, queId, QStringLiteral("t")) < 0)
            return -1;
    }
    return 0;
}

// A null pointer returns -1; otherwise this is the same as the reference form.
int SqliteClass::getAnswerState(QuestionData **question, int queId)
{
    if (!question)
        return -1;
    return getAnswerState(*question, queId);
}

// Appends each batch to *hits as it arrives without clearing it first, so an error or cancellation
// leaves the hits of earlier batches there. A null hits returns -1. delivery may be null, and then
// nothing can cancel the search.
int SqliteClass::searchQuestions(const QString &keyword, QVector<SearchHit> *hits, DataDelivery *delivery)
{
    if (!hits)
        return -1;
    return searchQuestionsInBatches(keyword, delivery, [hits](QVector<SearchHit> &batch) { *hits += batch; });
}

// Runs without a delivery, so the search reads to the end unless a statement fails.
int SqliteClass::searchQuestions(const QString &keyword, QVector<SearchHit> &hits)
{
    return searchQuestions(keyword, &hits, nullptr);
}
