// The start-up of studydesk without a window (StartUpController): where the bank is looked for,
// what its open ends in, which modules the bank offers and whether the synchronisation runs at
// start, each told by the controller's signals in their order; and the table of what follows a
// synchronisation (SyncFlow).

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <QTest>

#include <unistd.h>

#include "core/SettingStore.h"
#include "ShellFixtures.h"
#include "TestSupport.h"
#include "core/InstalledEdition.h"
#include "core/ModuleSet.h"
#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "shell/ModulePages.h"
#include "shell/RepairController.h"
#include "shell/StartUpController.h"
#include "shell/SyncFlow.h"
#include "widgets/FailureWords.h"

using ShellFixtures::ProgramFolder;
using Settings = QMap<QString, QString>;

Q_DECLARE_METATYPE(SyncFlow::Occasion)
Q_DECLARE_METATYPE(SyncFlow::Failure)
Q_DECLARE_METATYPE(SyncFlow::Step)

namespace {
// What the controller told, in order: "opening", "failed", "absent:2,4", "opened", "sync",
// "catalogue".
struct Recorder {
    QStringList events;
    QString reason;
    BankError::Kind failureKind = BankError::Kind::Other;
    explicit Recorder(StartUpController &c)
    {
        QObject::connect(&c, &StartUpController::bankOpening, [this] {
            events << "opening";
        });
        QObject::connect(&c, &StartUpController::bankFailed, [this](const StartUpController::OpenFailure &why) {
            events << "failed";
            // As the main window words it.
            reason = FailureWords::text(FailureWords::Step::OpenBank, why.cause);
            failureKind = why.kind();
        });
        QObject::connect(&c, &StartUpController::modulesAbsent, [this](Modules absent) {
            // As the title bar's buttons number the modules, in the order they are read.
            QStringList names;
            for (Module module : {Module::Video, Module::SecretPapers, Module::QuestionBank, Module::PredictedPapers,
                                  Module::CircledPapers, Module::TestSites}) {
                if (absent.testFlag(module))
                    names << QString::number(ModuleIds::toButtonIndex(ModulePages::moduleOf(module)));
            }
            events << "absent:" + names.join(',');
        });
        QObject::connect(&c, &StartUpController::modulesNotRead, [this](const BankError &why) {
            events << "notread";
            reason = why.text;
            failureKind = why.kind();
        });
        QObject::connect(&c, &StartUpController::bankOpened, [this] { events << "opened"; });
        QObject::connect(&c, &StartUpController::synchronisationWanted, [this] { events << "sync"; });
        QObject::connect(&c, &StartUpController::catalogueWanted, [this] { events << "catalogue"; });
    }
    QString joined() const { return events.join(' '); }
};

// A file of another owner that this process may not read, for a test that does not run as root:
// its own files get their rights back from the start. Empty when the system has none.
QString unreadableFileOfAnother()
{
    for (const QString &path : {QStringLiteral("/etc/shadow"), QStringLiteral("/etc/gshadow"), QStringLiteral("/proc/1/environ")}) {
        const QFileInfo info(path);
        if (info.exists() && info.ownerId() != ::geteuid() && ::access(QFile::encodeName(path).constData(), R_OK) != 0)
            return path;
    }
    return QString();
}

SyncFlow::Step step(SyncFlow::Step::Dialog dialog, SyncFlow::Step::Program program, bool reload = false,
                    bool automaticOff = false, bool toolTip = false)
{
    SyncFlow::Step s;
    s.dialog = dialog;
    s.program = program;
    s.reloadPages = reload;
    s.automaticOff = automaticOff;
    s.failureOnToolTip = toolTip;
    return s;
}
} // namespace

using ShellFixtures::fileBytes;

class tst_StartUpController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void init() { ShellFixtures::resetPublicData(); }
    void cleanup() { ShellFixtures::cleanUp(); }

    // Configured folder × where banks lie × the synchronisation switch and subject code → what
    // the controller tells, the folder it opened and what Config.ini keeps. No window is made.
    void decisions_data()
    {
        QTest::addColumn<QString>("configured"); // Data/DBPath
        QTest::addColumn<QString>("banks");      // folders with a bank; "zero:" = a 0-byte file
        QTest::addColumn<QString>("syncSwitch"); // AppModel/IsDataSycnchronization
        QTest::addColumn<QString>("subjectCode");
        QTest::addColumn<bool>("offered"); // the window has a synchronisation button
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<bool>("early"); // prepareConfiguredBank before the controller, as main() does
        QTest::newRow("configured bank") << "data/A" << "data/A" << "0" << "K" << true << "opening absent:2 opened" << "data/A" << "data/A" << false;
        QTest::newRow("configured missing, ./data") << "data/A" << "data" << "0" << "K" << true << "opening absent:2 opened" << "./data" << "./data" << false;
        QTest::newRow("none configured, ./data") << "" << "data" << "0" << "K" << true << "opening absent:2 opened" << "./data" << "./data" << false;
        QTest::newRow("0-byte configured, ./data") << "data/A" << "zero:data/A,data" << "0" << "K" << true << "opening absent:2 opened" << "./data" << "./data" << false;
        QTest::newRow("no bank") << "data/A" << "" << "0" << "K" << true << "catalogue" << "./data" << "data/A" << false;
        QTest::newRow("0-byte only") << "" << "zero:data" << "0" << "K" << true << "catalogue" << "./data" << "" << false;
        QTest::newRow("synchronisation on") << "" << "data" << "1" << "K" << true << "opening absent:2 opened sync" << "./data" << "./data" << false;
        QTest::newRow("synchronisation by default") << "" << "data" << "" << "K" << true << "opening absent:2 opened sync" << "./data" << "./data" << false;
        QTest::newRow("synchronisation on, no subject code") << "" << "data" << "1" << "" << true << "opening absent:2 opened" << "./data" << "./data" << false;
        QTest::newRow("synchronisation on, not offered") << "" << "data" << "1" << "K" << false << "opening absent:2 opened" << "./data" << "./data" << false;
        QTest::newRow("configured bank, opened early") << "data/A" << "data/A" << "0" << "K" << true << "opening absent:2 opened" << "data/A" << "data/A" << true;
        QTest::newRow("configured missing, ./data, early") << "data/A" << "data" << "0" << "K" << true << "opening absent:2 opened" << "./data" << "./data" << true;
        QTest::newRow("none configured, ./data, early") << "" << "data" << "0" << "K" << true << "opening absent:2 opened" << "./data" << "./data" << true;
        QTest::newRow("no bank, early") << "data/A" << "" << "0" << "K" << true << "catalogue" << "./data" << "data/A" << true;
    }

    void decisions()
    {
        QFETCH(QString, configured);
        QFETCH(QString, banks);
        QFETCH(QString, syncSwitch);
        QFETCH(QString, subjectCode);
        QFETCH(bool, offered);
        QFETCH(QString, events);
        QFETCH(QString, folder);
        QFETCH(QString, storedAfter);
        QFETCH(bool, early);

        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Data/DBPath", configured}, {"AppModel/IsDataSycnchronization", syncSwitch},
                                     {"Logo/Type", "99999"}}));
        Settings rows;
        if (!subjectCode.isEmpty())
            rows.insert("sysKeMu", subjectCode);
        for (const QString &bank : banks.split(',', Qt::SkipEmptyParts)) {
            if (bank.startsWith("zero:")) {
                QDir().mkpath(program.path(bank.mid(5)));
                QFile zero(program.path(bank.mid(5) + "/DarezedAD.db"));
                QVERIFY(zero.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(ShellFixtures::makeBank(program.path(bank), rows));
            }
        }
        PublicData *data = PublicData::getPublicData();
        data->dbPath = configured;
        InstalledEdition::current().setCode(99999);
        data->version = QStringLiteral("13.0");

        if (early)
            StartUpController::prepareConfiguredBank();
        StartUpController controller;
        Recorder told(controller);
        controller.setBankFolder(configured);
        controller.setSynchronisationOffered(offered);
        const auto result = controller.start();
        QCOMPARE(told.joined(), events);
        QCOMPARE(result, events == "catalogue" ? StartUpController::Result::Catalogue : StartUpController::Result::Window);
        QCOMPARE(controller.bankFolder(), folder);
        QCOMPARE(program.config("Data/DBPath"), storedAfter);
        QCOMPARE(program.config("AppModel/model"), QStringLiteral("0"));
        // The versions are raised in the file; the one in memory stays what was read before.
        QCOMPARE(program.config("Version/PROGRAM"), QString::fromLatin1(StartUpController::ProgramVersion));
        QCOMPARE(data->version, QStringLiteral("13.0"));
        QCOMPARE(SqliteClass::getSqliteClass()->isOpen(), result == StartUpController::Result::Window);
        if (result == StartUpController::Result::Window)
            QCOMPARE(SqliteClass::getSqliteClass()->getDataDir(), folder);
        // The controller makes no window of its own.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // A bank that does not open, or that is there but cannot be read: the reason is told with
    // its cause before the catalogue (before anything opens where the file cannot be read), the
    // file stays as it was, the key appears nowhere in the reason, and 数据修复 is offered only
    // where a repair can help (a damaged bank, one cut short).
    void failedOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("early"); // prepareConfiguredBank before the controller
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("cause");   // words of the cause in what is told
        QTest::addColumn<bool>("repairOffered");
        const QString wrongKey = QStringLiteral("无法用设置的密码打开：设置的密码不对，或文件的开头已损坏；若是损坏，请使用“数据修复”修复题库");
        const QString failed = QStringLiteral("opening failed catalogue");
        const QString blocked = QStringLiteral("failed catalogue");
        QTest::newRow("not a bank") << "garbage" << false << failed << wrongKey << true;
        QTest::newRow("wrong key") << "wrongkey" << false << failed << wrongKey << true;
        QTest::newRow("first page overwritten") << "firstpage" << false << failed << wrongKey << true;
        QTest::newRow("not a bank, opened early") << "garbage" << true << failed << wrongKey << true;
        QTest::newRow("wrong key, opened early") << "wrongkey" << true << failed << wrongKey << true;
        QTest::newRow("first page overwritten, opened early") << "firstpage" << true << failed << wrongKey << true;
        QTest::newRow("cut short in the middle of a page") << "cut" << false << failed << QStringLiteral("“数据修复”") << true;
        QTest::newRow("a file the user may not read") << "unreadable" << false << failed << QStringLiteral("的权限") << false;
        QTest::newRow("a folder the user may not enter") << "closed" << false << blocked << QStringLiteral("没有读取") << false;
        QTest::newRow("a folder in its place") << "folder" << false << blocked << QStringLiteral("是一个文件夹，不是题库文件") << false;
        QTest::newRow("a link to nothing") << "dangling" << false << blocked << QStringLiteral("是一个链接，它指向的文件不存在") << false;
        QTest::newRow("a link in a circle") << "loop" << false << blocked << QStringLiteral("是一个绕回自身的链接") << false;
    }
    void failedOpen()
    {
        QFETCH(QString, kind);
        QFETCH(bool, early);
        QFETCH(QString, events);
        QFETCH(QString, cause);
        QFETCH(bool, repairOffered);
        ProgramFolder program;
        const QString folder = program.path("data/A");
        const QString bank = folder + "/DarezedAD.db";
        const QStringList made{"garbage", "wrongkey", "firstpage"};
        if (made.contains(kind)) {
            QVERIFY(ShellFixtures::makeUnopenableBank(program, kind));
        } else {
            QVERIFY(program.writeConfig({{"Data/DBPath", "data/A"}}));
            QVERIFY(QDir().mkpath(folder));
            if (kind == "cut" || (kind == "unreadable" && ::geteuid() == 0) || kind == "closed")
                QVERIFY(ShellFixtures::makeBank(folder));
            if (kind == "unreadable" && ::geteuid() != 0) {
                // Run by a user: the bank is another owner's file (made unreadable below as root).
                const QString others = unreadableFileOfAnother();
                if (others.isEmpty())
                    QSKIP("no file of another owner that this user may not read");
                QVERIFY(QFile::link(others, bank));
            } else if (kind == "cut") {
                // Cut in the middle of its second page: the schema does not read whole.
                QFile file(bank);
                QVERIFY(file.size() > 4096);
                QVERIFY(file.resize(1024 + 300));
            } else if (kind == "folder") {
                QVERIFY(QDir().mkpath(bank));
            } else if (kind == "dangling") {
                QVERIFY(QFile::link(folder + "/gone.db", bank));
            } else if (kind == "loop") {
                QVERIFY(QFile::link(folder + "/other.db", bank));
                QVERIFY(QFile::link(bank, folder + "/other.db"));
            }
        }
        PublicData::getPublicData()->dbPath = QStringLiteral("data/A");
        const QByteArray before = fileBytes(bank);
        RepairController repair;
        StartUpController controller;
        Recorder told(controller);
        QObject::connect(&controller, &StartUpController::bankFailed, &repair,
                         [&repair, &controller](const StartUpController::OpenFailure &failure) {
                             repair.bankFailed(controller.bankFolder(), failure.kind());
                         });
        {
            // The user may not read the file, or not enter its folder.
            std::unique_ptr<TestSupport::FileModes> modes;
            if (kind == "unreadable" && ::geteuid() == 0)
                modes.reset(new TestSupport::FileModes(program.path(), {{bank, 0200}}));
            else if (kind == "closed")
                modes.reset(new TestSupport::FileModes(program.path(), {{folder, 0}}));
            QVERIFY(!modes || modes->isValid());
            if (early) // Config.ini names data/A
                StartUpController::prepareConfiguredBank();
            controller.setBankFolder(QStringLiteral("data/A"));
            QCOMPARE(controller.start(), StartUpController::Result::Catalogue);
        }
        QCOMPARE(told.joined(), events);
        QVERIFY2(told.reason.startsWith(QStringLiteral("题库没有打开：")), qPrintable(told.reason));
        QVERIFY2(told.reason.contains(cause), qPrintable(told.reason));
        // Nothing of a statement, of English, of a number or of the key outside the place named.
        QString rest = told.reason;
        rest.remove(QRegularExpression(QStringLiteral("“[^”]*/[^”]*”")));
        QVERIFY2(!rest.contains(QRegularExpression(QStringLiteral("[A-Za-z0-9]"))), qPrintable(told.reason));
        QCOMPARE(repair.takeOffer(), repairOffered);
        QCOMPARE(fileBytes(bank), before);
        QCOMPARE(program.config("Data/DBPath"), QStringLiteral("data/A"));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // The modules a bank offers, by edition: ids whose buttons go, and the flags set.
    void modules_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<Settings>("goods"); // sysGoodsHave* values
        QTest::addColumn<QString>("absent");
        const Settings all{{"1", "Y"}, {"2", "Y"}, {"4", "Y"}, {"7", "Y"}, {"8", "Y"}, {"9", "Y"}};
        QTest::newRow("edition 0, everything") << 0 << all << "absent:4,5,2";
        QTest::newRow("edition 99999, everything") << 99999 << all << "absent:2";
        Settings noCircled = all;
        noCircled["9"] = "N";
        QTest::newRow("edition 99999, predicted instead of circled") << 99999 << noCircled << "absent:3";
        const Settings none{{"1", "N"}, {"2", "N"}, {"4", "N"}, {"7", "N"}, {"8", "N"}, {"9", "N"}};
        // The question bank is always offered (its N is rewritten).
        QTest::newRow("edition 99999, nothing") << 99999 << none << "absent:4,5,2,3,6";
    }
    void modules()
    {
        QFETCH(int, edition);
        QFETCH(Settings, goods);
        QFETCH(QString, absent);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Logo/Type", QString::number(edition)}, {"AppModel/IsDataSycnchronization", "0"}}));
        Settings rows;
        for (auto it = goods.constBegin(); it != goods.constEnd(); ++it)
            rows.insert("sysGoodsHave" + it.key(), it.value());
        QVERIFY(ShellFixtures::makeBank(program.path("data"), rows));
        InstalledEdition::current().setCode(edition);

        StartUpController controller;
        Recorder told(controller);
        QCOMPARE(controller.start(), StartUpController::Result::Window);
        QCOMPARE(told.joined(), "opening " + absent + " opened");
        QVERIFY(ModuleSet::current().has(Module::QuestionBank));
        const BankResult<std::optional<SysConfigRow>> row = SqliteClass::getSqliteClass()->settings().sysConfig("sysGoodsHave2");
        QVERIFY2(row && *row, qPrintable(row.error()));
        QCOMPARE((*row)->value, QStringLiteral("Y"));
    }

    // The bank opens but its settings' page is spoiled: the modules are not read, and the
    // controller says so (the window tells why the home lacks them) before the bank is opened.
    void modulesNotReadAreTold()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Logo/Type", "99999"}, {"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data"), {{"sysGoodsHave2", "Y"}}));
        QVERIFY(ShellFixtures::spoilTablePage(program.path("data"), QStringLiteral("sysConfig")));
        InstalledEdition::current().setCode(99999);
        StartUpController controller;
        Recorder told(controller);
        QCOMPARE(controller.start(), StartUpController::Result::Window);
        QVERIFY2(told.joined().startsWith("opening absent:"), qPrintable(told.joined()));
        QVERIFY2(told.joined().endsWith(" notread opened"), qPrintable(told.joined()));
        QCOMPARE(int(told.failureKind), int(BankError::Kind::Damaged));
    }

    // The updater's hand-over comes by itself after the delay, or when asked before.
    void updaterHandOver()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        QFile fresh(program.path("NewUpdateKestra"));
        QVERIFY(fresh.open(QIODevice::WriteOnly));
        fresh.write("new updater");
        fresh.close();
        StartUpController controller;
        QCOMPARE(controller.start(), StartUpController::Result::Window);
        QVERIFY(QFile::exists(program.path("NewUpdateKestra")));
        controller.takeOverUpdater();
        QVERIFY(!QFile::exists(program.path("NewUpdateKestra")));
        QCOMPARE(fileBytes(program.path("UpdateKestra")), QByteArray("new updater"));
    }

    // What follows each way a synchronisation ends, by occasion.
    void syncFlow_data()
    {
        using Step = SyncFlow::Step;
        using O = SyncFlow::Occasion;
        using D = Step::Dialog;
        using P = Step::Program;
        QTest::addColumn<SyncFlow::Occasion>("occasion");
        QTest::addColumn<int>("outcome"); // a SyncOutcome, or -1 for a failure
        QTest::addColumn<SyncFlow::Failure>("failure");
        QTest::addColumn<SyncFlow::Step>("expected");
        const auto fine = SyncFlow::Failure::Other;
        for (O occasion : {O::AtStart, O::OnRequest, O::AtExit}) {
            const QByteArray at = occasion == O::AtStart ? "at start" : occasion == O::AtExit ? "at exit" : "on request";
            QTest::newRow(at + ", finished") << occasion << int(SyncOutcome::Finished) << fine
                                             << step(D::Close, occasion == O::AtExit ? P::Exits : P::Stays, true);
            QTest::newRow(at + ", not wanted") << occasion << int(SyncOutcome::NotWanted) << fine
                                               << step(D::Close, P::ExitCalledOff, false, true);
            QTest::newRow(at + ", repair wanted") << occasion << int(SyncOutcome::RepairWanted) << fine
                                                  << step(D::Close, P::Repairs);
        }
        QTest::newRow("at start, no connection") << O::AtStart << -1 << SyncFlow::Failure::Unreachable
                                                 << step(D::CloseWhenShown, P::Stays, false, false, true);
        QTest::newRow("at start, refused") << O::AtStart << -1 << SyncFlow::Failure::Other << step(D::StayShown, P::Stays);
        QTest::newRow("on request, no connection") << O::OnRequest << -1 << SyncFlow::Failure::Unreachable
                                                   << step(D::StayShown, P::Stays);
        QTest::newRow("on request, refused") << O::OnRequest << -1 << SyncFlow::Failure::Other << step(D::StayShown, P::Stays);
        QTest::newRow("at exit, no connection") << O::AtExit << -1 << SyncFlow::Failure::Unreachable
                                                << step(D::CloseWhenShown, P::Exits);
        QTest::newRow("at exit, refused") << O::AtExit << -1 << SyncFlow::Failure::Other << step(D::CloseWhenShown, P::Exits);
    }
    void syncFlow()
    {
        QFETCH(SyncFlow::Occasion, occasion);
        QFETCH(int, outcome);
        QFETCH(SyncFlow::Failure, failure);
        QFETCH(SyncFlow::Step, expected);
        const SyncFlow::Step actual =
            outcome < 0 ? SyncFlow::next(occasion, failure) : SyncFlow::next(occasion, SyncOutcome(outcome));
        QCOMPARE(int(actual.dialog), int(expected.dialog));
        QCOMPARE(int(actual.program), int(expected.program));
        QCOMPARE(actual.reloadPages, expected.reloadPages);
        QCOMPARE(actual.automaticOff, expected.automaticOff);
        QCOMPARE(actual.failureOnToolTip, expected.failureOnToolTip);
    }
};

QTEST_MAIN(tst_StartUpController)
#include "tst_startupcontroller.moc"
