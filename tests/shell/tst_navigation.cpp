// The main window's navigation: every module and command, the settings menu, the tiles, the web pages,
// the exam-date countdown, the skins, the about box, the more-functions page and its tiles, and
// the start of Jotpad.

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>

#include "core/SettingStore.h"
#include "core/InstalledEdition.h"
#include "shell/AboutApp.h"
#include "shell/AddDataCell.h"
#include "widgets/AddDataItem.h"
#include "shell/CompanionProgram.h"
#include "dataservices/ConfigDialog.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "bankhome/ExamOutlineWidget.h"
#include "dataservices/FeedbackDialog.h"
#include "shell/HomePageDownUi.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainCommands.h"
#include "shell/MainWidget.h"
#include "shell/MoreFunctionsPage.h"
#include "widgets/MyMessageBox.h"
#include "widgets/NavigateButton.h"
#include "shell/NormalAppForm.h"
#include "platform/ProgramFiles.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "questionbank/QuestionsMainUI.h"
#include "papers/PaperPage.h"
#include "papers/ReadTestSitesUi.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "bankhome/SetExamTime.h"
#include "SeenColours.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "shell/ModulePages.h"
#include "shell/SkinDialog.h"
#include "shell/TitleBar.h"
#include "core/SqliteClass.h"
#include "video/VideoMainUi.h"
#include "widgets/Theme.h"
#include "EventWait.h"

using ShellFixtures::ProgramFolder;
using ShellTestTools::PaintWatch;
using ShellTestTools::topLevels;
using Settings = QMap<QString, QString>;

namespace {
// The skin chooser's preset buttons, in the order of SkinDialog::skinOfButton(1..8).
QString skinPresetName(int n)
{
    static const char *const names[] = {"pushButton_skinBlue", "pushButton_skinGreen", "pushButton_skinPink", "pushButton_skinBack",
                                        "pushButton_skin5",    "pushButton_skin6",     "pushButton_skin7",    "pushButton_skin8"};
    return QString::fromLatin1(names[n - 1]);
}
const char *const kButtons[] = {"button_HomePage", "button_Questions", "button_predictedPaper", "button_circledPaper",
                                "button_Video", "button_secretPaper", "button_ReadTestSites", "button_moreFunctions"};

// The name a module page is known by: a paper page's object name (the three share one class),
// else its class.
QString pageName(const QObject *page)
{
    if (qobject_cast<const PaperPage *>(page))
        return page->objectName();
    return QString::fromLatin1(page->metaObject()->className());
}

QString dateText(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString(QStringLiteral("yyyy-MM-dd"));
}

// The stored exam date, or "<none>".
QString storedExamDate()
{
    const BankResult<std::optional<QString>> date = SqliteClass::getSqliteClass()->settings().examDate();
    if (!date)
        return QStringLiteral("<error>");
    return date->value_or(QStringLiteral("<none>"));
}

bool storeExamDate(const QString &date)
{
    return SqliteClass::getSqliteClass()->settings().saveExamDate(date).ok();
}

QStringList tileNames(QWidget *page)
{
    QStringList names;
    for (AddDataCell *cell : page->findChildren<AddDataCell *>())
        names << cell->findChild<QLabel *>("label_addname")->text();
    return names;
}

void pressAndRelease(QWidget *w)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
}

QString countdownText(MainWidget &w)
{
    return w.findChild<HomePageUpUi *>()->findChild<QPushButton *>("pushButton_setExamTime")->text();
}

// The module of the name (ModuleIds::name), if it names one.
std::optional<ModuleId> moduleNamed(const QString &name)
{
    for (ModuleId module : ModuleIds::all) {
        if (ModuleIds::name(module) == name)
            return module;
    }
    return std::nullopt;
}

// The command of the name (MainCommands::name); None for any other name.
MainCommand commandNamed(const QString &name)
{
    for (MainCommand command : {MainCommand::SubjectCatalogue, MainCommand::Backup, MainCommand::Feedback, MainCommand::About,
                                MainCommand::Repair, MainCommand::Synchronise, MainCommand::OnLineCurriculum,
                                MainCommand::OnLineInformation, MainCommand::ExamDate, MainCommand::WebSite}) {
        if (MainCommands::name(command) == name)
            return command;
    }
    return MainCommand::None;
}

// A bank made in the program folder and opened, with two entries of the exam guide (its tile
// shows once their count is read).
bool openBankWithExamGuide(const ProgramFolder &program)
{
    if (!ShellFixtures::makeBank(program.path("data"))
        || !SqliteClass::getSqliteClass()->openDatabase(program.path("data"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder)) {
        qWarning("the bank was not made and opened");
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (!SqliteClass::getSqliteClass()->execSql("insert into examOutline (id, title, content) values (?, 't', 'c')", {QString::number(i)})) {
            qWarning("the exam guide's entry %d was not written", i);
            return false;
        }
    }
    return true;
}

// The tile of that id on a page of tiles, null when there is none.
AddDataCell *tileWithId(QWidget *page, int id)
{
    for (AddDataCell *cell : page->findChildren<AddDataCell *>())
        if (cell->id() == id)
            return cell;
    return nullptr;
}
} // namespace

class tst_Navigation : public QObject
{
    Q_OBJECT

private:
    // A started main window over a bank with every module (edition 99999, predicted papers in
    // place of circled ones) and a subject code.
    struct Started {
        ProgramFolder program;
        QScopedPointer<MainWidget> window;
    };
    void start(Started &s, const Settings &extra = {}, const Settings &bank = {})
    {
        Settings config{{"AppModel/IsDataSycnchronization", "0"}, {"Logo/Type", "99999"}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            config.insert(it.key(), it.value());
        QVERIFY(s.program.writeConfig(config));
        Settings rows{{"sysGoodsHave9", "N"}, {"sysKeMu", "ZYYS01"}};
        for (auto it = bank.constBegin(); it != bank.constEnd(); ++it)
            rows.insert(it.key(), it.value());
        QVERIFY(ShellFixtures::makeBank(s.program.path("data"), rows));
        s.window.reset(new MainWidget);
        QVERIFY(ShellTestTools::startUp(*s.window));
        QVERIFY(s.window->isVisible());
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        qRegisterMetaType<QNetworkReply::NetworkError>();
    }
    void init() { ShellFixtures::resetPublicData(); }
    void cleanup() { ShellFixtures::cleanUp(); }

    // The home screen covers the title bar until a module is shown: its module buttons' strips
    // are not decoded for the first screen but on a thread once a module is chosen, and each
    // button then paints as one given its strip's file does.
    void titleBarStripsWithFirstModule()
    {
        Started s;
        start(s);
        MainWidget &w = *s.window;
        auto *bar = w.findChild<TitleBar *>();
        auto *up = w.findChild<HomePageUpUi *>();
        QVERIFY(bar && up);
        PaintWatch watch(up);
        up->update();
        QVERIFY(TestSupport::waitUntil([&watch] { return watch.paints > 0; }));
        int turns = 0;
        QTimer turn;
        connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
        turn.start(0);
        QVERIFY(TestSupport::waitUntil([&turns] { return turns >= 3; }));
        turn.stop();
        QVERIFY(!bar->picturesLoaded());

        w.openModule(ModuleId::TestSites);
        QVERIFY(TestSupport::waitUntil([bar] { return bar->picturesLoaded(); }));
        for (ModuleId module : ModuleIds::all) {
            const ModulePages::Button &entry = ModulePages::button(module);
            auto *button = w.findChild<NavigateButton *>(QString::fromLatin1(entry.name));
            QVERIFY2(button, entry.name);
            const QImage taken = button->grab().toImage();
            button->init(QCoreApplication::translate("MainWidget", entry.text), entry.plate, QString(),
                         QStringLiteral(":/images/NavigationLabel/OneNavigation_%1_Animation.png").arg(entry.strip), QString());
            button->setSelected(module == ModuleId::TestSites);
            QVERIFY2(taken == button->grab().toImage(), entry.name);
        }
    }

    // The home screen slides in at the start, away when a module opens and in again: its size
    // changes from frame to frame, and each slide decodes its background picture once (each
    // frame's size is stretched from it), not once per frame. (The start's slide finds the
    // picture decoded already when an earlier home screen left it.)
    void homeSlidesDecodeTheBackgroundOnce()
    {
        const int before = HomePageUpUi::backgroundDecodes();
        Started s;
        start(s);
        MainWidget &w = *s.window;
        auto *up = w.findChild<HomePageUpUi *>();
        QVERIFY(up);
        // (A machine that keeps the GUI thread from a core for the slide's 200 ms may paint it in
        // one frame or none: at most one decoding per slide; tst_homescreen drives the sizes of a
        // slide one by one.)
        // (Its top comes down to the window's at the slide's end.)
        const auto isIn = [up] { return up->isVisible() && up->geometry().top() == 0; };
        QVERIFY(TestSupport::waitUntil(isIn));
        const int decoded = HomePageUpUi::backgroundDecodes();
        QVERIFY(decoded <= before + 1);
        QVERIFY(TestSupport::nextTurns()); // the decoded picture goes in the turn after the slide's end

        w.showModule(ModuleId::TestSites);
        QVERIFY(TestSupport::waitUntil([up] { return !up->isVisible(); }));
        const int away = HomePageUpUi::backgroundDecodes();
        QVERIFY2(away <= decoded + 1, qPrintable(QString::number(away - decoded)));
        QVERIFY(TestSupport::nextTurns()); // the decoded picture goes in the turn after the slide's end

        w.showModule(ModuleId::Home);
        QVERIFY(TestSupport::waitUntil(isIn));
        QVERIFY2(HomePageUpUi::backgroundDecodes() <= away + 1, qPrintable(QString::number(HomePageUpUi::backgroundDecodes() - away)));
    }

    // Each module and each command of the home screen's buttons: the page it builds (once),
    // the dialog it opens, the button it selects and whether the home overlay shows afterwards.
    // The window starts on the test-site page with the overlay hidden.
    void navigationTable_data()
    {
        QTest::addColumn<QString>("target"); // a module (ModuleIds::name) or a command (MainCommands::name)
        QTest::addColumn<QString>("page");     // class of the page shown (built once)
        QTest::addColumn<QString>("dialog");   // class of the dialog opened
        QTest::addColumn<QString>("selected"); // button selected afterwards ("" none)
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<QString>("url");      // address handed to the browser
        QTest::newRow("home") << "Home" << "" << "" << "button_HomePage" << true << "";
        QTest::newRow("question bank") << "Questions" << "QuestionsMainUI" << "" << "button_Questions" << false << "";
        QTest::newRow("predicted papers") << "PredictedPapers" << "predictedPaperPage" << "" << "button_predictedPaper" << false << "";
        QTest::newRow("circled papers (no button)") << "CircledPapers" << "circledPaperPage" << "" << "" << false << "";
        QTest::newRow("video") << "Video" << "VideoMainUi" << "" << "button_Video" << false << "";
        QTest::newRow("secret papers") << "SecretPapers" << "secretPaperPage" << "" << "button_secretPaper" << false << "";
        QTest::newRow("test sites") << "TestSites" << "ReadTestSitesUi" << "" << "button_ReadTestSites" << false << "";
        QTest::newRow("more functions") << "MoreFunctions" << "MoreFunctionsPage" << "" << "button_moreFunctions" << false << "";
        QTest::newRow("feedback") << "Feedback" << "" << "FeedbackDialog" << "button_ReadTestSites" << false << "";
        QTest::newRow("subject catalogue") << "SubjectCatalogue" << "" << "SelectSubjectsDialog" << "button_ReadTestSites" << false << "";
        QTest::newRow("exam date") << "ExamDate" << "" << "SetExamTime" << "button_ReadTestSites" << false << "";
        QTest::newRow("about") << "About" << "" << "AboutApp" << "button_ReadTestSites" << false << "";
        QTest::newRow("backup") << "Backup" << "" << "ConfigDialog" << "button_ReadTestSites" << false << "";
        QTest::newRow("web site") << "WebSite" << "" << "" << "button_ReadTestSites" << false << "https://site.example.net";
        QTest::newRow("repair") << "Repair" << "" << "DataRecoveryWidget" << "button_ReadTestSites" << false << "";
        QTest::newRow("nothing") << "None" << "" << "" << "button_ReadTestSites" << false << "";
    }
    void navigationTable()
    {
        QFETCH(QString, target);
        QFETCH(QString, page);
        QFETCH(QString, dialog);
        QFETCH(QString, selected);
        QFETCH(bool, overlay);
        QFETCH(QString, url);
        const std::optional<ModuleId> module = moduleNamed(target);
        const MainCommand command = commandNamed(target);
        QVERIFY(module || command != MainCommand::None || target == QLatin1String("None"));
        Started s;
        start(s, {{"WebServices/WebSiteHost", "https://site.example.net/"}});
        MainWidget &w = *s.window;
        ShellTestTools::UrlCatcher urls;
        w.showModule(ModuleId::TestSites);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto visibleTopLevels = [] {
            QStringList names;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && !qobject_cast<MainWidget *>(top))
                    names << top->metaObject()->className();
            names.sort();
            return names;
        };
        const QStringList before = visibleTopLevels();

        for (int twice = 0; twice < 2; ++twice) {
            if (module)
                w.showModule(*module);
            else
                w.run(command);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000); // a first opening of the bank
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        if (!page.isEmpty()) {
            QList<QWidget *> pages;
            for (QWidget *child : w.findChildren<QWidget *>())
                if (page == pageName(child))
                    pages << child;
            QCOMPARE(pages.size(), 1);
            QVERIFY(pages.first()->isVisible());
            // It is the only page in the page area.
            for (const char *other : {"QuestionsMainUI", "predictedPaperPage", "circledPaperPage", "VideoMainUi", "secretPaperPage",
                                      "ReadTestSitesUi", "MoreFunctionsPage"})
                for (QWidget *child : w.findChildren<QWidget *>())
                    if (page != other && pageName(child) == QLatin1String(other))
                        QVERIFY2(!child->isVisible(), other);
        } else if (module != ModuleId::Home) {
            QVERIFY(w.findChild<ReadTestSitesUi *>()->isVisible());
        }
        QStringList opened = visibleTopLevels();
        for (const QString &name : before)
            opened.removeOne(name);
        QCOMPARE(opened, dialog.isEmpty() ? QStringList() : QStringList{dialog});

        QStringList selectedNow;
        for (const char *name : kButtons) {
            auto *button = w.findChild<NavigateButton *>(name);
            if (button->isSelected())
                selectedNow << name;
        }
        QCOMPARE(selectedNow, selected.isEmpty() ? QStringList() : QStringList{selected});

        if (overlay)
            QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
        QCOMPARE(w.isHomePageShown(), overlay);
        QCOMPARE(urls.urls.size(), url.isEmpty() ? 0 : 2);
        if (!url.isEmpty())
            QCOMPARE(urls.urls.first(), QUrl(url));
    }

    // Pages fit the window as it is; a window that grows nevertheless moves back onto the
    // screen, no further than its left edge.
    void widenedWindowStaysOnScreen()
    {
        Started s;
        start(s);
        MainWidget &w = *s.window;
        const QRect room = w.screen()->availableGeometry();
        const int before = w.width();
        w.move(room.right() - 200, room.top() + 10);
        QCoreApplication::processEvents();
        w.showModule(ModuleId::TestSites);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
        QCoreApplication::processEvents();
        QCOMPARE(w.width(), before);
        QCOMPARE(w.pos(), QPoint(room.right() - 200, room.top() + 10));
        w.resize(before + 150, w.height());
        QTRY_VERIFY_WITH_TIMEOUT(w.width() > before, TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(w.x(), qMax(room.left(), room.right() + 1 - w.frameGeometry().width()), TestSupport::kWaitGuardMs);
        QCOMPARE(w.y(), room.top() + 10);
        // A window that only moves is left where the user put it.
        w.move(room.right() - 100, room.top() + 20);
        QCoreApplication::processEvents();
        QCOMPARE(w.pos(), QPoint(room.right() - 100, room.top() + 20));
    }

    // The settings menu of the title bar and of the home screen: entry → dialog; the page stays.
    void configMenu_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("0 subject catalogue") << 0 << "SelectSubjectsDialog";
        QTest::newRow("1 backup") << 1 << "ConfigDialog";
        QTest::newRow("2 feedback") << 2 << "FeedbackDialog";
        QTest::newRow("3 about") << 3 << "AboutApp";
        QTest::newRow("4 repair") << 4 << "DataRecoveryWidget";
        QTest::newRow("5 synchronisation") << 5 << "DataSynchronizationDialog";
    }
    void configMenu()
    {
        QFETCH(int, entry);
        QFETCH(QString, dialog);
        Started s;
        start(s);
        MainWidget &w = *s.window;
        w.showModule(ModuleId::Questions); // the question-bank module is made when first shown
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        const QStringList texts{"切换科目", "数据备份", "意见反馈", "关于软件", "数据修复", "数据同步"};
        for (QPushButton *menuButton : {w.findChild<QPushButton *>("pushButton_config"),
                                        w.findChild<HomePageUpUi *>()->findChild<QPushButton *>("pushButton_config")}) {
            ShellFixtures::cleanUp();
            w.show();
            QVERIFY(SqliteClass::getSqliteClass()->openDatabase(s.program.path("data"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder));
            QMenu *menu = menuButton->menu();
            QVERIFY(menu);
            const auto actions = menu->actions();
            QCOMPARE(actions.size(), 6);
            for (int i = 0; i < 6; ++i) {
                QCOMPARE(actions.at(i)->text(), texts.at(i));
                QCOMPARE(actions.at(i)->data().toInt(), i);
            }
            actions.at(entry)->trigger();
            QStringList shown;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top != &w)
                    shown << top->metaObject()->className();
            QCOMPARE(shown, QStringList{dialog});
            QVERIFY(w.findChild<QuestionsMainUI *>()->isVisible());
            QVERIFY(w.findChild<NavigateButton *>("button_Questions")->isSelected());
        }
    }

    // Tiles of the home screen and the more-functions page, and the commands behind them.
    void tilesAndFunctions_data()
    {
        QTest::addColumn<int>("tile"); // -1: the command itself
        QTest::addColumn<MainCommand>("command");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("url");
        const MainCommand none = MainCommand::None;
        QTest::newRow("tile 0, edition 0") << 0 << none << 0 << "" << "https://site.example.net/chanpin";
        QTest::newRow("tile 1, edition 0") << 1 << none << 0 << "" << "https://site.example.net/chanpin";
        QTest::newRow("tile 0, edition 1") << 0 << none << 1 << ""
                                           << "https://member.partner.example.net/selcourse/selectCourse.shtm?courseEduId=90168";
        QTest::newRow("tile 1, edition 1") << 1 << none << 1 << "" << "https://partner.example.net/";
        QTest::newRow("tile 2: nothing") << 2 << none << 0 << "" << "";
        QTest::newRow("tile 3: repair") << 3 << none << 0 << "DataRecoveryWidget" << "";
        QTest::newRow("tile 4: subject catalogue") << 4 << none << 0 << "SelectSubjectsDialog" << "";
        QTest::newRow("tile 5: synchronisation") << 5 << none << 0 << "DataSynchronizationDialog" << "";
        QTest::newRow("tile 6: nothing") << 6 << none << 0 << "" << "";
        QTest::newRow("curriculum") << -1 << MainCommand::OnLineCurriculum << 0 << "" << "https://site.example.net/chanpin";
        QTest::newRow("backup") << -1 << MainCommand::Backup << 0 << "ConfigDialog" << "";
        QTest::newRow("feedback") << -1 << MainCommand::Feedback << 0 << "FeedbackDialog" << "";
        QTest::newRow("information") << -1 << MainCommand::OnLineInformation << 0 << "" << "https://site.example.net/chanpin";
        QTest::newRow("about") << -1 << MainCommand::About << 0 << "AboutApp" << "";
        QTest::newRow("repair") << -1 << MainCommand::Repair << 0 << "DataRecoveryWidget" << "";
        QTest::newRow("exam date") << -1 << MainCommand::ExamDate << 0 << "SetExamTime" << "";
        QTest::newRow("web site") << -1 << MainCommand::WebSite << 0 << "" << "https://site.example.net";
        QTest::newRow("none: nothing") << -1 << none << 0 << "" << "";
    }
    void tilesAndFunctions()
    {
        QFETCH(int, tile);
        QFETCH(MainCommand, command);
        QFETCH(int, edition);
        QFETCH(QString, dialog);
        QFETCH(QString, url);
        Started s;
        start(s, {{"Logo/Type", QString::number(edition)},
                  {"WebServices/WebSiteHost", "https://site.example.net"},
                  {"WebServices/PartnerSiteHost", "https://partner.example.net"},
                  {"WebServices/PartnerMemberHost", "https://member.partner.example.net"}});
        MainWidget &w = *s.window;
        ShellTestTools::UrlCatcher urls;
        w.run(tile >= 0 ? MainCommands::ofTile(tile) : command);
        QStringList shown;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &w)
                shown << top->metaObject()->className();
        QCOMPARE(shown, dialog.isEmpty() ? QStringList() : QStringList{dialog});
        QCOMPARE(urls.urls, url.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(url)});
    }

    // The web pages and the host settings behind them.
    void webPageAddresses()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"WebServices/WebSiteHost", "ftp://files.example.net"}}));
        // An unusable setting gives the default host.
        QCOMPARE(MainCommands::webAddress(MainCommand::OnLineInformation, Edition::Maker),
                 QStringLiteral("https://www.example.com/chanpin"));
        QCOMPARE(MainCommands::webAddress(MainCommand::About, Edition::Maker), QString());
        QCOMPARE(MainCommands::webAddress(MainCommand::None, Edition::PartnerSite), QString());
    }

    void examDateTomorrowIsStored()
    {
        Started s;
        start(s);
        MainWidget &w = *s.window;
        QCOMPARE(countdownText(w), QStringLiteral("设置考试时间"));
        w.run(MainCommand::ExamDate);
        auto dialogs = topLevels<SetExamTime>();
        QCOMPARE(dialogs.size(), 1);
        emit dialogs.first()->sendDateTime(QDate::currentDate().addDays(1));
        // The countdown shows once the date is in the bank.
        QTRY_COMPARE_WITH_TIMEOUT(countdownText(w), QStringLiteral("距离考试还有1天"), TestSupport::kWaitGuardMs);
        QCOMPARE(storedExamDate(), dateText(1));
        QVERIFY(topLevels<MyMessageBox>().isEmpty());

        // Opened again: the dialog shows the stored date; the previous dialog is gone.
        w.run(MainCommand::ExamDate);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialogs = topLevels<SetExamTime>(false);
        QCOMPARE(dialogs.size(), 1);
        // The stored date is read in the background.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.first()->findChild<QDateEdit *>()->date(), QDate::currentDate().addDays(1), TestSupport::kWaitGuardMs);
    }

    void examDateRefused_data()
    {
        QTest::addColumn<int>("days");
        QTest::newRow("today") << 0;
        QTest::newRow("yesterday") << -1;
        QTest::newRow("a year ago") << -365;
    }
    void examDateRefused()
    {
        QFETCH(int, days);
        Started s;
        start(s);
        MainWidget &w = *s.window;
        w.run(MainCommand::ExamDate);
        SetExamTime *dialog = topLevels<SetExamTime>().value(0);
        QVERIFY(dialog);
        for (int round = 0; round < 2; ++round) {
            emit dialog->sendDateTime(QDate::currentDate().addDays(days));
            QCOMPARE(storedExamDate(), QStringLiteral("<none>"));
            QCOMPARE(countdownText(w), QStringLiteral("设置考试时间"));
            // One message box, shown again for each refusal (the previous one is replaced).
            const auto boxes = topLevels<MyMessageBox>(false);
            QCOMPARE(boxes.size(), 1);
            QVERIFY(boxes.first()->isVisible());
            QCOMPARE(boxes.first()->findChild<QLabel *>("label_message")->text(), QStringLiteral("考试时间已过期，请重新设置。"));
        }
        // An earlier date stays as it was.
        QVERIFY(storeExamDate(dateText(30)));
        emit dialog->sendDateTime(QDate::currentDate().addDays(days));
        QCOMPARE(storedExamDate(), dateText(30));
    }

    void examDateOpenedWithStoredDate_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("countdownAtStart");
        QTest::addColumn<QString>("countdownAfterOpening");
        QTest::newRow("in ten days") << 10 << "距离考试还有10天" << "距离考试还有10天";
        QTest::newRow("three days ago") << -3 << "距离考试还有-3天" << "距离考试还有-3天";
        QTest::newRow("today") << 0 << "距离考试还有0天" << "距离考试还有0天";
    }
    void examDateOpenedWithStoredDate()
    {
        QFETCH(int, stored);
        QFETCH(QString, countdownAtStart);
        QFETCH(QString, countdownAfterOpening);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        {
            // The date is in the bank before the home screen is built.
            QVERIFY(SqliteClass::getSqliteClass()->openDatabase(program.path("data"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder));
            QVERIFY(storeExamDate(dateText(stored)));
            SqliteClass::getSqliteClass()->closeDatabase();
        }
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QTRY_COMPARE_WITH_TIMEOUT(countdownText(w), countdownAtStart, TestSupport::kWaitGuardMs);
        w.run(MainCommand::ExamDate);
        const auto dialogs = topLevels<SetExamTime>();
        QCOMPARE(dialogs.size(), 1);
        // The stored date is read in the background.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.first()->findChild<QDateEdit *>()->date(), QDate::currentDate().addDays(stored), TestSupport::kWaitGuardMs);
        QCOMPARE(countdownText(w), countdownAfterOpening);
    }

    void examDateSaveFailure()
    {
        Started s;
        start(s);
        MainWidget &w = *s.window;
        QVERIFY(SqliteClass::getSqliteClass()->execSql("drop table ConfigTable").ok());
        w.run(MainCommand::ExamDate);
        SetExamTime *dialog = topLevels<SetExamTime>().value(0);
        QVERIFY(dialog);
        ShellTestTools::LogCatcher log;
        emit dialog->sendDateTime(QDate::currentDate().addDays(5));
        QTRY_COMPARE_WITH_TIMEOUT(topLevels<MyMessageBox>().size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(countdownText(w), QStringLiteral("设置考试时间"));
        // The failure's own text: the statement and the database's error.
        const QString logged = log.lines().join('\n');
        QVERIFY2(logged.contains("select Key from ConfigTable where Key=?:") && logged.contains("no such table"),
                 qPrintable(logged));
        // The user is told in the program's words, nothing technical.
        const QList<MyMessageBox *> told = topLevels<MyMessageBox>();
        QCOMPARE(told.size(), 1);
        QVERIFY(told.first()->isVisible());
        QCOMPARE(told.first()->message(),
                 QStringLiteral("考试时间没有保存：题库文件“%1”无法写入。请在问题解决后重新设置。")
                     .arg(QDir::toNativeSeparators(QFileInfo(SqliteClass::getSqliteClass()->getDataDir() + "/DarezedAD.db").absoluteFilePath())));
    }

    // Choosing a skin: title bar, menus, the pages that exist, Config.ini; pages built later
    // start in the new colour.
    void skins_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("skin");
        QTest::addColumn<QString>("colour");
        QTest::newRow("blue") << 1 << "blue" << "95,182,2,255";
        QTest::newRow("back") << 4 << "back" << "53,53,53,255";
        QTest::newRow("skin_6") << 6 << "skin_6" << "251,65,65,255";
        QTest::newRow("skin_8") << 8 << "skin_8" << "0, 123, 168,255";
    }
    void skins()
    {
        QFETCH(int, button);
        QFETCH(QString, skin);
        QFETCH(QString, colour);
        Started s;
        start(s, {{"QuestionCell/SkinImage", "pink"}});
        MainWidget &w = *s.window;
        w.showModule(ModuleId::MoreFunctions);

        // The chooser drops from the skin button, inside the window.
        QMetaObject::invokeMethod(&w, "on_pushButton_skin_clicked");
        auto *chooser = w.findChild<SkinDialog *>();
        QVERIFY(chooser && chooser->isVisible());
        QVERIFY(!chooser->isWindow());
        auto *skinButton = w.findChild<QPushButton *>("pushButton_skin");
        const QPoint corner = skinButton->mapTo(&w, QPoint(skinButton->width(), skinButton->height()));
        QCOMPARE(chooser->geometry().topRight() + QPoint(1, 0), corner);
        QVERIFY(chooser->findChild<QPushButton *>("pushButton_custom")->isHidden());

        chooser->findChild<QPushButton *>(skinPresetName(button))->click();
        // The bar came into view with the module: it shows the new colour under its background
        // picture.
        const QColor rgb = SeenColours::colour(colour);
        const QString bar = ShellTestTools::titleBarFault(w.findChild<QWidget *>("widget_title"), rgb);
        QVERIFY2(bar.isEmpty(), qPrintable(bar));
        // The bar's menu and the home screen's menu mark the chosen entry in the
        // colour; the home screen shows it under its background picture.
        const QString barMenu = ShellTestTools::menuFault(w.findChild<QPushButton *>("pushButton_config")->menu(), rgb);
        QVERIFY2(barMenu.isEmpty(), qPrintable(barMenu));
        auto *up = w.findChild<HomePageUpUi *>();
        const QString home = ShellTestTools::homeBackgroundFault(up->findChild<QWidget *>("widget"), rgb);
        QVERIFY2(home.isEmpty(), qPrintable(home));
        const QString homeMenu = ShellTestTools::menuFault(up->findChild<QPushButton *>("pushButton_config")->menu(), rgb);
        QVERIFY2(homeMenu.isEmpty(), qPrintable(homeMenu));
        QCOMPARE(Theme::current().name(), skin);
        QCOMPARE(Theme::current().color(), colour);
        QCOMPARE(Theme::current().light(), Theme::skinNamed(skin)->light);
        QCOMPARE(s.program.config("QuestionCell/SkinImage"), skin);
        QCOMPARE(s.program.config("QuestionCell/SkinColor"), colour);
        QVERIFY(chooser->isVisible()); // it stays until the pointer leaves it

        // Pages built afterwards, and dialogs opened afterwards, take the new colour.
        w.run(MainCommand::About);
        QVERIFY(topLevels<AboutApp>().size() == 1);

        // Leaving the chooser closes it; a second click replaces it.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chooser, &leave);
        QVERIFY(!chooser->isVisible());
        QPointer<SkinDialog> first(chooser);
        QMetaObject::invokeMethod(&w, "on_pushButton_skin_clicked");
        QVERIFY(first.isNull());
        QCOMPARE(w.findChildren<SkinDialog *>().size(), 1);
    }

    // A skin chosen while a module page exists reaches that page, whichever page is shown then;
    // a page made after the choice is made in the new colour.
    void skinReachesModulePages_data()
    {
        QTest::addColumn<ModuleId>("module");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("madeBefore"); // the page is made before the skin changes
        const struct {
            ModuleId module;
            const char *page;
        } pages[] = {{ModuleId::Questions, "QuestionsMainUI"},       {ModuleId::PredictedPapers, "predictedPaperPage"},
                     {ModuleId::CircledPapers, "circledPaperPage"},  {ModuleId::Video, "VideoMainUi"},
                     {ModuleId::SecretPapers, "secretPaperPage"},    {ModuleId::TestSites, "ReadTestSitesUi"}};
        for (const auto &p : pages) {
            QTest::addRow("%s made before", p.page) << p.module << QString::fromLatin1(p.page) << true;
            QTest::addRow("%s made after", p.page) << p.module << QString::fromLatin1(p.page) << false;
        }
    }
    void skinReachesModulePages()
    {
        QFETCH(ModuleId, module);
        QFETCH(QString, page);
        QFETCH(bool, madeBefore);
        const auto pageOf = [&page](MainWidget &w) -> QWidget * {
            for (QWidget *child : w.findChildren<QWidget *>())
                if (page == pageName(child))
                    return child;
            return nullptr;
        };
        // True when the page or a widget inside it is styled with the colour.
        const auto styledWith = [](QWidget *root, const QString &colour) { return ShellTestTools::styledWith(root, colour); };
        const QString red = QStringLiteral("251,65,65,255");
        Started s;
        start(s);
        MainWidget &w = *s.window;
        QWidget *made = nullptr;
        if (madeBefore) {
            // Made, then left for another page.
            w.showModule(module);
            made = pageOf(w);
            QVERIFY(made);
            QVERIFY(!styledWith(made, red));
            w.showModule(module == ModuleId::TestSites ? ModuleId::PredictedPapers : ModuleId::TestSites);
        }
        w.receiveSkinDialogColor(QStringLiteral("skin_6"), red, QStringLiteral("255,200,200,255"));
        if (madeBefore)
            QVERIFY(styledWith(made, red));
        else
            QVERIFY(!pageOf(w));
        w.showModule(module);
        QVERIFY(pageOf(w));
        if (madeBefore)
            QCOMPARE(pageOf(w), made);
        QVERIFY(pageOf(w)->isVisible());
        QVERIFY(styledWith(pageOf(w), red));
    }

    // The chooser paints each preset in its skin's colour.
    void skinChooserColours()
    {
        SkinDialog chooser;
        for (int n = 1; n <= 8; ++n) {
            // Filled with its skin's colour; under the pointer framed in pink.
            QWidget *preset = chooser.findChild<QPushButton *>(skinPresetName(n));
            const QColor colour = SeenColours::colour(Theme::skinNamed(SkinDialog::skinOfButton(n))->color);
            const QColor pink(255, 85, 127);
            const QImage seen = SeenColours::grab(preset);
            QVERIFY2(SeenColours::share(seen, colour) == 1.0, qPrintable(QString::number(n)));
            const QImage hover = SeenColours::hovered(preset);
            const int w = hover.width(), h = hover.height();
            QVERIFY2(SeenColours::count(hover, pink) == 2 * (w + h) - 4, qPrintable(QString::number(n)));
            QVERIFY2(SeenColours::share(hover, colour, 3, QRect(1, 1, w - 2, h - 2)) == 1.0, qPrintable(QString::number(n)));
        }
        QSignalSpy chosen(&chooser, &SkinDialog::sendSkinDialogColor);
        chooser.findChild<QPushButton *>("pushButton_skinPink")->click();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("pink"));
        QCOMPARE(chosen.at(0).at(1).toString(), QStringLiteral("255,127,167,255"));
        QCOMPARE(chosen.at(0).at(2).toString(), QStringLiteral("254,242,245,255"));
    }

    void aboutBox_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("files"); // in Logo/
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("logo"); // the picture the logo shows (Logo/… in the program folder)
        QTest::newRow("edition 0, nothing supplied") << 0 << "14.044" << QStringList() << 0
                                                     << ":/MenuIcon/images/MenuIcon/mingtideng_normal.png";
        QTest::newRow("edition 0, big logo") << 0 << "14.044" << QStringList{"biglogo.png"} << 0 << "Logo/biglogo.png";
        QTest::newRow("edition 1, big logo ignored") << 1 << "13.1" << QStringList{"biglogo.png"} << 0
                                                     << ":/MenuIcon/images/MenuIcon/halvinaweb_normal.png";
        QTest::newRow("about picture") << 5 << "" << QStringList{"about.png"} << 1 << "";
    }
    void aboutBox()
    {
        QFETCH(int, edition);
        QFETCH(QString, version);
        QFETCH(QStringList, files);
        QFETCH(int, page);
        QFETCH(QString, logo);
        Started s;
        QDir().mkpath(s.program.path("Logo"));
        const QImage picture = SeenColours::plain(QSize(20, 20), QColor(30, 120, 210));
        for (const QString &file : files)
            QVERIFY(picture.save(s.program.path("Logo/" + file)));
        Settings extra{{"Logo/Type", QString::number(edition)}};
        if (!version.isEmpty())
            extra.insert("Version/PROGRAM", version);
        start(s, extra);
        MainWidget &w = *s.window;
        w.run(MainCommand::About);
        const auto boxes = topLevels<AboutApp>();
        QCOMPARE(boxes.size(), 1);
        AboutApp *about = boxes.first();
        QVERIFY(about->isModal());
        QVERIFY(about->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(about->findChild<QStackedWidget *>("stackedWidget")->currentIndex(), page);
        QCOMPARE(about->findChild<QLabel *>("label_V")->text(), QStringLiteral("版本号：%1-%2").arg(version).arg(edition));
        // The edition's about picture fills the box's picture; else the logo shows its picture.
        if (page == 1) {
            QVERIFY(SeenColours::showsPicture(SeenColours::grab(about->findChild<QLabel *>("label")), picture));
        } else {
            QLabel *label = about->findChild<QLabel *>("label_logo");
            const QImage shown = logo.startsWith(':') ? QImage(logo) : QImage(s.program.path(logo));
            QVERIFY(!shown.isNull());
            QVERIFY(SeenColours::showsPictureExactly(SeenColours::grab(label), SeenColours::stretched(shown, label->size())));
        }
        // Centred over the window; the same box on every opening.
        QCOMPARE(about->pos(), QPoint(w.x() + (w.width() - about->width()) / 2, w.y() + (w.height() - about->height()) / 2));
        about->findChild<QPushButton *>("pushButton_exit")->click();
        QVERIFY(!about->isVisible());
        w.run(MainCommands::ofMenuEntry(-1)); // no such entry: nothing
        w.run(MainCommand::About);
        QCOMPARE(topLevels<AboutApp>(false).size(), 1);
        QVERIFY(about->isVisible());
    }

    // The built-in tiles over edition × number of exam-guide entries.
    void moreFunctionTiles_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<int>("guides");
        QTest::addColumn<QString>("tiles");
        const QString all = "在线考试,考试资讯,考试指南,数据修复,切换科目,数据同步,便签";
        const QString noGuide = "在线考试,考试资讯,数据修复,切换科目,数据同步,便签";
        const QString partner = "考试指南,数据修复,切换科目,数据同步,便签";
        const QString bare = "数据修复,切换科目,数据同步,便签";
        for (int edition : {0, 1, 2}) {
            QTest::addRow("edition %d, no guide", edition) << edition << 0 << noGuide;
            QTest::addRow("edition %d, one guide entry", edition) << edition << 1 << noGuide;
            QTest::addRow("edition %d, two guide entries", edition) << edition << 2 << all;
        }
        for (int edition : {3, 1384, 99999}) {
            QTest::addRow("edition %d, one guide entry", edition) << edition << 1 << bare;
            QTest::addRow("edition %d, five guide entries", edition) << edition << 5 << partner;
        }
    }
    void moreFunctionTiles()
    {
        QFETCH(int, edition);
        QFETCH(int, guides);
        QFETCH(QString, tiles);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(program.path("data"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
        for (int i = 0; i < guides; ++i)
            QVERIFY(db->execSql("insert into examOutline (id, title, content) values (?, ?, ?)",
                                 {QString::number(i + 1), QStringLiteral("第%1章").arg(i + 1), QStringLiteral("内容")}).ok());
        InstalledEdition::current().setCode(edition);
        InstalledEdition::current().setContactText(QStringLiteral("客服热线\n周一至周日"));
        MoreFunctionsPage page;
        QSignalSpy counted(&page, &MoreFunctionsPage::guideCountRead);
        QTRY_COMPARE_WITH_TIMEOUT(counted.count(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(tileNames(&page).join(','), tiles);
        QCOMPARE(page.findChild<QLabel *>("label_Contactus")->text(), QStringLiteral("客服热线\t周一至周日"));
        auto *grid = page.findChild<NormalAppForm *>();
        QVERIFY(grid);
        QCOMPARE(grid->findChild<QLabel *>("label_appName")->text(), QStringLiteral("默认应用项"));
        QVERIFY(!grid->findChild<QWidget *>("widget_Stretch")->isHidden());
        // Each tile sends its own command; type 0 tiles go to the main window.
        QSignalSpy presses(&page, &MoreFunctionsPage::commandChosen);
        QList<MainCommand> expected;
        for (AddDataCell *cell : page.findChildren<AddDataCell *>()) {
            if (cell->type() != 0 || cell->id() == MoreFunctionsPage::kExamGuideTile)
                continue;
            pressAndRelease(cell);
            expected << MainCommands::ofTile(cell->id());
        }
        QList<MainCommand> sent;
        for (const auto &args : presses)
            sent << args.at(0).value<MainCommand>();
        QCOMPARE(sent, expected);
        QVERIFY(!expected.contains(MainCommand::None));
    }

    // What a tile's kind and number stand for, converted in one place: a command of the main
    // window, the exam guide, a program beside studydesk; a tile the page does not know does
    // nothing and is logged.
    void moreFunctionsTiles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("tile");
        QTest::addColumn<int>("command");
        QTest::newRow("数据修复") << 0 << 3 << int(MoreFunctionsPage::Tile::Command) << int(MainCommand::Repair);
        QTest::newRow("切换科目") << 0 << 4 << int(MoreFunctionsPage::Tile::Command) << int(MainCommand::SubjectCatalogue);
        QTest::newRow("数据同步") << 0 << 5 << int(MoreFunctionsPage::Tile::Command) << int(MainCommand::Synchronise);
        QTest::newRow("考试指南") << 0 << 2 << int(MoreFunctionsPage::Tile::ExamGuide) << int(MainCommand::None);
        QTest::newRow("便签") << 1 << 6 << int(MoreFunctionsPage::Tile::Companion) << int(MainCommand::None);
        QTest::newRow("a number no tile holds") << 0 << 99 << int(MoreFunctionsPage::Tile::None) << int(MainCommand::None);
        QTest::newRow("the guide's old return number") << 0 << -1 << int(MoreFunctionsPage::Tile::None) << int(MainCommand::None);
        QTest::newRow("a kind no tile has") << 2 << 3 << int(MoreFunctionsPage::Tile::None) << int(MainCommand::None);
    }
    void moreFunctionsTiles()
    {
        QFETCH(int, type);
        QFETCH(int, id);
        QFETCH(int, tile);
        QFETCH(int, command);
        QCOMPARE(int(MoreFunctionsPage::tileOf(type, id)), tile);
        if (MoreFunctionsPage::Tile(tile) != MoreFunctionsPage::Tile::Command && MoreFunctionsPage::Tile(tile) != MoreFunctionsPage::Tile::None)
            return;
        MoreFunctionsPage page;
        QSignalSpy chosen(&page, &MoreFunctionsPage::commandChosen);
        ShellTestTools::LogCatcher log;
        page.receiveCellPress(type, id);
        if (MoreFunctionsPage::Tile(tile) == MoreFunctionsPage::Tile::Command) {
            QCOMPARE(chosen.size(), 1);
            QCOMPARE(int(chosen.first().first().value<MainCommand>()), command);
        } else {
            QCOMPARE(chosen.size(), 0);
            QVERIFY2(log.lines().join('\n').contains(QStringLiteral("does nothing")), qPrintable(log.lines().join('\n')));
        }
    }

    // Without a bank the guide count cannot be read: the page still offers its other tiles.
    void moreFunctionsWithoutBank()
    {
        ShellTestTools::LogCatcher log;
        SqliteClass::getSqliteClass()->closeDatabase();
        MoreFunctionsPage page;
        // The tiles show before the count is read.
        QCOMPARE(tileNames(&page).join(','), QStringLiteral("在线考试,考试资讯,数据修复,切换科目,数据同步,便签"));
        QSignalSpy counted(&page, &MoreFunctionsPage::guideCountRead);
        QTRY_COMPARE_WITH_TIMEOUT(counted.count(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(tileNames(&page).join(','), QStringLiteral("在线考试,考试资讯,数据修复,切换科目,数据同步,便签"));
        QVERIFY(log.lines().join('\n').contains("[Error:]"));
    }

    // The exam guide opens inside the page and goes on return; a second press builds it anew.
    void examGuideInsideThePage()
    {
        ProgramFolder program;
        QVERIFY(openBankWithExamGuide(program));
        QWidget host;
        auto *page = new MoreFunctionsPage(&host);
        QSignalSpy counted(page, &MoreFunctionsPage::guideCountRead);
        host.show();
        QTRY_COMPARE_WITH_TIMEOUT(counted.count(), 1, TestSupport::kWaitGuardMs);
        QSignalSpy presses(page, &MoreFunctionsPage::commandChosen);
        auto *normal = page->findChild<QWidget *>("widget_Normal");
        AddDataCell *guideTile = tileWithId(page, 2);
        QVERIFY(guideTile);
        QPointer<ExamOutlineWidget> first;
        for (int round = 0; round < 2; ++round) {
            pressAndRelease(guideTile);
            auto *guide = page->findChild<ExamOutlineWidget *>();
            QVERIFY(guide && guide->isVisible());
            QVERIFY(first.isNull() || guide != first.data());
            QVERIFY(!normal->isVisible());
            first = guide;
            guide->findChild<QPushButton *>("pushButton_return")->click();
            QVERIFY(normal->isVisible());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(first.isNull());
        }
        QCOMPARE(presses.count(), 0);
    }

    // The guide's count arrives after the tiles are shown and the grid is built again with its
    // tile: a tile the keys were on keeps them (the old grid's tile goes), window active or not.
    void moreFunctionTilesKeepTheKeys_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("window active") << true;
        QTest::newRow("no window active") << false;
    }
    void moreFunctionTilesKeepTheKeys()
    {
        QFETCH(bool, active);
        ProgramFolder program;
        QVERIFY(openBankWithExamGuide(program));
        QWidget host;
        host.resize(900, 500);
        host.show();
        if (active) {
            QApplication::setActiveWindow(&host);
            QVERIFY(QTest::qWaitForWindowActive(&host));
        } else {
            QApplication::setActiveWindow(nullptr);
            QVERIFY(!QApplication::activeWindow());
        }
        // Made and framed in one turn: the count can only come after.
        auto *page = new MoreFunctionsPage(&host);
        QSignalSpy counted(page, &MoreFunctionsPage::guideCountRead);
        page->show();
        QVERIFY(!tileWithId(page, 2));
        QPointer<AddDataCell> before = tileWithId(page, 4); // 切换科目
        QVERIFY(before);
        before->setFocus(Qt::TabFocusReason);
        QCOMPARE(host.focusWidget(), before.data());

        QVERIFY(TestSupport::waitUntil([&counted] { return counted.count() == 1; }));
        TestSupport::drainEvents();
        QVERIFY(tileWithId(page, 2)); // the grid was built again
        QVERIFY(before.isNull());
        AddDataCell *after = tileWithId(page, 4);
        QVERIFY(after && after->isVisible());
        QCOMPARE(host.focusWidget(), after);
        if (active)
            QCOMPARE(QApplication::focusWidget(), after);
    }

    // "便签" starts Jotpad beside the program: by its absolute path, argument "0", the program
    // folder as working folder.
    void notesTileStartsJotpad()
    {
        ProgramFolder program;
        InstalledEdition::current().setCode(3);
        ShellTestTools::FakeLauncher launcher;
        ShellTestTools::LogCatcher log;
        MoreFunctionsPage page;
        AddDataCell *notes = nullptr;
        for (AddDataCell *cell : page.findChildren<AddDataCell *>())
            if (cell->type() == 1)
                notes = cell;
        QVERIFY(notes);
        QCOMPARE(notes->id(), 6);
        pressAndRelease(notes);
        QCOMPARE(launcher.starts.size(), 1);
        const QString jotpad = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("Jotpad");
        QCOMPARE(launcher.starts.first().program, jotpad);
        QCOMPARE(launcher.starts.first().arguments, QStringList{"0"});
        QCOMPARE(launcher.starts.first().workingDirectory, QCoreApplication::applicationDirPath());
        QVERIFY(log.contains(QStringLiteral("启动[Jotpad]成功")));
        // A failed start is logged; the next press tries again.
        launcher.result = false;
        pressAndRelease(notes);
        QVERIFY(log.contains(QStringLiteral("启动[Jotpad]失败.")));
        pressAndRelease(notes);
        QCOMPARE(launcher.starts.size(), 3);
        // Another program tile has no program.
        QVERIFY(!CompanionProgram::startForTile(7));
        QCOMPARE(launcher.starts.size(), 3);
    }

    // The desktop's launcher with a fake Jotpad beside the test program: it runs detached in the
    // program folder with "0", and keeps running after the page is gone. Without the file the
    // start fails and is logged.
    void realJotpadStart()
    {
        const QString jotpad = ProgramFiles::executablePath("Jotpad.exe");
        QVERIFY2(!QFile::exists(jotpad), "a Jotpad already lies beside the test program");
        InstalledEdition::current().setCode(3);
        ShellTestTools::LogCatcher log;
        {
            auto *page = new MoreFunctionsPage;
            page->receiveCellPress(1, 6);
            delete page;
        }
        QVERIFY(log.contains(QStringLiteral("启动[Jotpad]失败.")));

        QTemporaryDir out;
        const QString marker = out.filePath("started");
        QFile script(jotpad);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$1\" > \"$FAKE_JOTPAD_OUT.tmp\"\n"
                     "mv \"$FAKE_JOTPAD_OUT.tmp\" \"$FAKE_JOTPAD_OUT\"\nsleep 0.3\necho alive >> \"$FAKE_JOTPAD_OUT\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        struct Remove {
            QString path;
            ~Remove() { QFile::remove(path); }
        } remove{jotpad};
        qputenv("FAKE_JOTPAD_OUT", marker.toLocal8Bit());
        log.clear();
        {
            auto *page = new MoreFunctionsPage;
            page->receiveCellPress(1, 6);
            delete page; // closing the page (and the program) does not end Jotpad
        }
        QVERIFY(log.contains(QStringLiteral("启动[Jotpad]成功")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            QFile f(marker);
            return f.open(QIODevice::ReadOnly) && f.readAll().contains("alive");
        }(), 5000);
        QFile f(marker);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n');
        QCOMPARE(lines.value(0), QCoreApplication::applicationDirPath());
        QCOMPARE(lines.value(1), QStringLiteral("1"));
        QCOMPARE(lines.value(2), QStringLiteral("0"));
        qunsetenv("FAKE_JOTPAD_OUT");
    }

    // The launcher never looks a program up in PATH.
    void launcherRefusesRelativeNames()
    {
        DesktopProcessLauncher launcher;
        QVERIFY(!launcher.startDetached("sh", {"-c", "true"}, QDir::currentPath()));
        QVERIFY(!launcher.startDetached("", {}, QDir::currentPath()));
        QVERIFY(launcher.startDetached("/bin/true", {}, QDir::currentPath()));
        QVERIFY(!launcher.startDetached("/nonexistent/program", {}, QDir::currentPath()));
    }
};

QTEST_MAIN(tst_Navigation)
#include "tst_navigation.moc"
