// Practice and list loaders: chapter pages, quick recitation, record lists, search, options,
// the stored state of one question.

#include <QTest>

#include "BankFixture.h"
#include "DataFixture.h"
#include "DeliveryLog.h"
#include "core/QuestionStore.h"
#include "core/SqliteClass.h"

#include <sqlcipher/sqlite3.h>

using DataFixture::exec;

namespace {
// A delivery whose request was dropped.
struct DroppedDelivery : DeliveryLog {
    // Returning true makes every load see its request as dropped before any row is read;
    // droppedLoadsEndCancelled relies on this to check that each load stops with the cancelled
    // failure.
    bool isCancelled() const override { return true; }
};

// Calls one method of the question store by name; its value is dropped, its status returned.
BankResult<> callQuestionStore(const QString &method, DataDelivery &delivery)
{
    // The store comes from the shared SqliteClass on each call, so it works on whichever bank is
    // open when the call runs. A closed bank, or a copy opened by a failure case's mend step, is
    // the one used.
    QuestionStore store = SqliteClass::getSqliteClass()->questions();
    // Collapses any BankResult<T> to BankResult<>. A failure keeps its bankError, so its code and
    // text reach the caller. A success drops the value, because only the status is compared.
    const auto status = [](const auto &result) -> BankResult<> {
        if (!result)
            return result.bankError();
        return BankResult<>::success();
    };
    // Each name maps to one call with fixed arguments: chapter 3, group 2 and question 1 are the
    // same rows the other tests in this class read. A failure row and a cancelled row therefore
    // hit statements known to run.
    if (method == QLatin1String("loadCategoryPage"))
        return status(store.loadCategoryPage(3, 0, 10, delivery));
    if (method == QLatin1String("loadQuickQuestions"))
        return status(store.loadQuickQuestions(3, delivery));
    if (method == QLatin1String("loadGroupQuestionsOfList")) {
        // This call, like groupType, loadOptions, loadOptionsOf, getAnswerState and reloadOptions,
        // takes no delivery, so a DroppedDelivery cannot cancel it. These names are absent from
        // droppedLoadsEndCancelled_data.
        return status(store.loadGroupQuestionsOfList(2, false));
    }
    if (method == QLatin1String("loadRecordList(Wrong)"))
        return status(store.loadRecordList(ListKind::Wrong, delivery));
    if (method == QLatin1String("loadRecordList(Done)"))
        return status(store.loadRecordList(ListKind::Done, delivery));
    if (method == QLatin1String("loadRecordList(Favourite)"))
        return status(store.loadRecordList(ListKind::Favourite, delivery));
    if (method == QLatin1String("loadRecordList(Noted)"))
        return status(store.loadRecordList(ListKind::Noted, delivery));
    if (method == QLatin1String("groupType"))
        return status(store.groupType(2));
    if (method == QLatin1String("loadOptions")) {
        return status(store.loadOptions(1));
    }
    if (method == QLatin1String("loadOptionsOf")) {
        QVector<QuestionData> questions(1);
        questions[0].queId = 1;
        // loadOptionsOf and reloadOptions are returned as they stand rather than through status.
        return store.loadOptionsOf(questions, QuestionTables::Main);
    }
    if (method == QLatin1String("getAnswerState"))
        return status(store.getAnswerState(1));
    // The two searches take the delivery by pointer, while the loads above take it by reference.
    if (method == QLatin1String("searchQuestions"))
        return status(store.searchQuestions(QStringLiteral("题"), &delivery));
    if (method == QLatin1String("searchQuestionsInBatches"))
        return status(store.searchQuestionsInBatches(QStringLiteral("题"), &delivery, [](QVector<SearchHit> &) {}));
    if (method == QLatin1String("reloadOptions")) {
        QuestionData question;
        question.queId = 1;
        return store.reloadOptions(question);
    }
    // An unknown name becomes a failure that names it, so a mistyped row in a data table fails
    // instead of passing unnoticed.
    return BankResult<>::failure(QStringLiteral("no such method: ") + method);
}

// Flattens records into queIds: records in delivery order, then the questions inside each record.
// The tests compare against ordered lists, so both orders matter.
QList<int> idsOf(const QuestionRecords &records)
{
    QList<int> ids;
    for (const MainQuestion &r : records)
        for (const QuestionData &q : r.questions)
            ids << q.queId;
    return ids;
}
} // namespace

// Each test works on its own copy of one template bank. The updates, renames and inserts a test
// makes therefore never reach the next test or the next data row.
class tst_DataLoaders : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    // The shared SqliteClass, set once in initTestCase. categoryPageKeepsNoLock closes and reopens
    // the bank through this same object.
    SqliteClass *db = nullptr;

private slots:
    // The template is built once. A failed build aborts initTestCase, so no test runs against a
    // missing bank.
    void initTestCase()
    {
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
        db = SqliteClass::getSqliteClass();
    }

    // QtTest calls init before every test function and every data row, so each row starts from an
    // unmodified copy of the template.
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }

    void cleanupTestCase() { m_bank.close(); }

    // Chapter 3 holds live questions 1, 2, 3, 4 and 6, with 5 deleted. A page from 0 with count 3
    // gives 1, 2, 3. A page from 3 gives only 4 and 6, even though 3 were asked. A page from 5
    // starts past the five live questions and is empty.
    void categoryPage_data()
    {
        QTest::addColumn<int>("cateId");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("questions");
        QTest::newRow("first page: type order, stem group consecutive") << 3 << 0 << 3 << QList<int>{1, 2, 3};
        QTest::newRow("second page, deleted skipped") << 3 << 3 << 3 << QList<int>{4, 6};
        QTest::newRow("page beyond the end") << 3 << 5 << 3 << QList<int>{};
        QTest::newRow("matching group") << 4 << 0 << 10 << QList<int>{7, 8, 9};
        QTest::newRow("chapter without questions") << 1 << 0 << 10 << QList<int>{};
        QTest::newRow("unknown type kept, deleted group gone") << 9 << 0 << 10 << QList<int>{11, 12};
    }

    void categoryPage()
    {
        QFETCH(int, cateId);
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QList<int>, questions);
        // Gives question 2 stored answer state, so the page is shown to carry the user's status,
        // answer, note and favourite along with the question.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='C', userNote='记', userFav='1' where queId=2")));
        DeliveryLog delivery;
        const BankResult<int> read = db->questions().loadCategoryPage(cateId, first, count, delivery);
        QVERIFY2(read, qPrintable(read.error()));
        // The result is the number of questions delivered, not the count asked for. The second row
        // asks for 3 and gets 2.
        QCOMPARE(*read, questions.size());
        // Exactly one page is delivered per call, even when it holds nothing, as the empty rows
        // show.
        QCOMPARE(delivery.pages.size(), 1);
        const auto page = delivery.pages.at(0).questions;
        // The page echoes the requested first and count, not the size actually delivered.
        QCOMPARE(delivery.pages.at(0).first, first);
        QCOMPARE(delivery.pages.at(0).count, count);
        QCOMPARE(idsOf(page), questions);
        for (const MainQuestion &r : page) {
            // Within a page every record holds one question. Questions 2 to 4 share one group, yet
            // each comes as its own record carrying the group's type, stem and group id.
            QCOMPARE(r.questions.size(), 1);
            QCOMPARE(r.cateId, cateId);
            const QuestionData &q = r.questions.first();
            if (q.queId >= 2 && q.queId <= 4) {
                QCOMPARE(r.queTypeId, 3);
                QCOMPARE(r.publicQueText, QStringLiteral("病例一"));
                QCOMPARE(r.cateListId, 2);
                QVERIFY(r.typeInfo && r.typeInfo->queTypeName == QStringLiteral("A3型题"));
                QCOMPARE(q.options.size(), 3);
            }
            if (q.queId == 2) {
                QCOMPARE(q.userStatus, AnswerState::Wrong); // stored "2"
                QCOMPARE(q.userAnswer, QStringLiteral("C"));
                QCOMPARE(q.userNote, QStringLiteral("记"));
                QVERIFY(q.userFav);
                QCOMPARE(q.options.first().optText, QStringLiteral("甲A"));
                QCOMPARE(q.options.first().queId, 2);
            }
            // Question 12's type is unknown to the type map: it is still delivered, but its record
            // has no type info.
            if (q.queId == 12)
                QVERIFY(!r.typeInfo);
            // Question 6's options come in letter order A to E.
            if (q.queId == 6) {
                QStringList letters;
                for (const OptionData &o : q.options)
                    letters << o.optName;
                QCOMPARE(letters, QStringList({"A", "B", "C", "D", "E"}));
            }
        }
    }

    void categoryPageFailure()
    {
        // With tQueOpt renamed, the option read fails. The whole page then fails and no partial
        // page is delivered; the error text names the missing table.
        QVERIFY(exec(QStringLiteral("alter table tQueOpt rename to tQueOptGone")));
        DeliveryLog delivery;
        const BankResult<int> read = db->questions().loadCategoryPage(3, 0, 10, delivery);
        QVERIFY(!read);
        QCOMPARE(delivery.pages.size(), 0);
        QVERIFY(read.error().contains(QStringLiteral("tQueOpt")));
    }

    // The page is read through a statement kept on the connection: once read it holds no read
    // lock (a restore must get the bank's write lock), and a bank opened again is read afresh.
    void categoryPageKeepsNoLock()
    {
        DeliveryLog delivery;
        // The first load runs the page statement to its end before a second connection asks for
        // the lock.
        QCOMPARE(db->questions().loadCategoryPage(3, 0, 3, delivery).valueOr(-1), 3);
        QCOMPARE(delivery.pages.size(), 1);
        // Cleared so that only the page from the reopened bank is counted below.
        delivery.clear();

        const QString folder = db->getDataDir();
        // A second raw SQLite connection to the same bank file. It must set the key before any
        // statement, because the bank is read through SQLCipher.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/DarezedAD.db")).constData(), &other,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // %Q quotes the key as an SQL literal and escapes any single quote. The string from
        // sqlite3_mprintf must be freed with sqlite3_free.
        char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
        QCOMPARE(sqlite3_exec(other, keying, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_free(keying);
        // BEGIN EXCLUSIVE takes the write lock at once and returns busy if the first connection
        // still holds a read lock, so SQLITE_OK here is the actual lock check.
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "update tQue set userNote = '别处' where queId = 1", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);

        // After closing and reopening, the load must see the note written by the other connection,
        // not rows read before the reopen.
        db->closeDatabase();
        QCOMPARE(db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QCOMPARE(db->questions().loadCategoryPage(3, 0, 3, delivery).valueOr(-1), 3);
        QCOMPARE(delivery.pages.size(), 1);
        const auto page = delivery.pages.at(0).questions;
        QCOMPARE(idsOf(page), QList<int>({1, 2, 3}));
        QCOMPARE(page.first().questions.first().userNote, QStringLiteral("别处"));
        // The second record, question 2, still gets its three options after the reopen.
        QCOMPARE(page.at(1).questions.first().options.size(), 3);
    }

    void quickRecitation()
    {
        // Questions 1, 2 and 6 get an answer, so each group is shown to keep the user's answers.
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='X' where queId in (1, 2, 6)")));
        DeliveryLog delivery;
        // The value counts groups, not questions. The group sizes 1, 3, 0 and 1 add up to the
        // chapter's five live questions, and the emptied group still takes its place in order.
        QCOMPARE(db->questions().loadQuickQuestions(3, delivery).valueOr(-1), 4);
        QCOMPARE(delivery.groups.size(), 4); // four groups in ord order, the deleted one empty
        QList<int> sizes;
        for (const MainQuestion &group : qAsConst(delivery.groups)) {
            sizes << group.questions.size();
            QCOMPARE(group.cateId, 3);
            for (const QuestionData &q : group.questions) {
                if (q.queId == 1 || q.queId == 2 || q.queId == 6)
                    QCOMPARE(q.userAnswer, QStringLiteral("X")); // every group keeps its answers
                QVERIFY(!q.options.isEmpty());
                // Every question carries the group id of the group it was delivered in.
                QCOMPARE(q.cateListId, group.cateListId);
            }
        }
        QCOMPARE(sizes, QList<int>({1, 3, 0, 1}));
    }

    void recordLists_data()
    {
        QTest::addColumn<int>("list"); // 0 wrong, 1 done, 2 favourite, 3 noted
        QTest::addColumn<QList<int>>("questions");
        QTest::addColumn<bool>("answerKept");
        QTest::addColumn<bool>("statusKept");
        QTest::addColumn<bool>("stemOnQuestion");
        // answerKept says whether the user's answer survives in the record, statusKept whether the
        // stored status is read, and stemOnQuestion whether the group stem is also copied onto the
        // question. Only the Done list keeps the status and leaves the stem off.
        QTest::newRow("wrong") << 0 << QList<int>{7, 2} << false << false << true;
        QTest::newRow("done") << 1 << QList<int>{8, 7, 2, 12} << false << true << false;
        QTest::newRow("favourites") << 2 << QList<int>{8, 12} << true << false << true;
        QTest::newRow("notes") << 3 << QList<int>{8, 12} << true << false << true;
    }

    void recordLists()
    {
        QFETCH(int, list);
        QFETCH(QList<int>, questions);
        QFETCH(bool, answerKept);
        QFETCH(bool, statusKept);
        QFETCH(bool, stemOnQuestion);
        // Answer times order the lists; deleted questions (5) never appear.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='A', userTime='2026-01-03 00:00:00:000' where queId=2")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='B', userTime='2026-01-02 00:00:00:000' where queId=7")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userAnswer='A', userTime='2026-01-01 00:00:00:000', userFav='1', userNote='n8' where queId=8")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='1', userAnswer='Z', userTime='2026-01-04 00:00:00:000', userFav='1', userNote='n12' where queId=12")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='A', userTime='2025-01-01 00:00:00:000', userFav='1', userNote='n5' where queId=5")));
        QVERIFY(exec(QStringLiteral("update tQue set userNote='' where queId=1")));

        DeliveryLog delivery;
        QuestionStore store = db->questions();
        const ListKind kinds[] = {ListKind::Wrong, ListKind::Done, ListKind::Favourite, ListKind::Noted};
        // qBound keeps an out-of-range row from indexing past the kinds array.
        const ListKind kind = kinds[qBound(0, list, 3)];
        const BankResult<int> result = store.loadRecordList(kind, delivery);
        QVERIFY2(result, qPrintable(result.error()));
        QCOMPARE(*result, questions.size());
        QList<int> ids;
        for (int i = 0; i < delivery.listRecords.size(); ++i) {
            QCOMPARE(delivery.listRecords.at(i).kind, kind);
            // Each record carries its list kind and its position, counted from 0 in delivery
            // order.
            QCOMPARE(delivery.listRecords.at(i).index, i);
            const MainQuestion &record = delivery.listRecords.at(i).question;
            QCOMPARE(record.questions.size(), 1);
            const QuestionData &q = record.questions.first();
            ids << q.queId;
            // List records carry no options, and every one has a time that parses.
            QVERIFY(q.options.isEmpty());
            QVERIFY(q.userTime.isValid());
            QCOMPARE(q.userAnswer.isEmpty(), !answerKept);
            if (list == 2)
                QVERIFY(q.userFav);
            if (q.queId == 8) {
                QCOMPARE(record.queTypeId, 7);
                QCOMPARE(record.publicQueText, QStringLiteral("配伍"));
                QVERIFY(record.typeInfo);
                QCOMPARE(q.publicQueText, stemOnQuestion ? QStringLiteral("配伍") : QString());
                // Question 8's stored '3' reads as Right, but only in the Done list; the other
                // lists report NotAnswered.
                QCOMPARE(q.userStatus, statusKept ? AnswerState::Right : AnswerState::NotAnswered);
                QCOMPARE(q.userNote, QStringLiteral("n8"));
                QCOMPARE(q.userTime, QDateTime(QDate(2026, 1, 1), QTime(0, 0))); // read to the second
            }
            if (q.queId == 12) {
                QCOMPARE(record.queTypeId, 99); // type unknown to the map: no type record
                QVERIFY(!record.typeInfo);
            }
        }
        QCOMPARE(ids, questions);
    }

    // The answered list in the order of its answer times as the bank compares them (text, byte
    // by byte); answers of the same time in the order of the questions in the bank, no time first.
    void recordListOrder_data()
    {
        // Each entry is "queId=time"; the test splits it at the first '='.
        QTest::addColumn<QStringList>("answers"); // "queId=time", an empty time stored as NULL
        QTest::addColumn<QList<int>>("order");
        const QString t = QStringLiteral("2026-01-01 00:00:00:000");
        // With equal times the bank's question order decides, so the order in which the rows are
        // listed does not matter.
        QTest::newRow("same time: the bank's order") << QStringList{"12=" + t, "8=" + t, "2=" + t, "7=" + t}
                                                     << QList<int>{2, 7, 8, 12};
        // A NULL time sorts before any text, so 2 comes first, then 8 with the earlier time, then
        // 7.
        QTest::newRow("no time first") << QStringList{"7=2026-01-02 00:00:00:000", "2=", "8=" + t}
                                       << QList<int>{2, 8, 7};
        // Times compare as text. Past the shared prefix, a digit comes before 'z', which comes
        // before the UTF-8 lead byte of a Chinese character. A longer text with the same prefix
        // comes after the shorter one, and a month written "01" sorts before one written "1".
        // Hence 12, 8, 4, 3, 7, 2.
        QTest::newRow("text order") << QStringList{"2=2026-1-5 00:00:00:000", "7=2026-01-05 00:00:00:000",
                                                   "8=" + t + " later", "12=" + t, "3=2026-01-01 下午", "4=2026-01-01 z"}
                                    << QList<int>{12, 8, 4, 3, 7, 2};
    }

    void recordListOrder()
    {
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, order);
        for (const QString &answer : answers) {
            // section(..., 0, 0) takes the id, and section(..., 1) takes everything after the
            // first '='.
            const int id = answer.section('=', 0, 0).toInt();
            const QString time = answer.section('=', 1);
            // Status '1' places each question in the Done list. An empty time binds as a null
            // string, which stores NULL.
            QVERIFY(DataFixture::exec(QStringLiteral("update tQue set userStatus='1', userTime=? where queId=?"),
                                      {time.isEmpty() ? QVariant(QVariant::String) : QVariant(time), id}));
        }
        DeliveryLog delivery;
        QCOMPARE(db->questions().loadRecordList(ListKind::Done, delivery).valueOr(-1), order.size());
        QList<int> ids;
        for (const auto &record : delivery.listRecords)
            ids << record.question.questions.first().queId;
        QCOMPARE(ids, order);
    }

    // A list longer than one slice of the read: every answered question once, in the order of
    // the answer times and, for the same time, of the questions in the bank, across the slices.
    void recordListAcrossSlices()
    {
        const QString t = QStringLiteral("2026-01-01 00:00:00:000");
        // The rows follow the SQL's cases. Every seventh is deleted and every fifth is stored not
        // answered. Every third gets the later time, and the rest get t. For example, 1003 is
        // later, 1005 is skipped and 1007 is deleted.
        const int added = 4500;
        QVERIFY(DataFixture::exec(
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                           "insert into tQue (queId, cateListId, queText, answer, ord, IsDel, userStatus, userTime) "
                           "select 1000 + i, (select cateListId from tQue where queId = 1), 'q' || i, 'A', i, "
                           "case when i % 7 = 0 then '1' else '0' end, case when i % 5 = 0 then '0' else '2' end, "
                           "case when i % 3 = 0 then ? else ? end from n"),
            {added, QStringLiteral("2026-01-02 00:00:00:000"), t}));
        QList<int> earlier;
        QList<int> later;
        // Rebuilds the expected list from the same rules, in ord order, since ord is i for each
        // added row.
        for (int i = 1; i <= added; ++i) {
            if (i % 7 == 0 || i % 5 == 0)
                continue; // deleted or not answered
            (i % 3 == 0 ? later : earlier) << 1000 + i;
        }
        DeliveryLog delivery;
        QCOMPARE(db->questions().loadRecordList(ListKind::Done, delivery).valueOr(-1), earlier.size() + later.size());
        QList<int> ids;
        for (const auto &record : delivery.listRecords)
            ids << record.question.questions.first().queId;
        // Every earlier-time id precedes every later-time id, and each part stays in question
        // order across however many slices the read takes.
        QCOMPARE(ids, earlier + later);
    }

    // The texts of each list's records as stored, record by record: NULL a null string and '' an
    // empty one, the same stem in the questions of one group and in groups side by side, the same
    // short answers in several records, texts of 1 to 4 bytes a character; answer times NULL (first),
    // a number (the column keeps it as its text: no time, after "2026-…") and a blob (last).
    void recordListTexts_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QList<int>>("order");
        // The first update gives every live question a status, favourite, answer, note and time,
        // so all eleven appear. 12 (NULL) comes first. The stored number becomes the text
        // "20260101", which sorts after "2026-…" because '0' is greater than '-'. The blob comes
        // last.
        const QList<int> all{12, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11};
        QTest::newRow("wrong") << 0 << all;
        QTest::newRow("answered") << 1 << all;
        QTest::newRow("favourites") << 2 << all;
        // Question 1's NULL note and question 2's empty note both keep them out of the notes list.
        QTest::newRow("noted") << 3 << QList<int>{12, 3, 4, 6, 7, 8, 9, 10, 11}; // not 1 (NULL) nor 2 ('')
    }

    void recordListTexts()
    {
        QFETCH(int, list);
        QFETCH(QList<int>, order);
        const QString t = QStringLiteral("2026-01-01 00:00:00:000");
        const QString longText = QStringLiteral("参考答案：脾主运化，胃主受纳，二者相表里。");
        const QString group = QStringLiteral("(select cateListId from tQue where queId = ?)");
        // This update has no where clause and reaches every row, including deleted question 5,
        // which still appears in no list.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userFav='1', userAnswer='A', userNote='n', prompt=NULL, "
                                    "userTime=?"), {t}));
        QVERIFY(exec(QStringLiteral("update tQue set prompt='脾主运化', answer='B', userAnswer='BD', userNote=NULL where queId=1")));
        QVERIFY(exec(QStringLiteral("update tQue set answer='A', userAnswer='AB', userNote='' where queId=2")));
        QVERIFY(exec(QStringLiteral("update tQue set answer='B', prompt='', userNote='笔记😀' where queId=3")));
        QVERIFY(exec(QStringLiteral("update tQue set answer='A', userAnswer='', prompt=? where queId=4"), {longText}));
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer=NULL where queId=6")));
        QVERIFY(exec(QStringLiteral("update tQue set answer=?, userAnswer='A😀' where queId=7"), {longText}));
        QVERIFY(exec(QStringLiteral("update tQue set answer='' where queId=8")));
        QVERIFY(exec(QStringLiteral("update tQue set answer=NULL where queId=9")));
        QVERIFY(exec(QStringLiteral("update tQue set userTime=20260101 where queId=10")));
        QVERIFY(exec(QStringLiteral("update tQue set userTime=cast(? as blob) where queId=11"), {t}));
        QVERIFY(exec(QStringLiteral("update tQue set userTime=NULL where queId=12")));
        // Stems: none (1), empty (6), the group beside 配伍 with the same stem (7), 病例一 again
        // apart from its first group (10).
        QVERIFY(exec(QStringLiteral("update tCateList set publicQueText=NULL where cateListId=%1").arg(group), {1}));
        QVERIFY(exec(QStringLiteral("update tCateList set publicQueText='' where cateListId=%1").arg(group), {6}));
        QVERIFY(exec(QStringLiteral("update tCateList set publicQueText='配伍' where cateListId=%1").arg(group), {7}));
        QVERIFY(exec(QStringLiteral("update tCateList set publicQueText='病例一' where cateListId=%1").arg(group), {10}));
        for (int queId : {11, 12})
            QVERIFY(exec(QStringLiteral("update tCateList set publicQueText=NULL where cateListId=%1").arg(group), {queId}));

        struct Expected {
            QString text, answer, userAnswer, note, prompt, stem;
            bool timed;
        };
        // null and empty stay distinct here, because the same lambda also compares isNull;
        // QString's == alone treats a null string and an empty one as equal.
        const QString null;
        const QString empty = QLatin1String("");
        const QString a = QStringLiteral("A"), n = QStringLiteral("n");
        const QHash<int, Expected> expected{
            {1, {QStringLiteral("脾的生理功能是"), QStringLiteral("B"), QStringLiteral("BD"), null, QStringLiteral("脾主运化"), null, true}},
            {2, {QStringLiteral("共用题一"), a, QStringLiteral("AB"), empty, null, QStringLiteral("病例一"), true}},
            {3, {QStringLiteral("共用题二"), QStringLiteral("B"), a, QStringLiteral("笔记😀"), empty, QStringLiteral("病例一"), true}},
            {4, {QStringLiteral("共用题三"), a, empty, n, longText, QStringLiteral("病例一"), true}},
            {6, {QStringLiteral("多选题"), QStringLiteral("ACD"), null, n, null, empty, true}},
            {7, {QStringLiteral("比例为50%_的'引号'题"), longText, QStringLiteral("A😀"), n, null, QStringLiteral("配伍"), true}},
            {8, {QStringLiteral("配伍一"), empty, a, n, null, QStringLiteral("配伍"), true}},
            {9, {QStringLiteral("配伍二"), null, a, n, null, QStringLiteral("配伍"), true}},
            {10, {QStringLiteral("判断题"), a, a, n, null, QStringLiteral("病例一"), false}}, // "20260101": no time
            {11, {QStringLiteral("看图[tall.png]回答"), QStringLiteral("D"), a, n, null, null, true}},
            {12, {QStringLiteral("未知题型"), a, a, n, null, null, false}},
        };
        const auto same = [](const QString &actual, const QString &wanted) {
            return actual == wanted && actual.isNull() == wanted.isNull();
        };

        const ListKind kinds[] = {ListKind::Wrong, ListKind::Done, ListKind::Favourite, ListKind::Noted};
        const ListKind kind = kinds[list];
        DeliveryLog delivery;
        QCOMPARE(db->questions().loadRecordList(kind, delivery).valueOr(-1), order.size());
        QList<int> ids;
        for (const auto &record : delivery.listRecords) {
            const MainQuestion &group = record.question;
            const QuestionData &q = group.questions.first();
            ids << q.queId;
            QVERIFY2(expected.contains(q.queId), qPrintable(QString::number(q.queId)));
            const Expected &e = expected.value(q.queId);
            const QByteArray at = "question " + QByteArray::number(q.queId);
            QVERIFY2(same(q.queText, e.text), at.constData());
            QVERIFY2(same(q.answer, e.answer), at.constData());
            QVERIFY2(same(q.userNote, e.note), at.constData());
            QVERIFY2(same(q.prompt, e.prompt), at.constData());
            QVERIFY2(same(group.publicQueText, e.stem), at.constData());
            // The user's answer and the stem on the question, as each list keeps them.
            const bool keepsAnswer = kind == ListKind::Favourite || kind == ListKind::Noted;
            // Wrong and Done drop the user's answer to an empty string, not a null one, so the
            // same check fails on either mistake.
            QVERIFY2(same(q.userAnswer, keepsAnswer ? e.userAnswer : empty), at.constData());
            // Done leaves the stem on the question null, while the other lists copy the group's
            // stem onto it.
            QVERIFY2(same(q.publicQueText, kind == ListKind::Done ? null : e.stem), at.constData());
            QCOMPARE(q.userTime.isValid(), e.timed);
            if (e.timed)
                QCOMPARE(q.userTime, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
            // Only Done reads the stored status, so the '2' set above reads as Wrong there and as
            // NotAnswered elsewhere.
            QCOMPARE(q.userStatus, kind == ListKind::Done ? AnswerState::Wrong : AnswerState::NotAnswered);
            QVERIFY(q.userFav);
        }
        QCOMPARE(ids, order);
    }

    void groupInfoAndOptions()
    {
        // A known group yields its type. An unknown group id is a success holding a null pointer,
        // not a failure.
        const BankResult<QuestionTypeInfo *> info = db->questions().groupType(2);
        QVERIFY2(info, qPrintable(info.error()));
        QVERIFY(*info && (*info)->queTypeId == 3);
        const BankResult<QuestionTypeInfo *> unknown = db->questions().groupType(9999);
        QVERIFY(unknown);
        QVERIFY(!*unknown);

        BankResult<QVector<OptionData>> options = db->questions().loadOptions(1);
        QVERIFY2(options, qPrintable(options.error()));
        // Question 1 has four options; the one at index 1 is B, and each option carries its
        // question id.
        QCOMPARE(options->size(), 4);
        QCOMPARE(options->at(1).optName, QStringLiteral("B"));
        QCOMPARE(options->at(1).optText, QStringLiteral("选项1B"));
        QCOMPARE(options->at(1).queId, 1);
        // Options of an unknown question are a success with an empty vector.
        const BankResult<QVector<OptionData>> none = db->questions().loadOptions(9999);
        QVERIFY(none);
        QVERIFY(none->isEmpty());
    }

    void answerState()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='C', userNote='记', userFav='1' where queId=1")));
        const BankResult<QuestionData> read = db->questions().getAnswerState(1);
        QVERIFY2(read, qPrintable(read.error()));
        const QuestionData &q = *read;
        QCOMPARE(q.queId, 1);
        QCOMPARE(q.answer, QStringLiteral("B"));
        QCOMPARE(q.userAnswer, QStringLiteral("C"));
        QCOMPARE(q.userStatus, AnswerState::Wrong); // the stored "2" reads back as wrong
        QCOMPARE(q.userNote, QStringLiteral("记"));
        QVERIFY(q.userFav);
        QCOMPARE(q.options.size(), 4);
        // For a deleted question the call still succeeds, with only the id filled in: no answer
        // and no options.
        const BankResult<QuestionData> deleted = db->questions().getAnswerState(5); // a record with the id only
        QVERIFY2(deleted, qPrintable(deleted.error()));
        QCOMPARE(deleted->queId, 5);
        QVERIFY(deleted->answer.isEmpty());
        QVERIFY(deleted->options.isEmpty());
    }

    void search_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QList<int>>("questions");
        // Quote, percent and underscore in the keyword match only themselves, and question 7's
        // text holds all three. So "题_" finds nothing, because the underscore is not a wildcard.
        QTest::newRow("quote is found") << "'引号'" << QList<int>{7};
        QTest::newRow("percent is literal") << "50%" << QList<int>{7};
        QTest::newRow("percent alone") << "%" << QList<int>{7};
        QTest::newRow("underscore is literal") << "%_" << QList<int>{7};
        QTest::newRow("underscore matches no other character") << "题_" << QList<int>{};
        QTest::newRow("backslash") << "\\" << QList<int>{};
        QTest::newRow("plain word") << "共用题" << QList<int>{2, 3, 4};
        QTest::newRow("deleted questions are not found") << "删" << QList<int>{};
        // An empty keyword lists every live question except 12, whose type is unknown; deleted
        // question 5 is also left out.
        QTest::newRow("empty keyword: every live question of a known type")
            << "" << QList<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11};
    }

    void search()
    {
        QFETCH(QString, keyword);
        QFETCH(QList<int>, questions);
        const BankResult<QVector<SearchHit>> found = db->questions().searchQuestions(keyword);
        QVERIFY2(found, qPrintable(found.error()));
        const QVector<SearchHit> hits = *found;
        QList<int> ids;
        for (const SearchHit &hit : hits)
            ids << hit.questionId;
        QCOMPARE(ids, questions);
        for (const SearchHit &hit : hits) {
            if (hit.questionId == 7) {
                QCOMPARE(hit.chapterName, QStringLiteral("第二节"));
                QCOMPARE(hit.questionText, QStringLiteral("比例为50%_的'引号'题"));
                QCOMPARE(hit.typeName, QStringLiteral("A1型题"));
                QCOMPARE(hit.chapterId, 4);
                QCOMPARE(hit.typeId, 1);
            }
            if (hit.questionId == 2)
                QCOMPARE(hit.stem, QStringLiteral("病例一"));
            if (hit.questionId == 1)
                QCOMPARE(hit.prompt, QStringLiteral("脾主运化"));
        }
    }

    // Each method hands a failure on as its result, naming the statement that failed: on a
    // closed bank and on a bank whose table is gone. The next call that succeeds carries no
    // trace of it.
    void failuresAreResults_data()
    {
        // Each pair names a method and the table whose loss must break it. The rows also carry a
        // closed flag, which failuresAreResults reads.
        DataFixture::addGoneAndClosedRows({
            {"loadCategoryPage", "tCateList"},   {"loadQuickQuestions", "tCateList"},
            {"loadGroupQuestionsOfList", "tQue"}, {"loadRecordList(Wrong)", "tQue"},
            {"loadRecordList(Done)", "tQue"},        {"loadRecordList(Favourite)", "tQue"},
            {"loadRecordList(Noted)", "tQue"},       {"groupType", "tCateList"},
            {"loadOptions", "tQueOpt"},           {"loadOptionsOf", "tQueOpt"},
            {"getAnswerState", "tQue"},           {"searchQuestions", "tQueType"},
            {"searchQuestionsInBatches", "tQueType"}, {"reloadOptions", "tQueOpt"},
        });
    }

    void failuresAreResults()
    {
        QFETCH(QString, method);
        QFETCH(QString, table);
        QFETCH(bool, closed);
        DataFixture::FailureCase c;
        // Every call gets a fresh delivery, so a failed call leaves nothing behind for the call
        // that follows.
        c.call = [&] {
            DeliveryLog delivery;
            return DataFixture::cameOf(callQuestionStore(method, delivery));
        };
        // Breaks the bank by closing it or by renaming the table to "gone". The mend step opens a
        // fresh copy or renames the table back, after which the same call must succeed.
        c.breakBank = DataFixture::bankStep(closed ? QStringLiteral("close") : QStringLiteral("alter table %1 rename to gone").arg(table));
        c.mendBank = closed ? DataFixture::freshCopy(m_bank)
                            : DataFixture::bankStep(QStringLiteral("alter table gone rename to %1").arg(table));
        // The failure text must name the table and hold a colon.
        c.holds << table << QStringLiteral(":");
        DataFixture::failsThenSucceeds(c);
    }

    // A load whose request was dropped ends with the cancelled failure and hands nothing over.
    void droppedLoadsEndCancelled_data()
    {
        QTest::addColumn<QString>("method");
        for (const char *method : {"loadCategoryPage", "loadQuickQuestions", "loadRecordList(Wrong)", "loadRecordList(Done)",
                                   "loadRecordList(Favourite)", "loadRecordList(Noted)", "searchQuestions",
                                   "searchQuestionsInBatches"})
            QTest::newRow(method) << QString::fromLatin1(method);
    }

    void droppedLoadsEndCancelled()
    {
        QFETCH(QString, method);
        // Question 1 gets a status, favourite, note and time, so every record list has a row ready
        // to hand over when the cancellation is checked.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userFav='1', userNote='n', "
                                    "userTime='2026-01-01 00:00:00:000' where queId=1")));
        DroppedDelivery delivery;
        const BankResult<> result = callQuestionStore(method, delivery);
        QVERIFY(!result);
        // The failure text is exactly that of SqliteClass::cancelledError.
        QCOMPARE(result.error(), SqliteClass::cancelledError().text);
        // Nothing reached the delivery before the load stopped.
        QVERIFY(delivery.take().isEmpty());
    }

    void searchTooLongKeywordIsAnError()
    {
        // Beyond the database's pattern limit the search fails and says why, not "no hit".
        const BankResult<QVector<SearchHit>> refused = db->questions().searchQuestions(QString(30000, QLatin1Char('%')));
        QVERIFY(!refused);
        // Decided by its code (too big), which the search page words; the text is for the log.
        QCOMPARE(refused.code() & 0xff, 18);
        // The longest keyword a search field takes is still searched.
        const BankResult<QVector<SearchHit>> longest = db->questions().searchQuestions(QString(10000, QChar(0x813E)));
        QVERIFY2(longest, qPrintable(longest.error()));
    }

    void searchBeyondOneBatch()
    {
        // More hits than one batch of rows: every one comes, once, in question order.
        QVERIFY(exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i < 6100) "
                                    "insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, userStatus, "
                                    "userFav) select 100 + i, 1, '批量题' || i, 'A', '', i, '0', '0', '0' from n")));
        const BankResult<QVector<SearchHit>> hits = db->questions().searchQuestions(QStringLiteral("批量"));
        QVERIFY2(hits, qPrintable(hits.error()));
        QCOMPARE(hits->size(), 6100);
        QCOMPARE(hits->first().questionId, 101);
        QCOMPARE(hits->last().questionId, 6200);
        // Dropping tQueType after the large search shows that the next search fails on its own and
        // names the missing table.
        QVERIFY(exec(QStringLiteral("drop table tQueType")));
        const BankResult<QVector<SearchHit>> failed = db->questions().searchQuestions(QStringLiteral("x"));
        QVERIFY(!failed);
        QVERIFY(failed.error().contains(QStringLiteral("tQueType")));
    }
};

// QTEST_MAIN runs every private slot in order. The moc include is needed because the Q_OBJECT
// class is declared in this file.
QTEST_MAIN(tst_DataLoaders)
#include "tst_data_loaders.moc"
