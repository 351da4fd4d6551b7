// Answers, notes and favourites with their journal; downloaded records, upload reading,
// clearing, re-grading and the user record.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <functional>

#include <sqlcipher/sqlite3.h>

#include "BankFixture.h"
#include "DataFixture.h"
#include "DeliveryLog.h"
#include "EventWait.h"
#include "core/Account.h"
#include "core/AnswerStore.h"
#include "core/BankWriter.h"
#include "core/PublicData.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"
#include "core/SyncStore.h"
#include "core/SyncTableState.h"

using DataFixture::exec;
using DataFixture::scalar;

// Tests of the answer and synchronisation stores, the bank's writer and the user record, each run
// against the template bank of the data fixture. The template is built once in initTestCase, and
// init opens a fresh copy before every test function and every data row, so no test sees another's
// writes. All tests reach the stores through one SqliteClass pointer.
class tst_DataAnswers : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    // Taken once after the template is built and reused for every copy that init opens; each test
    // reaches its stores through answers(), sync() and settings().
    SqliteClass *db = nullptr;

    // Counts the journal rows of one question and one kind. The kind is the journal's text code,
    // such as "004" for notes, so it is bound as a string.
    int journalRows(int queId, const QString &type)
    {
        return scalar(QStringLiteral("select count(*) from tQueLog where queId=? and type=?"), {queId, type}).toInt();
    }
    // Leaves exactly one sysDataSynchronization row holding the given JSON text; an empty text
    // gives a row with an empty value, not a missing row. A QVERIFY failing here returns only from
    // this helper, and the calling test goes on.
    void setSyncState(const QString &json)
    {
        // Deleting first keeps the insert from adding a second row under the same key when the
        // copy already holds one.
        QVERIFY(exec(QStringLiteral("delete from sysConfig where key='sysDataSynchronization'")));
        QVERIFY(exec(QStringLiteral("insert into sysConfig (key,value,memo) values ('sysDataSynchronization',?, '')"),
                     {json}));
    }

private slots:
    // Builds the template bank once for the whole program; if that fails, no test function runs.
    void initTestCase()
    {
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
        db = SqliteClass::getSqliteClass();
    }

    // Runs before each test function and each of its data rows, so every row starts from the
    // template's state: an empty journal and questions without answers, notes or favourites.
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }

    // Closes the last copy that init opened.
    void cleanupTestCase() { m_bank.close(); }

    // Pairs of the answer as given and as stored: a single quote becomes a double quote, and angle
    // brackets become their full-width forms. Both an empty and a null answer are stored as empty
    // text.
    void saveAnswerStoredForm_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("letters") << "AC" << "AC";
        QTest::newRow("quote and brackets") << "a'b<c>d" << "a\"b＜c＞d";
        QTest::newRow("empty answer") << "" << "";
        QTest::newRow("null answer") << QString() << "";
        QTest::newRow("text answer with quotes") << "脾'胃'" << "脾\"胃\"";
    }

    // Question 6 is the multiple-answer question of the fixture. One save must set the question's
    // state, answer and time, and add exactly one answer journal row (kind "001") carrying the
    // same three values with no note or favourite.
    void saveAnswerStoredForm()
    {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        QVERIFY(db->answers().saveAnswer(6, answer, AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select userStatus, userAnswer, userTime from tQue where queId=6")));
        QVERIFY(q.next());
        // This test shows AnswerState::Wrong is stored as "2".
        QCOMPARE(q.value(0).toString(), QStringLiteral("2"));
        QCOMPARE(q.value(1).toString(), stored);
        // Even a null answer is stored as empty text, never as NULL.
        QVERIFY(!q.value(1).isNull());
        const QString time = q.value(2).toString();
        // The stored time has a colon before three millisecond digits, for example "2026-03-04
        // 05:06:07:089".
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}$")).match(time).hasMatch());
        QVERIFY(q.exec(QStringLiteral("select type, userStatus, userAnswer, userTime, userNote, userFav from tQueLog "
                                      "where queId=6")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("001"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("2"));
        QCOMPARE(q.value(2).toString(), stored);
        QCOMPARE(q.value(3).toString(), time); // one time text in both
        QVERIFY(q.value(4).isNull());
        QVERIFY(q.value(5).isNull());
        // One save makes one journal row.
        QVERIFY(!q.next());
    }

    // The value handed back is the stored form: "<A>" comes back as "＜A＞", with no second read of
    // the row needed.
    void saveAnswerHandsBackStoredForm()
    {
        const BankResult<QString> stored = db->answers().saveAnswer(1, QStringLiteral("<A>"), AnswerState::Wrong, journalCode(JournalKind::Answer));
        // A BankResult converts to true only on success, and its error() then holds the failure's
        // text.
        QVERIFY2(stored, qPrintable(stored.error()));
        QCOMPARE(*stored, QStringLiteral("＜A＞"));
    }

    // Notes, unlike answers, are stored exactly as given. Quotes, markup and SQL-like text come
    // back unchanged through note() and in the note journal row (kind "004"), and a note alone
    // never sets the question's answer time.
    void notesAndFavourites()
    {
        const QString note = QStringLiteral("它's \"注\" <b>; drop table tQue; --");
        QVERIFY(db->answers().saveNote(1, note).ok());
        BankResult<std::optional<QString>> read = db->answers().note(1);
        QVERIFY2(read, qPrintable(read.error()));
        QCOMPARE(*read, std::optional<QString>(note));
        QCOMPARE(scalar(QStringLiteral("select userNote from tQueLog where queId=1 and type='004'")).toString(), note);
        QVERIFY(scalar(QStringLiteral("select userTime from tQue where queId=1")).isNull()); // a note sets no time

        QVERIFY(db->answers().saveNote(1, QString()).ok()); // an empty note is stored as empty text, with a row
        // The check is true only for a non-null empty text, so a NULL note would fail it.
        QCOMPARE(scalar(QStringLiteral("select userNote is not null and userNote = '' from tQue where queId=1")).toInt(), 1);
        // Each note save journals a row, the empty one included: two saves give two rows.
        QCOMPARE(journalRows(1, journalCode(JournalKind::Note)), 2);

        // A favourite set and then cleared gives two favourite journal rows (kind "005"), "1" then
        // "0" in serial (lsh) order. The question keeps the last value.
        QVERIFY(db->answers().saveFavourite(2, true).ok());
        QVERIFY(db->answers().saveFavourite(2, false).ok());
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select userFav from tQueLog where queId=2 and type='005' order by lsh")));
        QStringList marks;
        while (q.next())
            marks << q.value(0).toString();
        QCOMPARE(marks, QStringList({QStringLiteral("1"), QStringLiteral("0")}));
        QCOMPARE(scalar(QStringLiteral("select userFav from tQue where queId=2")).toString(), QStringLiteral("0"));

        read = db->answers().note(999); // no such question: none
        QVERIFY2(read, qPrintable(read.error()));
        // A question that does not exist gives a success holding an empty optional, not a failure.
        QVERIFY(!*read);
    }

    // Which write the row makes; the test body chooses its call by this number.
    void failedWriteLeavesNothing_data()
    {
        QTest::addColumn<int>("what"); // 0 answer, 1 note, 2 favourite
        QTest::newRow("answer") << 0;
        QTest::newRow("note") << 1;
        QTest::newRow("favourite") << 2;
    }

    // The trigger makes every journal insert abort. Each kind of write must then fail with the
    // trigger's text, and it must not leave its change to the question behind, so the question's
    // write and its journal row stand or fall together.
    void failedWriteLeavesNothing()
    {
        QFETCH(int, what);
        // A journal that cannot take the row: the question must stay as it was.
        QVERIFY(exec(QStringLiteral("create trigger refuse before insert on tQueLog begin "
                                    "select raise(abort, 'journal refused'); end")));
        // Starts as a success only so that every branch can assign to it. The answer branch turns
        // its typed result into this plain form through bankError().
        BankResult<> result = BankResult<>::success();
        if (what == 0) {
            const BankResult<QString> saved = db->answers().saveAnswer(1, QStringLiteral("B"), AnswerState::Right, journalCode(JournalKind::Answer));
            QVERIFY(!saved);
            result = saved.bankError();
        } else if (what == 1)
            result = db->answers().saveNote(1, QStringLiteral("笔记"));
        else
            result = db->answers().saveFavourite(1, true);
        QVERIFY(!result.ok());
        // The result says what failed.
        QVERIFY(result.error().contains(QStringLiteral("journal refused")));
        QCOMPARE(result.code(), 19); // the database's constraint code: the trigger refused the row
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select userStatus, userAnswer, userNote, userFav from tQue where queId=1")));
        QVERIFY(q.next());
        // The values question 1 has in the template: status "0", no answer, no note, favourite
        // "0".
        QCOMPARE(q.value(0).toString(), QStringLiteral("0"));
        QVERIFY(q.value(1).isNull());
        QVERIFY(q.value(2).isNull());
        QCOMPARE(q.value(3).toString(), QStringLiteral("0"));
        // Releases the query so that no statement on the bank stays active while the trigger is
        // dropped.
        q.finish();
        // The connection is usable afterwards (no transaction left open).
        QVERIFY(exec(QStringLiteral("drop trigger refuse")));
        // A write that succeeds now shows the connection holds no open transaction left over from
        // the refused one.
        QVERIFY(db->answers().saveFavourite(1, true).ok());
    }

    // A commit that fails after its statements ran (another program reads the bank, so the
    // commit cannot take the write lock, SQLITE_BUSY): the save is told as failed, of the kind
    // "held by another program", and neither the question nor the journal changed; the
    // connection takes the next save. The same through the bank's writer, as the pages ask.
    void refusedCommitLeavesNothing_data()
    {
        // Rows 0 to 2 call the answer store directly; row 3 saves through BankWriter, whose result
        // arrives asynchronously.
        QTest::addColumn<int>("what"); // 0 answer, 1 note, 2 favourite, 3 answer through the writer
        QTest::newRow("answer") << 0;
        QTest::newRow("note") << 1;
        QTest::newRow("favourite") << 2;
        QTest::newRow("answer, through the bank's writer") << 3;
    }
    // Every column of question 1 is joined into one text, with NULLs read as empty. The values
    // before and after the refused save can then be compared in a single QCOMPARE.
    void refusedCommitLeavesNothing()
    {
        QFETCH(int, what);
        const QString state = QStringLiteral("select ifnull(userStatus,'') || '|' || ifnull(userAnswer,'') || '|' || "
                                             "ifnull(userNote,'') || '|' || ifnull(userFav,'') from tQue where queId=1");
        const QString questionBefore = scalar(state).toString();
        const int journalBefore = scalar(QStringLiteral("select count(*) from tQueLog")).toInt();
        // Another program in the middle of a read.
        sqlite3 *reader = nullptr;
        // A second, raw SQLite connection to the copy's bank file stands for the other program. It
        // must be given the bank's key before it can read anything.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_bank.folder() + "/DarezedAD.db").constData(), &reader,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // %Q quotes the key as an SQL literal, doubling any single quote inside it.
        char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
        sqlite3_exec(reader, keying, nullptr, nullptr, nullptr);
        sqlite3_free(keying);
        // The open read transaction holds its lock until the ROLLBACK below. While it stays open,
        // the test's connection cannot commit a write.
        QCOMPARE(sqlite3_exec(reader, "BEGIN; select count(*) from tQue;", nullptr, nullptr, nullptr), SQLITE_OK);
        {
            // The raw handle is reached under the connection's lock. The 100 ms busy timeout makes
            // the blocked commit give up with SQLITE_BUSY after a short wait instead of hanging
            // the test.
            SqlLock lock(db);
            // handle() wraps the driver's sqlite3 pointer in a QVariant, and the cast reads that
            // pointer out of its data.
            sqlite3_busy_timeout(*static_cast<sqlite3 *const *>(db->database().driver()->handle().constData()), 100);
        }
        BankError failure;
        bool failed = false;
        // The writer's request ends in exactly one of the two handlers. Both are bound to the
        // local page object, and waitUntil runs the event loop until either one sets ended.
        if (what == 3) {
            QObject page;
            bool ended = false;
            BankRequest<SavedAnswer> saved = BankWriter::instance().saveAnswer(1, QStringLiteral("B"), AnswerState::Right);
            saved.then(&page, [&](const SavedAnswer &) { ended = true; })
                .orElse(&page, [&](const BankError &error) {
                    ended = true;
                    failed = true;
                    failure = error;
                });
            QVERIFY(TestSupport::waitUntil([&] { return ended; }));
        } else {
            BankResult<> result = BankResult<>::success();
            if (what == 0) {
                const BankResult<QString> saved = db->answers().saveAnswer(1, QStringLiteral("B"), AnswerState::Right,
                                                                           journalCode(JournalKind::Answer));
                // Turns the typed result into a plain one so that all three direct branches share
                // the checks below.
                result = saved ? BankResult<>::success() : BankResult<>(saved.bankError());
            } else if (what == 1) {
                result = db->answers().saveNote(1, QStringLiteral("笔记"));
            } else {
                result = db->answers().saveFavourite(1, true);
            }
            failed = !result.ok();
            failure = result.bankError();
        }
        // The reader is released before the checks, so the save at the end of the test can take
        // the write lock.
        sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        QVERIFY2(failed, "a commit that failed was told as saved");
        QVERIFY2(failure.text.contains(QStringLiteral("COMMIT:")), qPrintable(failure.text)); // the writer puts "[Error:]" before
        // The failure is classed as Busy from the database's code, not from its text.
        QCOMPARE(failure.kind(), BankError::Kind::Busy);
        // Neither the question nor the journal kept anything from the statements that ran before
        // the commit was refused.
        QCOMPARE(scalar(state).toString(), questionBefore);
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQueLog")).toInt(), journalBefore);
        // Nothing of the failed transaction is left open.
        QVERIFY(db->answers().saveFavourite(1, true).ok());
        // Exactly one new journal row shows that the next transaction commits normally.
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQueLog")).toInt(), journalBefore + 1);
    }

    // Per record kind, the values question 1 must hold afterwards. Kind "001" sets status, answer,
    // note, favourite and time; "004" sets only the note; "005" only the favourite. "002" and
    // "00l" (a letter l, not a one) are rejected with result -1.
    void applySyncRecord_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("fav");
        QTest::newRow("answer record sets all five")
            << "001" << 0 << "3" << "B'x" << "n'1" << "1";
        QTest::newRow("note record") << "004" << 0 << "0" << "" << "n'1" << "0";
        QTest::newRow("favourite record") << "005" << 0 << "0" << "" << "" << "1";
        QTest::newRow("unknown type") << "002" << -1 << "0" << "" << "" << "0";
        QTest::newRow("case matters") << "00l" << -1 << "0" << "" << "" << "0";
    }

    // The record carries every value, and its kind decides which of them reach tQue. Applying a
    // record never writes a journal row, so downloaded records are not sent back up.
    void applySyncRecord()
    {
        QFETCH(QString, type);
        QFETCH(int, result);
        QFETCH(QString, status);
        QFETCH(QString, answer);
        QFETCH(QString, note);
        QFETCH(QString, fav);
        SyncRow record;
        record.queId = QStringLiteral("1");
        record.type = type;
        record.userStatus = QStringLiteral("3");
        record.userAnswer = QStringLiteral("B'x");
        record.userNote = QStringLiteral("n'1");
        record.userFav = QStringLiteral("1");
        // 5:06:07 and 89 ms must be stored as "2026-03-04 05:06:07:089".
        record.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        const BankResult<> applied = db->sync().applySyncRecord(QStringLiteral("tQue"), record);
        QCOMPARE(applied.ok(), result == 0);
        if (result < 0)
            QCOMPARE(applied.error(), QStringLiteral("没有此数据类型"));
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select userStatus, ifnull(userAnswer,''), ifnull(userNote,''), userFav, "
                                      "ifnull(userTime,'') from tQue where queId=1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), status);
        QCOMPARE(q.value(1).toString(), answer);
        QCOMPARE(q.value(2).toString(), note);
        QCOMPARE(q.value(3).toString(), fav);
        // Only an applied record sets the time; a rejected one leaves it empty.
        QCOMPARE(q.value(4).toString(), result == 0 ? QStringLiteral("2026-03-04 05:06:07:089") : QString());
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQueLog")).toInt(), 0); // no journal row
        // A question that does not exist changes nothing and is no failure.
        record.queId = QStringLiteral("9999");
        record.type = QStringLiteral("004");
        // The id is carried as text, and an id with no question updates nothing yet succeeds.
        QVERIFY(db->sync().applySyncRecord(QStringLiteral("tQue"), record).ok());
    }

    // Five answers alternate between questions 1 and 2 (i = 1, 3, 5 give question 1), and a note
    // on question 2 follows, so the journal holds serials 1 to 6. Reading from serial 2 must
    // return serials 3 to 6, each joined with its question's current note and favourite.
    void journalSince()
    {
        for (int i = 1; i <= 5; ++i)
            QVERIFY(db->answers().saveAnswer(i % 2 ? 1 : 2, QStringLiteral("A"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QVERIFY(db->answers().saveNote(2, QStringLiteral("笔")).ok());
        // Rows inserted out of question order still come in serial order.
        QVector<SyncTableState> entries(1);
        entries[0].tableName = QStringLiteral("tQueLog");
        // The reader takes rows whose serial is greater than this one: 2 gives 3, 4, 5 and 6.
        entries[0].serial = 2;
        QVERIFY(db->sync().getJournalSince(entries).ok());
        SyncTableState state = entries.at(0);
        QCOMPARE(state.rows.size(), 4);
        QStringList serials;
        for (const SyncRow &row : state.rows)
            serials << row.lsh;
        QCOMPARE(serials, QStringList({"3", "4", "5", "6"}));
        // After a read, the entry's serial is the last serial read and rowCount is the number of
        // rows read.
        QCOMPARE(state.serial, 6);
        QCOMPARE(state.rowCount, 4);
        const SyncRow last = state.rows.last();
        QCOMPARE(last.type, QStringLiteral("004"));
        QCOMPARE(last.userNote, QStringLiteral("笔")); // note from the question's state
        QVERIFY(last.time.isValid());
        {
            // The row's time comes back as written, milliseconds included.
            QSqlQuery t(db->database());
            QVERIFY(t.exec(QStringLiteral("select userTime from tQueLog where lsh=6")));
            QVERIFY(t.next());
            QCOMPARE(last.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")), t.value(0).toString());
        }

        // Nothing new: rows dropped, serial and count kept.
        QVERIFY(db->sync().getJournalSince(entries).ok());
        // Reading again from serial 6 finds nothing. The rows are emptied, while the serial and
        // count of the last read stay.
        state = entries.at(0);
        QVERIFY(state.rows.isEmpty());
        QCOMPARE(state.serial, 6);
        QCOMPARE(state.rowCount, 4);

        // A failing entry stops the reading.
        SyncTableState bad;
        // Placed first, the failing entry stops the read before the good one. The failure names
        // the table.
        bad.tableName = QStringLiteral("noSuchTable");
        entries.prepend(bad);
        const BankResult<> failed = db->sync().getJournalSince(entries);
        QVERIFY(!failed);
        QVERIFY(failed.error().contains(QStringLiteral("noSuchTable")));
        // No entries at all is a success.
        QVector<SyncTableState> none;
        QVERIFY(db->sync().getJournalSince(none).ok());
    }

    // The journal's time text as stored, and the time it must be read back as. The millisecond
    // part is optional, and an impossible month (13) gives an invalid QDateTime rather than a
    // failure.
    void journalTimesKeepSecondsAndMilliseconds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("milliseconds") << "2026-03-04 05:06:07:089" << QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        QTest::newRow("last millisecond of a year") << "2026-12-31 23:59:59:999"
                                                    << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999));
        QTest::newRow("no milliseconds") << "2026-03-04 05:06:07" << QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        QTest::newRow("not a date") << "2026-13-01 00:00:00:000" << QDateTime();
    }

    // The row is written straight into the journal, which the template leaves empty, so reading
    // from the entry's default serial returns just this row.
    void journalTimesKeepSecondsAndMilliseconds()
    {
        QFETCH(QString, stored);
        QFETCH(QDateTime, expected);
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userTime) "
                                 "values (1, '001', '2', 'A', ?)"));
        q.addBindValue(stored);
        QVERIFY(q.exec());
        QVector<SyncTableState> entries(1);
        entries[0].tableName = QStringLiteral("tQueLog");
        QVERIFY(db->sync().getJournalSince(entries).ok());
        QCOMPARE(entries.at(0).rows.size(), 1);
        QCOMPARE(entries.at(0).rows.first().time, expected);
    }

    // Leading and inner spaces are kept as given; only quotes and brackets are changed.
    void saveAnswerConstOverloadStoresStoredForm_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("quote and brackets") << "a'b<c>d" << "a\"b＜c＞d";
        QTest::newRow("letters") << " A C" << " A C";
        QTest::newRow("null") << QString() << "";
    }

    // The answer is passed as a const QString. The stored form is derived from it while the
    // caller's text stays unchanged, and the question and its newest journal row both hold the
    // stored form.
    void saveAnswerConstOverloadStoresStoredForm()
    {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        const QString given = answer;
        QVERIFY(db->answers().saveAnswer(6, given, AnswerState::Right, journalCode(JournalKind::Answer)).ok());
        QCOMPARE(given, answer); // the caller's text is left as it was
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select userAnswer from tQue where queId=6")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), stored);
        // The newest journal row is the one with the highest serial.
        QVERIFY(q.exec(QStringLiteral("select userAnswer from tQueLog where queId=6 order by lsh desc limit 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), stored);
    }

    // Inserts 6500 answer rows in one statement. Their question ids, 1 + i % 10, run over
    // questions 1 to 10, all present in the template, so the reader's join with tQue keeps every
    // row. All rows must come back in serial order despite the read's row limit: row 4000, counted
    // from zero, has serial 4001.
    void journalSinceInBatches()
    {
        QVERIFY(exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i < 6500) "
                                    "insert into tQueLog (queId, type, userStatus, userAnswer, userTime) "
                                    "select 1 + i % 10, '001', '3', 'A', '2026-01-01 00:00:00:000' from n")));
        QVector<SyncTableState> entries(1);
        entries[0].tableName = QStringLiteral("tQueLog");
        QVERIFY(db->sync().getJournalSince(entries).ok());
        const SyncTableState state = entries.at(0);
        QCOMPARE(state.rows.size(), 6500);
        QCOMPARE(state.serial, 6500);
        QCOMPARE(state.rows.at(4000).lsh, QStringLiteral("4001"));
    }

    // Flags in the order answers, favourites, notes, with "1" meaning clear that kind.
    void clearRecords_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("answersCleared");
        QTest::addColumn<bool>("favCleared");
        QTest::addColumn<bool>("noteCleared");
        QTest::newRow("answers only") << "1,0,0" << true << false << false;
        QTest::newRow("favourites and notes") << "0,1,1" << false << true << true;
        QTest::newRow("notes only") << "0,0,1" << false << false << true;
        QTest::newRow("everything") << "1,1,1" << true << true << true;
    }

    // Questions 1, 2 and 6 lie in chapter 3, and question 7 in chapter 4. Clearing chapter 3
    // reports its progress once per group: g1 to g4, the group of the deleted question 5 included,
    // index 1 to 4 of total 4. Each chosen kind is reset: status "0" with answer and time NULL,
    // favourite "0", note NULL.
    void clearRecords()
    {
        QFETCH(QString, flags);
        QFETCH(bool, answersCleared);
        QFETCH(bool, favCleared);
        QFETCH(bool, noteCleared);
        // Chapter 3 has four groups; chapter 4's question 7 must stay untouched.
        QVERIFY(exec(QStringLiteral("update tQue set userStatus='2', userAnswer='A', userTime='2026-01-01 00:00:00:000', "
                                    "userFav='1', userNote='n' where queId in (1,2,6,7)")));
        DeliveryLog delivery;
        const QStringList parts = flags.split(QLatin1Char(','));
        // QStringList::value gives empty text for a missing part, so any flag left out counts as
        // not chosen.
        const RecordsToClear what{parts.value(0) == QLatin1String("1"), parts.value(1) == QLatin1String("1"),
                                  parts.value(2) == QLatin1String("1")};
        QVERIFY(db->answers().clearCategoryRecords(what, 3, &delivery).ok());
        QCOMPARE(delivery.clearProgress.size(), 4);
        QCOMPARE(delivery.clearProgress.at(0).total, 4);
        QCOMPARE(delivery.clearProgress.at(0).index, 1);
        QCOMPARE(delivery.clearProgress.at(3).index, 4);
        for (int queId : {1, 2, 6}) {
            QSqlQuery q(db->database());
            QVERIFY(q.exec(QStringLiteral("select userStatus, userAnswer, userTime, userFav, userNote from tQue "
                                          "where queId=%1").arg(queId)));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), answersCleared ? QStringLiteral("0") : QStringLiteral("2"));
            QCOMPARE(q.value(1).isNull(), answersCleared);
            QCOMPARE(q.value(2).isNull(), answersCleared);
            QCOMPARE(q.value(3).toString(), favCleared ? QStringLiteral("0") : QStringLiteral("1"));
            QCOMPARE(q.value(4).isNull(), noteCleared);
        }
        // Question 7's status, favourite and note joined: "2", "1", "n".
        QCOMPARE(scalar(QStringLiteral("select userStatus||userFav||userNote from tQue where queId=7")).toString(),
                 QStringLiteral("21n"));
    }

    // Chapter 1 holds only chapters below it and no groups of its own, so clearing it succeeds
    // with no progress. Choosing no kind fails before any progress is reported.
    void clearRecordsEdges()
    {
        DeliveryLog delivery;
        QVERIFY(db->answers().clearCategoryRecords(RecordsToClear{true, true, true}, 1, &delivery).ok()); // a chapter without groups
        QCOMPARE(delivery.clearProgress.size(), 0);
        QVERIFY(!db->answers().clearCategoryRecords(RecordsToClear{}, 3, &delivery).ok()); // nothing chosen
        QCOMPARE(delivery.clearProgress.size(), 0);
    }

    // Question 1's answer B and question 6's "A C D" (spaces ignored, against ACD) move from
    // status "2" to "3". The lower-case "a" on question 7 and the deleted question 5 stay at "2",
    // and question 10 keeps its "3". Six note saves fill journal serials 1 to 6 for the upload
    // check.
    void regrade()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='B', userStatus='2' where queId=1")));
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='A C D', userStatus='2' where queId=6")));
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='a', userStatus='2' where queId=7"))); // lower case
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='A', userStatus='2' where queId=5")));  // deleted
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='B', userStatus='3' where queId=10"))); // wrong, stays
        for (int i = 0; i < 6; ++i)
            QVERIFY(db->answers().saveNote(3, QStringLiteral("n%1").arg(i)).ok());
        // A stored serial of 4 marks journal rows 1 to 4 as uploaded.
        setSyncState(QStringLiteral("[{\"id\": 4, \"sysTime\": \"2026\", \"tableName\": \"tQueLog\"}]"));

        const BankResult<SyncStateChange> regraded = db->answers().regradeAnswers();
        QVERIFY2(regraded, qPrintable(regraded.error()));
        QCOMPARE(scalar(QStringLiteral("select userStatus from tQue where queId=1")).toString(), QStringLiteral("3"));
        QCOMPARE(scalar(QStringLiteral("select userStatus from tQue where queId=6")).toString(), QStringLiteral("3"));
        QCOMPARE(scalar(QStringLiteral("select userStatus from tQue where queId=7")).toString(), QStringLiteral("2"));
        QCOMPARE(scalar(QStringLiteral("select userStatus from tQue where queId=5")).toString(), QStringLiteral("2"));
        QCOMPARE(scalar(QStringLiteral("select userStatus from tQue where queId=10")).toString(), QStringLiteral("3"));
        // Uploaded rows (lsh 1..4) go; unsent rows 5 and 6 stay.
        QCOMPARE(scalar(QStringLiteral("select group_concat(lsh) from tQueLog")).toString(), QStringLiteral("5,6"));
    }

    // The state before regrading, the journal serials left afterwards, and the serial the state
    // must then hold; -1 means the state must stay exactly as given.
    void regradeKeepsNewestAndSerialInRange_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<int>("storedSerial");
        // Every row is uploaded, but the delete keeps the row with the highest serial, so serial 3
        // stays.
        QTest::newRow("all uploaded: newest row kept") << "[{\"id\": 3, \"tableName\": \"tQueLog\"}]" << "3" << 3;
        // The serial is given as text "40", above the journal's highest serial 3, and is lowered
        // to 3.
        QTest::newRow("serial above the journal is lowered") << "[{\"id\": \"40\", \"tableName\": \"tQueLog\"}]" << "3" << 3;
        QTest::newRow("no state: nothing counts as uploaded") << "" << "1,2,3" << -1;
        QTest::newRow("old state without serial") << "[{\"tableName\":\"tQueLog\",\"sysTime\":\"0\"}]" << "1,2,3" << -1;
    }

    // Three favourite saves on question 4 give journal serials 1 to 3. The change handed back is
    // empty exactly when the stored state text was not rewritten; otherwise it holds the old and
    // new texts.
    void regradeKeepsNewestAndSerialInRange()
    {
        QFETCH(QString, state);
        QFETCH(QString, remaining);
        QFETCH(int, storedSerial);
        for (int i = 0; i < 3; ++i)
            QVERIFY(db->answers().saveFavourite(4, i % 2 == 1).ok());
        setSyncState(state);
        const BankResult<SyncStateChange> regraded = db->answers().regradeAnswers();
        QVERIFY2(regraded, qPrintable(regraded.error()));
        const SyncStateChange change = *regraded;
        QCOMPARE(scalar(QStringLiteral("select group_concat(lsh) from tQueLog")).toString(), remaining);
        const BankResult<std::optional<SysConfigRow>> row = db->settings().sysConfig(QStringLiteral("sysDataSynchronization"));
        QVERIFY2(row, qPrintable(row.error()));
        // No sysConfig row reads as empty text, matching the empty state row.
        const QString value = *row ? (*row)->value : QString();
        if (storedSerial >= 0) {
            const QJsonArray array = QJsonDocument::fromJson(value.toUtf8()).array();
            QCOMPARE(array.first().toObject().value(QStringLiteral("id")).toVariant().toInt(), storedSerial);
            // A change is told to the caller, with the state it replaced.
            QCOMPARE(change.after.isNull(), value == state);
            if (value != state) {
                QCOMPARE(change.before, state);
                QCOMPARE(change.after, value);
            }
        } else {
            QCOMPARE(value, state);
            QVERIFY(change.after.isNull());
        }
        // New rows continue above every serial.
        QVERIFY(db->answers().saveFavourite(4, true).ok());
        // Serials continue past the deleted rows: the next row gets 4, above any serial in the
        // state, so it counts as not uploaded.
        QCOMPARE(scalar(QStringLiteral("select max(lsh) from tQueLog")).toInt(), 4);
    }

    // The trigger refuses only question 1's status update. The regrade fails with the trigger's
    // text, yet question 6 ends at "3": its update is not undone with the failed one.
    void regradeReportsFailedUpdate()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='B', userStatus='2' where queId=1")));
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='ACD', userStatus='2' where queId=6")));
        QVERIFY(exec(QStringLiteral("create trigger refuse before update of userStatus on tQue when new.queId = 1 "
                                    "begin select raise(abort, 'no update'); end")));
        const BankResult<SyncStateChange> regraded = db->answers().regradeAnswers();
        QVERIFY(!regraded);
        QVERIFY(regraded.error().contains(QStringLiteral("no update")));
        QCOMPARE(scalar(QStringLiteral("select userStatus from tQue where queId=6")).toString(), QStringLiteral("3"));
    }

    // Loading the user record also sets the current account's mobile and id card. An empty
    // sysRegInfo gives an empty list and leaves the account as it was; a missing table is a
    // failure.
    void userRecord()
    {
        BankResult<QVector<UserRecord>> loaded = db->answers().loadUserData();
        QVERIFY2(loaded, qPrintable(loaded.error()));
        QVector<UserRecord> users = *loaded;
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().recordKey, QStringLiteral("1"));
        QCOMPARE(users.first().phone, QStringLiteral("13800000000"));
        QCOMPARE(users.first().idCard, QStringLiteral("ID-7"));
        QCOMPARE(Account::current().mobile(), QStringLiteral("13800000000"));
        QCOMPARE(Account::current().idCard(), QStringLiteral("ID-7"));

        // The phone is stored exactly as given, single quote included.
        QVERIFY(db->answers().updateUserPhone(QStringLiteral("139'0"), users.first().recordKey).ok());
        loaded = db->answers().loadUserData();
        QVERIFY2(loaded, qPrintable(loaded.error()));
        QCOMPARE(loaded->first().phone, QStringLiteral("139'0"));

        QVERIFY(exec(QStringLiteral("delete from sysRegInfo")));
        Account::current().setMobile(QStringLiteral("kept"));
        loaded = db->answers().loadUserData();
        QVERIFY2(loaded, qPrintable(loaded.error()));
        QVERIFY(loaded->isEmpty());
        QCOMPARE(Account::current().mobile(), QStringLiteral("kept"));
        QVERIFY(exec(QStringLiteral("drop table sysRegInfo")));
        QVERIFY(!db->answers().loadUserData().ok());
    }
    // Every call of the answer and synchronisation stores hands its failure on as its result:
    // on a bank whose table is gone, or a closed bank, the statement that failed (or the step
    // that refused) with the database's words; the same call on a sound bank afterwards is a
    // success without any failure left over.
    void storesHandOnTheirFailure_data()
    {
        // Each row names a call, how the bank is broken (a dropped table, "close", or several
        // '|'-separated statements) and the start of the expected failure text. That text is
        // usually the failing statement followed by a colon. The last row rebuilds sysConfig with
        // a trigger, so the read of the state works and only its update is refused.
        DataFixture::addBreakRows({
            {"saveAnswer", "drop table tQueLog", "insert into tQueLog (queId, type, userStatus, userAnswer, userTime)  values(?, ?, ?, ?, ?):"},
            {"saveAnswer", "close", "BEGIN:"},
            {"saveNote", "drop table tQueLog", "insert into tQueLog (queId, type, userNote, userTime)  values(?, ?, ?, ?):"},
            {"saveFavourite", "drop table tQueLog", "insert into tQueLog (queId, type, userFav, userTime)  values(?, ?, ?, ?):"},
            {"note", "drop table tQue", "select userNote from tQue where queId=?:"},
            {"note", "close", "select userNote from tQue where queId=?:"},
            {"clearCategoryRecords", "drop table tCateList", "SELECT cateListId from tCateList WHERE cateId = ? :"},
            {"clearCategoryRecords", "drop table tQue", "update tQue set userFav ='0' where cateListId=?:"},
            {"regradeAnswers", "drop table sysConfig", "select value,memo from sysConfig  where key=?:"},
            {"regradeAnswers", "drop table tQueLog", "delete  from tQueLog where lsh <= ? and lsh < (select max(lsh) from tQueLog):"},
            {"loadUserData", "drop table sysRegInfo", "select * from sysRegInfo :"},
            {"updateUserPhone", "drop table sysRegInfo", "update sysRegInfo:no record-key column"},
            {"importSyncRecords", "drop table tQueLog", "select queId, max(userTime) from tQueLog group by queId:"},
            {"importSyncRecords", "close", "BEGIN:"},
            {"applySyncRecord", "drop table tQue", "update tQue set userTime = ?,userNote = ? where queId = ?:"},
            {"getJournalSince", "drop table tQueLog", "select a.lsh,a.queId,a.type,a.userStatus,a.userAnswer,a.userTime,b.userNote,b.userFav  "
                                                      "from tQueLog a INNER JOIN tQue b  where lsh>? and a.queId=b.queId order by a.lsh limit ?:"},
            {"readSyncSerial", "drop table sysConfig", "select value,memo from sysConfig  where key=?:"},
            {"lowerSyncSerial", "drop table sysConfig", "select value,memo from sysConfig  where key=?:"},
            {"lowerSyncSerial", "drop table sysConfig|create table sysConfig (key text, value text, memo text)|"
                                "create trigger refuse before update on sysConfig begin select raise(abort, 'refused'); end|"
                                "insert into sysConfig values ('sysDataSynchronization', '[{\"id\": 9, \"tableName\": \"tQueLog\"}]', '')",
             "update sysConfig set value=? where key = ?:"},
        });
    }

    // Runs one row: set the sync state, break the bank, make the named call and check its failure,
    // then mend the bank with a fresh copy and make the same call again, which must succeed.
    void storesHandOnTheirFailure()
    {
        QFETCH(QString, call);
        QFETCH(QString, breakIt);
        QFETCH(QString, failed);
        // Turns any typed result into a plain BankResult<> so that every call fits one table of
        // the same function type.
        const auto plain = [](const auto &result) { return result ? BankResult<>::success() : BankResult<>(result.bankError()); };
        // A note record on question 1, used by both sync calls that apply records.
        SyncRow row;
        row.queId = QStringLiteral("1");
        row.type = journalCode(JournalKind::Note);
        row.userNote = QStringLiteral("n");
        row.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
        const QHash<QString, std::function<BankResult<>()>> calls{
            {"saveAnswer", [&] { return plain(db->answers().saveAnswer(1, QStringLiteral("A"), AnswerState::Wrong, journalCode(JournalKind::Answer))); }},
            {"saveNote", [&] { return db->answers().saveNote(1, QStringLiteral("n")); }},
            {"saveFavourite", [&] { return db->answers().saveFavourite(1, true); }},
            {"note", [&] { return plain(db->answers().note(1)); }},
            {"clearCategoryRecords", [&] { return db->answers().clearCategoryRecords(RecordsToClear{false, true, false}, 3); }},
            {"regradeAnswers", [&] { return plain(db->answers().regradeAnswers()); }},
            {"loadUserData", [&] { return plain(db->answers().loadUserData()); }},
            {"updateUserPhone", [&] { return db->answers().updateUserPhone(QStringLiteral("139"), QStringLiteral("1")); }},
            {"importSyncRecords", [&] { return plain(db->sync().importSyncRecords(QStringLiteral("tQue"), {row})); }},
            {"applySyncRecord", [&] { return db->sync().applySyncRecord(QStringLiteral("tQue"), row); }},
            {"getJournalSince", [&] {
                 QVector<SyncTableState> entries(1);
                 entries[0].tableName = QStringLiteral("tQueLog");
                 return db->sync().getJournalSince(entries);
             }},
            {"readSyncSerial", [&] { return plain(db->sync().readSyncSerial(QStringLiteral("tQueLog"))); }},
            {"lowerSyncSerial", [&] { return plain(db->sync().lowerSyncSerial(QStringLiteral("tQueLog"), 0)); }},
        };
        // An unknown call name fails here instead of invoking an empty std::function.
        QVERIFY(calls.contains(call));
        // A state row with serial 9 lets the serial, lowering and regrade calls reach their later
        // statements before the bank is broken.
        setSyncState(QStringLiteral("[{\"id\": 9, \"tableName\": \"tQueLog\"}]"));
        DataFixture::FailureCase c;
        c.call = [&] { return DataFixture::cameOf(calls.value(call)()); };
        c.breakBank = DataFixture::bankStep(breakIt);
        // The same call on a sound bank: a success, nothing of the failure left.
        c.mendBank = [&] {
            // freshCopy hands back a step, which is run at once. The template holds no such state,
            // so the state row is set again after it.
            DataFixture::freshCopy(m_bank)();
            setSyncState(QStringLiteral("[{\"id\": 9, \"tableName\": \"tQueLog\"}]"));
        };
        c.startsWith = failed;
        // Every failure in this table must carry a non-zero database code.
        c.coded = true;
        DataFixture::failsThenSucceeds(c);
    }
};

// QTEST_MAIN supplies main() and runs every private slot. The moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_DataAnswers)
#include "tst_data_answers.moc"
