// The bank's files (BankFiles): every step hands on what it came to in its own result, the kind
// of failure and the user's words naming the file, and a success that follows a failure on the
// same thread carries nothing of it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sqlcipher/sqlite3.h>

#include "DataFixture.h"
#include "FullDisk.h"
#include "core/BankFiles.h"
#include "core/SqliteClass.h"

namespace {
using DataFixture::Came;

// What one step came to, whatever its result type; its code is the kind of its end.
Came of(const BankResult<> &r)
{
    return {r.ok(), r.error(), int(r.ok() ? BankFileResult::Done : BankFileResult::Failed)};
}
Came of(const BankResult<QString> &r)
{
    return {r.ok(), r.error(), int(r.ok() ? BankFileResult::Done : BankFileResult::Failed)};
}
Came of(const BankFileOutcome &o)
{
    return {o.ok(), o.error, int(o.result)};
}

// A keyed connection of the test's own on the bank file at path (null when it does not open).
sqlite3 *openKeyed(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    const QByteArray key = SqliteClass::bankKey().toUtf8();
    sqlite3_key(db, key.constData(), key.size());
    return db;
}
} // namespace

class tst_DataBankFiles : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{DataFixture::buildTemplate};
    SqliteClass *db = nullptr;

    QString live() const { return m_bank.folder() + QStringLiteral("/DarezedAD.db"); }
    QString inFolder(const QString &name) const { return m_bank.folder() + QLatin1Char('/') + name; }

    // Runs the step: on what it cannot use (bad) or on the open bank's file.
    Came run(const QString &step, bool bad)
    {
        const QString missing = inFolder(QStringLiteral("missing.db"));
        const QString garbage = inFolder(QStringLiteral("garbage.db"));
        const QString key = SqliteClass::bankKey();
        if (step == "probeBankFile")
            return of(BankFiles::probeBankFile(bad ? missing : live(), key));
        if (step == "probeBankFile, not a bank")
            return of(BankFiles::probeBankFile(bad ? garbage : live(), key));
        if (step == "checkBankFile")
            return of(BankFiles::checkBankFile(bad ? garbage : live(), key));
        if (step == "bankSettingOf")
            return of(BankFiles::bankSettingOf(bad ? missing : live(), key, QStringLiteral("filesKey")));
        if (step == "bankSettingOf, no such setting")
            return of(BankFiles::bankSettingOf(live(), key, bad ? QStringLiteral("noSuchKey") : QStringLiteral("filesKey")));
        if (step == "copyFileReplacing")
            return of(BankFiles::copyFileReplacing(bad ? missing : live(), inFolder(QStringLiteral("copy.db"))));
        if (step == "copyBankReplacing")
            return of(BankFiles::copyBankReplacing(bad ? missing : live(), inFolder(QStringLiteral("copy.db"))));
        if (step == "copyBankAsIs")
            return of(BankFiles::copyBankAsIs(bad ? missing : live(), inFolder(QStringLiteral("aside.db"))));
        if (step == "backupBank")
            return of(db->files().backupBank(bad ? inFolder(QStringLiteral("gone/BK.db")) : inFolder(QStringLiteral("BK.db"))));
        if (step == "restoreBank") {
            if (!bad) {
                const BankFileOutcome made = db->files().backupBank(inFolder(QStringLiteral("BK.db")));
                if (!made)
                    return of(made);
            }
            return of(db->files().restoreBank(bad ? missing : inFolder(QStringLiteral("BK.db"))));
        }
        if (step == "rollbackJournal") {
            sqlite3 *connection = bad ? nullptr : openKeyed(live());
            const BankFileOutcome outcome = BankFiles::rollbackJournal(connection, "main", live(), 300);
            sqlite3_close(connection);
            return of(outcome);
        }
        return {false, QStringLiteral("no such step"), int(BankFileResult::Failed)};
    }

private slots:
    void initTestCase()
    {
        db = SqliteClass::getSqliteClass();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
        QVERIFY(DataFixture::exec(QStringLiteral("insert into sysConfig (key, value, memo) values ('filesKey', '值', '')")));
        QFile garbage(inFolder(QStringLiteral("garbage.db")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        QCOMPARE(garbage.write(QByteArray(8192, 'x')), qint64(8192));
        BankFiles::setBankLockWaitForTesting(300);
    }
    void cleanup()
    {
        BankFiles::setBankLockWaitForTesting(-1);
        m_bank.close();
    }

    // Each step on what it cannot use: a failure of the kind expected whose words start as
    // the user is told (%1: the folder's path); then the step on the bank: Done, no words.
    void stepsHandOnTheirFailure_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("words");
        const int failed = int(BankFileResult::Failed);
        QTest::newRow("probeBankFile") << "probeBankFile" << failed << "缺少[%1/missing.db]数据库文件.";
        QTest::newRow("probeBankFile, not a bank")
            << "probeBankFile, not a bank" << failed << "错误的数据库密码或损坏的数据库:%1/garbage.db";
        QTest::newRow("checkBankFile") << "checkBankFile" << failed << "错误的数据库密码或损坏的数据库:%1/garbage.db";
        QTest::newRow("bankSettingOf") << "bankSettingOf" << failed << "缺少[%1/missing.db]数据库文件.";
        QTest::newRow("bankSettingOf, no such setting")
            << "bankSettingOf, no such setting" << failed
            << "select value from sysConfig where key = ? limit 1:no row of noSuchKey";
        QTest::newRow("copyFileReplacing") << "copyFileReplacing" << failed << "打开[%1/missing.db]失败:";
        QTest::newRow("copyBankReplacing") << "copyBankReplacing" << failed << "打开[%1/missing.db]数据库失败.";
        QTest::newRow("copyBankAsIs") << "copyBankAsIs" << failed << "copyBankAsIs:打开[%1/missing.db]数据库失败.";
        QTest::newRow("backupBank") << "backupBank" << int(BankFileResult::Missing) << "文件夹[%1/gone]不存在（被删除或移走）";
        QTest::newRow("restoreBank") << "restoreBank" << int(BankFileResult::Missing) << "文件[%1/missing.db]不存在（被删除或移走）";
        QTest::newRow("rollbackJournal") << "rollbackJournal" << failed << "打开[%1/DarezedAD.db]数据库失败.";
    }
    void stepsHandOnTheirFailure()
    {
        QFETCH(QString, step);
        QFETCH(int, kind);
        QFETCH(QString, words);
        const QString expected = words.contains(QLatin1String("%1"))
            ? words.arg(step.startsWith(QLatin1String("backup")) || step.startsWith(QLatin1String("restore"))
                            ? QDir::toNativeSeparators(m_bank.folder())
                            : m_bank.folder())
            : words;

        bool bad = true;
        DataFixture::FailureCase c;
        c.call = [&] { return run(step, bad); };
        c.mendBank = [&] { bad = false; }; // then the step on the bank: Done (code 0), no words
        c.startsWith = expected;
        c.onFailure = [&](const Came &came) { QCOMPARE(came.code, kind); };
        DataFixture::failsThenSucceeds(c);
    }

    // copyBankReplacing (the repair's copy of the merged bank to the backup) reads the bank
    // under its read lock: another program that tries to commit between the copy's chunks
    // (here one that empties and compacts the bank, so that a copy taken across its commit
    // could not be whole) waits for the copy, which is one state of the bank and passes the
    // integrity check.
    void copyReadsOneStateOfTheBank()
    {
        // A bank of several chunks.
        QVERIFY(DataFixture::exec(QStringLiteral("create table padding (data blob)")));
        for (int i = 0; i < 48; ++i)
            QVERIFY(DataFixture::exec(QStringLiteral("insert into padding values (randomblob(65536))")));
        db->closeDatabase();
        QVERIFY(QFileInfo(live()).size() > 3 * (1 << 20));
        const QString copy = inFolder(QStringLiteral("copy.db"));
        sqlite3 *other = openKeyed(live());
        QVERIFY(other);
        int tried = -1;
        FullDisk::observeWrites(m_bank.folder(), [&](const QString &path) {
            if (tried != -1 || !path.endsWith(QLatin1String("copy.db.part")))
                return;
            // After the copy's first chunk: no wait for the lock, the commit is tried once.
            sqlite3_busy_timeout(other, 0);
            tried = sqlite3_exec(other, "delete from padding where rowid % 2 = 0; VACUUM", nullptr, nullptr, nullptr);
        });
        const BankFileOutcome copied = BankFiles::copyBankReplacing(live(), copy);
        FullDisk::observeWrites(QString(), {});
        sqlite3_close(other);
        QVERIFY2(copied, qPrintable(copied.error));
        QVERIFY2(tried != -1, "the copy was not seen writing");
        QCOMPARE(tried & 0xff, SQLITE_BUSY); // the other program waits for the copy
        const BankResult<> checked = BankFiles::checkBankFile(copy, SqliteClass::bankKey());
        QVERIFY2(checked, qPrintable(checked.error()));
        sqlite3 *copyRead = openKeyed(copy);
        sqlite3_stmt *s = nullptr;
        QCOMPARE(sqlite3_prepare_v2(copyRead, "select count(*) from padding", -1, &s, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(s), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(s, 0), 48);
        sqlite3_finalize(s);
        sqlite3_close(copyRead);
    }

    // A copy hands on the state of the bank it copied; the value a setting holds is the
    // result's value.
    void copiesCarryTheirState()
    {
        const BankFileOutcome backedUp = db->files().backupBank(inFolder(QStringLiteral("BK.db")));
        QVERIFY2(backedUp, qPrintable(backedUp.error));
        QVERIFY(backedUp.copied.isValid());
        const BankFileOutcome aside = BankFiles::copyBankAsIs(live(), inFolder(QStringLiteral("aside.db")));
        QVERIFY2(aside, qPrintable(aside.error));
        QCOMPARE(aside.copied, backedUp.copied); // no commit came between them
        const BankResult<QString> stored = BankFiles::bankSettingOf(inFolder(QStringLiteral("BK.db")), SqliteClass::bankKey(),
                                                                    QStringLiteral("filesKey"));
        QVERIFY2(stored, qPrintable(stored.error()));
        QCOMPARE(*stored, QStringLiteral("值"));
    }
};

QTEST_GUILESS_MAIN(tst_DataBankFiles)
#include "tst_data_bankfiles.moc"
