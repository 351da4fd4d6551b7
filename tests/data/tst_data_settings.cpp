// The settings table sysConfig and the user's records in ConfigTable.

#include <QSqlQuery>
#include <QTest>

#include <functional>

#include "BankFixture.h"
#include "DataFixture.h"
#include "core/AnswerStore.h"
#include "core/ChapterStore.h"
#include "core/MaintenanceStore.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"

using DataFixture::exec;
using DataFixture::scalar;

// Runs the settings store against a fresh copy of a test bank for each test. It covers sysConfig
// reads and writes, the exam date row in ConfigTable, learning records and their serials, and the
// error text and code that failed calls hand back. Some of the write and failure checks also call
// the chapter, answer and maintenance stores.
class tst_DataSettings : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    // The shared connection from SqliteClass::getSqliteClass, used as given and never freed here.
    // Raw SQL from DataFixture's exec and scalar runs alongside it on the same bank.
    SqliteClass *db = nullptr;

    // Fills only kind, report and counts. The store gives the record its key and saved time, as
    // learningRecordStoredAsGiven shows (a 17-character key and a valid savedAt).
    static LearningRecord report(ExamKind kind, const QString &html, const QString &counts)
    {
        LearningRecord r;
        r.kind = kind;
        r.report = html;
        r.counts = counts;
        return r;
    }

private slots:
    void initTestCase()
    {
        // Stops the whole run with the builder's own message if the template cannot be made, since
        // every test depends on it.
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
        db = SqliteClass::getSqliteClass();
    }

    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }

    void cleanupTestCase() { m_bank.close(); }

    void sysConfig()
    {
        // The outer result says whether the query ran, and the optional says whether the key
        // exists. The QVERIFY2 below needs both.
        BankResult<std::optional<SysConfigRow>> row = db->settings().sysConfig(QStringLiteral("sysTypeISN"));
        QVERIFY2(row && *row, qPrintable(row.error()));
        QCOMPARE((*row)->value, QStringLiteral("[TST]"));
        QCOMPARE((*row)->memo, QStringLiteral("测试科目"));
        // An unknown key is not an error: the call succeeds with an empty optional.
        row = db->settings().sysConfig(QStringLiteral("no such key"));
        QVERIFY2(row, qPrintable(row.error()));
        QVERIFY(!*row);
        // With the bank closed, the same read fails, and its error begins with the SQL it tried to
        // run.
        db->closeDatabase();
        row = db->settings().sysConfig(QStringLiteral("sysTypeISN"));
        QVERIFY(!row);
        QVERIFY(row.error().startsWith(QStringLiteral("select value,memo from sysConfig")));
    }

    void setSysConfig_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The values include a quote and a percent sign, which the store must bind as given. An
        // empty string must also be stored as empty, not skipped.
        QTest::newRow("key with a value") << "sysGoodsHave2" << "Y";
        QTest::newRow("key with an empty value") << "FindTextTagList" << "脾@胃's@50%";
        QTest::newRow("missing key") << "newKey" << "x";
        QTest::newRow("empty value") << "sysTypeISN" << "";
    }

    void setSysConfig()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QString memoBefore = scalar(QStringLiteral("select ifnull(memo,'') from sysConfig where key=?"), {key}).toString();
        QVERIFY(db->settings().setSysConfig(key, value).ok());
        QVERIFY(db->settings().setSysConfig(key, value).ok()); // twice: still one row
        QCOMPARE(scalar(QStringLiteral("select count(*) from sysConfig where key=?"), {key}).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("select value from sysConfig where key=?"), {key}).toString(), value);
        // Setting a value must leave memo as it was, whether the row was updated or newly
        // inserted.
        QCOMPARE(scalar(QStringLiteral("select ifnull(memo,'') from sysConfig where key=?"), {key}).toString(), memoBefore);
    }

    void updateSysConfig()
    {
        // updateSysConfig only updates, so it never adds a key.
        QVERIFY(db->settings().updateSysConfig(QStringLiteral("sysGoodsHave2"), QStringLiteral("Y")).ok());
        QCOMPARE(scalar(QStringLiteral("select value from sysConfig where key='sysGoodsHave2'")).toString(),
                 QStringLiteral("Y"));
        QVERIFY(db->settings().updateSysConfig(QStringLiteral("absent"), QStringLiteral("Y")).ok());
        QCOMPARE(scalar(QStringLiteral("select count(*) from sysConfig where key='absent'")).toInt(), 0);
    }

    void examDateRecord()
    {
        // The fresh copy has no ExamTime row, so the read succeeds with an empty optional.
        BankResult<std::optional<QString>> date = db->settings().examDate();
        QVERIFY2(date, qPrintable(date.error()));
        QVERIFY(!*date);

        QVERIFY(db->settings().saveExamDate(QStringLiteral("2027-06-01")).ok());
        // After the first save, V5 is an empty string rather than null.
        QCOMPARE(scalar(QStringLiteral("select V5 is not null and V5 = '' from ConfigTable where Key='ExamTime'")).toInt(), 1);
        QVERIFY(db->settings().saveExamDate(QStringLiteral("2027-06-02")).ok());
        // The second save rewrites the same ExamTime row instead of adding one.
        QCOMPARE(scalar(QStringLiteral("select count(*) from ConfigTable where Key='ExamTime'")).toInt(), 1);
        date = db->settings().examDate();
        QVERIFY2(date, qPrintable(date.error()));
        QCOMPARE(*date, std::optional<QString>(QStringLiteral("2027-06-02")));
        // In SQLite, || with a null gives null. A result of "|0" therefore means V2, V3 and V4 are
        // empty strings and V5 is '0' after the update.
        QCOMPARE(scalar(QStringLiteral("select V2 || V3 || V4 || '|' || V5 from ConfigTable where Key='ExamTime'")).toString(),
                 QStringLiteral("|0"));

        // The exam date row is never a learning record, and the next serial is 1.
        const BankResult<QVector<LearningRecord>> list = db->settings().learningRecordsOfKind(ExamKind::ComputerExam);
        // The ExamTime row drops out because records are read with V5>'0', and the update left its
        // V5 at '0'.
        QVERIFY2(list, qPrintable(list.error()));
        QVERIFY(list->isEmpty());
        QVERIFY(db->settings().saveLearningRecord(report(ExamKind::ComputerExam, QStringLiteral("<p>a</p>"), QStringLiteral("10/8/1"))).ok());
        // Only the ExamTime row existed before this insert, and the new record's serial comes out
        // as 1.
        QCOMPARE(scalar(QStringLiteral("select V5 from ConfigTable where Key != 'ExamTime'")).toString(), QStringLiteral("1"));
    }

    void learningRecordSerials()
    {
        // No record yet and no exam date: serial 2, then rising by one, numerically past 9.
        QStringList serials;
        for (int i = 0; i < 11; ++i) {
            // Odd i saves a PredictedPaper, even i a CircledPaper. The serials still rise by one
            // across both kinds, so the count is not kept per kind.
            QVERIFY(db->settings().saveLearningRecord(report(i % 2 ? ExamKind::PredictedPaper : ExamKind::CircledPaper, QStringLiteral("r%1").arg(i), QStringLiteral("1/1/0"))).ok());
            QTest::qWait(2); // on purpose: distinct keys (to the millisecond)
        }
        QSqlQuery q(db->database());
        // Rows are read in Key order, and keys follow the save time, so the list is in save order
        // whatever the text order of V5 would be.
        QVERIFY(q.exec(QStringLiteral("select V5 from ConfigTable order by Key")));
        while (q.next())
            serials << q.value(0).toString();
        QCOMPARE(serials, QStringList({"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    }

    void learningRecordStoredAsGiven()
    {
        const QString html = QStringLiteral("<p style='color:red'>它's</p>");
        // The report has quotes and non-ASCII text, and the counts contain an apostrophe. Both
        // must come back byte for byte, so the store has to bind them rather than splice them into
        // SQL.
        QVERIFY(db->settings().saveLearningRecord(report(ExamKind::SecretPaper, html, QStringLiteral("5/4/'1"))).ok());
        const BankResult<QVector<LearningRecord>> records = db->settings().learningRecordsOfKind(ExamKind::SecretPaper);
        QVERIFY2(records, qPrintable(records.error()));
        const QVector<LearningRecord> list = *records;
        QCOMPARE(list.size(), 1);
        const QString key = list.first().key;
        QCOMPARE(key.size(), 17);
        QCOMPARE(list.first().kind, ExamKind::SecretPaper);
        // V2 holds the kind's module code. Here it is '3' for SecretPaper.
        QCOMPARE(scalar(QStringLiteral("select V2 from ConfigTable where Key=?"), {key}).toString(), QStringLiteral("3")); // a secret paper's module code
        QVERIFY(list.first().savedAt.isValid());
        QCOMPARE(list.first().savedAt.date(), QDate::currentDate());
        BankResult<LearningRecordReport> stored = db->settings().learningRecordReport(key);
        QVERIFY2(stored, qPrintable(stored.error()));
        QCOMPARE(stored->report, html);
        QCOMPARE(stored->counts, QStringLiteral("5/4/'1"));
        // After the delete, the report lookup still succeeds but returns an empty report and empty
        // counts. A missing key gives blanks, not an error.
        QVERIFY(db->settings().deleteConfigRecord(key).ok());
        stored = db->settings().learningRecordReport(key);
        QVERIFY2(stored, qPrintable(stored.error()));
        QVERIFY(stored->report.isEmpty() && stored->counts.isEmpty());
    }

    void recordsOfKind()
    {
        // Columns are Key, V1 (saved time), V2 (kind code), V3 (report), V4 (counts) and V5
        // (serial). k4 has another kind code, and k5 has serial '0', so neither is listed.
        QVERIFY(exec(QStringLiteral("insert into ConfigTable values ('k1','2026-01-02 10:00:00','1','a','1/1/0','3'),"
                                    "('k2','2026-03-02 10:00:00','1','b','1/1/0','4'),"
                                    "('k3','2026-02-02 10:00:00','1','c','1/1/0','5'),"
                                    "('k4','2026-04-02 10:00:00','2','d','1/1/0','6'),"
                                    "('k5','2026-05-02 10:00:00','1','e','1/1/0','0')")));
        const BankResult<QVector<LearningRecord>> list = db->settings().learningRecordsOfKind(ExamKind::SimulatedRoom);
        QVERIFY2(list, qPrintable(list.error()));
        QStringList keys;
        for (const LearningRecord &r : *list)
            keys << r.key;
        // The three kept rows come back with the latest V1 first, giving k2, k3, k1, whatever
        // their insertion order or serials.
        QCOMPARE(keys, QStringList({"k2", "k3", "k1"}));
        // V1 text is parsed into savedAt, so the first entry has k2's time.
        QCOMPARE(list->first().savedAt, QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        QVERIFY(exec(QStringLiteral("drop table ConfigTable")));
        // With the table gone, both the read and the save fail instead of returning empty.
        QVERIFY(!db->settings().learningRecordsOfKind(ExamKind::SimulatedRoom).ok());
        const BankResult<> failed = db->settings().saveLearningRecord(report(ExamKind::SimulatedRoom, QStringLiteral("x"), QStringLiteral("1/1/1")));
        QVERIFY(!failed.ok());
        // The result says what failed.
        QVERIFY(failed.error().startsWith(QStringLiteral("InsertExamTable::")));
        QCOMPARE(failed.code(), 1); // the database's error code: no such table
    }

    // The writes of settings, the exam date, learning records, exam counts, chapter choices and
    // the user's phone say what failed: on a bank that refuses every change, the statement with
    // the database's error and its result code (8: read only); on a healthy bank, nothing.
    void writesSayWhatFailed_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("setup"); // run on the bank first (empty: none)
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("writable");
        // A pre-existing ExamTime row sends saveExamDate down its update path instead of the
        // insert path.
        const QString examRow = QStringLiteral("insert into ConfigTable values ('ExamTime','2027-01-01','','','','0')");
        // A row under key k1 gives deleteConfigRecord something to delete. It also gives
        // saveLearningRecord an existing record when it reads its serial.
        const QString record = QStringLiteral("insert into ConfigTable values ('k1','2026-01-02 10:00:00','1','a','1/1/0','3')");
        const struct {
            const char *write;
            QString setup;
            const char *statement;
        } writes[] = {
            {"updateSysConfig", {}, "update sysConfig set value=? where key = ?"},
            {"setSysConfig of a present key", {}, "update sysConfig set value=? where key = ?"},
            {"setSysConfig of a new key", {}, "insert into sysConfig (key,value) values(?,?)"},
            {"saveExamDate, first", {}, "insert into ConfigTable (Key, V1, V2, V3, V4,V5) values(?, ?, ?, ?, ?,?)"},
            {"saveExamDate, again", examRow, "Update ConfigTable set V1 = ?,V2 = ? ,V3 = ? ,V4 = ? ,V5 = ? where Key=?"},
            {"deleteConfigRecord", record, "delete from ConfigTable  where Key=?"},
            {"setExamCount", {}, "update tQueType set exam_count=?  where queTypeId=?"},
            {"setCategoryChosen", {}, "update tCate set choose=? where cateId=?"},
            {"updateUserPhone", {}, "update sysRegInfo set userTel = ? where "},
            // Its serial is read first (a read the bank allows), then the insert is refused.
            {"saveLearningRecord", record, "InsertExamTable:"},
        };
        // Each write gets two rows: one expecting success, one expecting the read-only failure.
        for (const auto &w : writes) {
            QTest::addRow("%s, healthy bank", w.write) << w.write << w.setup << w.statement << true;
            QTest::addRow("%s, read-only bank", w.write) << w.write << w.setup << w.statement << false;
        }
    }

    void writesSayWhatFailed()
    {
        QFETCH(QString, write);
        QFETCH(QString, setup);
        QFETCH(QString, statement);
        QFETCH(bool, writable);
        const QHash<QString, std::function<BankResult<>()>> writes{
            {"updateSysConfig", [this] { return db->settings().updateSysConfig(QStringLiteral("sysGoodsHave2"), QStringLiteral("Y")); }},
            {"setSysConfig of a present key", [this] { return db->settings().setSysConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[X]")); }},
            {"setSysConfig of a new key", [this] { return db->settings().setSysConfig(QStringLiteral("newKey"), QStringLiteral("x")); }},
            {"saveExamDate, first", [this] { return db->settings().saveExamDate(QStringLiteral("2027-06-01")); }},
            {"saveExamDate, again", [this] { return db->settings().saveExamDate(QStringLiteral("2027-06-01")); }},
            {"deleteConfigRecord", [this] { return db->settings().deleteConfigRecord(QStringLiteral("k1")); }},
            {"setExamCount", [this] { return db->chapters().setExamCount(1, 20); }},
            {"setCategoryChosen", [this] { return db->chapters().setCategoryChosen(3, ChapterChoice::State::PartlyChosen); }},
            {"updateUserPhone", [this] { return db->answers().updateUserPhone(QStringLiteral("13700002222"), QStringLiteral("1")); }},
            {"saveLearningRecord", [this] {
                 return db->settings().saveLearningRecord(report(ExamKind::ComputerExam, QStringLiteral("r"), QStringLiteral("1/1/0")));
             }},
        };
        QVERIFY(writes.contains(write));
        // The setup runs before query_only is turned on, because its insert would otherwise be
        // refused too.
        if (!setup.isEmpty())
            QVERIFY(exec(setup));
        if (!writable)
            QVERIFY(exec(QStringLiteral("pragma query_only = 1"))); // this connection changes nothing
        const BankResult<> result = writes.value(write)();
        if (writable) {
            // On a healthy bank all four signs of success must agree: ok(), bool conversion, an
            // empty error and code 0.
            QVERIFY2(result.ok(), qPrintable(result.error()));
            QVERIFY(bool(result));
            QCOMPARE(result.error(), QString());
            QCOMPARE(result.code(), 0);
            return;
        }
        QVERIFY(!result.ok());
        QVERIFY(!result);
        // The statement that failed, then the database's own words.
        QVERIFY2(result.error().startsWith(statement), qPrintable(result.error()));
        QVERIFY2(result.error().contains(QStringLiteral("readonly")), qPrintable(result.error()));
        // SQLite's result code for a write on a read-only connection.
        QCOMPARE(result.code(), 8);
    }
    // Every call of the settings and maintenance stores hands its failure on as its result: on
    // a bank whose table is gone, or a closed bank, the statement that failed with the
    // database's words; the same call on a sound bank afterwards is a success without any
    // failure left over.
    void storesHandOnTheirFailure_data()
    {
        // Each row gives the call's name, how to break the bank ("close" or an SQL statement), and
        // the prefix its error must start with. The prefix is the first statement that failed,
        // followed by a colon. So setSysConfig and saveExamDate fail on their lookup select, and
        // runMaintenance fails on BEGIN.
        DataFixture::addBreakRows({
            {"sysConfig", "drop table sysConfig", "select value,memo from sysConfig  where key=?:"},
            {"sysConfig", "close", "select value,memo from sysConfig  where key=?:"},
            {"updateSysConfig", "drop table sysConfig", "update sysConfig set value=? where key = ?:"},
            {"setSysConfig", "drop table sysConfig", "select count(*) from sysConfig where key =? :"},
            {"examDate", "drop table ConfigTable", "select * from ConfigTable where Key=?:"},
            {"saveExamDate", "drop table ConfigTable", "select Key from ConfigTable where Key=?:"},
            {"learningRecordReport", "drop table ConfigTable", "select V3,V4 from ConfigTable where Key=?:"},
            {"deleteConfigRecord", "drop table ConfigTable", "delete from ConfigTable  where Key=?:"},
            {"saveLearningRecord", "drop table ConfigTable", "InsertExamTable::"},
            {"learningRecordsOfKind", "drop table ConfigTable", "select Key,V2,V1 from ConfigTable where V5>'0' and V2=? ORDER BY V1 desc:"},
            {"questionStateCounts", "drop table tQue", "select userStatus, count(*) from tQue where IsDel != '1' group by userStatus:"},
            {"questionStateCounts", "close", "select userStatus, count(*) from tQue where IsDel != '1' group by userStatus:"},
            {"isMaintained", "drop table sysConfig", "select value,memo from sysConfig  where key=?:"},
            {"runMaintenance", "close", "BEGIN:"},
        });
    }

    void storesHandOnTheirFailure()
    {
        QFETCH(QString, call);
        QFETCH(QString, breakIt);
        QFETCH(QString, failed);
        // Reduces any value-bearing result to a plain BankResult<>, keeping its error, so every
        // call fits one map type.
        const auto plain = [](const auto &result) { return result ? BankResult<>::success() : BankResult<>(result.bankError()); };
        const QHash<QString, std::function<BankResult<>()>> calls{
            {"sysConfig", [&] { return plain(db->settings().sysConfig(QStringLiteral("sysTypeISN"))); }},
            {"updateSysConfig", [&] { return db->settings().updateSysConfig(QStringLiteral("sysTypeISN"), QStringLiteral("x")); }},
            {"setSysConfig", [&] { return db->settings().setSysConfig(QStringLiteral("sysTypeISN"), QStringLiteral("x")); }},
            {"examDate", [&] { return plain(db->settings().examDate()); }},
            {"saveExamDate", [&] { return db->settings().saveExamDate(QStringLiteral("2027-06-01")); }},
            {"learningRecordReport", [&] { return plain(db->settings().learningRecordReport(QStringLiteral("k1"))); }},
            {"deleteConfigRecord", [&] { return db->settings().deleteConfigRecord(QStringLiteral("k1")); }},
            {"saveLearningRecord", [&] { return db->settings().saveLearningRecord(report(ExamKind::ComputerExam, QStringLiteral("r"), QStringLiteral("1/1/0"))); }},
            {"learningRecordsOfKind", [&] { return plain(db->settings().learningRecordsOfKind(ExamKind::ComputerExam)); }},
            {"questionStateCounts", [&] { return plain(db->maintenance().questionStateCounts()); }},
            {"isMaintained", [&] { return plain(db->maintenance().isMaintained()); }},
            {"runMaintenance", [&] {
                 // A run has two results. If they disagree, a failure is built whose text cannot
                 // start with the expected prefix, so the row fails. When they agree, regrade
                 // stands for both.
                 const MaintenanceResult run = db->maintenance().runMaintenance();
                 // A run that did not begin: neither part happened, each says why.
                 if (run.cleanUp.ok() != run.regrade.ok() || run.cleanUp.error() != run.regrade.error())
                     return BankResult<>::failure(QStringLiteral("parts differ: ") + run.cleanUp.error() + QStringLiteral(" / ") + run.regrade.error());
                 return run.regrade;
             }},
        };
        QVERIFY(calls.contains(call));
        DataFixture::FailureCase c;
        // Wraps the chosen call through cameOf so failsThenSucceeds can check it. The case runs
        // the call on the broken bank, then again after mendBank has put a fresh copy in place.
        c.call = [&] { return DataFixture::cameOf(calls.value(call)()); };
        // Turns the row's breakIt text into the step that breaks the bank before the first call.
        c.breakBank = DataFixture::bankStep(breakIt);
        // The same call on a sound bank: a success, nothing of the failure left.
        c.mendBank = DataFixture::freshCopy(m_bank);
        c.startsWith = failed;
        c.coded = true;
        DataFixture::failsThenSucceeds(c);
    }
};

// The moc include below is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_DataSettings)
#include "tst_data_settings.moc"
