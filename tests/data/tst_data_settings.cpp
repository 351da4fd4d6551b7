// The settings table sysConfig and the user's records in ConfigTable.

#include <QtTest>
#include <QSqlQuery>

#include <functional>

#include "BankFixture.h"
#include "DataFixture.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"

using DataFixture::exec;
using DataFixture::scalar;

class tst_DataSettings : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    SqliteClass *db = nullptr;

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
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
        db = SqliteClass::getSqliteClass();
    }

    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }

    void cleanupTestCase() { m_bank.close(); }

    void getSysConfig()
    {
        QString value = QStringLiteral("v"), memo = QStringLiteral("m");
        QCOMPARE(db->getSysConfig(QStringLiteral("sysTypeISN"), value, memo), 0);
        QCOMPARE(value, QStringLiteral("[TST]"));
        QCOMPARE(memo, QStringLiteral("测试科目"));
        value = QStringLiteral("v");
        memo = QStringLiteral("m");
        QCOMPARE(db->getSysConfig(QStringLiteral("no such key"), &value, &memo), 0);
        QCOMPARE(value, QStringLiteral("v"));
        QCOMPARE(memo, QStringLiteral("m"));
        QCOMPARE(db->getSysConfig(QStringLiteral("sysTypeISN"), &value, nullptr), 0);
        QCOMPARE(value, QStringLiteral("[TST]"));
        db->closeDatabase();
        QCOMPARE(db->getSysConfig(QStringLiteral("sysTypeISN"), value, memo), -1);
        QVERIFY(db->lastErrorText().startsWith(QStringLiteral("[Error:]select value,memo from sysConfig")));
    }

    void setSysConfig_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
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
        QVERIFY(db->setSysConfig(key, value).ok());
        QVERIFY(db->setSysConfig(key, value).ok()); // twice: still one row
        QCOMPARE(scalar(QStringLiteral("select count(*) from sysConfig where key=?"), {key}).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("select value from sysConfig where key=?"), {key}).toString(), value);
        QCOMPARE(scalar(QStringLiteral("select ifnull(memo,'') from sysConfig where key=?"), {key}).toString(), memoBefore);
    }

    void updateSysConfig()
    {
        QVERIFY(db->updateSysConfig(QStringLiteral("sysGoodsHave2"), QStringLiteral("Y")).ok());
        QCOMPARE(scalar(QStringLiteral("select value from sysConfig where key='sysGoodsHave2'")).toString(),
                 QStringLiteral("Y"));
        QVERIFY(db->updateSysConfig(QStringLiteral("absent"), QStringLiteral("Y")).ok());
        QCOMPARE(scalar(QStringLiteral("select count(*) from sysConfig where key='absent'")).toInt(), 0);
    }

    void examDateRecord()
    {
        std::optional<QString> date = QStringLiteral("kept?");
        QCOMPARE(db->getExamDate(date), 0);
        QVERIFY(!date);

        QVERIFY(db->saveExamDate(QStringLiteral("2027-06-01")).ok());
        QCOMPARE(scalar(QStringLiteral("select V5 is not null and V5 = '' from ConfigTable where Key='ExamTime'")).toInt(), 1);
        QVERIFY(db->saveExamDate(QStringLiteral("2027-06-02")).ok());
        QCOMPARE(scalar(QStringLiteral("select count(*) from ConfigTable where Key='ExamTime'")).toInt(), 1);
        QCOMPARE(db->getExamDate(date), 0);
        QVERIFY(date);
        QCOMPARE(*date, QStringLiteral("2027-06-02"));
        QCOMPARE(scalar(QStringLiteral("select V2 || V3 || V4 || '|' || V5 from ConfigTable where Key='ExamTime'")).toString(),
                 QStringLiteral("|0"));

        // The exam date row is never a learning record, and the next serial is 1.
        QVector<LearningRecord> list;
        QCOMPARE(db->getConfigRecordsOfKind(list, ExamKind::ComputerExam), 0);
        QVERIFY(list.isEmpty());
        QVERIFY(db->InsertExamTable(report(ExamKind::ComputerExam, QStringLiteral("<p>a</p>"), QStringLiteral("10/8/1"))).ok());
        QCOMPARE(scalar(QStringLiteral("select V5 from ConfigTable where Key != 'ExamTime'")).toString(), QStringLiteral("1"));
    }

    void learningRecordSerials()
    {
        // No record yet and no exam date: serial 2, then rising by one, numerically past 9.
        QStringList serials;
        for (int i = 0; i < 11; ++i) {
            QVERIFY(db->InsertExamTable(report(i % 2 ? ExamKind::PredictedPaper : ExamKind::CircledPaper, QStringLiteral("r%1").arg(i), QStringLiteral("1/1/0"))).ok());
            QTest::qWait(2); // on purpose: distinct keys (to the millisecond)
        }
        QSqlQuery q(db->database());
        QVERIFY(q.exec(QStringLiteral("select V5 from ConfigTable order by Key")));
        while (q.next())
            serials << q.value(0).toString();
        QCOMPARE(serials, QStringList({"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    }

    void learningRecordStoredAsGiven()
    {
        const QString html = QStringLiteral("<p style='color:red'>它's</p>");
        QVERIFY(db->InsertExamTable(report(ExamKind::SecretPaper, html, QStringLiteral("5/4/'1"))).ok());
        QVector<LearningRecord> list;
        QCOMPARE(db->getConfigRecordsOfKind(list, ExamKind::SecretPaper), 0);
        QCOMPARE(list.size(), 1);
        const QString key = list.first().key;
        QCOMPARE(key.size(), 17);
        QCOMPARE(list.first().kind, ExamKind::SecretPaper);
        QCOMPARE(scalar(QStringLiteral("select V2 from ConfigTable where Key=?"), {key}).toString(), QStringLiteral("3")); // a secret paper's module code
        QVERIFY(list.first().savedAt.isValid());
        QCOMPARE(list.first().savedAt.date(), QDate::currentDate());
        QString v3, v4;
        QCOMPARE(db->getConfigRecordV3V4(key, v3, v4), 0);
        QCOMPARE(v3, html);
        QCOMPARE(v4, QStringLiteral("5/4/'1"));
        QVERIFY(db->deleteConfigRecord(key).ok());
        v3 = QStringLiteral("same");
        QCOMPARE(db->getConfigRecordV3V4(key, v3, v4), 0);
        QCOMPARE(v3, QStringLiteral("same"));
    }

    void recordsOfKind()
    {
        QVERIFY(exec(QStringLiteral("insert into ConfigTable values ('k1','2026-01-02 10:00:00','1','a','1/1/0','3'),"
                                    "('k2','2026-03-02 10:00:00','1','b','1/1/0','4'),"
                                    "('k3','2026-02-02 10:00:00','1','c','1/1/0','5'),"
                                    "('k4','2026-04-02 10:00:00','2','d','1/1/0','6'),"
                                    "('k5','2026-05-02 10:00:00','1','e','1/1/0','0')")));
        QVector<LearningRecord> list;
        QCOMPARE(db->getConfigRecordsOfKind(list, ExamKind::SimulatedRoom), 0);
        QStringList keys;
        for (const LearningRecord &r : list)
            keys << r.key;
        QCOMPARE(keys, QStringList({"k2", "k3", "k1"}));
        QCOMPARE(list.first().savedAt, QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        list.clear();
        QVERIFY(exec(QStringLiteral("drop table ConfigTable")));
        QCOMPARE(db->getConfigRecordsOfKind(list, ExamKind::SimulatedRoom), -1);
        const BankResult<> failed = db->InsertExamTable(report(ExamKind::SimulatedRoom, QStringLiteral("x"), QStringLiteral("1/1/1")));
        QVERIFY(!failed.ok());
        // The result says what failed, as the thread's last error does.
        QVERIFY(failed.error().startsWith(QStringLiteral("InsertExamTable::")));
        QCOMPARE(failed.error(), db->lastError());
        QCOMPARE(failed.code(), 1); // the database's error code: no such table
        QVERIFY(db->lastErrorText().startsWith(QStringLiteral("[Error:]InsertExamTable::")));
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
        const QString examRow = QStringLiteral("insert into ConfigTable values ('ExamTime','2027-01-01','','','','0')");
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
        };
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
            {"updateSysConfig", [this] { return db->updateSysConfig(QStringLiteral("sysGoodsHave2"), QStringLiteral("Y")); }},
            {"setSysConfig of a present key", [this] { return db->setSysConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[X]")); }},
            {"setSysConfig of a new key", [this] { return db->setSysConfig(QStringLiteral("newKey"), QStringLiteral("x")); }},
            {"saveExamDate, first", [this] { return db->saveExamDate(QStringLiteral("2027-06-01")); }},
            {"saveExamDate, again", [this] { return db->saveExamDate(QStringLiteral("2027-06-01")); }},
            {"deleteConfigRecord", [this] { return db->deleteConfigRecord(QStringLiteral("k1")); }},
            {"setExamCount", [this] { return db->chapters().setExamCount(1, 20); }},
            {"setCategoryChosen", [this] { return db->chapters().setCategoryChosen(3, ChapterChoice::State::PartlyChosen); }},
            {"updateUserPhone", [this] { return db->updateUserPhone(QStringLiteral("13700002222"), QStringLiteral("1")); }},
        };
        QVERIFY(writes.contains(write));
        if (!setup.isEmpty())
            QVERIFY(exec(setup));
        if (!writable)
            QVERIFY(exec(QStringLiteral("pragma query_only = 1"))); // this connection changes nothing
        const BankResult<> result = writes.value(write)();
        if (writable) {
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
        QCOMPARE(result.code(), 8);
        QCOMPARE(result.error(), db->lastError());
    }
};

QTEST_MAIN(tst_DataSettings)
#include "tst_data_settings.moc"
