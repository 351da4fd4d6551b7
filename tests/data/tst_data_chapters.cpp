// Chapter tree and statistics, question types, the simulated-exam choice, the tree clean-up,
// the exam guide, key-point tags and the indexes made when the bank opens.

#include <QSqlDriver>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include "BankFixture.h"
#include "DataFixture.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "core/StudyConstants.h"

using DataFixture::exec;
using DataFixture::scalar;

namespace {
// tQue and tCate copied into tables of the same columns without their primary keys, so that
// queId and cateId are no longer the row ids (as in banks built elsewhere).
bool dropRowIdKeys()
{
    // Each table is rebuilt under its own name. SQLite's create table as select copies the columns
    // and their values but no primary key, so queId and cateId become plain columns next to a
    // separate rowid. The three statements must run in this order: the rename can only take the
    // old name once the original has been dropped.
    for (const char *table : {"tQue", "tCate"}) {
        // The names are ASCII literals, so Latin-1 decoding gives them exactly.
        const QString name = QString::fromLatin1(table);
        // The || chain stops at the first statement that fails. The helper then reports false
        // without trying the rest or the other table.
        if (!exec(QStringLiteral("create table %1_plain as select * from %1").arg(name))
            || !exec(QStringLiteral("drop table %1").arg(name))
            || !exec(QStringLiteral("alter table %1_plain rename to %1").arg(name)))
            return false;
    }
    // Reached only when both tables were copied, dropped and renamed.
    return true;
}
} // namespace

// Tests the chapter store against a bank built once from the template. init runs openCopy before
// every test function and sets the answer states, so each test asserts on counts that follow from
// those states. Most tests compare against numbers traced from the template's chapters 1 to 9 and
// questions 1 to 12.
class tst_DataChapters : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    // The process-wide SqliteClass, fetched once in initTestCase. Every test reaches the store
    // through db->chapters(), and the fixture's exec and scalar act on the same bank.
    SqliteClass *db = nullptr;

    // One field of every row, as texts.
    template <class Row, class Field>
    static QStringList field(const QVector<Row> &list, Field get)
    {
        // Each field is formatted through QString::arg, so integer and text fields alike become a
        // QStringList that QCOMPARE can print on a mismatch. An empty vector gives an empty list.
        QStringList values;
        for (const Row &r : list)
            values << QStringLiteral("%1").arg(get(r));
        return values;
    }

private slots:
    // The template is built once for the whole run. On failure the fixture's own error text
    // becomes the test message.
    void initTestCase()
    {
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
        // Taken after the build so that it refers to the object the fixture prepared.
        db = SqliteClass::getSqliteClass();
    }

    // Runs before every test function, so a test's edits to tables are not the starting point of
    // the next one.
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        // Answer states as the store's statements read them: '3' right, '2' wrong, '1' unjudged
        // and '0' unanswered. Times carry milliseconds after a colon. Question 5 is deleted, so
        // its state and its later time must never show in any count.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime='2026-02-01 08:00:00:123' where queId=1")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userTime='2026-02-03 09:10:11:000' where queId=2")));
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='3', userTime='2026-03-01 00:00:00:000' where queId=5"))); // deleted
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='1', userTime='2026-01-01 00:00:00:000' where queId=7")));
    }

    // One close at the very end; the per-test reopen happens in init.
    void cleanupTestCase() { m_bank.close(); }

    // The children's counts, read in one grouped pass where queId and cateId are the tables' row
    // ids and by the per-chapter sub-selects where they are plain columns: the same figures.
    void childrenWithCounts_data()
    {
        // true keeps queId and cateId as the tables' row ids; false rebuilds both tables so the
        // store must take its other counting path.
        QTest::addColumn<bool>("rowIds");
        QTest::newRow("row ids") << true;
        QTest::newRow("plain key columns") << false;
    }

    // Both data rows must produce exactly the same figures. This is what ties the grouped pass to
    // the per-chapter sub-selects.
    void childrenWithCounts()
    {
        QFETCH(bool, rowIds);
        // Confirms that the rebuild really removed every primary key. Otherwise both rows would
        // silently test the same path.
        if (!rowIds) {
            QVERIFY(dropRowIdKeys());
            QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where name in ('tQue', 'tCate') and "
                                           "sql like '%primary key%'")).toInt(), 0);
        }
        // Chapter 2 has sections 3 and 4. Chapter 3 holds questions 1, 2 and the deleted 5;
        // chapter 4 holds question 7.
        const BankResult<QVector<ChapterRow>> read = db->chapters().childrenWithCounts(2);
        QVERIFY2(read, qPrintable(read.error()));
        const QVector<ChapterRow> &list = *read;
        // Worked example: chapter 3 counts 1 right (question 1) and 2 answered (questions 1 and
        // 2), since deleted question 5 is left out. Chapter 4 counts 1 answered, because the
        // unjudged state '1' still counts as answered.
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.id; }), QStringList({"3", "4"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.name; }), QStringList({"第一节", "第二节"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.questions; }), QStringList({"5", "3"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.right; }), QStringList({"1", "0"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.answered; }), QStringList({"2", "1"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.children; }), QStringList({"0", "0"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.choose; }), QStringList({"0", "0"}));
        // The newest time in chapter 3 is question 2's 2026-02-03 09:10:11, not question 5's March
        // time, because deleted rows add no time. The ":000" milliseconds parse to a
        // zero-millisecond QDateTime.
        QCOMPARE(list.at(0).lastAnswer, QDateTime(QDate(2026, 2, 3), QTime(9, 10, 11)));
        QCOMPARE(list.at(1).lastAnswer, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        // A chapter without children is an ok result with an empty vector, not a failure.
        const BankResult<QVector<ChapterRow>> none = db->chapters().childrenWithCounts(3); // no children
        QVERIFY2(none, qPrintable(none.error()));
        QVERIFY(none->isEmpty());
    }

    // Whether queId and cateId are row ids is looked at once per open. A look that fails is the
    // read's failure, told as such, and is not kept as "no row-id keys": once the table reads
    // again, the look is made again and the grouped pass is used.
    void rowIdKeysLookThatFailsIsTold()
    {
        // tQue as a view of a table that is not there: its columns cannot be looked at.
        QVERIFY(exec(QStringLiteral("alter table tQue rename to tQue_kept")));
        QVERIFY(exec(QStringLiteral("create view tQue as select * from tQue_missing")));
        const BankResult<QVector<ChapterRow>> failed = db->chapters().childrenWithCounts(2);
        QVERIFY(!failed);
        // The error text starts with the failing statement and continues with the driver's words,
        // which name the missing table.
        QVERIFY2(failed.error().startsWith(QStringLiteral("PRAGMA table_info(tQue):")), qPrintable(failed.error()));
        QVERIFY2(failed.error().contains(QStringLiteral("tQue_missing")), qPrintable(failed.error()));
        QCOMPARE(failed.code(), 1);

        // Puts the real table back under its name. The next read must succeed, which only happens
        // if the failed check was not cached as "no row-id keys".
        QVERIFY(exec(QStringLiteral("drop view tQue")));
        QVERIFY(exec(QStringLiteral("alter table tQue_kept rename to tQue")));
        const BankResult<QVector<ChapterRow>> read = db->chapters().childrenWithCounts(2);
        QVERIFY2(read, qPrintable(read.error()));
        QCOMPARE(field(*read, [](const ChapterRow &r) { return r.questions; }), QStringList({"5", "3"}));
        // The grouped pass ran: its statement is among those the connection has prepared.
        const QVariant handle = db->database().driver()->handle();
        // For Qt's SQLite driver, the handle QVariant holds the sqlite3 pointer of the connection
        // itself.
        QVERIFY(handle.isValid());
        // The cast reads that pointer out of the QVariant's storage. The test then walks the same
        // connection the store used.
        sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
        bool grouped = false;
        // sqlite3_next_stmt lists the statements that are still prepared on the connection. The
        // check can only find the grouped statement if it is still prepared when this loop runs.
        for (sqlite3_stmt *statement = sqlite3_next_stmt(connection, nullptr); statement;
             statement = sqlite3_next_stmt(connection, statement))
            grouped = grouped || QString::fromUtf8(sqlite3_sql(statement)).contains(QStringLiteral("group by c.cateId"));
        // Fails if only the per-chapter sub-selects ran after the table came back.
        QVERIFY(grouped);
    }

    // Every chapter's counts from the one pass over the groups and the questions equal the
    // per-chapter statements: deleted questions, a chapter without groups, a group without
    // questions, missing states and flags and, where queId is a plain column, repeated ids;
    // with ids of the size of a bank's row ids and with ids far beyond them (kept apart by the
    // pass).
    void allChapterCountsEqualPerChapter_data()
    {
        // farIds is only set together with plain key columns, because row ids cannot be repeated
        // and the far ids below depend on repeated ones.
        QTest::addColumn<bool>("rowIds");
        QTest::addColumn<bool>("farIds");
        QTest::newRow("row ids") << true << false;
        QTest::newRow("plain key columns, repeated ids") << false << false;
        QTest::newRow("plain key columns, repeated far ids") << false << true;
    }

    // Each chapter from 1 to 11 is counted two ways: once by the bulk allChapterCounts pass and
    // once by statistics. All figures and the last answer time must match.
    void allChapterCountsEqualPerChapter()
    {
        QFETCH(bool, rowIds);
        QFETCH(bool, farIds);
        // A chapter without groups (10) and one whose group has no question (11).
        QVERIFY(exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values "
                                    "(10, '空章', 2, 10, 0), (11, '空组', 2, 11, 0)")));
        // Group 500 belongs to chapter 11 but has no questions; chapter 10 gets no group at all.
        // Both must come out as all zeros.
        QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, ord) values (500, 11, 1, 1)")));
        // A question of no state and one of no deletion flag; answered questions of chapter 6.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus = null where queId = 3")));
        // A null IsDel makes "IsDel != '1'" null, so question 4 is filtered out of every count
        // even though it is marked right.
        QVERIFY(exec(QStringLiteral("update tQue set IsDel = null, userStatus = '3', userTime = '2026-05-01 00:00:00:000' "
                                    "where queId = 4")));
        // Answered with no time: it counts as answered but cannot become the chapter's last
        // answer.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus = '2', userTime = null where queId = 10")));
        // Repeated queIds are only possible once the primary keys are gone. The bulk pass must
        // then count each id once per chapter, as count(distinct) does.
        if (!rowIds) {
            QVERIFY(dropRowIdKeys());
            // Copies one question's text and answer under a given group, deletion flag, state and
            // time. The parameters are bound in the order group, IsDel, userStatus, userTime,
            // source queId.
            const QString copy = QStringLiteral(
                "insert into tQue (queId, cateListId, queText, answer, ord, IsDel, userStatus, userTime) "
                "select queId, ?, queText, answer, 9, ?, ?, ? from tQue where queId = ?");
            // The lowest group id of chapters 4 and 6 gives a target group for the copies.
            const int sub2Group = scalar(QStringLiteral("select min(cateListId) from tCateList where cateId = 4")).toInt();
            const int sub3Group = scalar(QStringLiteral("select min(cateListId) from tCateList where cateId = 6")).toInt();
            // Question 1 (right in chapter 3) again, deleted and unanswered, in chapter 4: its id
            // counts as right and answered there too.
            QVERIFY(exec(copy, {sub2Group, QStringLiteral("1"), QStringLiteral("0"), QVariant(), 1}));
            // Question 7 twice in its own chapter, the second answered wrong later: one id.
            QVERIFY(exec(copy, {sub2Group, QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("2026-06-01 00:00:00:000"), 7}));
            // Question 2 (answered wrong) in chapter 6 again, unanswered there; question 5
            // (deleted, "right") in chapter 6 undeleted and unanswered: not answered anywhere kept.
            QVERIFY(exec(copy, {sub3Group, QStringLiteral("0"), QStringLiteral("0"), QVariant(), 2}));
            // Together with the copy above, these copies add ids 2 and 5 to chapter 6, undeleted
            // but unanswered. Because the done count joins on queId across all copies, the
            // original right or wrong states can still decide what chapter 6 counts as answered.
            QVERIFY(exec(copy, {sub3Group, QStringLiteral("0"), QStringLiteral("0"), QVariant(), 5}));
            // Four originals plus four copies: 8 rows for ids 1, 2, 5 and 7.
            QCOMPARE(scalar(QStringLiteral("select count(*) from tQue where queId in (1, 2, 5, 7)")).toInt(), 8);
        }
        // Every queId is multiplied by 1000000007, so queId 2 becomes 2000000014, well beyond 32
        // bits. Group 3 becomes -5000000003 in both tables, so the joins still match. A pass that
        // packed or truncated ids would mix them up here.
        if (farIds) {
            // Question ids far past any bank's row ids, group ids negative and far below them.
            QVERIFY(exec(QStringLiteral("update tQue set queId = queId * 1000000007, cateListId = -cateListId - 5000000000")));
            QVERIFY(exec(QStringLiteral("update tCateList set cateListId = -cateListId - 5000000000")));
        }
        // One store serves both the bulk pass and the per-chapter statements, so any state the
        // store keeps between calls is shared by both.
        ChapterStore chapters = db->chapters();
        const BankResult<QHash<int, ChapterRow>> all = chapters.allChapterCounts();
        QVERIFY2(all, qPrintable(all.error()));
        // All eleven ids exist, so the loop below never compares a chapter that is missing on both
        // sides.
        QCOMPARE(scalar(QStringLiteral("select count(*) from tCate where cateId between 1 and 11")).toInt(), 11);
        int answeredSeen = 0;
        for (int cateId = 1; cateId <= 11; ++cateId) {
            const QVariant id = cateId;
            const BankResult<std::optional<ChapterRow>> one = chapters.statistics(id.toInt());
            QVERIFY2(one, qPrintable(one.error()));
            // statistics must find a row for every one of the chapters. QHash::value on a missing
            // key would give a default row and hide a gap.
            QVERIFY(*one);
            const ChapterRow counted = all->value(id.toInt());
            // Packing id, counts and ISO time with milliseconds into one string makes a mismatch
            // show every figure of the chapter at once.
            const QString got = QStringLiteral("%1: %2 %3 %4 %5")
                                    .arg(id.toInt())
                                    .arg(counted.questions)
                                    .arg(counted.right)
                                    .arg(counted.answered)
                                    .arg(counted.lastAnswer.toString(Qt::ISODateWithMs));
            const QString expected = QStringLiteral("%1: %2 %3 %4 %5")
                                         .arg(id.toInt())
                                         .arg((*one)->questions)
                                         .arg((*one)->right)
                                         .arg((*one)->answered)
                                         .arg((*one)->lastAnswer.toString(Qt::ISODateWithMs));
            QCOMPARE(got, expected);
            answeredSeen += counted.answered;
        }
        // The case is not trivially empty: chapters 3, 4 and 6 have answers.
        QCOMPARE(all->value(3).questions, 4); // 5 deleted, 4 of no deletion flag
        // Guards against a pass where every count is zero and equality holds by accident.
        QVERIFY(answeredSeen >= 4);
        // Chapter 4 in the plain-column case: question 7 twice plus 8 and 9 make 4 rows. The
        // repeated 7 is answered only once, and id 1 is right in chapter 3, so it counts as right
        // and answered here too.
        if (!rowIds) {
            QCOMPARE(all->value(4).questions, 4); // 7, 8, 9 and the second 7
            QCOMPARE(all->value(4).right, 1);     // id 1, right in chapter 3
            QCOMPARE(all->value(4).answered, 2);  // ids 1 and 7, each once
            QCOMPARE(all->value(6).answered, 2);  // ids 10 and 2
        }
        // The empty chapters must sum to zero. A group without questions must not count as a
        // question through an outer join.
        QCOMPARE(all->value(10).questions + all->value(11).questions + all->value(11).answered, 0);
    }

    // Chapter 1's children are 2 and 5, read with their choice state and child count but without
    // question counts.
    void childrenWithChoiceAndPlainList()
    {
        // Setting chapter 5 to PartlyChosen is what the expected choose value of 2 below reads
        // back.
        QVERIFY(db->chapters().setCategoryChosen(5, ChapterChoice::State::PartlyChosen).ok());
        const BankResult<QVector<ChapterRow>> read = db->chapters().childrenWithChoice(1);
        QVERIFY2(read, qPrintable(read.error()));
        const QVector<ChapterRow> &list = *read;
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.id; }), QStringList({"2", "5"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.children; }), QStringList({"2", "1"}));
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.choose; }), QStringList({"0", "2"}));
        // Summing right, questions and answered to zero proves that this read leaves the counts at
        // their defaults.
        QCOMPARE(field(list, [](const ChapterRow &r) { return r.right + r.questions + r.answered; }),
                 QStringList({"0", "0"})); // no counts read
        // faId 0 is the top level: chapters 1 and 7, in their ord order.
        const BankResult<QVector<ChapterEntry>> names = db->chapters().children(0);
        QVERIFY2(names, qPrintable(names.error()));
        QStringList got;
        for (const ChapterEntry &chapter : *names)
            got << QStringLiteral("%1 %2").arg(chapter.cateId).arg(chapter.name);
        QCOMPARE(got, QStringList({"1 第一篇", "7 第二篇"}));
        // countChildCategories takes the parent id as text. valueOr(-1) turns a failure into a
        // value no real count can have.
        QCOMPARE(db->chapters().countChildCategories(QStringLiteral("2")).valueOr(-1), 2);
    }

    // Checks one chapter's row, deleted questions, and the bank-wide and per-chapter counts
    // against the init states.
    void statistics()
    {
        ChapterStore chapters = db->chapters();
        // An unknown chapter is an ok result holding an empty optional; only a failing statement
        // is an error.
        BankResult<std::optional<ChapterRow>> read = chapters.statistics(999);
        QVERIFY2(read, qPrintable(read.error()));
        QVERIFY(!*read); // no chapter, no row
        read = chapters.statistics(3);
        QVERIFY2(read, qPrintable(read.error()));
        std::optional<ChapterRow> record = *read;
        QVERIFY(record);
        QCOMPARE(record->id, 3);
        QCOMPARE(record->name, QStringLiteral("第一节"));
        // Same figures as childrenWithCounts gave for chapter 3: 5 questions, 1 right, 2 answered,
        // last answer from question 2.
        QCOMPARE(record->questions, 5);
        QCOMPARE(record->right, 1);
        QCOMPARE(record->answered, 2);
        QCOMPARE(record->lastAnswer, QDateTime(QDate(2026, 2, 3), QTime(9, 10, 11)));
        // Every question deleted: zero counts and no time.
        QVERIFY(exec(QStringLiteral("update tQue set IsDel='1', userStatus='3', userTime='2026-01-01 00:00:00:000' where queId in (11, 12)")));
        // Questions 11 and 12 are chapter 9's questions. Once both are deleted, their right state
        // and time must vanish from the chapter's row.
        read = chapters.statistics(9);
        QVERIFY2(read, qPrintable(read.error()));
        record = *read;
        QVERIFY(record);
        QCOMPARE(record->questions + record->right + record->answered, 0);
        // A chapter whose questions are all deleted has a null time, not its deleted rows' time.
        QVERIFY(record->lastAnswer.isNull());
        // lastAnswerTime follows the same rule as statistics: a null QDateTime inside an ok
        // result.
        const BankResult<QDateTime> time = chapters.lastAnswerTime(9);
        QVERIFY2(time, qPrintable(time.error()));
        QVERIFY(time->isNull());

        // Worked example: 12 questions minus deleted 5, 11 and 12 leave 9. Done is questions 1, 2
        // and 7; right is 1, wrong is 2 and unjudged is 7, so 1 each.
        QCOMPARE(chapters.countAllQuestions().valueOr(-1), 9);
        QCOMPARE(chapters.countDoneQuestions().valueOr(-1), 3);
        QCOMPARE(chapters.countRightQuestions().valueOr(-1), 1);
        QCOMPARE(chapters.countWrongQuestions().valueOr(-1), 1);
        QCOMPARE(chapters.countUnjudgedQuestions().valueOr(-1), 1);
        // Chapter 3: five questions, three of type 3, two answered, one right and one wrong.
        QCOMPARE(chapters.countCategoryQuestions(3).valueOr(-1), 5);
        QCOMPARE(chapters.countCategoryQuestionsOfType(3, 3).valueOr(-1), 3);
        QCOMPARE(chapters.countCategoryDoneQuestions(3).valueOr(-1), 2);
        QCOMPARE(chapters.countCategoryRightQuestions(3).valueOr(-1), 1);
        QCOMPARE(chapters.countCategoryWrongQuestions(3).valueOr(-1), 1);
        // valueOr({}) makes a failure an empty optional, so it can never equal the expected name.
        QCOMPARE(chapters.chapterName(4).valueOr({}), std::optional<QString>(QStringLiteral("第二节")));
        const BankResult<std::optional<QString>> noName = chapters.chapterName(999);
        QVERIFY2(noName, qPrintable(noName.error()));
        QVERIFY(!*noName); // no chapter, no name
        QCOMPARE(chapters.questionText(6).valueOr({}), std::optional<QString>(QStringLiteral("多选题")));
        const BankResult<std::optional<QString>> noText = chapters.questionText(999);
        QVERIFY2(noText, qPrintable(noText.error()));
        QVERIFY(!*noText);
    }

    // For a chapter id, lastSiblingId gives the last id under the same parent, and nextSection
    // gives the following section, or the chapter itself when it is the last. An unknown id is
    // treated as top level, so it gets 7, the last top chapter.
    void siblings_data()
    {
        QTest::addColumn<int>("cateId");
        QTest::addColumn<int>("lastSibling");
        QTest::addColumn<int>("next");
        QTest::newRow("middle section") << 3 << 4 << 4;
        QTest::newRow("last section") << 4 << 4 << 4;
        QTest::newRow("unknown id: top level") << 999 << 7 << 7;
        QTest::newRow("top chapter") << 1 << 7 << 7;
    }

    void siblings()
    {
        QFETCH(int, cateId);
        QFETCH(int, lastSibling);
        QFETCH(int, next);
        ChapterStore chapters = db->chapters();
        QCOMPARE(chapters.lastSiblingId(cateId).valueOr(-1), lastSibling);
        // nextSection returns a filled row whose figures must equal the separate per-chapter
        // calls.
        const BankResult<ChapterRow> record = chapters.nextSection(cateId);
        QVERIFY2(record, qPrintable(record.error()));
        QCOMPARE(record->id, next);
        QCOMPARE(record->questions, chapters.countCategoryQuestions(next).valueOr(-1));
        QCOMPARE(record->right, chapters.countCategoryRightQuestions(next).valueOr(-1));
        QCOMPARE(record->answered, chapters.countCategoryDoneQuestions(next).valueOr(-1));
        // If lastAnswerTime fails, it falls back to the current time, which can never equal the
        // stored time. A failure therefore cannot pass as a match of two null times.
        QCOMPARE(record->lastAnswer, chapters.lastAnswerTime(next).valueOr(QDateTime::currentDateTime()));
        // nextSection reads neither choice nor child count, so both stay zero.
        QCOMPARE(record->choose, 0); // not read
        QCOMPARE(record->children, 0);
        QCOMPARE(std::optional<QString>(record->name), chapters.chapterName(next).valueOr({}));
    }

    void recentChapters()
    {
        // Only chapters 3 and 4 have live answers. Chapter 3 comes first because question 2's time
        // is the newest once deleted question 5 is ignored.
        QVector<RecentChapter> list = db->chapters().recentChapters().valueOr({});
        QCOMPARE(field(list, [](const RecentChapter &r) { return r.chapter.id; }), QStringList({"3", "4"})); // newest first; deleted q5 ignored
        // lastQuestionId is the question behind the newest time, and parentId is the chapter's
        // faId (2 for chapter 3).
        QCOMPARE(list.first().lastQuestionId, 2);
        QCOMPARE(list.first().parentId, 2);
        QCOMPARE(list.first().chapter.lastAnswer, QDateTime(QDate(2026, 2, 3), QTime(9, 10, 11)));
        list.clear();
        // Twenty practised chapters: the eleven newest.
        for (int i = 0; i < 20; ++i) {
            const int chapter = 100 + i, group = 100 + i, question = 1000 + i;
            QVERIFY(exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, ?, 8, ?, '0')"),
                         {chapter, QStringLiteral("章%1").arg(i), 10 + i}));
            QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (?, ?, 1, '', 1)"),
                         {group, chapter}));
            QVERIFY(exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, userStatus, userTime, userFav) "
                                        "values (?, ?, 'q', 'A', '', 1, '0', '3', ?, '0')"),
                         {question, group, QStringLiteral("2027-01-%1 00:00:00:000").arg(i + 1, 2, 10, QLatin1Char('0'))}));
        }
        const BankResult<QVector<RecentChapter>> recent = db->chapters().recentChapters();
        QVERIFY2(recent, qPrintable(recent.error()));
        list = *recent;
        // The list is capped at 11. Worked example: day 20 gives chapter 119 first, and the
        // eleventh newest is day 10, chapter 109.
        QCOMPARE(list.size(), 11);
        QCOMPARE(list.first().chapter.id, 119);
        QCOMPARE(list.last().chapter.id, 109);
    }

    void recentChaptersBehindManyAnswers()
    {
        // The newest answers (more than are read at a time) all lie in one chapter, several at
        // the same time; the others follow, those answered without a time last.
        // time: a printf pattern of the answer's number modulo 60, or none.
        auto addChapter = [](int chapter, int first, int count, const QString &time) {
            // Adds a chapter whose single group shares its id, numbered so the new rows keep clear
            // of the template's ids.
            QVERIFY(exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, ?, 8, ?, '0')"),
                         {chapter, QStringLiteral("章%1").arg(chapter), chapter}));
            QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (?, ?, 1, '', 1)"),
                         {chapter, chapter}));
            // The recursive CTE yields i from 0 to count-1. Each i becomes question first+i with
            // ord i, answered right, and timed by the printf pattern applied to i modulo 60; an
            // empty pattern gives a null time.
            QVERIFY(exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?) "
                                        "insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel, userStatus, userTime, userFav) "
                                        "select ? + i, ?, 'q', 'A', '', i, '0', '3', case when ? = '' then null else printf(?, i % 60) end, '0' from n"),
                         {count, first, chapter, time, time}));
        };
        // Worked example: seconds cycle 0 to 59 over 700 answers. The newest time, 00:00:59, is
        // shared by i = 59, 119, ..., 659, so the store must look past many equal times.
        addChapter(200, 2000, 700, QStringLiteral("2028-01-01 00:00:%02d:000")); // 700 answers, times repeated
        addChapter(201, 3000, 2, QStringLiteral("2027-12-31 00:00:%02d:000"));
        addChapter(202, 4000, 3, QString()); // answered, no time
        // Expected order by newest time: 200 (2028), 201 (2027-12-31), 3 and 4 (2026), then 202
        // with no time last.
        const BankResult<QVector<RecentChapter>> recent = db->chapters().recentChapters();
        QVERIFY2(recent, qPrintable(recent.error()));
        const QVector<RecentChapter> &list = *recent;
        QCOMPARE(field(list, [](const RecentChapter &r) { return r.chapter.id; }), QStringList({"200", "201", "3", "4", "202"}));
        // The newest answer of the chapter: of the equal times, the last question of them.
        QCOMPARE(list.first().lastQuestionId, 2000 + 659);
        QCOMPARE(list.first().chapter.lastAnswer, QDateTime(QDate(2028, 1, 1), QTime(0, 0, 59)));
        // Chapter 201's two answers are at seconds 0 and 1, so question 3001 is its newest.
        QCOMPARE(list.at(1).lastQuestionId, 3001);
        // A chapter answered only without times still appears, but with an invalid last answer.
        QVERIFY(!list.last().chapter.lastAnswer.isValid());
    }

    // Expected orders are the known type ids in ascending order with 3 moved to the end, or 4 when
    // 3 is absent. Worked example: 7 and 3 give 1, 7, 3, and an unknown 99 is dropped.
    void questionTypeIds_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<int>("before"); // groups of type 7 made before those of "types"
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("3 and 4: only 3 moves") << QList<int>{1, 2, 3, 4, 6, 7} << 0 << QList<int>{1, 2, 4, 6, 7, 3};
        QTest::newRow("4 moves") << QList<int>{1, 2, 4, 6} << 0 << QList<int>{1, 2, 6, 4};
        QTest::newRow("nothing moves") << QList<int>{1, 2, 6} << 0 << QList<int>{1, 2, 6};
        QTest::newRow("unknown type left out") << QList<int>{99, 1} << 0 << QList<int>{1};
        // The groups are read a slice at a time: types found only in later slices count too.
        QTest::newRow("types after many groups") << QList<int>{3, 1} << 9000 << QList<int>{1, 7, 3};
    }

    // Each row replaces all groups with only the listed types. The test then reads the distinct
    // type ids the store reports.
    void questionTypeIds()
    {
        QFETCH(QList<int>, types);
        QFETCH(int, before);
        QFETCH(QList<int>, order);
        // Clearing every group makes the template's own types irrelevant.
        QVERIFY(exec(QStringLiteral("delete from tCateList")));
        // When set, 9000 groups of type 7 are inserted first with row ids 1 to 9000. The store's
        // sliced read must then reach types 3 and 1 in later slices.
        if (before > 0)
            QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) "
                                        "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                                        "select i, 3, 7, '', i from n"),
                         {before}));
        // The listed types continue the row ids after the padding, so they are read last.
        int id = before + 1;
        for (int type : types) {
            QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (?, 3, ?, '', ?)"),
                         {id, type, id}));
            ++id;
        }
        // The ids come from a store made after the inserts, so they reflect only these groups.
        const BankResult<QList<int>> ids = db->chapters().questionTypeIds();
        QVERIFY2(ids, qPrintable(ids.error()));
        QCOMPARE(*ids, order);
    }

    void typesOfChapter()
    {
        ChapterStore chapters = db->chapters();
        // Counts come in the store's type order of 1, 6, 7, 11, then 3. For chapter 3 they add up
        // to its 5 questions: one of type 1, one of type 6 and three of type 3.
        const BankResult<QList<int>> counts = chapters.countQuestionsPerType(3); // types 1, 6, 7, 11, then 3
        QVERIFY2(counts, qPrintable(counts.error()));
        QCOMPARE(*counts, QList<int>({1, 1, 0, 0, 3}));
        QCOMPARE(chapters.hasQuestionType(3).valueOr(false), true);
        QCOMPARE(chapters.hasQuestionType(2).valueOr(true), false);
        // questionTypeMemo reads the memo of type 6; an unknown type gives an ok empty optional.
        QCOMPARE(chapters.questionTypeMemo(6).valueOr({}), std::optional<QString>(QStringLiteral("多选说明")));
        const BankResult<std::optional<QString>> noMemo = chapters.questionTypeMemo(99);
        QVERIFY2(noMemo, qPrintable(noMemo.error()));
        QVERIFY(!*noMemo);
        // setExamCount writes tQueType.exam_count, which is read back directly here.
        QVERIFY(chapters.setExamCount(6, 33).ok());
        QCOMPARE(scalar(QStringLiteral("select exam_count from tQueType where queTypeId=6")).toInt(), 33);
        // Dropping tCateList makes hasQuestionType's statement fail. The result must be a failure,
        // not the value false or true.
        QVERIFY(exec(QStringLiteral("drop table tCateList")));
        // A failing statement is a failure (it used to count as present).
        const BankResult<bool> has = chapters.hasQuestionType(2);
        QVERIFY(!has);
        QVERIFY2(has.error().startsWith(QStringLiteral("select queTypeId from tCateList where queTypeId= ?:")), qPrintable(has.error()));
    }

    // Runs the clean-up on the sound template and then on a tree with faulty rows.
    void cleanUpTree()
    {
        // The template's nine chapters form a valid tree, so nothing is removed.
        QVERIFY(db->chapters().cleanUpCategoryTree().ok());
        QCOMPARE(scalar(QStringLiteral("select count(*) from tCate")).toInt(), 9); // a sound tree stays
        // Rows 20 to 23 and 25 are removed. 24 stays even though its only section, 25, goes, so
        // one run does not also remove a parent that the same run emptied.
        QVERIFY(exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord) values "
                                    "(20, 'section without sub-sections', 1, 9), (21, 'top without sections', 0, 9), "
                                    "(22, 'fourth level', 3, 1), (23, 'parent missing', 777, 1), "
                                    "(24, 'top whose only section goes', 0, 10), (25, 'its section', 24, 1)")));
        QVERIFY(db->chapters().cleanUpCategoryTree().ok());
        QCOMPARE(scalar(QStringLiteral("select group_concat(cateId) from (select cateId from tCate order by cateId)")).toString(),
                 QStringLiteral("1,2,3,4,5,6,7,8,9,24"));
    }

    void orphanRows()
    {
        // Group 50 points at chapter 999, which does not exist. Question 500 and option 5000 hang
        // below it.
        QVERIFY(exec(QStringLiteral("insert into tCateList (cateListId, cateId, queTypeId, publicQueText, ord) values (50, 999, 1, '', 1)")));
        QVERIFY(exec(QStringLiteral("insert into tQue (queId, cateListId, queText, answer, prompt, ord) values (500, 50, 'o', 'A', '', 1)")));
        QVERIFY(exec(QStringLiteral("insert into tQueOpt (optId, optName, optText, queId) values (5000, 'A', 'x', 500)")));
        ChapterStore chapters = db->chapters();
        // The order matters: groups first, then options of questions whose group is gone, then
        // those questions. Each step depends on the previous deletion.
        QVERIFY(chapters.deleteOrphanRows(ChapterStore::OrphanRows::Groups).ok());
        QCOMPARE(scalar(QStringLiteral("select count(*) from tCateList where cateListId=50")).toInt(), 0);
        QVERIFY(chapters.deleteOrphanRows(ChapterStore::OrphanRows::Options).ok());
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQueOpt where queId=500")).toInt(), 0);
        QVERIFY(chapters.deleteOrphanRows(ChapterStore::OrphanRows::Questions).ok());
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQue where queId=500")).toInt(), 0);
        // Question 500 is gone and the template's 14 questions are untouched.
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQue")).toInt(), 14);
        // A value no enumerator names (a stray cast) runs nothing and fails.
        const BankResult<> stray = chapters.deleteOrphanRows(ChapterStore::OrphanRows(3));
        QVERIFY(!stray);
        QCOMPARE(stray.error(), QStringLiteral(":no statement for rows 3"));
    }

    void examOutline()
    {
        // Five ids chosen so that the LIKE patterns below tell them apart by length and prefix.
        QVERIFY(exec(QStringLiteral("insert into examOutline (id, title, content) values ('001','第一单元','内容一'),"
                                    "('00A','附录','附'),('00','根','r'),('0011','细目','细'),('001001','要点','要')")));
        ChapterStore chapters = db->chapters();
        QCOMPARE(chapters.countExamOutline().valueOr(-1), 5);
        // In LIKE, "_" matches exactly one character. '00_' therefore matches three-character ids
        // starting with 00 (001 and 00A) but not 00 or 0011.
        BankResult<QVector<ExamOutlineData>> entries = chapters.examOutlineEntries(QStringLiteral("00_"));
        QVERIFY2(entries, qPrintable(entries.error()));
        QStringList ids;
        for (const ExamOutlineData &e : *entries)
            ids << e.id;
        QCOMPARE(ids, QStringList({"001", "00A"}));
        QCOMPARE(entries->first().title, QStringLiteral("第一单元"));
        QCOMPARE(entries->first().content, QStringLiteral("内容一"));
        // '001%_' needs the prefix 001 plus at least one more character: 0011 and 001001 match,
        // 001 itself does not.
        entries = chapters.examOutlineEntries(QStringLiteral("001%_"));
        QVERIFY2(entries, qPrintable(entries.error()));
        QCOMPARE(entries->size(), 2);
        // With no wildcard in the pattern, LIKE matches only that id. Id 999 gives an ok empty
        // optional.
        QCOMPARE(chapters.examOutlineContent(QStringLiteral("0011")).valueOr({}), std::optional<QString>(QStringLiteral("细")));
        const BankResult<std::optional<QString>> none = chapters.examOutlineContent(QStringLiteral("999"));
        QVERIFY2(none, qPrintable(none.error()));
        QVERIFY(!*none);
    }

    void knowledgeTags()
    {
        // Tree 1 has one tag, read with its name, tag id and tree id.
        BankResult<QVector<KnowledgeTag>> tags = db->chapters().knowledgeTags(1);
        QVERIFY2(tags, qPrintable(tags.error()));
        QCOMPARE(tags->size(), 1);
        QCOMPARE(tags->first().tagName, QStringLiteral("脾主运化"));
        QCOMPARE(tags->first().tagId, 10);
        QCOMPARE(tags->first().treeId, 1);
        // A tree without tags gives an ok empty vector.
        tags = db->chapters().knowledgeTags(3);
        QVERIFY2(tags, qPrintable(tags.error()));
        QVERIFY(tags->isEmpty());
    }

    // Each method hands a failed statement on as its result: not ok, the statement that failed
    // first in its text (with the driver's words after it), on a closed bank and on a bank
    // whose tables are gone; the same call on a sound bank afterwards is a plain success.
    void failuresAreResults_data()
    {
        // Each entry pairs a call name with the start of the statement whose failure it must
        // report. childrenWithCounts carries a third text for the closed bank, where the row-id
        // check fails before the counts.
        DataFixture::addClosedAndDroppedRows({
            {"chapterName", "select cateName from tCate where cateId =?:"},
            {"questionText", "select queText from tQue where queId =?:"},
            {"lastSiblingId", "select faId from tCate where cateId =? ORDER BY ord :"},
            {"nextSection", "select faId from tCate where cateId =? ORDER BY ord :"},
            // On a closed bank the look whether queId and cateId are row ids fails first, told.
            {"childrenWithCounts", "select c.cateId, c.cateName, c.choose, ", "PRAGMA table_info(tQue):"},
            {"childrenWithChoice", "select c.cateId,c.cateName,c.choose,(select count(cateId) from tCate k where"},
            {"children", "select cateId, cateName from tCate where faId = ? order by ord:"},
            {"countAllQuestions", "select count(queId) from tQue where IsDel != '1' :"},
            {"countDoneQuestions", "select count(queId) from tQue where userStatus !='0' and IsDel != '1':"},
            {"countRightQuestions", "select count(queId) from tQue where userStatus = '3' and IsDel != '1' :"},
            {"countWrongQuestions", "select count(queId) from tQue where userStatus = '2' and IsDel != '1' :"},
            {"countUnjudgedQuestions", "select count(queId) from tQue where userStatus = '1' and IsDel != '1' :"},
            {"countChildCategories", "select count(cateId) from tCate where faId =?:"},
            {"countCategoryQuestions", "select count(a.queId) from tQue a, tCateList b, tCate c where a.cateListId = "
                                       "b.cateListId and b.cateId = c.cateId and c.cateId = ? and a.IsDel != '1' :"},
            {"countCategoryQuestionsOfType", "select count(a.queId) from tQue a, tCateList b, tCate c where a.cateListId = "
                                             "b.cateListId and b.cateId = c.cateId and c.cateId = ? and b.queTypeId = ? and "},
            {"countCategoryDoneQuestions", "select count(distinct(a.queId)) from tQue a, tCateList b, tCate c, tQue d where "
                                           "a.queId = d.queId and d.cateListId = b.cateListId and b.cateId = c.cateId and "
                                           "c.cateId = ? and a.userStatus !='0' and a.IsDel != '1':"},
            {"countCategoryRightQuestions", "select count(distinct(a.queId)) from tQue a, tCateList b, tCate c, tQue d where "
                                            "a.queId = d.queId and d.cateListId = b.cateListId and b.cateId = c.cateId and "
                                            "c.cateId = ? and +a.userStatus = '3' and a.IsDel != '1' :"},
            {"countCategoryWrongQuestions", "select count(distinct(a.queId)) from tQue a, tCateList b, tCate c, tQue d where "
                                            "a.queId = d.queId and d.cateListId = b.cateListId and b.cateId = c.cateId and "
                                            "c.cateId = ? and +a.userStatus = '2' and a.IsDel != '1' :"},
            {"countExamOutline", "select count(id) FROM examOutline :"},
            {"lastAnswerTime", "select max(c.userTime) from tCate a, tCateList b, tQue c where "},
            {"statistics", "select c.cateId, c.cateName, c.ord, "},
            {"recentChapters", "select c.userTime, a.cateId, a.cateName, c.queId, a.faId from tQue c, "},
            {"questionTypeIds", "select rowid, queTypeId from tCateList where rowid > ? order by rowid limit "},
            {"countQuestionsPerType", "select rowid, queTypeId from tCateList where rowid > ? order by rowid limit "},
            {"hasQuestionType", "select queTypeId from tCateList where queTypeId= ?:"},
            {"questionTypeMemo", "select memo from tQueType where queTypeId = ?:"},
            {"setExamCount", "update tQueType set exam_count=?  where queTypeId=?:"},
            {"setCategoryChosen", "update tCate set choose=? where cateId=?:"},
            {"cleanUpCategoryTree", "select cateId, faId from tCate order by rowid:"},
            {"deleteOrphanRows, groups", "delete from tCateList where cateId not in (select cateId from tCate ):"},
            {"deleteOrphanRows, options", "delete from tQueOpt where queId in (select a.queId from tQue as a left join "},
            {"deleteOrphanRows, questions", "delete from tQue where queId in (select a.queId from tQue as a left join "},
            {"examOutlineEntries", "select * FROM examOutline WHERE id LIKE ?:"},
            {"examOutlineContent", "select  content FROM examOutline WHERE id LIKE ?:"},
            {"knowledgeTags", "select tId,tagName from kTags where treeId=?:"},
        });
    }

    // Each data row runs one store method against a broken bank, then again after the bank is
    // mended.
    void failuresAreResults()
    {
        QFETCH(QString, call);
        QFETCH(QString, statement);
        QFETCH(bool, closed);
        // A generic lambda, so every BankResult type, whatever it holds, becomes the same Came for
        // the fixture to compare.
        const auto outcome = [](const auto &result) { return DataFixture::cameOf(result); };
        // The arguments match those of the other tests, so the success after mending is a call
        // already known to work on the template.
        const QHash<QString, std::function<DataFixture::Came(ChapterStore)>> calls{
            {"chapterName", [&](ChapterStore s) { return outcome(s.chapterName(3)); }},
            {"questionText", [&](ChapterStore s) { return outcome(s.questionText(1)); }},
            {"lastSiblingId", [&](ChapterStore s) { return outcome(s.lastSiblingId(3)); }},
            {"nextSection", [&](ChapterStore s) { return outcome(s.nextSection(3)); }},
            {"childrenWithCounts", [&](ChapterStore s) { return outcome(s.childrenWithCounts(2)); }},
            {"childrenWithChoice", [&](ChapterStore s) { return outcome(s.childrenWithChoice(1)); }},
            {"children", [&](ChapterStore s) { return outcome(s.children(0)); }},
            {"countAllQuestions", [&](ChapterStore s) { return outcome(s.countAllQuestions()); }},
            {"countDoneQuestions", [&](ChapterStore s) { return outcome(s.countDoneQuestions()); }},
            {"countRightQuestions", [&](ChapterStore s) { return outcome(s.countRightQuestions()); }},
            {"countWrongQuestions", [&](ChapterStore s) { return outcome(s.countWrongQuestions()); }},
            {"countUnjudgedQuestions", [&](ChapterStore s) { return outcome(s.countUnjudgedQuestions()); }},
            {"countChildCategories", [&](ChapterStore s) { return outcome(s.countChildCategories(QStringLiteral("2"))); }},
            {"countCategoryQuestions", [&](ChapterStore s) { return outcome(s.countCategoryQuestions(3)); }},
            {"countCategoryQuestionsOfType", [&](ChapterStore s) { return outcome(s.countCategoryQuestionsOfType(3, 3)); }},
            {"countCategoryDoneQuestions", [&](ChapterStore s) { return outcome(s.countCategoryDoneQuestions(3)); }},
            {"countCategoryRightQuestions", [&](ChapterStore s) { return outcome(s.countCategoryRightQuestions(3)); }},
            {"countCategoryWrongQuestions", [&](ChapterStore s) { return outcome(s.countCategoryWrongQuestions(3)); }},
            {"countExamOutline", [&](ChapterStore s) { return outcome(s.countExamOutline()); }},
            {"lastAnswerTime", [&](ChapterStore s) { return outcome(s.lastAnswerTime(3)); }},
            {"statistics", [&](ChapterStore s) { return outcome(s.statistics(3)); }},
            {"recentChapters", [&](ChapterStore s) { return outcome(s.recentChapters()); }},
            {"questionTypeIds", [&](ChapterStore s) { return outcome(s.questionTypeIds()); }},
            {"countQuestionsPerType", [&](ChapterStore s) { return outcome(s.countQuestionsPerType(3)); }},
            {"hasQuestionType", [&](ChapterStore s) { return outcome(s.hasQuestionType(3)); }},
            {"questionTypeMemo", [&](ChapterStore s) { return outcome(s.questionTypeMemo(6)); }},
            {"setExamCount", [&](ChapterStore s) { return outcome(s.setExamCount(6, 33)); }},
            {"setCategoryChosen", [&](ChapterStore s) { return outcome(s.setCategoryChosen(5, ChapterChoice::State::Chosen)); }},
            {"cleanUpCategoryTree", [&](ChapterStore s) { return outcome(s.cleanUpCategoryTree()); }},
            {"deleteOrphanRows, groups", [&](ChapterStore s) { return outcome(s.deleteOrphanRows(ChapterStore::OrphanRows::Groups)); }},
            {"deleteOrphanRows, options", [&](ChapterStore s) { return outcome(s.deleteOrphanRows(ChapterStore::OrphanRows::Options)); }},
            {"deleteOrphanRows, questions", [&](ChapterStore s) { return outcome(s.deleteOrphanRows(ChapterStore::OrphanRows::Questions)); }},
            {"examOutlineEntries", [&](ChapterStore s) { return outcome(s.examOutlineEntries(QStringLiteral("00_"))); }},
            {"examOutlineContent", [&](ChapterStore s) { return outcome(s.examOutlineContent(QStringLiteral("0011"))); }},
            {"knowledgeTags", [&](ChapterStore s) { return outcome(s.knowledgeTags(1)); }},
        };
        // Without this check, an unknown name would make calls.value return an empty
        // std::function. Calling that throws, instead of failing with a clear message.
        QVERIFY(calls.contains(call));
        // Every table the listed methods read; the dropped-table rows remove all of them.
        const QStringList tables{"tCate", "tCateList", "tQue", "tQueOpt", "tQueType", "examOutline", "kTags"};
        DataFixture::FailureCase c = DataFixture::closedOrDropped(closed, tables, statement, m_bank);
        // db->chapters() is called on each run, so the store always works on the bank as it is
        // when the call happens.
        c.call = [&] { return calls.value(call)(db->chapters()); };
        DataFixture::failsThenSucceeds(c);
    }

    // The open of the user's bank makes no index: the missing ones are listed in the order they
    // are built (the chapter tree, groups and questions of a section, the options, then the
    // rest), each built on its own; one the bank has on the same column is not doubled, a built
    // one is not made again, and a file opened by path takes none.
    void indexesBuiltAfterTheOpen()
    {
        // The fixture built them, as the program does after its first start.
        for (const char *name : {"sd_tQueOpt_queId", "sd_tQue_cateListId", "sd_tCateList_cateId", "sd_tCate_faId",
                                 "sd_tQue_userTime", "sd_tQue_userStatus", "sd_ConfigTable_V2"})
            QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name=?"),
                            {QString::fromLatin1(name)}).toInt(), 1);
        // A bank as a package brings it: none of ours, one of its own on the options.
        QStringList ours;
        {
            // The escape turns "!_" into a literal underscore. Without it, '_' would match any
            // character and select indexes outside the sd_ prefix.
            BankResult<BankStatement> q = db->run(QStringLiteral("select name from sqlite_master where type='index' and name like 'sd!_%' escape '!'"));
            QVERIFY(q);
            while (q->next())
                ours << q->value(0).toString();
        }
        // Collected first and dropped afterwards, so no drop runs while the select is still
        // stepping over sqlite_master.
        for (const QString &name : qAsConst(ours))
            QVERIFY(exec(QStringLiteral("drop index %1").arg(name)));
        // An index of the bank's own that leads with queId on tQueOpt covers sd_tQueOpt_queId, so
        // that one must not be listed or built.
        QVERIFY(exec(QStringLiteral("create index bank_own on tQueOpt (queId, optName)")));
        const QString folder = db->getDataDir();
        db->closeDatabase();
        // Reopening from the folder with the default key is the path of the user's bank. The next
        // line checks that this open creates no sd_ index.
        QCOMPARE(db->openDatabase(folder, StudyConstants::DefaultBankKey, SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name like 'sd!_%' escape '!'")).toInt(), 0);

        const BankResult<QStringList> missing = db->missingIndexes();
        QVERIFY2(missing, qPrintable(missing.error()));
        // The first six are expected in build order: chapter tree, groups, questions, then the
        // rest.
        const QStringList first{"sd_tCate_faId", "sd_tCateList_cateId", "sd_tQue_cateListId", "sd_tQue_userStatus",
                                "sd_tQue_userTime", "sd_ConfigTable_V2"};
        QCOMPARE(missing->mid(0, first.size()), first);
        QVERIFY(!missing->contains("sd_tQueOpt_queId"));
        // All dropped indexes come back except the one on tQueOpt, which the bank's own index
        // covers.
        QCOMPARE(missing->size(), ours.size() - 1);
        for (const QString &name : *missing) {
            // true means the index was created now; each one is checked in sqlite_master right
            // after it is built.
            const BankResult<bool> built = db->buildIndex(name);
            QVERIFY2(built, qPrintable(built.error()));
            QVERIFY2(*built, qPrintable(name));
            QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name=?"), {name}).toInt(), 1);
        }
        QCOMPARE(*db->missingIndexes(), QStringList());
        // Built once: asked again, nothing is made.
        const BankResult<bool> again = db->buildIndex(QStringLiteral("sd_tQue_userTime"));
        QVERIFY(again);
        QVERIFY(!*again);
        // tQueOpt still carries only bank_own, so queId was never indexed twice.
        QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and tbl_name='tQueOpt'")).toInt(), 1);
        // A name the store does not know is a failure.
        QVERIFY(!db->buildIndex(QStringLiteral("sd_nothing")));
        // Building the indexes one at a time must leave the file sound.
        QVERIFY(scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok"));

        // Another file opened by path gets none, listed or built.
        db->closeDatabase();
        // With the bank closed, statements fail, which shows that the next open really changes the
        // connection.
        QVERIFY(exec(QStringLiteral("select 1")) == false);
        // A file opened by path is not the user's bank, so it gets no indexes from the listing or
        // the builders.
        SqliteClass::openOtherDatabase(m_bank.templateFolder() + QStringLiteral("/DarezedAD.db"));
        QCOMPARE(*db->missingIndexes(), QStringList());
        // Building all missing indexes on such a file is still an ok result, although it makes
        // nothing.
        QVERIFY(db->buildMissingIndexes());
        const BankResult<bool> onFile = db->buildIndex(QStringLiteral("sd_tQue_cateListId"));
        QVERIFY(onFile);
        QVERIFY(!*onFile);
        // The template file still has no index of any name after these calls.
        QCOMPARE(scalar(QStringLiteral("select count(*) from sqlite_master where type='index'")).toInt(), 0);
        db->closeDatabase();
    }
};

QTEST_MAIN(tst_DataChapters)
#include "tst_data_chapters.moc"
