// A bank that another program switched to WAL mode (SQLite keeps the mode in the file): the
// program puts it back in the rollback journal, so a backup holds every saved answer, a restore
// runs (the program's own connection holds no lock), a backup whose last commit lies in its
// -wal is restored with it, a repair merges every row of a package built in WAL mode, and a
// commit another program makes in WAL mode during a repair is kept or refuses the repair. Every
// case runs the dialogs as the user does and ends with the bank back in the rollback journal.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>

#include "core/AnswerStore.h"
#include "BankBuilder.h"
#include "ShellFixtures.h"
#include "TestHttpServer.h"
#include "RepairBanks.h"
#include "EventWait.h"
#include "ZipFixtures.h"
#include "platform/DurableFile.h"
#include "core/PublicData.h"
#include "core/BankFiles.h"
#include "core/SqliteClass.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "widgets/ChoiceDialog.h"

using ShellFixtures::ProgramFolder;
using namespace ZipFixtures;
using RepairBanks::OtherConnection;
using RepairBanks::makeBank;

namespace {
// Switches the bank at path to WAL mode as a tool would, and closes: the mode stays in the file.
bool switchToWal(const QString &path)
{
    OtherConnection tool(path, 3000);
    return tool.text(QStringLiteral("PRAGMA journal_mode=WAL")) == QLatin1String("wal");
}

// One value of the bank file at path, read on a connection of its own.
QString valueOf(const QString &path, const QString &statement)
{
    OtherConnection reader(path, 3000);
    reader.text(QStringLiteral("select count(*) from sqlite_master")); // the mode shows once read
    return reader.text(statement);
}

// Runs once the watched button is enabled again (the repair dialog enables it at the end of
// each of its steps).
class OnEnabled : public QObject
{
public:
    OnEnabled(QWidget *button, std::function<void()> action)
        : m_action(std::move(action))
    {
        button->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(watched)->isEnabled())
            m_action();
        return false;
    }

private:
    std::function<void()> m_action;
};

// Waits in the event loop until the repair has ended: told as done, or back to ready.
bool waitForRepairEnd(DataRecoveryWidget *dialog, int timeoutMs)
{
    QPushButton *button = dialog->findChild<QPushButton *>("pushButton_startdatarecovery");
    auto ended = [dialog, button] {
        return !dialog->isBusy() && (dialog->stage() == 2 || button->text() == QStringLiteral("重新尝试"));
    };
    QEventLoop loop;
    OnEnabled watch(button, [&] { QTimer::singleShot(0, &loop, [&] { if (ended()) loop.quit(); }); });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!ended())
        loop.exec();
    return ended();
}
} // namespace

class tst_WalBank : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QByteArray m_package;    // a package whose bank was built in WAL mode
    QByteArray m_userBank;   // the bank each case starts from (5 questions, question 1 answered)
    QScopedPointer<ProgramFolder> m_program;

    QString data() const { return m_program->path("data/ZY"); }
    QString live() const { return data() + "/DarezedAD.db"; }
    QString backup() const { return data() + "/BKDarezedAD.db"; }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        QVERIFY(m_server.start());
        QTemporaryDir dir;
        QVERIFY(makeBank(dir.path(), 8, false));
        QVERIFY(switchToWal(dir.filePath("DarezedAD.db")));
        QVERIFY(!QFile::exists(dir.filePath("DarezedAD.db-wal")));
        m_package = zipBytes({{"DarezedAD.db", readFile(dir.filePath("DarezedAD.db"))}});
        QTemporaryDir user;
        QVERIFY(makeBank(user.path(), 5, true));
        m_userBank = readFile(user.filePath("DarezedAD.db"));
    }
    void init()
    {
        ShellFixtures::resetPublicData();
        PublicData::getPublicData()->subjectCode = QStringLiteral("ZY1");
        m_server.clearRoutes();
        m_server.route("GET", "/mobi/verDb.php", TestHttpServer::Reply::json("{\"downlink\":\"unused\"}"));
        m_server.route("GET", "/installnew_ZY1.zip", TestHttpServer::Reply::file(m_package));
        m_program.reset();
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({{"WebServices/ApiHost", m_server.baseUrl()},
                                        {"WebServices/DownloadHost", m_server.baseUrl()}}));
        QVERIFY(writeFile(live(), m_userBank));
        QVERIFY(writeFile(backup(), m_userBank));
    }
    void cleanup()
    {
        DurableFile::setSyncObserverForTesting({});
        BankFiles::setBankLockWaitForTesting(-1);
        ShellFixtures::cleanUp();
        m_program.reset();
    }

    // switched: when the bank went to WAL mode ("before the open", "while open": after the
    // program opened it, so its own connection follows into WAL mode and holds the bank's read
    // lock) or what else is in WAL mode ("backup with its commit in its -wal"; "another commits
    // after the copy, then closes" / "... and stays": another program switches the bank to WAL
    // and commits while the repair works on its scratch copy). saves: answers "W<n>" saved
    // through the program first (in turn to questions 1 to 5). Then the action runs through its
    // dialog; the status line starts with message; statement on file ("live" or "backup") gives
    // value.
    void walBank_data()
    {
        QTest::addColumn<QString>("switched");
        QTest::addColumn<int>("saves");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("value");
        const QString answers = QStringLiteral("select count(*) || '/' || (select count(*) from tQueLog where userAnswer like 'W%') "
                                               "from tQue where userAnswer like 'W%'");
        QTest::newRow("backup, switched before the open") << "before the open" << 50 << "backup" << "您已备份成功！" << "backup"
                                                         << answers << "5/50";
        QTest::newRow("backup, switched while open") << "while open" << 50 << "backup" << "您已备份成功！" << "backup" << answers
                                                     << "5/50";
        QTest::newRow("restore, switched while open") << "while open" << 50 << "restore" << "还原：" << "live" << answers << "0/0";
        QTest::newRow("restore of a backup with its commit in its -wal")
            << "backup with its commit in its -wal" << 0 << "restore" << "还原：" << "live"
            << "select count(*) from tQue where userAnswer = 'V'" << "5";
        QTest::newRow("repair, switched while open, package built in WAL mode")
            << "while open" << 50 << "repair" << "数据修复完成" << "live"
            << "select count(*) || '/' || sum(userAnswer like 'W%') from tQue" << "8/5";
        const QString note = QStringLiteral("select userNote from tQue where queId = 2");
        QTest::newRow("repair, another commits in WAL mode after the copy, then closes")
            << "another commits after the copy, then closes" << 0 << "repair"
            << "还原数据库失败：这期间题库被其他程序修改过，请重新尝试。题库没有改变。" << "live" << note << "other";
        QTest::newRow("repair, another commits in WAL mode after the copy and stays")
            << "another commits after the copy and stays" << 0 << "repair"
            << "还原数据库失败：题库正被其他程序使用，请关闭该程序后再试。题库没有改变。" << "live" << note << "other";
    }
    void walBank()
    {
        QFETCH(QString, switched);
        QFETCH(int, saves);
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, file);
        QFETCH(QString, statement);
        QFETCH(QString, value);
        SqliteClass *db = SqliteClass::getSqliteClass();
        BankFiles::setBankLockWaitForTesting(300); // a refusal comes sooner; what it tells is the same

        if (switched == "before the open")
            QVERIFY(switchToWal(live()));
        if (switched == "backup with its commit in its -wal") {
            // A tool left the backup in WAL mode with its last commit in the -wal (killed
            // before its checkpoint): the file alone does not hold it.
            const QString held = data() + "/held.db";
            {
                OtherConnection tool(backup(), 3000);
                QCOMPARE(tool.text("PRAGMA journal_mode=WAL"), QStringLiteral("wal"));
                QCOMPARE(tool.exec("PRAGMA wal_autocheckpoint=0"), SQLITE_OK);
                QCOMPARE(tool.exec("update tQue set userAnswer = 'V'"), SQLITE_OK);
                QVERIFY(QFile::copy(backup(), held));
                QVERIFY(QFile::copy(backup() + "-wal", held + "-wal"));
            }
            QVERIFY(QFile::remove(backup()) && QFile::rename(held, backup()));
            QVERIFY(QFile::rename(held + "-wal", backup() + "-wal"));
        }
        QCOMPARE(db->openDatabase(data(), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        // The open put the bank back in the rollback journal.
        QCOMPARE(valueOf(live(), "PRAGMA journal_mode"), QStringLiteral("delete"));
        if (switched == "while open") {
            QVERIFY(switchToWal(live()));
            QVERIFY(db->answers().saveAnswer(2, QStringLiteral("first"), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
            // The program's connection follows the file into WAL mode.
            QVERIFY(QFileInfo(live() + "-wal").size() > 0);
        }
        for (int i = 1; i <= saves; ++i)
            QVERIFY(db->answers().saveAnswer((i - 1) % 5 + 1, QStringLiteral("W%1").arg(i), AnswerState::Answered,
                                   journalCode(JournalKind::Answer))
                        .ok());

        // Another program switches the bank to WAL mode and commits once the scratch copy is in
        // place (the first sync of the data folder).
        std::unique_ptr<OtherConnection> other;
        int committed = -1;
        const QString canonical = QFileInfo(data()).canonicalFilePath();
        if (switched.startsWith("another commits")) {
            DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
                if (committed != -1 || kind != 'd' || QFileInfo(path).canonicalFilePath() != canonical)
                    return;
                other.reset(new OtherConnection(live(), 3000));
                committed = other->text("PRAGMA journal_mode=WAL") == QLatin1String("wal")
                    ? other->exec("update tQue set userNote = 'other' where queId = 2")
                    : -2;
                if (switched.endsWith("then closes"))
                    other.reset();
            });
        }

        QString status;
        if (action == "repair") {
            auto *dialog = new DataRecoveryWidget;
            dialog->init(false);
            dialog->show();
            dialog->findChild<QPushButton *>("pushButton_startdatarecovery")->click();
            QVERIFY(waitForRepairEnd(dialog, 30000));
            status = dialog->statusText();
            delete dialog;
        } else {
            auto *dialog = new ConfigDialog;
            dialog->show();
            QSignalSpy finished(dialog, &ConfigDialog::sendFinished);
            if (action == "backup") {
                dialog->findChild<QPushButton *>("pushButton_databk")->click();
            } else {
                dialog->findChild<QPushButton *>("pushButton_Reduction")->click();
                // Asked once the backup's subject was checked.
                QVERIFY(TestSupport::waitUntil([dialog] { return dialog->confirmation() && dialog->confirmation()->isVisible(); }));
                dialog->confirmation()->findChild<QPushButton *>("pushButton_save")->click();
            }
            QVERIFY(finished.wait(20000));
            status = dialog->statusText();
            delete dialog;
        }
        DurableFile::setSyncObserverForTesting({});
        QVERIFY2(status.startsWith(message), qPrintable(status));
        if (switched.startsWith("another commits"))
            QCOMPARE(committed, SQLITE_OK);
        other.reset(); // its commit goes into the file as it closes

        // The bank is open (again, once the other program let go), in the rollback journal, whole.
        if (!db->isOpen() || db->database().databaseName() != live())
            QCOMPARE(db->openDatabase(data(), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(!QFile::exists(live() + "-wal"));
        QCOMPARE(valueOf(live(), "PRAGMA journal_mode"), QStringLiteral("delete"));
        QVERIFY(!QFile::exists(live() + ".repair"));
        QVERIFY(!QFile::exists(live() + ".restore"));
        db->closeDatabase();
        QVERIFY(BankFiles::checkBankFile(live(), SqliteClass::bankKey()));
        QVERIFY(BankFiles::checkBankFile(backup(), SqliteClass::bankKey()));
        // What the file alone holds (no -wal beside it).
        const QString path = file == "live" ? live() : backup();
        QVERIFY(!QFile::exists(path + "-wal"));
        QCOMPARE(valueOf(path, statement), value);
    }

    // An open that cannot put a WAL bank back in the rollback journal (another program holds
    // it in WAL mode) says why and leaves nothing open.
    void openOfAWalBankHeldByAnother()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        BankFiles::setBankLockWaitForTesting(300);
        OtherConnection other(live(), 3000);
        QCOMPARE(other.text("PRAGMA journal_mode=WAL"), QStringLiteral("wal"));
        QCOMPARE(other.exec("update tQue set userNote = 'held' where queId = 3"), SQLITE_OK);
        const SqliteClass::OpenResult opened = db->openDatabase(data(), SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
        QCOMPARE(opened.state, SqliteClass::OpenState::StuckInWal);
        QCOMPARE(opened.error, QStringLiteral("题库正被其他程序使用，请关闭该程序后再试."));
        QVERIFY(!db->isOpen());
        other.close();
        QCOMPARE(db->openDatabase(data(), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QVERIFY(!QFile::exists(live() + "-wal"));
        QCOMPARE(valueOf(live(), "select userNote from tQue where queId = 3"), QStringLiteral("held"));
    }
};

QTEST_MAIN(tst_WalBank)
#include "tst_walbank.moc"
