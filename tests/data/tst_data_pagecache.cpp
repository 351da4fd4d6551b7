// The page cache of the bank connection: sized to the bank at each open, up to the setting.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "BankBuilder.h"
#include "BankFixture.h"
#include "DataFixture.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"

// Checks page cache sizing at three levels: the pure size function, the limit read from
// Config.ini, and the size the bank connection applies at each open, including after its index
// build grows the file.
class TestPageCache : public QObject
{
    Q_OBJECT
private slots:
    // The current folder is switched before anything else, so every later writeLimit call edits
    // the Config.ini of this temporary folder and not one beside the binary.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path()); // Config.ini is read from the current folder
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }

    // Sizes are in KiB, and the rows follow one rule: the bank's size in KiB plus a quarter plus
    // one, raised to SQLite's default of 2000 and capped by the limit. For 16 MiB that is 16384 +
    // 4096 + 1 = 20481. For 1 MiB it is 1281, below the floor, so 2000. For 200 MiB it is 256001,
    // above 65536, so the limit.
    void sizeFor_data()
    {
        QTest::addColumn<qint64>("bankBytes");
        QTest::addColumn<int>("limitKiB");
        QTest::addColumn<int>("expected");
        const int limit = 64 * 1024;
        QTest::newRow("empty file: SQLite's default") << qint64(0) << limit << 2000;
        QTest::newRow("small bank: SQLite's default") << qint64(1) << limit << 2000;
        QTest::newRow("1 MiB bank") << qint64(1 << 20) << limit << 2000;
        QTest::newRow("16 MiB bank plus a quarter") << qint64(16) * (1 << 20) << limit << 16384 + 4096 + 1;
        QTest::newRow("40 MiB bank plus a quarter") << qint64(40) * (1 << 20) << limit << 40960 + 10240 + 1;
        QTest::newRow("bank beyond the limit") << qint64(200) * (1 << 20) << limit << limit;
        // The limit wins over the 2000 floor: a 1 MiB bank under a 1024 KiB limit gets 1024, not
        // 2000.
        QTest::newRow("limit below SQLite's default") << qint64(1 << 20) << 1024 << 1024;
        // With a limit of 0 the function returns 0; openSizesTheCache expects the connection then
        // to keep 2000.
        QTest::newRow("limit 0 keeps SQLite's default") << qint64(40) * (1 << 20) << 0 << 0;
        QTest::newRow("several GiB") << qint64(8) * (1 << 30) << limit << limit;
    }

    void sizeFor()
    {
        QFETCH(qint64, bankBytes);
        QFETCH(int, limitKiB);
        QFETCH(int, expected);
        QCOMPARE(SqliteClass::pageCacheKiBFor(bankBytes, limitKiB), expected);
    }

    // The setting is in MiB and the reader reports KiB, so 8 becomes 8192. An absent, non-numeric
    // or negative value falls back to 128 MiB (131072 KiB), while 0 passes through as 0.
    void limitSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent: 128 MiB") << QString() << 128 * 1024;
        QTest::newRow("8") << QStringLiteral("8") << 8 * 1024;
        QTest::newRow("0") << QStringLiteral("0") << 0;
        QTest::newRow("not a number: default") << QStringLiteral("viel") << 128 * 1024;
        QTest::newRow("negative: default") << QStringLiteral("-5") << 128 * 1024;
    }

    void limitSetting()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        writeLimit(value);
        QCOMPARE(SqliteClass::pageCacheLimitKiB(), expected);
    }

    // The connection takes the size at every open: a bank that has grown gets a larger cache,
    // and the limit holds.
    void openSizesTheCache_data()
    {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("padMiB");
        QTest::addColumn<bool>("bankSized");
        QTest::newRow("small bank") << QString() << 0 << false;
        QTest::newRow("4 MiB bank") << QString() << 4 << true;
        QTest::newRow("4 MiB bank, limit 1 MiB") << QStringLiteral("1") << 4 << false;
        QTest::newRow("4 MiB bank, limit 0") << QStringLiteral("0") << 4 << false;
    }

    void openSizesTheCache()
    {
        QFETCH(QString, limit);
        QFETCH(int, padMiB);
        QFETCH(bool, bankSized);
        // The copy opens under the default limit. The row's limit is written only after the
        // padding, so it takes effect at the reopen below and not at this open.
        writeLimit(QString());
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        const QString folder = m_bank.folder();
        SqliteClass *db = SqliteClass::getSqliteClass();
        // padMiB << 20 turns MiB into bytes: 4 writes a 4194304-byte value into sysConfig, growing
        // the file well past the 2000 KiB floor.
        if (padMiB > 0)
            QVERIFY(DataFixture::exec(QStringLiteral("insert into sysConfig (key, value, memo) values ('pad', ?, '')"),
                                      {QByteArray(padMiB << 20, 'x')}));
        writeLimit(limit);
        db->closeDatabase();
        // A closed connection reports -1, so the value compared after the reopen is the one that
        // open set.
        QCOMPARE(db->pageCacheKiB(), -1);
        QCOMPARE(db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        const qint64 bytes = QFileInfo(folder + QStringLiteral("/DarezedAD.db")).size();
        // With the limit 0 the connection keeps 2000 although pageCacheKiBFor returns 0 for it, so
        // that case is handled apart here.
        const int expected = limit == QLatin1String("0") ? 2000
                                                           : SqliteClass::pageCacheKiBFor(bytes, SqliteClass::pageCacheLimitKiB());
        QCOMPARE(db->pageCacheKiB(), expected);
        // Only the 4 MiB bank without a tighter limit should lift the cache above the default.
        QCOMPARE(expected > 2000, bankSized);
        // The bank reads the same through the larger cache.
        QCOMPARE(DataFixture::scalar(QStringLiteral("select count(*) from tQue")).toInt(), 14);
        db->closeDatabase();
    }

    // The data layer's indexes built after the first open grow the bank: the cache is sized to
    // the file with them.
    void indexesBuiltSizeTheCacheAgain()
    {
        writeLimit(QString());
        const QString folder = m_dir.filePath(QStringLiteral("fresh"));
        // A synthetic bank of 12000 questions with four options each and 150 chapters, with no
        // journal rows.
        BankBuilder::SyntheticSize size;
        size.questions = 12000;
        size.options = 4 * size.questions;
        size.chapters = 150;
        size.journalRows = 0;
        QString error;
        QVERIFY2(BankBuilder::buildSynthetic(size, folder, SqliteClass::bankKey(), &error), qPrintable(error));
        const QString file = folder + QStringLiteral("/DarezedAD.db");
        const qint64 built = QFileInfo(file).size();
        SqliteClass *db = SqliteClass::getSqliteClass();
        db->closeDatabase();
        QCOMPARE(db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        // The open makes none.
        QCOMPARE(QFileInfo(file).size(), built);
        QCOMPARE(db->pageCacheKiB(), SqliteClass::pageCacheKiBFor(built, SqliteClass::pageCacheLimitKiB()));
        const BankResult<> indexing = db->buildMissingIndexes();
        QVERIFY2(indexing, qPrintable(indexing.error()));
        const qint64 indexed = QFileInfo(file).size();
        // If the indexes did not change the computed size, the final comparison would hold without
        // any resizing, so that case is rejected first.
        QVERIFY2(SqliteClass::pageCacheKiBFor(indexed, SqliteClass::pageCacheLimitKiB())
                     > SqliteClass::pageCacheKiBFor(built, SqliteClass::pageCacheLimitKiB()),
                 "the indexes do not grow the bank enough for the test");
        // buildMissingIndexes resizes the cache on the connection it leaves open; no close and
        // reopen happens in between.
        QCOMPARE(db->pageCacheKiB(), SqliteClass::pageCacheKiBFor(indexed, SqliteClass::pageCacheLimitKiB()));
        db->closeDatabase();
    }

private:
    // Through the settings object, so that its cache of the file sees the change at once.
    void writeLimit(const QString &value)
    {
        ConfigIni ini;
        // A null string removes the key, giving the absent case; an empty but non-null string
        // would be written as a value instead.
        if (value.isNull())
            ini.remove(QStringLiteral("Data/PageCacheLimitMB"));
        else
            ini.setValue(QStringLiteral("Data/PageCacheLimitMB"), value);
        // sync flushes the change to Config.ini before the code under test reads it.
        ini.sync();
    }

    QTemporaryDir m_dir;
    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
};

QTEST_GUILESS_MAIN(TestPageCache)
#include "tst_data_pagecache.moc"
