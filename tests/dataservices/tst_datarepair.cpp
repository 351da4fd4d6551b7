// Data repair against the loopback server: the package information, the download, the checked
// unpacking, the merge into a scratch copy and the merged bank put in place; every failure
// (a bank another connection holds, a full disk at each step among them) leaves the live bank
// and the backup byte-identical and offers a retry; a commit of another program at any step is
// either in the repaired bank or refuses the repair; a dialog deleted mid-merge leaves the
// connection on the live bank.

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlcipher/sqlite3.h>
#include <atomic>
#include <thread>

#include <sys/prctl.h>
#include <csignal>


#include "core/SettingStore.h"
#include "core/AnswerStore.h"
#include "BankBuilder.h"
#include "ChildKill.h"
#include "FullDisk.h"
#include "ShellFixtures.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "RepairBanks.h"
#include "ZipFixtures.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "platform/DurableFile.h"
#include "core/PublicData.h"
#include "core/BankFiles.h"
#include "core/SqliteClass.h"
#include "dataservices/DataRecoveryWidget.h"
#include "widgets/ChoiceDialog.h"
#include "dataservices/SelectSubjectCell.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "ShellTestTools.h"
#include "widgets/FailureWords.h"
#include "widgets/Theme.h"
#include "EventWait.h"

using ShellFixtures::ProgramFolder;
using namespace ZipFixtures;
using RepairBanks::OtherConnection;
using RepairBanks::makeBank;

namespace {
const char kChildVariable[] = "SD_REPAIR_CHILD";

// Holds the bank's writer at its next request until released, so that the requests asked
// meanwhile queue up behind it.
QSemaphore g_writerReleased;
std::atomic<bool> g_holdWriter{false};
void holdWriter(const char *)
{
    if (g_holdWriter.exchange(false))
        g_writerReleased.acquire();
}

// Holds a file step of the repair dialog (the unpacking, the pictures' copy) as it begins,
// until the test lets it go.
QSemaphore g_fileStepReached;
QSemaphore g_fileStepGo;
void holdFileStep(const char *step, const char *held)
{
    if (qstrcmp(step, held) != 0)
        return;
    g_fileStepReached.release();
    g_fileStepGo.acquire();
}
void holdUnpack(const char *step)
{
    holdFileStep(step, "unpack");
}
void holdImages(const char *step)
{
    holdFileStep(step, "images");
}

// The child program: repairs the bank of data/ZY again and again until it is killed.
int repairForever()
{
    PublicData::getPublicData()->subjectCode = QStringLiteral("ZY1");
    if (!SqliteClass::getSqliteClass()->openDatabase(QStringLiteral("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder))
        return 1;
    // A repair's dialog closed is not the end of the child: it goes on with the next repair
    // until it is killed, or its parent has gone.
    QApplication::setQuitOnLastWindowClosed(false);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Each step of a repair on the bank's reader and writer is told as it begins.
    BankReader::beforeWorkForTests = ChildKill::reportStep;
    BankWriter::beforeWorkForTests = ChildKill::reportStep;
    std::function<void()> next = [&next] {
        auto *dialog = new DataRecoveryWidget;
        QObject::connect(dialog, &DataRecoveryWidget::sendDataRecovery, dialog, [dialog, &next] {
            ChildKill::reportStep("repaired");
            dialog->close();
            QTimer::singleShot(0, next);
        });
        dialog->init(true);
    };
    next();
    ChildKill::reportReady();
    return QCoreApplication::exec();
}

// Runs once when the watched button is disabled (enabled: false) or enabled again (true): the
// dialog disables its close button as the merge starts, before the merge's thread runs, and
// enables it once the merge has ended, before the merged bank is put in place.
class OnEnabledChange : public QObject
{
public:
    OnEnabledChange(QWidget *button, bool enabled, std::function<void()> action)
        : m_enabled(enabled)
        , m_action(std::move(action))
    {
        button->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(watched)->isEnabled() == m_enabled
            && m_action) {
            m_action();
            m_action = nullptr;
        }
        return false;
    }

private:
    bool m_enabled;
    std::function<void()> m_action;
};

// Every text the dialog's status line holds as the program handles its events, in order: each
// step the repair tells arrives as an event of its own, so the line is read again before the
// next one (what the user sees of it is taken, not what the data layer sent it).
class StatusLines : public QObject
{
public:
    explicit StatusLines(QLabel *line)
        : m_line(line)
    {
        qApp->installEventFilter(this);
    }
    ~StatusLines() override { qApp->removeEventFilter(this); }
    QStringList texts;
    // The texts shown from the first that starts with from up to the first that starts with to.
    QStringList between(const QString &from, const QString &to) const
    {
        QStringList shown;
        bool in = false;
        for (const QString &text : texts) {
            if (in && text.startsWith(to))
                break;
            if (in)
                shown << text;
            else if (text.startsWith(from))
                in = true;
        }
        return shown;
    }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        if (m_line && (texts.isEmpty() || texts.last() != m_line->text()))
            texts << m_line->text();
        return false;
    }

private:
    QPointer<QLabel> m_line;
};

// The steps of a repair as the bank's reader and writer begin them (the names of their calls,
// which the child prints as each begins): the subject read (the package's information, its
// download and unpacking follow it, off the bank), the scratch copy of the live bank, the merge
// into it (the package's pictures are copied after it), the merged bank put in place with the
// backup, and the connection put back on the live bank as the dialog closes (the next repair's
// dialog follows).
const QByteArrayList kRepairSteps{"subjectRows", "repairCopy", "mergeBanks", "restoreRepair", "afterRepair"};

// The step a child was in when it was killed: the last of them it printed.
QByteArray stepKilledIn(const QByteArrayList &printed)
{
    for (int i = printed.size() - 1; i >= 0; --i) {
        if (kRepairSteps.contains(printed.at(i)))
            return printed.at(i);
    }
    return QByteArrayLiteral("(before the first step)");
}

// When each step of a repair in this process began, in ms of the clock.
QMutex g_stepLock;
QElapsedTimer g_stepClock;
QVector<QPair<QByteArray, qint64>> g_stepStarts;
void noteStepStart(const char *call)
{
    QMutexLocker locker(&g_stepLock);
    g_stepStarts.append({QByteArray(call), g_stepClock.elapsed()});
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QString scalar(const QString &statement)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    QSqlQuery q(db->database());
    return q.exec(statement) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}
} // namespace

class tst_DataRepair : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    QByteArray m_package;
    QByteArray m_userBank; // the bank each test starts from
    QScopedPointer<ProgramFolder> m_program;
    QPointer<DataRecoveryWidget> m_dialog;

    QString live() const { return m_program->path("data/ZY/DarezedAD.db"); }

    // The user's bank in folder (of the program folder), damaged ("settings": the page of its
    // sysConfig overwritten; "first page": its first page; "subject rows": its settings read but
    // its goods and ISN rows are gone), opened as the program would, and a
    // new repair dialog on it; knows says what else knows the subject ("backup": a backup
    // beside it; "config": Config.ini's package of a direct install). Nothing of the bank was
    // read at start. The damaged bytes, or nothing when it could not be arranged.
    QByteArray damageBankIn(const QString &folder, const QString &damage, const QString &knows)
    {
        ShellFixtures::resetPublicData();
        const QString data = m_program->path(folder);
        QDir().mkpath(data);
        const QString bank = data + "/DarezedAD.db";
        QFile::remove(m_program->path("data/ZY/BKDarezedAD.db"));
        if (!writeFile(bank, m_userBank) || (knows.startsWith("backup") && !writeFile(data + "/BKDarezedAD.db", m_userBank)))
            return QByteArray();
        QMap<QString, QString> config{{"WebServices/ApiHost", m_server.baseUrl()}, {"WebServices/DownloadHost", m_server.baseUrl()}};
        if (knows == "config")
            config.insert("DownLoadUrl/Url", m_server.baseUrl() + "/install_ZY1.zip");
        if (!m_program->writeConfig(config))
            return QByteArray();
        // The package information: for a subject known by its goods only, the link of ZY1.
        m_server.route("GET", "/mobi/verDb.php",
                       TestHttpServer::Reply::json("{\"downlink\":\"" + m_server.baseUrl().toUtf8() + "/install_ZY1.zip\"}"));
        const QByteArray catalogue = "[{\"name\":\"医师\",\"address\":[{\"DQname\":\"全国\",\"subject\":[{\"Subname\":"
                                     "\"中医执业医师\",\"downlink\":\"" + m_server.baseUrl().toUtf8() + "/install_ZY1.zip\"}]}]}]";
        m_server.route("GET", "/courseMenu/cataData.php", TestHttpServer::Reply::json(catalogue));
        m_server.route("GET", "/mobi/verData_Brisa.php", TestHttpServer::Reply::json(catalogue));

        SqliteClass *db = SqliteClass::getSqliteClass();
        if (damage == "subject rows") {
            OtherConnection other(bank);
            if (other.exec("delete from sysConfig where key in ('sysTypeGoods', 'sysTypeISN')") != SQLITE_OK)
                return QByteArray();
        } else {
            if (db->openDatabase(data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state != SqliteClass::OpenState::Opened)
                return QByteArray();
            const int page = damage == "settings" ? scalar("select rootpage from sqlite_master where name = 'sysConfig'").toInt() : 1;
            const int pageSize = scalar("PRAGMA page_size").toInt();
            db->closeDatabase();
            if (page < 1 || pageSize < 512)
                return QByteArray();
            QFile f(bank);
            if (!f.open(QIODevice::ReadWrite) || !f.seek(qint64(page - 1) * pageSize)
                || f.write(QByteArray(pageSize, char(0xA5))) != pageSize)
                return QByteArray();
        }
        const bool opens = db->openDatabase(data, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state == SqliteClass::OpenState::Opened;
        if (opens != (damage != "first page"))
            return QByteArray();
        delete m_dialog;
        m_dialog = new DataRecoveryWidget;
        m_dialog->init(false);
        m_dialog->show();
        return readFile(bank);
    }
    QString backup() const { return m_program->path("data/ZY/BKDarezedAD.db"); }
    QPushButton *mainButton() const { return m_dialog->findChild<QPushButton *>("pushButton_startdatarecovery"); }
    // The red hint above the status line.
    QString hint() const { return m_dialog->findChild<QLabel *>("label_tip")->text(); }
    static QString runningHint() { return QStringLiteral("提示：数据修复中，请不要关闭程序\n数据修复不会清除做题记录"); }
    static QString failedHint() { return QStringLiteral("提示：数据修复没有完成。\n题库和做题记录没有改动。"); }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        QVERIFY(m_server.start());
        QTemporaryDir dir;
        QVERIFY(makeBank(dir.path(), 8, false));
        m_package = zipBytes({{"DarezedAD.db", readFile(dir.filePath("DarezedAD.db"))},
                              {"images.zip", zipBytes({{"images/new.png", "png"}})}});
        // Each test starts from a copy of this user's bank (making a bank derives its key: slow).
        QTemporaryDir user;
        QVERIFY(makeBank(user.path(), 5, true));
        m_userBank = readFile(user.filePath("DarezedAD.db"));
    }
    void init()
    {
        ShellFixtures::resetPublicData();
        PublicData::getPublicData()->subjectCode = QStringLiteral("ZY1");
        m_server.clearRoutes();
        m_server.clearRequests();
        m_server.route("GET", "/mobi/verDb.php", TestHttpServer::Reply::json("{\"downlink\":\"unused\"}"));
        m_server.route("GET", "/installnew_ZY1.zip", TestHttpServer::Reply::file(m_package));
        m_program.reset();
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({{"WebServices/ApiHost", m_server.baseUrl()},
                                        {"WebServices/DownloadHost", m_server.baseUrl()}}));
        QVERIFY(writeFile(live(), m_userBank));
        QVERIFY(writeFile(backup(), m_userBank));
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        m_dialog = new DataRecoveryWidget;
        Theme::current().useColor("91,156,219,255");
        m_dialog->init(false);
        m_dialog->show();
    }
    void cleanup()
    {
        if (g_holdWriter.exchange(false) || BankWriter::beforeWorkForTests.load())
            g_writerReleased.release(); // a test that failed while the writer was held
        BankWriter::beforeWorkForTests = nullptr;
        QVERIFY(BankWriter::instance().finish(20000));
        g_writerReleased.tryAcquire(g_writerReleased.available());
        if (m_dialog)
            QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), 20000);
        FullDisk::lift();
        DurableFile::setSyncObserverForTesting({});
        BankFiles::setBankLockWaitForTesting(-1);
        ShellFixtures::cleanUp();
        delete m_dialog;
        m_program.reset();
    }

    void repairs()
    {
        QVERIFY(SqliteClass::getSqliteClass()->settings().setSysConfig("FindTextTagList", "肝@肾").ok());
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(m_dialog->stage(), 2);
        QCOMPARE(mainButton()->text(), QStringLiteral("重新启动"));
        const auto info = m_server.requestsTo("/mobi/verDb.php");
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().query.queryItemValue("dir1"), QStringLiteral("ZY"));
        QCOMPARE(info.first().query.queryItemValue("dir2"), QStringLiteral("ZY_S"));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->isOpen());
        QCOMPARE(db->getDataDir(), m_program->path("data/ZY"));
        QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("8"));
        QCOMPARE(scalar("select userAnswer || userStatus from tQue where queId = 1"), QStringLiteral("B's2"));
        QCOMPARE(scalar("select value from sysConfig where key = 'FindTextTagList'"), QStringLiteral("肝@肾"));
        // The backup is the user's last 数据备份, byte for byte: a repair never replaces it.
        QCOMPARE(sha256(readFile(backup())), sha256(m_userBank));
        QVERIFY(QFile::exists(m_program->path("data/ZY/images/new.png")));
        QVERIFY(!QFile::exists(m_program->path("DataRecovery")));
        QVERIFY(!QFile::exists(live() + ".repair"));
    }

    // Damage a page meets is offered the repair once for a bank; the repaired bank is another:
    // damage met in it is offered anew.
    void repairOfferedAgainAfterARepair()
    {
        FailureWords::RepairOffer::instance().forget();
        QWidget page;
        page.show();
        const BankError damaged{QStringLiteral("select 1:database disk image is malformed"), 11};
        const auto offersShown = [&]() -> int {
            FailureWords::tell(&page, FailureWords::Step::ReadRecords, damaged);
            const QList<ChoiceDialog *> offers = ShellTestTools::topLevels<ChoiceDialog>();
            for (ChoiceDialog *offer : offers)
                offer->close();
            return offers.size();
        };
        QCOMPARE(offersShown(), 1);
        QCOMPARE(offersShown(), 0);
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QVERIFY(TestSupport::waitUntil([&] { return finished.size() == 1 && !m_dialog->isBusy(); }));
        QVERIFY(TestSupport::nextTurns());
        QCOMPARE(offersShown(), 1);
        FailureWords::RepairOffer::instance().forget();
    }

    // A bank that says its goods and ISN, whose subject code is known too, asks for its package
    // by them, also where no backup beside it knows them.
    void packageAskedByTheBanksOwnGoods()
    {
        QVERIFY(QFile::remove(backup()));
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        const auto info = m_server.requestsTo("/mobi/verDb.php");
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().query.queryItemValue("dir1"), QStringLiteral("ZY"));
        QCOMPARE(info.first().query.queryItemValue("dir2"), QStringLiteral("ZY_S"));
    }

    // A package of another subject than the bank (its ISN another, or, where the bank's settings
    // do not read, none of the questions answered in it) repairs nothing: told with the reason,
    // the bank and its backup as they were, the download gone; the next attempt asks the user
    // for the subject.
    void packageOfAnotherSubjectRefused_data()
    {
        QTest::addColumn<QString>("damage"); // of the user's bank: "", "answers", "settings"
        QTest::addColumn<QString>("package"); // statements that make the package another subject's
        QTest::addColumn<bool>("backup");     // the user's backup beside the bank
        const QString otherIds = "update tQue set queId = queId + 1000";
        const QString otherTexts = "update tQue set queText = '另一科目' || queText";
        QTest::newRow("a healthy bank") << "" << otherIds << true;
        QTest::newRow("a damaged bank") << "answers" << otherIds << true;
        QTest::newRow("a bank whose settings do not read") << "settings" << otherIds << true;
        // Nothing but the questions can tell: the same ids, other texts.
        QTest::newRow("settings unreadable, no backup, the same ids") << "settings" << otherTexts << false;
        // The backup tells (its ISN), whatever the questions say.
        QTest::newRow("settings unreadable, the backup tells") << "settings" << "" << true;
    }
    void packageOfAnotherSubjectRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, package);
        QFETCH(bool, backup);
        QTemporaryDir dir;
        QVERIFY(makeBank(dir.path(), 8, false));
        {
            OtherConnection other(dir.filePath("DarezedAD.db"));
            QCOMPARE(other.exec("update sysConfig set value = '[XY_S]' where key = 'sysTypeISN'"), SQLITE_OK);
            if (!package.isEmpty())
                QCOMPARE(other.exec(package), SQLITE_OK);
        }
        if (!backup)
            QVERIFY(QFile::remove(this->backup()));
        m_server.route("GET", "/installnew_ZY1.zip",
                       TestHttpServer::Reply::file(zipBytes({{"DarezedAD.db", readFile(dir.filePath("DarezedAD.db"))}})));
        SqliteClass *db = SqliteClass::getSqliteClass();
        if (!damage.isEmpty()) {
            const int page = scalar(QStringLiteral("select rootpage from sqlite_master where name = '%1'")
                                        .arg(damage == "answers" ? "tQue" : "sysConfig"))
                                 .toInt();
            const int pageSize = scalar("PRAGMA page_size").toInt();
            QVERIFY(page > 1 && pageSize >= 512);
            db->closeDatabase();
            QFile f(live());
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * pageSize));
            QCOMPARE(f.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
            f.close();
            QCOMPARE(db->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state,
                     SqliteClass::OpenState::Opened);
        }
        db->closeDatabase();
        const QByteArray liveBefore = readFile(live());
        const QByteArray backupBefore = readFile(this->backup());
        QCOMPARE(db->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state,
                 SqliteClass::OpenState::Opened);
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(mainButton()->text(), QStringLiteral("重新尝试"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), TestSupport::kWaitGuardMs);
        QCOMPARE(m_dialog->statusText(),
                 QStringLiteral("数据包不能用于修复这个题库：数据包是另一个科目的题库，与要修复的题库不符，"
                                "请在科目列表中选择这个题库所属的科目。题库没有改变。"));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_server.requestsTo("/installnew_ZY1.zip").size(), 1);
        QVERIFY(!QFile::exists(m_program->path("DataRecovery")));
        QVERIFY(QDir(m_program->path("data/ZY")).entryList({"DarezedAD-damaged-*.db"}).isEmpty());
        db->closeDatabase();
        QCOMPARE(readFile(live()), liveBefore);
        QCOMPARE(readFile(this->backup()), backupBefore);
        QVERIFY(!QFile::exists(live() + ".repair"));
        // The next attempt: the subject is the user's to pick.
        QCOMPARE(db->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state,
                 SqliteClass::OpenState::Opened);
        mainButton()->click();
        QVERIFY(TestSupport::waitUntil([] { return !ShellTestTools::topLevels<SelectSubjectsDialog>().isEmpty(); }));
        QCOMPARE(m_dialog->statusText(), QStringLiteral("无法确定题库所属的科目，请在科目列表中选择要修复的科目。"));
    }

    // The repair's scratch copy is a turn of the bank's writer: an answer asked during the
    // repair before the copy (here while the package is on its way; the writer held until the
    // copy is queued behind the answer) is in the repaired bank, and no reason to refuse it.
    void answerAskedBeforeTheCopy()
    {
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        std::atomic<bool> packageAsked{false};
        QSemaphore packageGoes;
        const QByteArray package = m_package;
        m_server.route("GET", "/installnew_ZY1.zip", [&packageAsked, &packageGoes, package](const TestHttpServer::Request &) {
            packageAsked = true;
            packageGoes.acquire();
            return TestHttpServer::Reply::file(package);
        });
        bool released = false;
        const auto letGo = qScopeGuard([&] {
            if (!released)
                packageGoes.release(); // a failed check does not leave the server waiting
        });
        mainButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(packageAsked.load(), 30000);
        g_holdWriter = true;
        BankWriter::beforeWorkForTests = holdWriter;
        BankRequest<SavedAnswer> answer = BankWriter::instance().saveAnswer(2, QStringLiteral("C"), AnswerState::Answered);
        packageGoes.release();
        released = true;
        QTRY_COMPARE_WITH_TIMEOUT(BankWriter::instance().pendingWrites(), 2, 30000);
        g_writerReleased.release();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        BankWriter::beforeWorkForTests = nullptr;
        QVERIFY2(m_dialog->stage() == 2, qPrintable(m_dialog->statusText()));
        QCOMPARE(scalar("select userAnswer from tQue where queId = 2"), QStringLiteral("C"));
        QCOMPARE(scalar("select userAnswer || userStatus from tQue where queId = 1"), QStringLiteral("B's2"));
        QCOMPARE(SqliteClass::getSqliteClass()->database().databaseName(), live());
    }

    // While the package's bank is merged into the copy, the status line tells how far the merge
    // is in the user's words: the merge's own texts (the names of the bank's tables, in square
    // brackets) go to the log only.
    void mergeToldInTheUsersWords()
    {
        StatusLines status(m_dialog->findChild<QLabel *>(QStringLiteral("label_text")));
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(m_dialog->stage(), 2);
        const QStringList merging = status.between(QStringLiteral("开始对比数据库表"), QStringLiteral("拷贝覆盖图片"));
        QVERIFY2(!merging.isEmpty(), qPrintable(status.texts.join(QLatin1Char('\n'))));
        const QRegularExpression statement(QStringLiteral("[A-Za-z\\[\\]]"));
        for (const QString &text : merging) {
            QVERIFY2(text.startsWith(QStringLiteral("正在合并题库数据：第")), qPrintable(text));
            QVERIFY2(!text.contains(statement), qPrintable(text));
        }
    }

    // Every text the status line shows from the press to the end of a repair is a sentence in
    // the user's words: Chinese with its own punctuation, no square-bracket tag, no Latin word
    // outside the places it names (the download's progress too); it ends saying the repair is
    // done.
    void repairToldInTheUsersWords()
    {
        StatusLines status(m_dialog->findChild<QLabel *>(QStringLiteral("label_text")));
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(m_dialog->stage(), 2);
        QCOMPARE(m_dialog->statusText(), QStringLiteral("数据修复完成。"));
        QVERIFY(status.texts.contains(QStringLiteral("正在下载数据包。")));
        const QRegularExpression latinOrTag(QStringLiteral("[A-Za-z\\[\\]【】]"));
        const QRegularExpression asciiBesideChinese(
            QStringLiteral("[\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}“”][,.:;?!()]|[,.:;?!()][\\p{Han}\\x{3000}-\\x{303F}\\x{FF00}-\\x{FFEF}“”]"));
        for (QString text : status.texts) {
            const QString shown = text;
            text.remove(QDir::toNativeSeparators(QFileInfo(m_program->path(QString())).absoluteFilePath()));
            QVERIFY2(!text.contains(latinOrTag), qPrintable(shown));
            QVERIFY2(!text.contains(asciiBesideChinese), qPrintable(shown));
        }
    }

    // A damaged bank (the page of its answers overwritten): what can be read of the user's
    // records goes into the package's bank, the user is told what was rescued and that some
    // was lost, and the damaged file is kept aside.
    void repairsADamagedBank()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->settings().setSysConfig("FindTextTagList", "肝@肾").ok());
        // An answer since the backup: in the answers' table and in its journal.
        QVERIFY(db->answers().saveAnswer(3, QStringLiteral("C"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        const int page = scalar("select rootpage from sqlite_master where name = 'tQue'").toInt();
        const int pageSize = scalar("PRAGMA page_size").toInt();
        QVERIFY(page > 1 && pageSize >= 512);
        db->closeDatabase();
        {
            QFile f(live());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(qint64(page - 1) * pageSize));
            QCOMPARE(f.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
        }
        const QByteArray damaged = readFile(live());
        QVERIFY(!BankFiles::checkBankFile(live(), SqliteClass::bankKey()));
        QCOMPARE(db->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);

        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(m_dialog->stage(), 2);
        const QStringList kept = QDir(m_program->path("data/ZY")).entryList({"DarezedAD-damaged-*.db"});
        QCOMPARE(kept.size(), 1);
        const QString keptAt = m_program->path("data/ZY/" + kept.first());
        QCOMPARE(readFile(keptAt), damaged);
        // The answers' table does not read: the answer since the backup comes from the journal,
        // the older one from the user's backup beside the bank, the setting and the journal's
        // row from the bank itself, each counted where it came from.
        QCOMPARE(m_dialog->statusText(),
                 QStringLiteral("数据修复完成：题库文件已损坏，已救回4条学习记录（损坏的题库中2条，做题记录中1条，数据备份中1条），"
                                "部分记录无法读出已丢失；损坏的题库另存为%1。")
                     .arg(QDir::toNativeSeparators(keptAt)));
        {
            const BankResult<> checked = BankFiles::checkBankFile(live(), SqliteClass::bankKey());
            QVERIFY2(checked, qPrintable(checked.error()));
        }
        QVERIFY(db->isOpen());
        QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("8"));
        QCOMPARE(scalar("select value from sysConfig where key = 'FindTextTagList'"), QStringLiteral("肝@肾"));
        QCOMPARE(scalar("select group_concat(queId || ':' || userAnswer || userStatus) from tQue where userStatus <> '0'"),
                 QStringLiteral("1:B's2,3:C%1").arg(toStored(AnswerState::Wrong)));
        // The backup is the user's last 数据备份, byte for byte.
        QCOMPARE(sha256(readFile(backup())), sha256(m_userBank));
        QVERIFY(QFile::exists(m_program->path("data/ZY/images/new.png")));
        QVERIFY(!QFile::exists(live() + ".repair"));
    }

    // A bank whose first page (the schema) is overwritten does not open: the start-up notice
    // says so as for a wrong key and points to the repair; the repair, run with no bank open
    // (the subject read from the backup), ends with a bank that opens and passes its check,
    // the damaged file kept aside.
    void repairsABankWhoseFirstPageIsDamaged()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        const int pageSize = scalar("PRAGMA page_size").toInt();
        QVERIFY(pageSize >= 512);
        db->closeDatabase();
        {
            QFile f(live());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
        }
        const QByteArray damaged = readFile(live());
        // At start the subject's settings come from the bank: none were read.
        PublicData::getPublicData()->subjectCode.clear();
        m_server.route("GET", "/mobi/verDb.php",
                       TestHttpServer::Reply::json("{\"downlink\":\"" + m_server.baseUrl().toUtf8() + "/install_ZY1.zip\"}"));

        SqliteClass::OpenResult opened = db->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
        QCOMPARE(opened.state, SqliteClass::OpenState::WrongKey);
        QVERIFY(!db->isOpen());
        QCOMPARE(opened.error, QStringLiteral("错误的数据库密码，若题库文件已损坏，请使用“数据修复”修复题库."));
        // Another key (not the configured one) is only told it is wrong.
        opened = db->openDatabase(m_program->path("data/ZY"), QStringLiteral("not the key"), SqliteClass::BankAt::Folder);
        QCOMPARE(opened.state, SqliteClass::OpenState::WrongKey);
        QCOMPARE(opened.error, QStringLiteral("错误的数据库密码"));
        QCOMPARE(db->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::WrongKey);

        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(m_dialog->stage(), 2);
        const auto info = m_server.requestsTo("/mobi/verDb.php");
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().query.queryItemValue("dir1"), QStringLiteral("ZY"));
        const QStringList kept = QDir(m_program->path("data/ZY")).entryList({"DarezedAD-damaged-*.db"});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(m_program->path("data/ZY/" + kept.first())), damaged);
        QVERIFY2(m_dialog->statusText().startsWith(QStringLiteral("数据修复完成")), qPrintable(m_dialog->statusText()));
        {
            const BankResult<> checked = BankFiles::checkBankFile(live(), SqliteClass::bankKey());
            QVERIFY2(checked, qPrintable(checked.error()));
        }
        QVERIFY(db->isOpen());
        QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("8"));
        QCOMPARE(scalar("PRAGMA integrity_check"), QStringLiteral("ok"));
        QVERIFY(!QFile::exists(live() + ".repair"));
        QCOMPARE(sha256(readFile(backup())), sha256(m_userBank));
    }

    // A damaged bank that cannot say its subject is repaired all the same: its settings' page
    // overwritten (it opens, its settings do not read) or its first page (it does not open), the
    // program having read nothing of it at start. The subject comes from where else it is
    // known: the backup beside it, Config.ini (the package of a direct install into "data"), the
    // catalogue's folder "installnew_<code>"; where nothing knows it, the user picks it from the
    // subject catalogue. The package of ZY1 is fetched, the records that still read go into it
    // and the damaged file is kept aside.
    void subjectOfADamagedBank_data()
    {
        QTest::addColumn<QString>("damage"); // "settings", "first page" or "subject rows"
        QTest::addColumn<QString>("folder"); // the subject's folder in the program folder
        QTest::addColumn<QString>("knows");  // "backup", "config", "folder", "nothing" (picked)
        QTest::newRow("settings unreadable, the backup knows") << "settings" << "data/ZY" << "backup";
        QTest::newRow("settings unreadable, the folder knows") << "settings" << "data/installnew_ZY1" << "folder";
        QTest::newRow("settings unreadable, picked from the catalogue") << "settings" << "data/ZY" << "nothing";
        // A long folder name that only contains the catalogue's prefix makes up no subject.
        QTest::newRow("settings unreadable, a long folder name, picked") << "settings" << "data/ZY_my_installnew_ZY1_copy_2026"
                                                                        << "nothing";
        // The subject's code was known at start (read before the damage): goods and ISN still
        // come from the backup.
        QTest::newRow("settings unreadable, the code known at start, the backup knows the rest")
            << "settings" << "data/ZY" << "backup, code at start";
        QTest::newRow("first page damaged, the code known at start, the backup knows the rest")
            << "first page" << "data/ZY" << "backup, code at start";
        // The bank opens and its settings read, but say no goods or ISN: the package information
        // is asked by the backup's, although the code alone would name the package.
        QTest::newRow("settings without the subject's rows, the code known at start, the backup knows the rest")
            << "subject rows" << "data/ZY" << "backup, code at start";
        QTest::newRow("first page damaged, Config.ini knows") << "first page" << "data" << "config";
        QTest::newRow("first page damaged, the folder knows") << "first page" << "data/installnew_ZY1" << "folder";
        QTest::newRow("first page damaged, picked from the catalogue") << "first page" << "data/ZYYS" << "nothing";
    }
    void subjectOfADamagedBank()
    {
        QFETCH(QString, damage);
        QFETCH(QString, folder);
        QFETCH(QString, knows);
        const QByteArray damaged = damageBankIn(folder, damage, knows);
        QVERIFY(!damaged.isEmpty());
        if (knows.endsWith("code at start"))
            PublicData::getPublicData()->subjectCode = QStringLiteral("ZY1");
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        if (knows == "nothing") {
            SelectSubjectsDialog *picker = nullptr;
            QVERIFY(TestSupport::waitUntil([&] {
                const QList<SelectSubjectsDialog *> shown = ShellTestTools::topLevels<SelectSubjectsDialog>();
                picker = shown.isEmpty() ? nullptr : shown.first();
                return picker && !picker->treeRows().isEmpty();
            }));
            QCOMPARE(m_dialog->statusText(), QStringLiteral("无法确定题库所属的科目，请在科目列表中选择要修复的科目。"));
            QCOMPARE(picker->loadMode(), SelectSubjectsDialog::Load::Pick);
            SelectSubjectCell *row = picker->treeRows().first();
            QPushButton *pick = row->findChild<QPushButton *>(QStringLiteral("pushButton_save"));
            QCOMPARE(pick->text(), QStringLiteral("选择"));
            QVERIFY(row->findChild<QPushButton *>(QStringLiteral("pushButton_deletesubject"))->isHidden());
            pick->click();
        }
        QVERIFY2(TestSupport::waitUntil([&] { return finished.size() == 1 || (m_dialog->stage() == 0 && !m_dialog->isBusy()
                                                                                && m_dialog->statusText().contains(QStringLiteral("失败"))); }),
                 qPrintable(m_dialog->statusText()));
        QVERIFY2(finished.size() == 1, qPrintable(m_dialog->statusText()));
        QCOMPARE(m_dialog->stage(), 2);
        // A bank whose file is sound (its settings only lack the subject) is merged, not rescued.
        const bool damagedFile = damage != "subject rows";
        QVERIFY2(m_dialog->statusText().startsWith(damagedFile ? QStringLiteral("数据修复完成：题库文件已损坏") : QStringLiteral("数据修复完成")),
                 qPrintable(m_dialog->statusText()));
        QCOMPARE(m_server.requestsTo("/installnew_ZY1.zip").size(), 1);
        // What the package server was asked by, as its log holds it.
        const auto info = m_server.requestsTo("/mobi/verDb.php");
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.first().query.queryItemValue("dir1"), knows.startsWith("backup") ? QStringLiteral("ZY") : QString());
        QCOMPARE(info.first().query.queryItemValue("dir2"), knows.startsWith("backup") ? QStringLiteral("ZY_S") : QString());
        const QString data = m_program->path(folder);
        const QStringList kept = QDir(data).entryList({"DarezedAD-damaged-*.db"});
        QCOMPARE(kept.size(), damagedFile ? 1 : 0);
        if (damagedFile)
            QCOMPARE(readFile(data + "/" + kept.first()), damaged);
        const BankResult<> checked = BankFiles::checkBankFile(data + "/DarezedAD.db", SqliteClass::bankKey());
        QVERIFY2(checked, qPrintable(checked.error()));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->isOpen());
        QCOMPARE(db->getDataDir(), data);
        QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("8"));
        QCOMPARE(scalar("select value from sysConfig where key = 'sysTypeGoods'"), QStringLiteral("ZY"));
        QCOMPARE(scalar("select value from sysConfig where key = 'sysTypeISN'"), QStringLiteral("[ZY_S]"));
        // The user's answer, in the repaired bank, where a readable source holds it (a bank
        // without its first page holds nothing readable: there only the backup does).
        if (damage != "first page" || knows.startsWith("backup"))
            QCOMPARE(scalar("select userAnswer || userStatus from tQue where queId = 1"), QStringLiteral("B's2"));
    }

    // Where nothing tells the bank's subject but its questions' ids (its settings do not read,
    // no backup, its questions' texts empty), the user is asked before the bank is replaced:
    // 继续修复 repairs, 取消 ends the attempt with the bank as it was.
    void subjectAskedWhereOnlyIdsTell_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("继续修复") << true;
        QTest::newRow("取消") << false;
    }
    void subjectAskedWhereOnlyIdsTell()
    {
        QFETCH(bool, goOn);
        QByteArray damaged = damageBankIn(QStringLiteral("data/installnew_ZY1"), QStringLiteral("settings"), QStringLiteral("folder"));
        QVERIFY(!damaged.isEmpty());
        const QString bank = m_program->path("data/installnew_ZY1/DarezedAD.db");
        {
            OtherConnection other(bank);
            QCOMPARE(other.exec("update tQue set queText = NULL"), SQLITE_OK);
        }
        damaged = readFile(bank);
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        ChoiceDialog *question = nullptr;
        QVERIFY2(TestSupport::waitUntil([&] {
                     question = m_dialog->findChild<ChoiceDialog *>();
                     return question && question->isVisible();
                 }),
                 qPrintable(m_dialog->statusText()));
        const QString asked = question->findChild<QLabel *>("label_message")->text();
        QVERIFY2(asked.contains(QStringLiteral("只核对了做过的题目编号")), qPrintable(asked));
        QCOMPARE(m_dialog->statusText(), QStringLiteral("无法核对题库所属的科目，请确认是否用下载的数据包修复。"));
        // Nothing replaced while the question waits, and the repair cannot be closed.
        QCOMPARE(readFile(bank), damaged);
        QVERIFY(m_dialog->isBusy());
        question->findChild<QPushButton *>(goOn ? "pushButton_save" : "pushButton_cancel")->click();
        if (goOn) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
            QCOMPARE(m_dialog->stage(), 2);
            QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("8"));
            QCOMPARE(scalar("select userAnswer || userStatus from tQue where queId = 1"), QStringLiteral("B's2"));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(mainButton()->text(), QStringLiteral("重新尝试"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), TestSupport::kWaitGuardMs);
        QVERIFY2(m_dialog->statusText().startsWith(QStringLiteral("没有确认数据包的科目，修复没有完成，题库没有改变。")),
                 qPrintable(m_dialog->statusText()));
        QCOMPARE(finished.size(), 0);
        SqliteClass::getSqliteClass()->closeDatabase();
        QCOMPARE(readFile(bank), damaged);
        QVERIFY(!QFile::exists(bank + ".repair"));
    }

    // The catalogue closed without a subject picked: told, nothing fetched, the bank as it was.
    void noSubjectPicked()
    {
        const QByteArray damaged = damageBankIn(QStringLiteral("data/ZYYS"), QStringLiteral("first page"), QStringLiteral("nothing"));
        QVERIFY(!damaged.isEmpty());
        mainButton()->click();
        SelectSubjectsDialog *picker = nullptr;
        QVERIFY(TestSupport::waitUntil([&] {
            const QList<SelectSubjectsDialog *> shown = ShellTestTools::topLevels<SelectSubjectsDialog>();
            picker = shown.isEmpty() ? nullptr : shown.first();
            return picker && !picker->treeRows().isEmpty();
        }));
        picker->findChild<QPushButton *>(QStringLiteral("pushButton_exit"))->click();
        QVERIFY(TestSupport::waitUntil([&] { return m_dialog->statusText() != QStringLiteral("无法确定题库所属的科目，请在科目列表中选择要修复的科目。"); }));
        QCOMPARE(m_dialog->statusText(), QStringLiteral("没有选择科目，修复没有开始，请重新尝试。"));
        QCOMPARE(m_dialog->stage(), 0);
        QCOMPARE(mainButton()->text(), QStringLiteral("重新尝试"));
        QVERIFY(m_server.requestsTo("/mobi/verDb.php").isEmpty());
        QVERIFY(m_server.requestsTo("/installnew_ZY1.zip").isEmpty());
        QCOMPARE(readFile(m_program->path("data/ZYYS/DarezedAD.db")), damaged);
    }

    // 停止修复 pressed while the package is unpacked, or while its pictures are copied (the
    // merge done, the connection on the merged copy): the attempt ends as the user asked, told
    // so; the live bank and the backup as they were, the scratch copy and the package gone, no
    // picture copied. A retry repairs.
    void stopInAFileStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("unpacking the package") << "unpack";
        QTest::newRow("copying the pictures") << "images";
    }
    void stopInAFileStep()
    {
        QFETCH(QString, step);
        SqliteClass::getSqliteClass()->closeDatabase();
        const QByteArray liveBefore = readFile(live());
        const QByteArray backupBefore = readFile(backup());
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        g_fileStepReached.tryAcquire(g_fileStepReached.available());
        g_fileStepGo.tryAcquire(g_fileStepGo.available());
        DataRecoveryWidget::beforeFileStepForTests = step == "unpack" ? holdUnpack : holdImages;
        const auto letGo = qScopeGuard([] {
            DataRecoveryWidget::beforeFileStepForTests = nullptr;
            g_fileStepGo.release();
        });
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QVERIFY(TestSupport::waitUntil([] { return g_fileStepReached.available() > 0; }));
        QCOMPARE(mainButton()->text(), QStringLiteral("停止修复"));
        QVERIFY(mainButton()->isEnabled());
        QTest::mouseClick(mainButton(), Qt::LeftButton);
        QCOMPARE(m_dialog->statusText(), QStringLiteral("正在停止数据修复。"));
        g_fileStepGo.release();
        QVERIFY(TestSupport::waitUntil(
            [&] { return (mainButton()->text() == QStringLiteral("重新尝试") || m_dialog->stage() == 2) && !m_dialog->isBusy(); }));
        QCOMPARE(m_dialog->statusText(), QStringLiteral("数据修复已停止，题库没有改变。"));
        QCOMPARE(hint(), failedHint());
        QCOMPARE(m_dialog->stage(), 0);
        QCOMPARE(finished.size(), 0);
        QVERIFY(mainButton()->isEnabled());
        QVERIFY(!QFileInfo::exists(m_program->path("DataRecovery")));
        QVERIFY(!QFile::exists(live() + ".repair"));
        QVERIFY(!QFile::exists(live() + ".repair-journal"));
        QVERIFY(!QFile::exists(m_program->path("data/ZY/images/new.png")));
        QCOMPARE(SqliteClass::getSqliteClass()->database().databaseName(), live());
        QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("5"));
        SqliteClass::getSqliteClass()->closeDatabase();
        QCOMPARE(readFile(live()), liveBefore);
        QCOMPARE(readFile(backup()), backupBefore);

        // Pressed again: the repair goes to its end.
        DataRecoveryWidget::beforeFileStepForTests = nullptr;
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        mainButton()->click();
        QVERIFY(TestSupport::waitUntil([&] { return finished.size() == 1; }));
        QVERIFY(QFile::exists(m_program->path("data/ZY/images/new.png")));
    }

    // Failures: told, back to ready, live bank and backup byte-identical.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QString>("message");
        QTest::newRow("body dropped mid-way") << m_package << 200 << 400
                                              << "数据包下载失败：网络连接中断，数据没有接收完整，请重试。";
        QTest::newRow("404") << QByteArray("no") << 404 << -1
                             << "数据包下载失败：服务器上没有找到所需的文件，请联系客服。";
        QTest::newRow("500") << QByteArray("<html>Internal Server Error</html>") << 500 << -1
                             << "数据包下载失败：服务器出现故障，请稍后重试。";
        // A package that cannot be used: the file named (%1 the program folder).
        QTest::newRow("not a zip") << QByteArray("not a package at all") << 200 << -1
                                   << "数据包解压失败：数据包“%1/DataRecovery/installnew_ZY1.zip”已损坏，无法使用。题库没有改变。";
        // A web page (a network's login page, an error page) where the package was asked for.
        QTest::newRow("web page") << QByteArray("<html></html>") << 200 << -1
                                  << "数据包下载失败：服务器返回的是网页而不是所需的文件，网络可能需要先登录。";
        QTest::newRow("corrupt package bank") << zipBytes({{"DarezedAD.db", noise(8192, 3)}}) << 200 << -1
                                              << "数据包不能用于修复这个题库：数据包“%1/DataRecovery/installnew_ZY1.zip”已损坏，无法使用。题库没有改变。";
        QTest::newRow("hostile entry") << zipBytes({{"../../evil.txt", "x"}}) << 200 << -1
                                       << "数据包解压失败：数据包“%1/DataRecovery/installnew_ZY1.zip”已损坏，无法使用。题库没有改变。";
    }
    // The package information does not come: told in words, the start button asks again.
    void informationFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << "500" << "获取数据包信息失败：服务器出现故障，请稍后重试。";
        QTest::newRow("no answer") << "silent" << "获取数据包信息失败：服务器长时间没有响应，请检查网络连接后重试。";
        QTest::newRow("no connection") << "closed" << "获取数据包信息失败：无法连接到服务器，请检查网络连接后重试。";
        QTest::newRow("empty answer") << "empty" << "获取数据包信息失败：服务器返回的内容是空的，请稍后重试。";
    }
    void informationFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QVERIFY(m_program->writeConfig({{"WebServices/ApiHost", kind == "closed" ? ShellFixtures::closedHost() : m_server.baseUrl()},
                                        {"WebServices/DownloadHost", m_server.baseUrl()},
                                        {"WebServices/RequestTimeoutMs", "700"}}));
        m_server.route("GET", "/mobi/verDb.php", kind == "silent" ? TestHttpServer::Reply::silence()
                                                 : kind == "empty"  ? TestHttpServer::Reply::json(QByteArray())
                                                                    : TestHttpServer::Reply::text("<html>error</html>", 500));
        mainButton()->click();
        if (kind == "silent") {
            // A press while the information is on its way asks for it again.
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsTo("/mobi/verDb.php").size(), 1, TestSupport::kWaitGuardMs);
            mainButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsTo("/mobi/verDb.php").size(), 2, TestSupport::kWaitGuardMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->statusText(), message, 10000);
        QCOMPARE(mainButton()->text(), QStringLiteral("重新尝试"));
        QCOMPARE(m_dialog->stage(), 0);
        QVERIFY(m_server.requestsTo("/installnew_ZY1.zip").isEmpty());
        // Ended: the hint says so, never "in progress, do not close" beside the failure.
        QCOMPARE(hint(), failedHint());
        // Pressed again with the service back: the repair goes on to the download.
        m_server.route("GET", "/mobi/verDb.php", TestHttpServer::Reply::json("{\"downlink\":\"unused\"}"));
        QVERIFY(m_program->writeConfig({{"WebServices/ApiHost", m_server.baseUrl()},
                                        {"WebServices/DownloadHost", m_server.baseUrl()}}));
        mainButton()->click();
        QCOMPARE(hint(), runningHint());
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsTo("/installnew_ZY1.zip").size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->stage(), 2, 30000);
        QCOMPARE(hint(), QStringLiteral("提示：数据修复已完成，请看下面的结果。\n按“重新启动”后，程序在修复后的题库上重新启动。"));
    }

    void failures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(int, cutAfter);
        QFETCH(QString, message);
        message.replace("%1", QFileInfo(m_program->path()).absoluteFilePath());
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(body);
        reply.status = status;
        reply.cutAfter = cutAfter;
        m_server.route("GET", "/installnew_ZY1.zip", reply);
        SqliteClass::getSqliteClass()->closeDatabase();
        const QByteArray liveBefore = readFile(live());
        const QByteArray backupBefore = readFile(backup());
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(mainButton()->text(), QStringLiteral("重新尝试"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), TestSupport::kWaitGuardMs);
        QVERIFY2(m_dialog->statusText().startsWith(message), qPrintable(m_dialog->statusText()));
        QCOMPARE(hint(), failedHint());
        QCOMPARE(m_dialog->stage(), 0);
        QCOMPARE(finished.size(), 0);
        QVERIFY(!QFile::exists(m_program->path("evil.txt")));
        SqliteClass::getSqliteClass()->closeDatabase();
        QCOMPARE(readFile(live()), liveBefore);
        QCOMPARE(readFile(backup()), backupBefore);
        QVERIFY(!QFile::exists(live() + ".repair"));

        // A retry starts from the live bank and, with a good package, repairs.
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        m_server.route("GET", "/installnew_ZY1.zip", TestHttpServer::Reply::file(m_package));
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(scalar("select userAnswer from tQue where queId = 1"), QStringLiteral("B's"));
    }

    // The rule for the package address, and a reply link turned into its installnew_ form.
    void replyLink()
    {
        PublicData::getPublicData()->subjectCode.clear();
        m_server.route("GET", "/mobi/verDb.php",
                       TestHttpServer::Reply::json(QString("{\"downlink\":\"%1/p/install_X.zip\"}").arg(m_server.baseUrl()).toUtf8()));
        m_server.route("GET", "/p/installnew_X.zip", TestHttpServer::Reply::file(m_package));
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        m_dialog->init(true);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(m_server.requestsTo("/p/installnew_X.zip").size(), 1);
        QCOMPARE(m_dialog->parseDownlink("{\"downlink\":\"http://h/install_A.zip\"}"), QStringLiteral("http://h/installnew_A.zip"));
        QCOMPARE(m_dialog->parseDownlink("[1]"), QString());
    }

    // The dialog stays while a step that holds the bank runs (here the scratch copy, held up
    // by the data layer's lock), and again while the merge runs; then the repair finishes.
    void staysWhileBusy()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        {
            SqlLock lock(db);
            mainButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isBusy(), 20000);
            m_dialog->close();
            QTest::keyClick(m_dialog, Qt::Key_Escape);
            QVERIFY(m_dialog->isVisible());
            QVERIFY(!mainButton()->isEnabled());
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->isMerging() || m_dialog->stage() == 2, 30000);
        if (m_dialog->isMerging()) {
            m_dialog->close();
            // Refused while the merge runs (it may have ended in the meantime).
            QVERIFY(m_dialog->isVisible() || !m_dialog->isMerging());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->stage(), 2, 30000);
        QVERIFY(db->isOpen());
        QCOMPARE(scalar("select userAnswer from tQue where queId = 1"), QStringLiteral("B's"));
    }

    // Another program holds the bank: one that reads, or has a change not yet committed, lets
    // the scratch copy and the merge run but not the replacement; one that holds the bank
    // exclusively not even the reading of the subject. Either way the repair is refused after a
    // wait with the reason told, nothing changes and the other program's transaction commits.
    void bankHeldByAnotherProgram_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("hold");
        QTest::addColumn<QString>("message");
        const QString held = QStringLiteral("还原数据库失败：题库正被其他程序使用，请关闭该程序后再试。题库没有改变。");
        QTest::newRow("reading") << "BEGIN" << "select count(*) from tQue" << held;
        QTest::newRow("writing") << "BEGIN IMMEDIATE" << "update tQue set userNote = 'n' where queId = 2" << held;
        QTest::newRow("writing exclusively") << "BEGIN EXCLUSIVE" << "update tQue set userNote = 'n' where queId = 2"
                                             << "题库所属的科目未能读出：题库正被其他程序使用，请关闭该程序后再试。";
    }
    void bankHeldByAnotherProgram()
    {
        QFETCH(QString, begin);
        QFETCH(QString, hold);
        QFETCH(QString, message);
        const QByteArray liveBefore = readFile(live());
        const QByteArray backupBefore = readFile(backup());
        OtherConnection other(live());
        QCOMPARE(other.exec(begin.toUtf8().constData()), SQLITE_OK);
        QCOMPARE(other.exec(hold.toUtf8().constData()), SQLITE_OK);
        // The refusals come sooner; what they tell is the same: the repair's own waits, and the
        // connection's own one for reading the subject.
        BankFiles::setBankLockWaitForTesting(300);
        {
            SqliteClass *db = SqliteClass::getSqliteClass();
            SqlLock lock(db);
            const QVariant handle = db->database().driver()->handle();
            sqlite3_busy_timeout(*static_cast<sqlite3 *const *>(handle.constData()), 300);
        }
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(mainButton()->text(), QStringLiteral("重新尝试"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), TestSupport::kWaitGuardMs);
        QVERIFY2(m_dialog->statusText().startsWith(message), qPrintable(m_dialog->statusText()));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(readFile(live()), liveBefore);
        QCOMPARE(readFile(backup()), backupBefore);
        QVERIFY(!QFile::exists(live() + ".repair"));
        QCOMPARE(other.exec("COMMIT"), SQLITE_OK);
        QCOMPARE(SqliteClass::getSqliteClass()->database().databaseName(), live());
        QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("5"));
        QCOMPARE(scalar("select count(*) from tQue where userNote = 'n'"), hold.startsWith("select") ? "0" : "1");
    }

    // Another program commits (a note on question 2) at each step of a repair: the note is in
    // the repaired bank, or the repair is refused before anything changes and the note is in the
    // live bank. Never a repair told as done without it.
    void otherProgramCommitsDuringRepair_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("message"); // how the status line begins at the end
        const QString refused = QStringLiteral("还原数据库失败：这期间题库被其他程序修改过，请重新尝试。题库没有改变。");
        QTest::newRow("while the package downloads") << "download" << "数据修复完成";
        QTest::newRow("the scratch copy taken") << "copied" << refused;
        QTest::newRow("the merge begins") << "merge" << refused;
        QTest::newRow("the merged bank staged beside the bank") << "staged" << refused;
        QTest::newRow("after the repair") << "done" << "数据修复完成";
    }
    void otherProgramCommitsDuringRepair()
    {
        QFETCH(QString, step);
        QFETCH(QString, message);
        const QByteArray backupBefore = readFile(backup());
        int committed = -1;
        auto commit = [&] {
            if (committed != -1)
                return;
            OtherConnection other(live());
            other.waitForLocks(3000);
            committed = other.exec("update tQue set userNote = 'other' where queId = 2");
        };
        const QString data = QFileInfo(m_program->path("data/ZY")).canonicalFilePath();
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            // The first sync of the data folder follows the scratch copy's rename.
            if (step == "copied" && kind == 'd' && QFileInfo(path).canonicalFilePath() == data)
                commit();
            if (step == "staged" && kind == 'f' && path.endsWith("DarezedAD.db.restore"))
                commit();
        });
        OnEnabledChange merging(m_dialog->findChild<QPushButton *>("pushButton"), false, [&] {
            if (step == "merge")
                commit();
        });
        if (step == "download") {
            TestHttpServer::Reply slow = TestHttpServer::Reply::file(m_package);
            slow.delayMs = 500; // the package comes after the commit
            m_server.route("GET", "/installnew_ZY1.zip", slow);
        }
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        if (step == "download") {
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsTo("/installnew_ZY1.zip").size(), 1, 10000);
            commit();
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_dialog->stage() == 2 || mainButton()->text() == QStringLiteral("重新尝试"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), TestSupport::kWaitGuardMs);
        if (step == "done")
            commit();
        DurableFile::setSyncObserverForTesting({});
        QCOMPARE(committed, SQLITE_OK);
        QVERIFY2(m_dialog->statusText().startsWith(message), qPrintable(m_dialog->statusText()));
        const bool repaired = message.startsWith(QStringLiteral("数据修复完成"));
        QCOMPARE(m_dialog->stage(), repaired ? 2 : 0);
        QCOMPARE(finished.size(), repaired ? 1 : 0);
        QCOMPARE(SqliteClass::getSqliteClass()->database().databaseName(), live());
        QCOMPARE(scalar("select count(*) from tQue"), repaired ? QStringLiteral("8") : QStringLiteral("5"));
        QCOMPARE(scalar("select userNote from tQue where queId = 2"), QStringLiteral("other"));
        QCOMPARE(scalar("select userAnswer || userStatus from tQue where queId = 1"), QStringLiteral("B's2"));
        QCOMPARE(sha256(readFile(backup())), sha256(backupBefore));
        QVERIFY(!QFile::exists(live() + ".repair"));
        QVERIFY(!QFile::exists(live() + ".restore"));
    }

    // The disk fills up at each step of a repair (a write cut short after some bytes): the full
    // disk is told with the folder, nothing changes and a retry is offered.
    void fullDiskDuringRepair_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<qint64>("room");
        QTest::addColumn<QString>("message"); // %1 the program folder, %2 the data folder
        QTest::newRow("the package download") << "download" << qint64(1000)
                                              << "数据包下载失败：磁盘空间不足，无法写入“%1/DataRecovery”，请先腾出磁盘空间。题库没有改变。";
        QTest::newRow("the package unpacked") << "unzip" << qint64(2000)
                                              << "数据包解压失败：磁盘空间不足，无法写入“%1/DataRecovery”，请先腾出磁盘空间。题库没有改变。";
        QTest::newRow("the scratch copy") << "copy" << qint64(3000)
                                          << "备份数据库失败：磁盘空间不足，无法写入“%2”，请先腾出磁盘空间。题库没有改变。";
        QTest::newRow("the merge") << "merge" << qint64(0)
                                   << "数据合并失败：磁盘空间不足，无法写入“%2”，请先腾出磁盘空间。题库没有改变。";
        QTest::newRow("the pictures") << "images" << qint64(3000)
                                      << "拷贝图片失败：磁盘空间不足，无法写入“%2/images”，请先腾出磁盘空间。题库没有改变。";
        QTest::newRow("the merged bank put in place") << "restore" << qint64(3000)
                                                      << "还原数据库失败：磁盘空间不足，无法写入“%2”，请先腾出磁盘空间。题库没有改变。";
    }
    void fullDiskDuringRepair()
    {
        QFETCH(QString, step);
        QFETCH(qint64, room);
        QFETCH(QString, message);
        const QString program = QFileInfo(m_program->path()).absoluteFilePath();
        const QString data = QFileInfo(m_program->path("data/ZY")).absoluteFilePath();
        message.replace("%1", program).replace("%2", data);
        if (step == "images") {
            // A package with a picture larger than the room.
            QTemporaryDir dir;
            QVERIFY(makeBank(dir.path(), 8, false));
            m_server.route("GET", "/installnew_ZY1.zip",
                           TestHttpServer::Reply::file(zipBytes({{"DarezedAD.db", readFile(dir.filePath("DarezedAD.db"))},
                                                                 {"images.zip", zipBytes({{"images/big.png", noise(200000, 5)}})}})));
        }
        SqliteClass::getSqliteClass()->closeDatabase();
        const QByteArray liveBefore = readFile(live());
        const QByteArray backupBefore = readFile(backup());
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);

        std::unique_ptr<FullDisk::Limit> full;
        if (step == "download") {
            full.reset(new FullDisk::Limit(program, room));
        } else if (step == "unzip") {
            // Room for the package, not for what it holds.
            full.reset(new FullDisk::Limit(program, m_package.size() + room));
        } else if (step == "copy") {
            full.reset(new FullDisk::Limit(data, room));
        } else if (step == "merge") {
            // Once the scratch copy is in place (the first sync of the data folder).
            const QString canonical = QFileInfo(data).canonicalFilePath();
            DurableFile::setSyncObserverForTesting([&, canonical, limited = false](char kind, const QString &path) mutable {
                if (!limited && kind == 'd' && QFileInfo(path).canonicalFilePath() == canonical) {
                    FullDisk::limit(data, room);
                    limited = true;
                }
            });
        }
        // Once the merge has ended, before the pictures are copied and the bank put in place.
        OnEnabledChange merged(m_dialog->findChild<QPushButton *>("pushButton"), true, [&] {
            if (step == "images" || step == "restore")
                FullDisk::limit(data, room);
        });
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(mainButton()->text(), QStringLiteral("重新尝试"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), TestSupport::kWaitGuardMs);
        DurableFile::setSyncObserverForTesting({});
        FullDisk::lift();
        QCOMPARE(m_dialog->statusText(), message);
        QCOMPARE(m_dialog->stage(), 0);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(SqliteClass::getSqliteClass()->database().databaseName(), live());
        QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("5"));
        SqliteClass::getSqliteClass()->closeDatabase();
        QCOMPARE(readFile(live()), liveBefore);
        QCOMPARE(readFile(backup()), backupBefore);
        QVERIFY(!QFile::exists(live() + ".repair"));
        QVERIFY(!QFile::exists(live() + ".repair-journal"));
        QVERIFY(!QFile::exists(live() + ".restore"));
    }

    // A repair of a damaged bank that the disk stops once the damaged bank is copied aside: the
    // downloaded package goes (its room back), and the user is told where the copy stays.
    void fullDiskDuringRescueSaysWhatStays()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        const int page = scalar("select rootpage from sqlite_master where name = 'tQue'").toInt();
        const int pageSize = scalar("PRAGMA page_size").toInt();
        QVERIFY(page > 1 && pageSize >= 512);
        db->closeDatabase();
        {
            QFile f(live());
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * pageSize));
            QCOMPARE(f.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
        }
        const QByteArray damaged = readFile(live());
        QCOMPARE(db->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state,
                 SqliteClass::OpenState::Opened);
        const QString data = QFileInfo(m_program->path("data/ZY")).absoluteFilePath();
        // Once the package is unpacked (the scratch copy is the first write in the data folder):
        // room for the damaged bank's copy, not for the package's bank after it.
        FullDisk::Limit full(data, damaged.size() + 2000);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(mainButton()->text(), QStringLiteral("重新尝试"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isBusy(), TestSupport::kWaitGuardMs);
        FullDisk::lift();
        const QStringList kept = QDir(data).entryList({"DarezedAD-damaged-*.db"});
        QCOMPARE(kept.size(), 1);
        const QString keptAt = QDir::toNativeSeparators(data + "/" + kept.first());
        QCOMPARE(readFile(data + "/" + kept.first()), damaged);
        QVERIFY2(m_dialog->statusText().startsWith(QStringLiteral("修复损坏的题库失败：磁盘空间不足")), qPrintable(m_dialog->statusText()));
        QVERIFY2(m_dialog->statusText().contains(QStringLiteral("损坏题库的副本另存在“%1”").arg(keptAt)), qPrintable(m_dialog->statusText()));
        QVERIFY(!QFile::exists(m_program->path("DataRecovery")));
        db->closeDatabase();
        QCOMPARE(readFile(live()), damaged);
    }

    // The dialog deleted while its merge runs (the merge held up by the data layer's lock):
    // the merge is waited for, then the connection is on the live bank again and the scratch
    // copy is gone, so later answers land in the bank.
    void deletedDuringMerge()
    {
        SqliteClass *db = SqliteClass::getSqliteClass();
        std::thread holder;
        bool merging = false;
        OnEnabledChange watch(m_dialog->findChild<QPushButton *>("pushButton"), false, [&] {
            QSemaphore held;
            holder = std::thread([&] {
                SqlLock lock(db);
                held.release();
                QThread::msleep(500); // on purpose: the lock is held while the dialog goes
            });
            held.acquire();
            merging = true;
        });
        mainButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(merging, 30000);
        QVERIFY(m_dialog->isMerging());
        delete m_dialog.data();
        holder.join();
        QVERIFY(db->isOpen());
        QCOMPARE(db->database().databaseName(), live());
        QVERIFY(!QFile::exists(live() + ".repair"));
        QVERIFY(!QFile::exists(live() + ".repair-journal"));
        QCOMPARE(scalar("select count(*) from tQue"), QStringLiteral("5"));
        QVERIFY(db->answers().saveAnswer(2, QStringLiteral("C"), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
        db->closeDatabase();
        QCOMPARE(db->openDatabase(m_program->path("data/ZY"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        QCOMPARE(scalar("select userAnswer from tQue where queId = 2"), QStringLiteral("C"));
    }

    // The repair killed (SIGKILL) inside each of its steps: the live bank opens with the key and
    // holds the user's answer, before or after the merge. The child tells each step as it
    // begins; each lane's kill comes at a random moment of one step, counted from its word,
    // below the step's length as a repair in this process takes it (measured first), and the
    // lanes take the steps in turn from round to round. Where a kill landed is the last step the
    // child told before it died: every step must have been hit. The rounds run five at a time,
    // each lane in a program folder of its own that its rounds go on with.
    void killedRepair()
    {
        const QByteArray original = readFile(live());
        {
            QMutexLocker locker(&g_stepLock);
            g_stepStarts.clear();
            g_stepClock.start();
        }
        BankReader::beforeWorkForTests = noteStepStart;
        BankWriter::beforeWorkForTests = noteStepStart;
        auto unhook = qScopeGuard([] {
            BankReader::beforeWorkForTests = nullptr;
            BankWriter::beforeWorkForTests = nullptr;
        });
        QSignalSpy finished(m_dialog.data(), &DataRecoveryWidget::sendDataRecovery);
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        m_dialog->close(); // the connection goes back on the live bank
        QVERIFY(TestSupport::waitUntil([&] { return !m_dialog || !m_dialog->isBusy(); }));
        const qint64 endMs = g_stepClock.elapsed();
        unhook.dismiss();
        BankReader::beforeWorkForTests = nullptr;
        BankWriter::beforeWorkForTests = nullptr;
        SqliteClass::getSqliteClass()->closeDatabase();
        QVector<QPair<QByteArray, qint64>> starts;
        {
            QMutexLocker locker(&g_stepLock);
            starts = g_stepStarts;
        }
        // Each step lasts until the next one begins (the last until the dialog is done).
        QMap<QByteArray, int> lengthMs;
        QStringList told;
        for (int i = 0; i < starts.size(); ++i) {
            const QByteArray &call = starts.at(i).first;
            told << QString::fromLatin1(call);
            if (!kRepairSteps.contains(call) || lengthMs.contains(call))
                continue;
            qint64 next = endMs;
            for (int j = i + 1; j < starts.size(); ++j) {
                if (kRepairSteps.contains(starts.at(j).first)) {
                    next = starts.at(j).second;
                    break;
                }
            }
            lengthMs.insert(call, int(qMax<qint64>(1, next - starts.at(i).second)));
        }
        for (const QByteArray &step : kRepairSteps)
            QVERIFY2(lengthMs.contains(step), qPrintable("no " + step + " among " + told.join(", ")));

        QList<ChildKill::Run> runs;
        QStringList lanes;
        for (int i = 0; i < 5; ++i) {
            // Each lane starts from the user's bank of 5 questions.
            const QString root = m_program->path(QString("lane%1").arg(i));
            QVERIFY(QDir().mkpath(root + "/data/ZY"));
            QVERIFY(QFile::copy(m_program->path("Config.ini"), root + "/Config.ini"));
            QVERIFY(writeFile(root + "/data/ZY/DarezedAD.db", original));
            runs << ChildKill::Run{"1", root};
            lanes << root + "/data/ZY";
        }
        QSet<QString> counts;
        QMap<QByteArray, int> landed;
        int kills = 0;
        for (int batch = 0; batch < 8; ++batch) {
            for (int i = 0; i < runs.size(); ++i) {
                const QByteArray step = kRepairSteps.at((i + batch) % kRepairSteps.size());
                runs[i].after = step;
                runs[i].maxDelayMs = lengthMs.value(step);
            }
            QList<QByteArrayList> printed;
            QVERIFY(ChildKill::runAndKillEach(kChildVariable, runs, 0, &printed));
            QCOMPARE(printed.size(), lanes.size());
            for (int i = 0; i < lanes.size(); ++i) {
                const QString &lane = lanes.at(i);
                const QByteArray in = stepKilledIn(printed.at(i));
                ++landed[in];
                ++kills;
                const QString where = QStringLiteral("lane %1, kill %2, aimed at %3, landed in %4")
                                          .arg(i)
                                          .arg(kills)
                                          .arg(QString::fromLatin1(runs.at(i).after), QString::fromLatin1(in));
                QVERIFY2(BankFiles::probeBankFile(lane + "/DarezedAD.db", SqliteClass::bankKey()), qPrintable(where));
                QVERIFY2(SqliteClass::getSqliteClass()->openDatabase(lane, SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state
                             == SqliteClass::OpenState::Opened,
                         qPrintable(where));
                const QString answer = scalar("select userAnswer || userStatus from tQue where queId = 1");
                QVERIFY2(answer == QStringLiteral("B's2"), qPrintable(where + ": the answer is " + answer));
                const QString count = scalar("select count(*) from tQue");
                QVERIFY2(count == "5" || count == "8", qPrintable(where + ": questions " + count));
                counts << count;
                SqliteClass::getSqliteClass()->closeDatabase();
            }
        }
        QStringList perStep;
        for (const QByteArray &step : kRepairSteps)
            perStep << QStringLiteral("%1 %2 (within %3 ms)")
                           .arg(QString::fromLatin1(step))
                           .arg(landed.value(step))
                           .arg(lengthMs.value(step));
        qDebug().noquote() << "kills" << kills << "landed per step:" << perStep.join(", ")
                           << "; question counts after the kills:" << QStringList(counts.values()).join(" ");
        for (const QByteArray &step : kRepairSteps)
            QVERIFY2(landed.value(step) > 0, qPrintable("no kill landed in " + step + ": " + perStep.join(", ")));
        QVERIFY(counts.contains("8"));
    }

    void screenshot()
    {
        QVERIFY(m_dialog->grab().save(TestSupport::shotPath("repair_dialog.png")));
        mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_dialog->stage(), 2, 30000);
        QVERIFY(m_dialog->grab().save(TestSupport::shotPath("repair_dialog_done.png")));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QApplication app(argc, argv);
        return repairForever();
    }
    QApplication app(argc, argv);
    tst_DataRepair test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_datarepair.moc"
