// The main window's flows without a window (no widget is made; the program runs as a
// QCoreApplication): the table of its commands (MainCommands), the skin (SkinController), the
// exam date (ExamDateController), the restart (RestartController) and the repair it offers by
// itself (RepairController), each through its signals.

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "core/SettingStore.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "core/BankReader.h"
#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "EventWait.h"
#include "shell/ExamDateController.h"
#include "shell/MainCommands.h"
#include "shell/ModuleId.h"
#include "shell/RepairController.h"
#include "shell/RestartController.h"
#include "shell/SkinController.h"
#include "widgets/Theme.h"

using ShellFixtures::ProgramFolder;
using Settings = QMap<QString, QString>;
// Together with qRegisterMetaType in initTestCase, this lets QSignalSpy keep skinChanged's Skin
// argument in a QVariant so that value<Skin>() can read it back in skin().
Q_DECLARE_METATYPE(Skin)

namespace {
// Gives a date that many days from today as yyyy-MM-dd text, the form saveExamDate is given and
// the form examDate is compared against in examDateChosen.
QString dateText(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString(QStringLiteral("yyyy-MM-dd"));
}

// Waits until the spy has a signal (at once when it has one).
bool arrived(QSignalSpy &spy)
{
    // The isEmpty check comes first because QSignalSpy::wait only counts a signal emitted after
    // the wait starts. A signal already sent during the call would otherwise leave it waiting the
    // full 10 s and returning false.
    return !spy.isEmpty() || spy.wait(10000);
}
} // namespace

// Each test function builds its own ProgramFolder and controllers. The process-wide PublicData and
// the SqliteClass singleton are reset around every function and data row by init and cleanup.
class tst_ShellFlows : public QObject
{
    Q_OBJECT

private slots:
    // Registered before any spy on SkinController::skinChanged is made, so the spy can record the
    // Skin argument.
    void initTestCase() { qRegisterMetaType<Skin>(); }
    // restart() checks PublicData's dbPath against the row's bank, which is empty for a plain
    // restart, so any value left by an earlier row must be cleared here.
    void init() { ShellFixtures::resetPublicData(); }
    // openBank opens the shared database on a fresh folder each time, so the one opened by the
    // previous row is closed here.
    void cleanup() { SqliteClass::getSqliteClass()->closeDatabase(); }

    // Each number a menu entry or a tile holds → its command; each number a module button holds
    // → its module, and back.
    void commandTable_data()
    {
        // source picks the lookup: "menu" goes to ofMenuEntry, "tile" to ofTile, and "module" to
        // the ModuleIds round trip in commandTable.
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("command");
        const char *const menu[] = {"SubjectCatalogue", "Backup", "Feedback", "About", "Repair", "Synchronise"};
        // Entries 0 to 5 map in order to the names in menu; 6 and -1 fall outside the table and
        // give None.
        for (int entry = 0; entry < 6; ++entry)
            QTest::addRow("menu %d", entry) << "menu" << entry << menu[entry];
        QTest::newRow("menu 6") << "menu" << 6 << "None";
        QTest::newRow("menu -1") << "menu" << -1 << "None";
        // Tiles 2 and 6 give None although they lie inside the range, so None here is not only the
        // out-of-range answer.
        const char *const tiles[] = {"OnLineCurriculum", "OnLineInformation", "None", "Repair", "SubjectCatalogue",
                                     "Synchronise", "None"};
        for (int tile = 0; tile < 7; ++tile)
            QTest::addRow("tile %d", tile) << "tile" << tile << tiles[tile];
        QTest::newRow("tile -1") << "tile" << -1 << "None";
        const char *const modules[] = {"Home",  "Questions",    "PredictedPapers", "CircledPapers",
                                       "Video", "SecretPapers", "TestSites",       "MoreFunctions"};
        for (int index = 0; index < 8; ++index)
            QTest::addRow("module button %d", index) << "module" << index << modules[index];
        // Indices with no module: fromButtonIndex returns an empty optional for each of these, and
        // the row expects "None".
        for (int index : {-1, 8, 9, 10, 16, 17})
            QTest::addRow("module button %d (no module)", index) << "module" << index << "None";
    }
    void commandTable()
    {
        QFETCH(QString, source);
        QFETCH(int, number);
        QFETCH(QString, command);
        if (source == "module") {
            // For a known index the module must map back to the same index, e.g. 3 gives
            // CircledPapers and toButtonIndex(CircledPapers) gives 3.
            const std::optional<ModuleId> module = ModuleIds::fromButtonIndex(number);
            QCOMPARE(module ? ModuleIds::name(*module) : QStringLiteral("None"), command);
            if (module)
                QCOMPARE(ModuleIds::toButtonIndex(*module), number);
            return;
        }
        // Menu and tile numbers both yield a MainCommand, compared through its name so that an
        // unknown number shows up as "None".
        const MainCommand found = source == "menu" ? MainCommands::ofMenuEntry(number) : MainCommands::ofTile(number);
        QCOMPARE(MainCommands::name(found), command);
    }

    void menuTexts()
    {
        // The six texts are in the same order as menu entries 0 to 5 in commandTable's data, so
        // the entry at position n shows text n.
        QCOMPARE(MainCommands::menuTexts(),
                 QStringList({"切换科目", "数据备份", "意见反馈", "关于软件", "数据修复", "数据同步"}));
    }

    // The web address of each command by edition (the hosts are settings).
    void webAddresses_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("address");
        // In edition 0 both curriculum and information lead to the WebSiteHost setting plus
        // "/chanpin". In edition 1 they use the partner hosts.
        QTest::newRow("curriculum, edition 0") << "OnLineCurriculum" << 0 << "https://site.example.net/chanpin";
        QTest::newRow("information, edition 0") << "OnLineInformation" << 0 << "https://site.example.net/chanpin";
        QTest::newRow("curriculum, edition 1")
            << "OnLineCurriculum" << 1 << "https://member.partner.example.net/selcourse/selectCourse.shtm?courseEduId=90168";
        QTest::newRow("information, edition 1") << "OnLineInformation" << 1 << "https://partner.example.net/";
        QTest::newRow("web site, edition 1") << "WebSite" << 1 << "https://site.example.net";
        // Commands without a page, such as About and None, give an empty address whatever the
        // edition.
        QTest::newRow("about: none") << "About" << 0 << "";
        QTest::newRow("none") << "None" << 1 << "";
    }
    void webAddresses()
    {
        QFETCH(QString, command);
        QFETCH(int, edition);
        QFETCH(QString, address);
        ProgramFolder program;
        // The expected addresses are built from these three hosts. For example, information in
        // edition 1 is PartnerSiteHost followed by "/".
        QVERIFY(program.writeConfig({{"WebServices/WebSiteHost", "https://site.example.net"},
                                     {"WebServices/PartnerSiteHost", "https://partner.example.net"},
                                     {"WebServices/PartnerMemberHost", "https://member.partner.example.net"}}));
        // Maps the row's name back to its command; a name not in this list, such as "None", leaves
        // found at MainCommand::None.
        MainCommand found = MainCommand::None;
        for (MainCommand c : {MainCommand::OnLineCurriculum, MainCommand::OnLineInformation, MainCommand::WebSite, MainCommand::About})
            if (MainCommands::name(c) == command)
                found = c;
        // The edition goes through editionFromStored as its stored text, the way the program reads
        // it from settings.
        QCOMPARE(MainCommands::webAddress(found, editionFromStored(QString::number(edition))), address);
    }

    // The stored skin at start, and a chosen one: what the theme and Config.ini keep, what is told.
    void skin_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("known") << "pink" << "pink";
        // A stored name Theme does not know, or an empty one, loads "blue", the expected first
        // skin.
        QTest::newRow("unknown: the first skin") << "nosuchskin" << "blue";
        QTest::newRow("none: the first skin") << "" << "blue";
    }
    void skin()
    {
        QFETCH(QString, stored);
        QFETCH(QString, loaded);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"QuestionCell/SkinImage", stored}}));
        SkinController skins;
        QSignalSpy told(&skins, &SkinController::skinChanged);
        // load() applies the skin to Theme::current() but emits nothing and writes nothing back.
        // That is why an empty or unknown stored name is still what Config.ini holds afterwards.
        const Skin skin = skins.load();
        QCOMPARE(skin.name, loaded);
        QCOMPARE(skin.color, Theme::skinNamed(loaded)->color);
        QCOMPARE(skin.light, Theme::skinNamed(loaded)->light);
        QCOMPARE(Theme::current().name(), loaded);
        QCOMPARE(Theme::current().color(), skin.color);
        QCOMPARE(Theme::current().light(), skin.light);
        QVERIFY(told.isEmpty());
        QCOMPARE(program.config("QuestionCell/SkinImage"), stored); // loading writes nothing

        const Skin chosen{QStringLiteral("skin_6"), QStringLiteral("251,65,65,255"), QStringLiteral("255,200,200,255")};
        // choose() must emit skinChanged exactly once, update the theme and write both the name
        // (SkinImage) and the colour (SkinColor) to Config.ini.
        skins.choose(chosen);
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.at(0).at(0).value<Skin>().name, chosen.name);
        QCOMPARE(skins.skin().color, chosen.color);
        QCOMPARE(Theme::current().name(), chosen.name);
        QCOMPARE(Theme::current().color(), chosen.color);
        QCOMPARE(Theme::current().light(), chosen.light);
        QCOMPARE(program.config("QuestionCell/SkinImage"), chosen.name);
        QCOMPARE(program.config("QuestionCell/SkinColor"), chosen.color);
    }

    // The stored date read: the date, and the countdown when it is a day or more ahead; a
    // failed read tells nothing.
    void examDateRead_data()
    {
        // 9999 marks the rows where saveExamDate is never called.
        QTest::addColumn<int>("stored"); // days from today; 9999: none stored
        QTest::addColumn<bool>("dropTable");
        QTest::addColumn<QString>("countdown");
        QTest::newRow("in ten days") << 10 << false << "距离考试还有10天";
        QTest::newRow("tomorrow") << 1 << false << "距离考试还有1天";
        // No countdown unless the date is at least one day ahead: 10 gives "距离考试还有10天", while 0
        // and -3 give none.
        QTest::newRow("today: no countdown") << 0 << false << "";
        QTest::newRow("three days ago: no countdown") << -3 << false << "";
        QTest::newRow("none stored") << 9999 << false << "";
        // Dropping ConfigTable makes the read fail. That failure must be logged with "no such
        // table" and must emit neither dateRead nor refused.
        QTest::newRow("read fails") << 9999 << true << "";
    }
    void examDateRead()
    {
        QFETCH(int, stored);
        QFETCH(bool, dropTable);
        QFETCH(QString, countdown);
        ProgramFolder program;
        // Writes an empty Config.ini, makes a bank in data and opens it through the singleton that
        // db->settings() uses below.
        openBank(program);
        SqliteClass *db = SqliteClass::getSqliteClass();
        if (stored != 9999)
            QVERIFY(db->settings().saveExamDate(dateText(stored)).ok());
        if (dropTable)
            QVERIFY(db->execSql("drop table ConfigTable").ok());
        ExamDateController exam;
        QSignalSpy read(&exam, &ExamDateController::dateRead);
        QSignalSpy counted(&exam, &ExamDateController::countdownChanged);
        QSignalSpy refused(&exam, &ExamDateController::refused);
        ShellTestTools::LogCatcher log;
        exam.read();
        if (stored == 9999) {
            // Nothing comes: the read's work ends, then its end is delivered in a turn of this
            // thread's event loop.
            QVERIFY(BankReader::instance().waitForIdle(10000));
            TestSupport::drainEvents();
            QVERIFY(read.isEmpty());
        } else {
            // The read runs through BankReader and reports later, so the spy is waited on rather
            // than checked at once.
            QVERIFY(arrived(read));
            QCOMPARE(read.at(0).at(0).toDate(), QDate::currentDate().addDays(stored));
        }
        // The countdown text is compared only if countdownChanged came; otherwise it must match an
        // empty string.
        QCOMPARE(counted.isEmpty() ? QString() : counted.at(0).at(0).toString(), countdown);
        QVERIFY(refused.isEmpty());
        if (dropTable)
            QVERIFY2(log.lines().join('\n').contains("no such table"), qPrintable(log.lines().join('\n')));
    }

    // A chosen date: refused (nothing stored) for today or earlier, stored and counted down for a
    // later one; a failed save is refused in the program's words.
    void examDateChosen_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("dropTable");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("tomorrow") << 1 << false << "距离考试还有1天" << "" << dateText(1);
        QTest::newRow("in a year") << 365 << false << "距离考试还有365天" << "" << dateText(365);
        // Today and yesterday are refused with the expired-date message, and the 30-day date saved
        // beforehand is still what examDate returns.
        QTest::newRow("today") << 0 << false << "" << "考试时间已过期，请重新设置。" << dateText(30);
        QTest::newRow("yesterday") << -1 << false << "" << "考试时间已过期，请重新设置。" << dateText(30);
        QTest::newRow("save fails") << 5 << true << "" << "考试时间没有保存：题库文件“%1”无法写入。请在问题解决后重新设置。" << "<none>";
    }
    void examDateChosen()
    {
        QFETCH(int, days);
        QFETCH(bool, dropTable);
        QFETCH(QString, countdown);
        QFETCH(QString, refusal);
        QFETCH(QString, storedAfter);
        ProgramFolder program;
        openBank(program);
        SqliteClass *db = SqliteClass::getSqliteClass();
        // An earlier date is there; a refused date leaves it.
        QVERIFY(db->settings().saveExamDate(dateText(30)).ok());
        if (dropTable)
            QVERIFY(db->execSql("drop table ConfigTable").ok());
        ExamDateController exam;
        QSignalSpy counted(&exam, &ExamDateController::countdownChanged);
        QSignalSpy refused(&exam, &ExamDateController::refused);
        ShellTestTools::LogCatcher log;
        exam.choose(QDate::currentDate().addDays(days));
        // The signal that ends the choose call differs by row: countdownChanged for an accepted
        // date, refused for an expired date or a failed save.
        QSignalSpy &end = refusal.isEmpty() ? counted : refused;
        QVERIFY(arrived(end));
        QCOMPARE(counted.isEmpty() ? QString() : counted.at(0).at(0).toString(), countdown);
        // The refusal names the bank file DarezedAD.db in the bank's folder as an absolute path
        // with native separators.
        refusal.replace(QStringLiteral("%1"), QDir::toNativeSeparators(QFileInfo(db->getDataDir() + "/DarezedAD.db").absoluteFilePath()));
        QCOMPARE(refused.isEmpty() ? QString() : refused.at(0).at(0).toString(), refusal);
        if (dropTable) {
            QVERIFY2(log.lines().join('\n').contains("no such table"), qPrintable(log.lines().join('\n')));
        } else {
            const BankResult<std::optional<QString>> date = db->settings().examDate();
            QVERIFY2(date, qPrintable(date.error()));
            QCOMPARE(date->value_or(QStringLiteral("<none>")), storedAfter);
        }
    }

    // The restart: the new instance started with this one's arguments and folder, or the failure
    // told; switching the bank stores the folder first.
    void restart_data()
    {
        QTest::addColumn<bool>("starts");
        // An empty bank calls restart(); any other value calls switchBank with it.
        QTest::addColumn<QString>("bank"); // switchBank's folder; empty: restart()
        QTest::newRow("restart") << true << "";
        QTest::newRow("restart fails") << false << "";
        QTest::newRow("another bank") << true << "data/NEW";
        QTest::newRow("another bank, restart fails") << false << "data/NEW";
    }
    void restart()
    {
        QFETCH(bool, starts);
        QFETCH(QString, bank);
        ProgramFolder program;
        // Data/DBPath and Remove/Type start at known values so the test can see that switchBank
        // rewrites both and restart leaves them alone.
        QVERIFY(program.writeConfig({{"Data/DBPath", "data/OLD"}, {"Remove/Type", "1"}}));
        // Records each launch request and answers with result instead of starting a process.
        ShellTestTools::FakeLauncher launcher;
        launcher.result = starts;
        RestartController restart;
        QSignalSpy failed(&restart, &RestartController::failed);
        ShellTestTools::LogCatcher log;
        const bool started = bank.isEmpty() ? restart.restart() : restart.switchBank(bank);
        QCOMPARE(started, starts);
        // There is exactly one launch attempt whether or not it succeeds. It uses this program's
        // path, its arguments without the program name, and the program folder as working
        // directory.
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(launcher.starts.first().program, QCoreApplication::applicationFilePath());
        QCOMPARE(launcher.starts.first().arguments, QCoreApplication::arguments().mid(1));
        QCOMPARE(launcher.starts.first().workingDirectory, program.path());
        // Only a failed start emits failed, once, with the message below, and also writes "restart
        // failed" to the log.
        QCOMPARE(failed.count(), starts ? 0 : 1);
        if (!starts) {
            QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("程序重新启动失败，请关闭后手动启动程序。"));
            QVERIFY(log.lines().join('\n').contains("restart failed"));
        }
        // switchBank stores the new folder and sets Remove/Type to 0 even when the start then
        // fails; restart() keeps data/OLD and 1.
        QCOMPARE(program.config("Data/DBPath"), bank.isEmpty() ? QStringLiteral("data/OLD") : bank);
        QCOMPARE(program.config("Remove/Type"), bank.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        // dbPath is set to the new folder by switchBank. It stays empty for restart() because init
        // reset it.
        QCOMPARE(PublicData::getPublicData()->dbPath, bank);
    }

    // The repair offered by itself after a failed open: only for a file of a bank's size and a
    // failure of a damaged bank (by its result code); once. A finished repair asks for the
    // restart.
    void repairOffer_data()
    {
        // -1 writes no file at all; any other value writes a data/DarezedAD.db of that many bytes.
        QTest::addColumn<int>("fileSize"); // -1: no file
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("offered");
        // Of the codes tried, only 11 ("damaged") and 26 ("not a bank") lead to an offer; 14, 5
        // and -1 do not.
        QTest::newRow("whole pages, damaged") << 8192 << 11 << true;
        QTest::newRow("whole pages, not a bank") << 8192 << 26 << true;
        QTest::newRow("whole pages, other failure") << 8192 << 14 << false;
        QTest::newRow("whole pages, held by another program") << 8192 << 5 << false;
        QTest::newRow("whole pages, no code") << 8192 << -1 << false;
        // A bank cut short in the middle of a page is damaged all the same.
        QTest::newRow("part of a page") << 1000 << 11 << true;
        // A file of zero bytes, or no file at all, gets no offer even with a damaged-bank code.
        QTest::newRow("empty file") << 0 << 11 << false;
        QTest::newRow("no file") << -1 << 11 << false;
    }
    void repairOffer()
    {
        QFETCH(int, fileSize);
        QFETCH(int, code);
        QFETCH(bool, offered);
        ProgramFolder program;
        QVERIFY(QDir().mkpath(program.path("data")));
        if (fileSize >= 0) {
            QFile file(program.path("data/DarezedAD.db"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The bytes are all 0x5a, not a database. Only the file's size and the code passed
            // below decide the offer.
            QCOMPARE(file.write(QByteArray(fileSize, '\x5a')), qint64(fileSize));
        }
        RepairController repair;
        QSignalSpy restart(&repair, &RepairController::restartWanted);
        // The failure is given as the bank folder plus the kind BankError::kindOf derives from the
        // result code.
        repair.bankFailed(program.path("data"), BankError::kindOf(code));
        // takeOffer returns the pending offer and clears it, so a second call returns false
        // whatever the row.
        QCOMPARE(repair.takeOffer(), offered);
        QVERIFY(!repair.takeOffer()); // once
        QVERIFY(restart.isEmpty());
        // repaired() asks for the restart once, whether or not an offer was made.
        repair.repaired();
        QCOMPARE(restart.count(), 1);
    }

private:
    // Writes an empty Config.ini, builds a bank in the program's data folder and opens it with the
    // bank key, expecting the Opened state.
    static void openBank(const ProgramFolder &program)
    {
        QVERIFY(program.writeConfig({}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(program.path("data"), SqliteClass::bankKey(),
                                                             SqliteClass::BankAt::Folder).state,
                 SqliteClass::OpenState::Opened);
    }
};

// Runs under a QCoreApplication, so these tests exercise the controllers through their signals
// without making any widget.
QTEST_GUILESS_MAIN(tst_ShellFlows)
#include "tst_shellflows.moc"
