// The settings table sysConfig and the user's records in ConfigTable.

#include <QtTest>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "DataFixture.h"
#include "core/SqliteClass.h"

using DataFixture::exec;
using DataFixture::scalar;

class tst_DataSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SqliteClass *db = nullptr;
    int m_copy = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(DataFixture::buildTemplate(m_dir.filePath(QStringLiteral("template"))));
        db = SqliteClass::getSqliteClass();
    }

    void init()
    {
        QCOMPARE(DataFixture::openCopy(m_dir.filePath(QStringLiteral("template")),
                                       m_dir.filePath(QStringLiteral("bank%1").arg(++m_copy))),
                 2);
    }

    void cleanupTestCase() { db->closeDatabase(); }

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
        QCOMPARE(db->setSysConfig(key, value), 0);
        QCOMPARE(db->setSysConfig(key, value), 0); // twice: still one row
        QCOMPARE(scalar(QStringLiteral("select count(*) from sysConfig where key=?"), {key}).toInt(), 1);
        QCOMPARE(scalar(QStringLiteral("select value from sysConfig where key=?"), {key}).toString(), value);
        QCOMPARE(scalar(QStringLiteral("select ifnull(memo,'') from sysConfig where key=?"), {key}).toString(), memoBefore);
    }

    void updateSysConfig()
    {
        QCOMPARE(db->updateSysConfig(QStringLiteral("sysGoodsHave2"), QStringLiteral("Y")), 0);
        QCOMPARE(scalar(QStringLiteral("select value from sysConfig where key='sysGoodsHave2'")).toString(),
                 QStringLiteral("Y"));
        QCOMPARE(db->updateSysConfig(QStringLiteral("absent"), QStringLiteral("Y")), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from sysConfig where key='absent'")).toInt(), 0);
    }

    void examDateRecord()
    {
        SqliteData *record = nullptr;
        QCOMPARE(db->getConfigRecord(QStringLiteral("ExamTime"), record), 0);
        QVERIFY(!record);
        QCOMPARE(db->getConfigRecord(QStringLiteral("ExamTime"), &record), 0);
        QVERIFY(!record);

        SqliteData date;
        date.text[0] = QStringLiteral("2027-06-01");
        QCOMPARE(db->saveConfigRecord(QStringLiteral("ExamTime"), &date), 0);
        QCOMPARE(scalar(QStringLiteral("select V5 is not null and V5 = '' from ConfigTable where Key='ExamTime'")).toInt(), 1);
        date.text[0] = QStringLiteral("2027-06-02");
        date.text[4] = QStringLiteral("ignored");
        QCOMPARE(db->saveConfigRecord(QStringLiteral("ExamTime"), &date), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from ConfigTable where Key='ExamTime'")).toInt(), 1);
        QCOMPARE(db->getConfigRecord(QStringLiteral("ExamTime"), record), 0);
        QVERIFY(record);
        QCOMPARE(record->text[0], QStringLiteral("2027-06-02"));
        QCOMPARE(record->text[4], QStringLiteral("0"));
        delete record;

        // The exam date row is never a learning record, and the next serial is 1.
        QList<SqliteData *> list;
        QCOMPARE(db->getConfigRecordsOfKind(list, ExamKind::TalkExam), 0);
        QVERIFY(list.isEmpty());
        QVERIFY(db->InsertExamTable(ExamKind::TalkExam, QStringLiteral("<p>a</p>"), QStringLiteral("10/8/1")).ok());
        QCOMPARE(scalar(QStringLiteral("select V5 from ConfigTable where Key != 'ExamTime'")).toString(), QStringLiteral("1"));
    }

    void learningRecordSerials()
    {
        // No record yet and no exam date: serial 2, then rising by one, numerically past 9.
        QStringList serials;
        for (int i = 0; i < 11; ++i) {
            QVERIFY(db->InsertExamTable(i % 2 ? ExamKind::PredictedPaper : ExamKind::CircledPaper,
                                         QStringLiteral("r%1").arg(i), QStringLiteral("1/1/0")).ok());
            QTest::qWait(2); // distinct keys (to the millisecond)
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
        QVERIFY(db->InsertExamTable(ExamKind::SecretPaper, html, QStringLiteral("5/4/'1")).ok());
        QList<SqliteData *> list;
        QCOMPARE(db->getConfigRecordsOfKind(list, ExamKind::SecretPaper), 0);
        QCOMPARE(list.size(), 1);
        const QString key = list.first()->text[0];
        QCOMPARE(key.size(), 17);
        QCOMPARE(list.first()->text[2], QStringLiteral("3")); // a secret paper's module code
        QVERIFY(list.first()->time.isValid());
        QCOMPARE(list.first()->time.date(), QDate::currentDate());
        QString v3, v4;
        QCOMPARE(db->getConfigRecordV3V4(key, v3, v4), 0);
        QCOMPARE(v3, html);
        QCOMPARE(v4, QStringLiteral("5/4/'1"));
        QCOMPARE(db->deleteConfigRecord(key), 0);
        v3 = QStringLiteral("same");
        QCOMPARE(db->getConfigRecordV3V4(key, v3, v4), 0);
        QCOMPARE(v3, QStringLiteral("same"));
        qDeleteAll(list);
    }

    void recordsOfKind()
    {
        QVERIFY(exec(QStringLiteral("insert into ConfigTable values ('k1','2026-01-02 10:00:00','1','a','1/1/0','3'),"
                                    "('k2','2026-03-02 10:00:00','1','b','1/1/0','4'),"
                                    "('k3','2026-02-02 10:00:00','1','c','1/1/0','5'),"
                                    "('k4','2026-04-02 10:00:00','2','d','1/1/0','6'),"
                                    "('k5','2026-05-02 10:00:00','1','e','1/1/0','0')")));
        QList<SqliteData *> list;
        QCOMPARE(db->getConfigRecordsOfKind(list, ExamKind::SimulatedRoom), 0);
        QStringList keys;
        for (SqliteData *r : list)
            keys << r->text[0];
        QCOMPARE(keys, QStringList({"k2", "k3", "k1"}));
        QCOMPARE(list.first()->time, QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
        qDeleteAll(list);
        list.clear();
        QVERIFY(exec(QStringLiteral("drop table ConfigTable")));
        QCOMPARE(db->getConfigRecordsOfKind(list, ExamKind::SimulatedRoom), -1);
        const BankResult failed = db->InsertExamTable(ExamKind::SimulatedRoom, QStringLiteral("x"), QStringLiteral("1/1/1"));
        QVERIFY(!failed.ok());
        // The result says what failed, as the thread's last error does.
        QVERIFY(failed.error().startsWith(QStringLiteral("InsertExamTable::")));
        QCOMPARE(failed.error(), db->lastError());
        QCOMPARE(failed.code(), 1); // the database's error code: no such table
        QVERIFY(db->lastErrorText().startsWith(QStringLiteral("[Error:]InsertExamTable::")));
    }
};

QTEST_MAIN(tst_DataSettings)
#include "tst_data_settings.moc"
