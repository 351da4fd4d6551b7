// Start-up of studydesk: the main window constructor and start-up routine, the start-up widget,
// the module visibility, the disc installation and the updater hand-over.

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <memory>

#include "widgets/Theme.h"
#include "platform/DesktopDefaults.h"
#include "core/SettingStore.h"
#include "core/Account.h"
#include "core/InstalledEdition.h"
#include "core/ModuleSet.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/FailureWords.h"
#include "dataservices/DataRecoveryWidget.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "shell/HomePageDownUi.h"
#include "shell/HomePageUpUi.h"
#include "shell/IndexBuildBar.h"
#include "bankhome/HomePageWidget.h"
#include "core/BankWriter.h"
#include "core/IndexBuild.h"
#include "shell/MainWidget.h"
#include "shell/MoreFunctionsPage.h"
#include "widgets/NavigateButton.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "papers/PaperPage.h"
#include "questionbank/QuestionsMainUI.h"
#include "papers/ReadTestSitesUi.h"
#include "dataservices/SelectSubjectsDialog.h"
#include "SeenColours.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "widgets/MyMessageBox.h"
#include "core/SqliteClass.h"
#include "shell/StudyApplication.h"
#include "shell/WelcomeWidget.h"
#include "EventWait.h"
#include "IndexHold.h"
#include "WindowKeys.h"

using ShellFixtures::ProgramFolder;
using Settings = QMap<QString, QString>;

namespace {

template<typename T>
QList<T *> topLevels(bool visibleOnly = true)
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w)) {
            if (!visibleOnly || t->isVisible())
                found << t;
        }
    }
    return found;
}

SelectSubjectsDialog *catalogue()
{
    const auto dialogs = topLevels<SelectSubjectsDialog>();
    return dialogs.isEmpty() ? nullptr : dialogs.first();
}

using ShellFixtures::fileBytes;

// Closes the message box of a failed open and remembers its text.
class MessageBoxCloser : public QObject
{
public:
    MessageBoxCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<MyMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->message();
                box->done(0);
            }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

int ourIndexes()
{
    BankResult<BankStatement> q = SqliteClass::getSqliteClass()->run(
        QStringLiteral("select count(*) from sqlite_master where type='index' and name like 'sd!_%' escape '!'"));
    return q && q->next() ? q->value(0).toInt() : -1;
}

bool buttonShown(MainWidget &w, const char *name)
{
    auto *b = w.findChild<NavigateButton *>(QString::fromLatin1(name));
    return b && !b->isHidden();
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT
    // The debug output of the whole run (workers log from their threads too), caught from the
    // start of the run (the test library puts its own output in place before it) to its end.
    std::unique_ptr<ShellTestTools::LogCatcher> m_log;

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        m_log = std::make_unique<ShellTestTools::LogCatcher>();
    }
    void cleanupTestCase() { m_log.reset(); }
    void init()
    {
        ShellFixtures::resetPublicData();
        m_log->clear();
    }
    void cleanup() { ShellFixtures::cleanUp(); }

    // Configured folder set or empty × where a bank lies → main window or subject catalogue.
    void startupDecisions_data()
    {
        QTest::addColumn<QString>("configured"); // Data/DBPath
        QTest::addColumn<QString>("banks");      // folders with a bank; "zero:" = a 0-byte file
        QTest::addColumn<QString>("package");    // DownLoadUrl/Url
        QTest::addColumn<bool>("window");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QString>("openedFolder");
        QTest::addColumn<QString>("loads"); // what the subject dialog loads ("" no dialog)
        QTest::newRow("configured, bank there") << "data/A" << "data/A" << "" << true << "data/A" << "data/A" << "";
        QTest::newRow("configured, bank there and in ./data") << "data/A" << "data/A,data" << "" << true << "data/A" << "data/A" << "";
        QTest::newRow("configured, bank only in ./data") << "data/A" << "data" << "" << true << "./data" << "./data" << "";
        QTest::newRow("configured, no bank") << "data/A" << "" << "" << false << "data/A" << "" << "catalogue";
        QTest::newRow("configured folder missing, no bank") << "nowhere" << "" << "" << false << "nowhere" << "" << "catalogue";
        QTest::newRow("empty, bank in ./data") << "" << "data" << "" << true << "./data" << "./data" << "";
        QTest::newRow("empty, no bank") << "" << "" << "" << false << "" << "" << "catalogue";
        QTest::newRow("empty, no bank, package set") << "" << "" << "http://example.org/ZYYS.zip" << false << "" << "" << "package";
        QTest::newRow("configured 0-byte bank, bank in ./data") << "data/A" << "zero:data/A,data" << "" << true << "./data" << "./data" << "";
        QTest::newRow("0-byte bank in ./data only") << "" << "zero:data" << "" << false << "" << "" << "catalogue";
    }
    void startupDecisions()
    {
        QFETCH(QString, configured);
        QFETCH(QString, banks);
        QFETCH(QString, package);
        QFETCH(bool, window);
        QFETCH(QString, storedAfter);
        QFETCH(QString, openedFolder);
        QFETCH(QString, loads);

        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Data/DBPath", configured}, {"DownLoadUrl/Url", package},
                                     {"AppModel/IsDataSycnchronization", "0"}}));
        for (const QString &bank : banks.split(',', Qt::SkipEmptyParts)) {
            if (bank.startsWith("zero:")) {
                QDir().mkpath(program.path(bank.mid(5)));
                QFile zero(program.path(bank.mid(5) + "/DarezedAD.db"));
                QVERIFY(zero.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(ShellFixtures::makeBank(program.path(bank)));
            }
        }

        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QCOMPARE(w.isVisible(), window);
        QCOMPARE(program.config("Data/DBPath"), storedAfter);
        QCOMPARE(program.config("AppModel/model"), QStringLiteral("0"));
        SelectSubjectsDialog *dialog = catalogue();
        if (loads.isEmpty()) {
            QVERIFY(!dialog);
            QVERIFY(SqliteClass::getSqliteClass()->isOpen());
            QCOMPARE(SqliteClass::getSqliteClass()->getDataDir(), openedFolder);
            QCOMPARE(PublicData::getPublicData()->dbPath, storedAfter);
        } else {
            QVERIFY(dialog);
            QCOMPARE(dialog->loadMode(), loads == QLatin1String("package") ? SelectSubjectsDialog::Load::Package
                                                                               : SelectSubjectsDialog::Load::Catalogue);
            QCOMPARE(dialog->loadUrl(), package);
        }
        // A 0-byte file is left alone.
        for (const QString &bank : banks.split(',', Qt::SkipEmptyParts)) {
            if (bank.startsWith("zero:"))
                QVERIFY(QFile::exists(program.path(bank.mid(5) + "/DarezedAD.db")));
        }
    }

    // A bank that exists but does not open: the reason is shown, the catalogue follows, and the
    // user's file is left exactly as it was.
    void failedOpenKeepsTheBank_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a bank") << "garbage";
        QTest::newRow("wrong key") << "wrongkey";
        QTest::newRow("first page overwritten") << "firstpage";
    }
    void failedOpenKeepsTheBank()
    {
        QFETCH(QString, kind);
        ProgramFolder program;
        const QString bank = program.path("data/A/DarezedAD.db");
        QVERIFY(ShellFixtures::makeUnopenableBank(program, kind));
        const QByteArray before = fileBytes(bank);

        MessageBoxCloser closer;
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QCOMPARE(closer.texts.size(), 1);
        // Told in the user's words, with its cause: no statement, no English.
        QVERIFY2(closer.texts.first().startsWith(QStringLiteral("题库没有打开：")), qPrintable(closer.texts.first()));
        QVERIFY(!closer.texts.first().contains("another key"));
        QVERIFY(!w.isVisible());
        QVERIFY(catalogue());
        // A file of a bank's size may be a bank with a damaged first page: the notice points to
        // 数据修复, which is offered over the catalogue with no bank open.
        QVERIFY2(closer.texts.first().endsWith(QStringLiteral("若是损坏，请使用“数据修复”修复题库。")), qPrintable(closer.texts.first()));
        DataRecoveryWidget *repair = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<DataRecoveryWidget *>(top))
                repair = dialog->isVisible() ? dialog : repair;
        QVERIFY(repair);
        QCOMPARE(repair->stage(), 0);
        QVERIFY(!SqliteClass::getSqliteClass()->isOpen());
        QCOMPARE(fileBytes(bank), before);
        QCOMPARE(program.config("Data/DBPath"), QStringLiteral("data/A"));
    }

    void versionRaise_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("images");
        QTest::addColumn<QString>("programAfter");
        QTest::addColumn<QString>("databaseAfter");
        QTest::addColumn<QString>("imagesAfter");
        QTest::newRow("all empty") << "" << "" << "" << "14.044" << "2.010" << "1.017";
        QTest::newRow("older") << "13.9" << "2.001" << "1.0" << "14.044" << "2.010" << "1.017";
        QTest::newRow("newer stay") << "14.1" << "2.1" << "1.2" << "14.1" << "2.1" << "1.2";
        QTest::newRow("equal stay") << "14.044" << "2.010" << "1.017" << "14.044" << "2.010" << "1.017";
        QTest::newRow("not numbers") << "v14" << "abc" << "-" << "14.044" << "2.010" << "1.017";
    }
    void versionRaise()
    {
        QFETCH(QString, program);
        QFETCH(QString, database);
        QFETCH(QString, images);
        QFETCH(QString, programAfter);
        QFETCH(QString, databaseAfter);
        QFETCH(QString, imagesAfter);
        ProgramFolder folder;
        Settings settings{{"AppModel/IsDataSycnchronization", "0"}};
        if (!program.isEmpty())
            settings.insert("Version/PROGRAM", program);
        if (!database.isEmpty())
            settings.insert("Version/DATABASE", database);
        if (!images.isEmpty())
            settings.insert("Version/IMAGES", images);
        QVERIFY(folder.writeConfig(settings));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w)); // no bank: the catalogue, after the raise
        QCOMPARE(folder.config("Version/PROGRAM"), programAfter);
        QCOMPARE(folder.config("Version/DATABASE"), databaseAfter);
        QCOMPARE(folder.config("Version/IMAGES"), imagesAfter);
        // The version in memory (request header, about box) is the one read at construction.
        QCOMPARE(PublicData::getPublicData()->version, program);
    }

    void moduleVisibility_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<Settings>("goods"); // sysGoodsHave* values; "-" = row absent
        QTest::addColumn<QString>("shown");  // navigation ids whose buttons stay
        QTest::addColumn<QString>("flags");  // sysGoodsHave 1,2,4,7,8,9 read as 0/1
        const Settings all{{"1", "Y"}, {"2", "Y"}, {"4", "Y"}, {"7", "Y"}, {"8", "Y"}, {"9", "Y"}};
        QTest::newRow("edition 0, everything") << 0 << all << "0,1,3,6,7" << "010011";
        QTest::newRow("edition 99999, everything") << 99999 << all << "0,1,3,4,5,6,7" << "110111";
        Settings noCircled = all;
        noCircled["9"] = "N";
        QTest::newRow("edition 0, predicted instead of circled") << 0 << noCircled << "0,1,2,6,7" << "011010";
        QTest::newRow("edition 99999, predicted instead of circled") << 99999 << noCircled << "0,1,2,4,5,6,7" << "111110";
        const Settings none{{"1", "N"}, {"2", "X"}, {"4", "N"}, {"7", "N"}, {"8", "N"}, {"9", "N"}};
        QTest::newRow("edition 99999, nothing") << 99999 << none << "0,7" << "000000";
        const Settings absent{{"1", "-"}, {"2", "-"}, {"4", "-"}, {"7", "-"}, {"8", "-"}, {"9", "-"}};
        QTest::newRow("edition 0, no rows") << 0 << absent << "0,7" << "000000";
        Settings lower{{"1", "y"}, {"2", "N"}, {"4", "Y"}, {"7", "Y"}, {"8", "Y "}, {"9", "N"}};
        QTest::newRow("edition 99999, exact Y only; N question bank rewritten") << 99999 << lower << "0,1,2,5,7" << "011100";
    }
    void moduleVisibility()
    {
        QFETCH(int, edition);
        QFETCH(Settings, goods);
        QFETCH(QString, shown);
        QFETCH(QString, flags);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Logo/Type", QString::number(edition)}, {"AppModel/IsDataSycnchronization", "0"}}));
        Settings rows;
        QStringList absent;
        for (auto it = goods.constBegin(); it != goods.constEnd(); ++it) {
            if (it.value() == "-")
                absent << "sysGoodsHave" + it.key();
            else
                rows.insert("sysGoodsHave" + it.key(), it.value());
        }
        QVERIFY(program.writeConfig({{"Logo/Type", QString::number(edition)}, {"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data"), rows, absent));

        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(w.isVisible());
        const char *names[] = {"button_HomePage", "button_Questions", "button_predictedPaper", "button_circledPaper",
                               "button_Video", "button_secretPaper", "button_ReadTestSites", "button_moreFunctions"};
        QStringList visible;
        for (int id = 0; id < 8; ++id) {
            if (buttonShown(w, names[id]))
                visible << QString::number(id);
        }
        QCOMPARE(visible.join(','), shown);
        // The buttons shown lie side by side from the first, each of the size its form gives it
        // (the caption below the picture, painted in the button's own font, asks for no more).
        QWidget *previous = nullptr;
        for (int id = 0; id < 8; ++id) {
            if (!buttonShown(w, names[id]))
                continue;
            auto *button = w.findChild<NavigateButton *>(names[id]);
            QCOMPARE(button->size(), QSize(106, 100));
            if (previous)
                QCOMPARE(button->x(), previous->x() + previous->width());
            previous = button;
        }
        const ModuleSet &set = ModuleSet::current();
        const QString actual = QStringLiteral("%1%2%3%4%5%6")
                                   .arg(int(set.has(Module::Video)))
                                   .arg(int(set.has(Module::QuestionBank)))
                                   .arg(int(set.has(Module::PredictedPapers)))
                                   .arg(int(set.has(Module::SecretPapers)))
                                   .arg(int(set.has(Module::TestSites)))
                                   .arg(int(set.has(Module::CircledPapers)));
        QCOMPARE(actual, flags);
        // The home screen offers the same modules.
        auto *home = w.findChild<HomePageUpUi *>();
        QVERIFY(home);
        const char *pictures[] = {"", "pushButton_questionBank", "pushButton_predictedPapers", "pushButton_circledPapers", "pushButton_video", "pushButton_secretPapers", "pushButton_testSites"};
        for (int id = 1; id <= 6; ++id)
            QCOMPARE(!home->findChild<QPushButton *>(pictures[id])->isHidden(), shown.split(',').contains(QString::number(id)));
        if (goods.value("2") == "N") {
            const BankResult<std::optional<SysConfigRow>> row = SqliteClass::getSqliteClass()->settings().sysConfig("sysGoodsHave2");
            QVERIFY2(row && *row, qPrintable(row.error()));
            QCOMPARE((*row)->value, QStringLiteral("Y"));
        }
    }

    // The bank opens but its settings' page is spoiled: the main window stands on the home
    // without 题库 (its modules are not known), and over it the user reads why, with 数据修复
    // offered; choosing it opens the repair.
    void spoiledSettingsToldInTheWindow()
    {
        FailureWords::RepairOffer::instance().forget();
        const auto forget = qScopeGuard([] { FailureWords::RepairOffer::instance().forget(); });
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Logo/Type", "99999"}, {"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data"), {{"sysGoodsHave2", "Y"}}));
        QVERIFY(ShellFixtures::spoilTablePage(program.path("data"), QStringLiteral("sysConfig")));

        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(w.isVisible());
        // The home screen without 题库 (its modules are not known).
        auto *home = w.findChild<HomePageUpUi *>();
        QVERIFY(home);
        QVERIFY(home->findChild<QPushButton *>("pushButton_questionBank")->isHidden());
        // Why, over the window.
        ChoiceDialog *told = nullptr;
        QVERIFY(TestSupport::waitUntil([&] {
            const QList<ChoiceDialog *> shown = ShellTestTools::topLevels<ChoiceDialog>();
            told = shown.isEmpty() ? nullptr : shown.first();
            return told != nullptr;
        }));
        QVERIFY2(told->message().startsWith(QStringLiteral("题库的模块设置未能读出，题库等模块暂不显示：题库文件已损坏")),
                 qPrintable(told->message()));
        QPushButton *repair = told->findChild<QPushButton *>("pushButton_save");
        QCOMPARE(repair->text(), QStringLiteral("数据修复"));
        QTest::mouseClick(repair, Qt::LeftButton);
        QVERIFY(TestSupport::waitUntil([] { return !ShellTestTools::topLevels<DataRecoveryWidget>().isEmpty(); }));
        for (DataRecoveryWidget *dialog : ShellTestTools::topLevels<DataRecoveryWidget>())
            dialog->close();

        // The title bar, in view once a page takes the home's place (更多功能, a tile the reduced
        // home keeps), offers the modules the home offers: no 题库 button, nor any other module
        // whose setting was not read; Tab round the window never lands on one.
        QTRY_VERIFY_WITH_TIMEOUT(ShellTestTools::topLevels<DataRecoveryWidget>().isEmpty(), TestSupport::kWaitGuardMs);
        QPushButton *moreTile = home->findChild<QPushButton *>("pushButton_moreFunctions");
        QVERIFY(moreTile->isVisible());
        QTest::mouseClick(moreTile, Qt::LeftButton);
        QVERIFY(TestSupport::waitUntil([&w] {
            auto *page = w.findChild<MoreFunctionsPage *>();
            return !w.isHomePageShown() && page && page->isVisible();
        }));
        const struct {
            const char *bar;
            const char *tile;
        } modules[] = {{"button_Questions", "pushButton_questionBank"},      {"button_predictedPaper", "pushButton_predictedPapers"},
                       {"button_circledPaper", "pushButton_circledPapers"},  {"button_Video", "pushButton_video"},
                       {"button_secretPaper", "pushButton_secretPapers"},    {"button_ReadTestSites", "pushButton_testSites"}};
        QStringList offered;
        for (const auto &module : modules) {
            auto *button = w.findChild<NavigateButton *>(module.bar);
            QVERIFY(button);
            QCOMPARE(button->isVisible(), !home->findChild<QPushButton *>(module.tile)->isHidden());
            if (button->isVisible())
                offered << module.bar;
        }
        QCOMPARE(offered.join(','), QString());
        auto *homeButton = w.findChild<NavigateButton *>("button_HomePage");
        auto *moreButton = w.findChild<NavigateButton *>("button_moreFunctions");
        QVERIFY(homeButton->isVisible() && moreButton->isVisible());
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSet<QWidget *> reached;
        for (int i = 0; i < 80; ++i) {
            WindowKeys::click(&w, Qt::Key_Tab);
            if (QWidget *focus = w.focusWidget())
                reached << focus;
        }
        QVERIFY(reached.contains(moreButton));
        for (const auto &module : modules)
            QVERIFY2(!reached.contains(w.findChild<NavigateButton *>(module.bar)), module.bar);
    }

    void discInstallationTakenOverOnce()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Data/DBPath", "data/OLD"}, {"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(program.writeConfig({{"pname/name", "disc/ZYYS"}, {"pname/IsSave", ""}}, "subject.ini"));
        QVERIFY(ShellFixtures::makeBank(program.path("disc/ZYYS")));
        {
            MainWidget w;
            QVERIFY(m_log->contains(QStringLiteral("您安装的是光盘版")));
            QCOMPARE(program.config("Data/DBPath"), QStringLiteral("disc/ZYYS"));
            QCOMPARE(program.config("pname/IsSave", "subject.ini"), QStringLiteral("1"));
            QVERIFY(ShellTestTools::startUp(w));
            QVERIFY(w.isVisible());
            QCOMPARE(SqliteClass::getSqliteClass()->getDataDir(), QStringLiteral("disc/ZYYS"));
        }
        ShellFixtures::cleanUp();
        // The next start ignores the disc file.
        PublicData::getPublicData()->setConfigValue("Data/DBPath", "data/NEW");
        {
            MainWidget w;
            QCOMPARE(program.config("Data/DBPath"), QStringLiteral("data/NEW"));
        }
        // Without the file: the network installation.
        QFile::remove(program.path("subject.ini"));
        m_log->clear();
        MainWidget w;
        QVERIFY(m_log->contains(QStringLiteral("您安装的是网络安装版")));
    }

    void discInstallationWithoutFolder()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Data/DBPath", "data/OLD"}}));
        QVERIFY(program.writeConfig({{"pname/other", "x"}}, "subject.ini"));
        MainWidget w;
        QCOMPARE(program.config("pname/IsSave", "subject.ini"), QStringLiteral("1"));
        QCOMPARE(program.config("Data/DBPath"), QStringLiteral("data/OLD"));
    }

    void updaterHandOver_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QString>("current"); // "", "file", "busy" (a folder that cannot be removed)
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<bool>("freshAfter");
        QTest::addColumn<bool>("installed");
        QTest::newRow("new and old") << true << "file" << "NewUpdateKestra改名[UpdateKestra]成功" << false << true;
        QTest::newRow("new, no old") << true << "" << "NewUpdateKestra改名[UpdateKestra]成功" << false << true;
        QTest::newRow("old only") << false << "file" << "" << false << false;
        QTest::newRow("neither") << false << "" << "" << false << false;
        QTest::newRow("old cannot be removed") << true << "busy" << "[UpdateKestra]失败" << true << false;
    }
    void updaterHandOver()
    {
        QFETCH(bool, fresh);
        QFETCH(QString, current);
        QFETCH(QString, logLine);
        QFETCH(bool, freshAfter);
        QFETCH(bool, installed);
        ProgramFolder program;
        auto write = [&](const QString &name, const QByteArray &content) {
            QFile f(program.path(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        if (fresh)
            write("NewUpdateKestra", "new updater");
        if (current == "file")
            write("UpdateKestra", "old updater");
        if (current == "busy") {
            QDir().mkpath(program.path("UpdateKestra/inside"));
        }
        MainWidget w;
        m_log->clear();
        w.takeOverUpdater();
        QCOMPARE(QFile::exists(program.path("NewUpdateKestra")), freshAfter);
        if (installed)
            QCOMPARE(fileBytes(program.path("UpdateKestra")), QByteArray("new updater"));
        else if (current == "file")
            QCOMPARE(fileBytes(program.path("UpdateKestra")), QByteArray("old updater"));
        if (logLine.isEmpty())
            QVERIFY(!m_log->lines().join('\n').contains("UpdateKestra"));
        else
            QVERIFY2(m_log->contains(logLine), qPrintable(m_log->lines().join('\n')));
    }

    // "AppModel/IsDataSycnchronization": empty or absent on, "0" off, anything else unchanged.
    void syncSwitchFromConfig_data()
    {
        QTest::addColumn<QString>("stored"); // "<absent>" for no key
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("absent, was off") << "<absent>" << false << true;
        QTest::newRow("empty, was off") << "" << false << true;
        QTest::newRow("0, was on") << "0" << true << false;
        QTest::newRow("1, was off") << "1" << false << false;
        QTest::newRow("1, was on") << "1" << true << true;
        QTest::newRow("other text, was off") << "yes" << false << false;
        QTest::newRow("other text, was on") << "no" << true << true;
    }
    void syncSwitchFromConfig()
    {
        QFETCH(QString, stored);
        QFETCH(bool, before);
        QFETCH(bool, after);
        ProgramFolder program;
        Settings settings{{"Logo/Type", "0"}};
        if (stored != "<absent>")
            settings.insert("AppModel/IsDataSycnchronization", stored);
        QVERIFY(program.writeConfig(settings));
        PublicData::getPublicData()->isDataSynchronization = before;
        WelcomeWidget welcome;
        QCOMPARE(welcome.init(program.path("nobank")), -1); // the settings are read before the open
        QCOMPARE(PublicData::getPublicData()->isDataSynchronization, after);
    }

    void syncAtStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("subjectCode");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("switched on") << "" << "ZYYS01" << true << true;
        QTest::newRow("switched off") << "0" << "ZYYS01" << false << false;
        QTest::newRow("bank without subject code") << "1" << "" << true << false;
    }
    void syncAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(QString, subjectCode);
        QFETCH(bool, ticked);
        QFETCH(bool, dialog);
        ShellFixtures::SyncService sync;
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", stored}, {"WebServices/SyncHost", sync.host()}}));
        Settings rows;
        if (!subjectCode.isEmpty())
            rows.insert("sysKeMu", subjectCode);
        QVERIFY(ShellFixtures::makeBank(program.path("data"), rows));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QCOMPARE(w.findChild<QCheckBox *>("checkBox_autoSynchronise")->isChecked(), ticked);
        QCOMPARE(topLevels<DataSynchronizationDialog>(false).size(), dialog ? 1 : 0);
        if (dialog) {
            // The automatic run reports back and the dialog closes; the program stays open.
            QTRY_COMPARE_WITH_TIMEOUT(topLevels<DataSynchronizationDialog>().size(), 0, TestSupport::kWaitGuardMs);
            QVERIFY(w.isVisible());
        }
    }

    // The home screen slides in from no height, so the window's first paint shows nothing of it:
    // it is made in the turn after that paint, the keys on its first tile. A page shown before
    // it came is not covered by it.
    void homeScreenAfterTheFirstPaint_data()
    {
        QTest::addColumn<bool>("pageFirst");
        QTest::newRow("nothing opened before") << false;
        QTest::newRow("a page shown before") << true;
    }
    void homeScreenAfterTheFirstPaint()
    {
        QFETCH(bool, pageFirst);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        MainWidget w;
        ShellTestTools::PaintWatch paint(&w);
        w.initStartUp();
        QVERIFY(w.isVisible());
        QCOMPARE(paint.paints, 0);
        QVERIFY(!w.findChild<HomePageUpUi *>());
        QVERIFY(!w.isHomePageShown());
        if (pageFirst)
            w.showModule(ModuleId::MoreFunctions);
        QVERIFY(TestSupport::waitUntil([&paint] { return paint.paints > 0; }));
        QVERIFY(TestSupport::nextTurns());
        auto *up = w.findChild<HomePageUpUi *>();
        if (pageFirst) {
            QVERIFY(!up);
            QVERIFY(!w.isHomePageShown());
            auto *page = w.findChild<MoreFunctionsPage *>();
            QVERIFY(page && page->isVisible());
            return;
        }
        QVERIFY(up);
        QVERIFY(w.isHomePageShown());
        QVERIFY(!up->tiles().isEmpty());
        QCOMPARE(w.focusWidget(), up->tiles().first());
        // It slides into its place.
        QVERIFY(TestSupport::waitUntil([up] { return up->isVisible() && up->geometry().top() == 0 && up->height() > 0; }));
    }

    // A GB2312 contact text in Config.ini reaches the pages intact, although the start-up
    // writes Config.ini several times.
    void contactTextArrivesIntact()
    {
        ProgramFolder program;
        const QString contact = QStringLiteral("客服热线：400-000-0000\t服务时间：周一至周日 8:30-21:00");
        QVERIFY(program.writeConfig({{"ContactUs/Contact1", contact}, {"ProxyUI/ProxyButtonText1", QStringLiteral("手机版下载")}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(w.isVisible());
        QString lines = contact;
        lines.replace('\t', '\n');
        QCOMPARE(InstalledEdition::current().contactText(), lines);
        QCOMPARE(InstalledEdition::current().proxyButtonText(0), QStringLiteral("手机版下载"));
        QCOMPARE(w.findChild<HomePageDownUi *>()->findChild<QLabel *>("label_Contactus")->text(), contact);
        // The question-bank module is made when first opened; it gets the text too.
        w.showModule(ModuleId::Questions);
        QCOMPARE(w.findChild<QuestionsMainUI *>()->findChild<QLabel *>("label_Contactus")->text(), contact);
        QCOMPARE(w.findChild<HomePageDownUi *>()->findChild<QLabel *>("label_Contactus")->text(), contact);
        // The file still holds the text after the start-up's writes, for the next start too.
        QCOMPARE(program.config("ContactUs/Contact1"), contact);
        QCOMPARE(program.config("Version/PROGRAM"), QStringLiteral("14.044"));
        QCOMPARE(PublicIniData::getPublicIniData()->contact1, contact);
    }

    void skinAtStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("mainColor");
        QTest::newRow("none: the first skin") << "" << "blue" << "95,182,2,255";
        QTest::newRow("unknown: the first skin") << "purple" << "blue" << "95,182,2,255";
        QTest::newRow("back") << "back" << "back" << "53,53,53,255";
        QTest::newRow("skin_7") << "skin_7" << "skin_7" << "0, 126, 138,255";
    }
    void skinAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(QString, used);
        QFETCH(QString, mainColor);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"QuestionCell/SkinImage", stored}, {"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QCOMPARE(Theme::current().name(), used);
        QCOMPARE(Theme::current().color(), mainColor);
        QCOMPARE(Theme::current().light(), Theme::skinNamed(used)->light);
        QCOMPARE(program.config("QuestionCell/SkinImage"), used);
        QCOMPARE(program.config("QuestionCell/SkinColor"), mainColor);
        // The title bar in the skin's colour.
        QVERIFY(SeenColours::bareIn(w.findChild<QWidget *>("widget_title"), SeenColours::colour(mainColor)));
    }

    // The window's first paint shows the title bar in the skin's colour, whichever skin is
    // stored: the sheet the skin gives the bar after the form is the one painted.
    void titleBarColourAtTheFirstPaint_data()
    {
        QTest::addColumn<QString>("skin");
        for (const Skin &skin : Theme::skins())
            QTest::newRow(qPrintable(skin.name)) << skin.name;
    }
    void titleBarColourAtTheFirstPaint()
    {
        QFETCH(QString, skin);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"QuestionCell/SkinImage", skin}, {"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        MainWidget w;
        ShellTestTools::FirstPaint first(&w);
        w.initStartUp();
        QVERIFY(TestSupport::waitUntil([&first] { return !first.picture.isNull(); }));
        QWidget *bar = w.findChild<QWidget *>("widget_title");
        const QPoint corner = bar->mapTo(&w, QPoint(0, 0));
        const QColor colour = SeenColours::colour(Theme::skinNamed(skin)->color);
        const QList<QPoint> points = SeenColours::bare(bar);
        QVERIFY(points.size() > 100);
        QStringList wrong;
        for (const QPoint &p : points) {
            const QColor seen = first.picture.pixelColor(corner + p);
            if (!SeenColours::alike(seen, colour) && wrong.size() < 5)
                wrong << QStringLiteral("(%1,%2) %3").arg(p.x()).arg(p.y()).arg(seen.name());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // The title bar's captions (the synchronisation box and button) are drawn in the first paint
    // as their form declared them, "font: 75 12pt \"微软雅黑\"", although the bar asks for that
    // face by the name it has on this system: the same picture as with the form's declaration
    // given back to them.
    void captionsAtTheFirstPaintInTheFormsFont()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        MainWidget w;
        ShellTestTools::FirstPaint first(&w);
        w.initStartUp();
        QVERIFY(TestSupport::waitUntil([&first] { return !first.picture.isNull(); }));
        QWidget *captions = w.findChild<QWidget *>("widget_2");
        const QRect area(captions->mapTo(&w, QPoint(0, 0)), captions->size());
        for (const char *name : {"checkBox_autoSynchronise", "pushButton_synchronise"}) {
            auto *caption = w.findChild<QWidget *>(name);
            QVERIFY(caption && caption->isVisible());
            caption->setStyleSheet(caption->styleSheet()
                                   + QStringLiteral("%1{font: 75 12pt \"微软雅黑\";}").arg(caption->metaObject()->className()));
        }
        w.repaint();
        const QImage declared = w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_ARGB32).copy(area);
        const QImage painted = first.picture.copy(area);
        QCOMPARE(painted.size(), declared.size());
        int differing = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x)
                differing += painted.pixel(x, y) != declared.pixel(x, y);
        }
        QCOMPARE(differing, 0);
    }

    // A text asked for by the family DesktopDefaults::uiFamily names is drawn as the same text
    // asked for as "微软雅黑" (the module buttons' captions, the bar's captions), with the
    // substitutes the program installs and with none.
    void uiFamilyDrawsAsTheFormsName_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("substitutes");
        QTest::newRow("module buttons") << 11 << 75 << QStringLiteral("首页题库押题考点阅读更多功能") << true;
        QTest::newRow("bar captions") << 12 << 9 << QStringLiteral("自动同步数据同步") << true;
        QTest::newRow("Latin and digits") << 12 << 50 << QStringLiteral("Ab 2026 考点") << true;
        QTest::newRow("no substitutes") << 11 << 75 << QStringLiteral("首页题库") << false;
    }
    void uiFamilyDrawsAsTheFormsName()
    {
        QFETCH(int, points);
        QFETCH(int, weight);
        QFETCH(QString, text);
        QFETCH(bool, substitutes);
        const QString yahei = QStringLiteral("微软雅黑");
        const QStringList installed = QFont::substitutes(yahei);
        if (!substitutes)
            QFont::removeSubstitutions(yahei);
        const auto drawn = [&](const QString &family) {
            QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.setPen(Qt::white);
            QFont font(family, points);
            font.setWeight(weight);
            painter.setFont(font);
            painter.drawText(image.rect(), Qt::AlignCenter, text);
            return image;
        };
        const QString family = DesktopDefaults::uiFamily();
        const QImage asked = drawn(family);
        const QImage named = drawn(yahei);
        QFont::insertSubstitutions(yahei, installed);
        QVERIFY(asked == named);
        if (!substitutes)
            QCOMPARE(family, yahei);
        else if (!installed.isEmpty() && QFontDatabase().families().contains(installed.first(), Qt::CaseInsensitive))
            QCOMPARE(family.toLower(), installed.first().toLower());
    }

    // The program starts its window in turns of the event loop (startInTurns): what waits in the
    // loop is served before the window is up, and the window's first paint is the picture the
    // start at once (initStartUp) paints; without a bank the subject catalogue comes instead of
    // the window and the start ends there.
    void startInTurns_data()
    {
        QTest::addColumn<QString>("skin"); // "" no bank
        QTest::newRow("first skin") << "blue";
        QTest::newRow("back") << "back";
        QTest::newRow("skin_7") << "skin_7";
        QTest::newRow("no bank: the catalogue") << "";
    }
    void startInTurns()
    {
        QFETCH(QString, skin);
        const QMap<QString, QString> settings{{"QuestionCell/SkinImage", skin}, {"AppModel/IsDataSycnchronization", "0"}};
        QImage atOnce;
        if (!skin.isEmpty()) {
            ProgramFolder program;
            QVERIFY(program.writeConfig(settings));
            QVERIFY(ShellFixtures::makeBank(program.path("data")));
            MainWidget w;
            ShellTestTools::FirstPaint first(&w);
            w.initStartUp();
            QVERIFY(TestSupport::waitUntil([&first] { return !first.picture.isNull(); }));
            atOnce = first.picture;
            ShellFixtures::cleanUp();
            ShellFixtures::resetPublicData();
        }

        ProgramFolder program;
        QVERIFY(program.writeConfig(settings));
        if (!skin.isEmpty())
            QVERIFY(ShellFixtures::makeBank(program.path("data")));
        MainWidget w;
        ShellTestTools::FirstPaint first(&w);
        w.startInTurns();
        bool servedBeforeTheWindow = false;
        bool served = false;
        QTimer::singleShot(0, [&] {
            servedBeforeTheWindow = !w.isVisible() && !catalogue();
            served = true;
        });
        if (skin.isEmpty()) {
            // The step that opens the bank finds none and ends the start with the catalogue:
            // nothing of the window's start follows (no skin stored, no bank opened, no window).
            QVERIFY(TestSupport::waitUntil([] { return catalogue() != nullptr; }));
            QVERIFY(TestSupport::nextTurns());
            QVERIFY(!w.isVisible());
            QCOMPARE(program.config("QuestionCell/SkinImage"), QString());
            QVERIFY(!SqliteClass::getSqliteClass()->isOpen());
            QVERIFY(topLevels<MyMessageBox>().isEmpty());
            return;
        }
        QVERIFY(TestSupport::waitUntil([&first] { return !first.picture.isNull(); }));
        QVERIFY(served);
        QVERIFY(servedBeforeTheWindow);
        QCOMPARE(Theme::current().name(), skin);
        QCOMPARE(first.picture.size(), atOnce.size());
        int differing = 0;
        for (int y = 0; y < atOnce.height(); ++y) {
            for (int x = 0; x < atOnce.width(); ++x)
                differing += first.picture.pixel(x, y) != atOnce.pixel(x, y);
        }
        QCOMPARE(differing, 0);
        // The home screen follows the first paint as it does after the start at once.
        QVERIFY(TestSupport::waitUntil([&w] { return w.findChild<HomePageUpUi *>() != nullptr && w.isHomePageShown(); }));
    }

    void logosByEdition_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<bool>("logoFile");
        QTest::addColumn<QString>("visible");
        QTest::newRow("edition 0") << 0 << true << "label_onlymylogo";
        QTest::newRow("edition 2") << 2 << false << "label_onlymylogo";
        QTest::newRow("edition 1") << 1 << false << "label_mylogo,label_proxy";
        QTest::newRow("edition 5 without Logo/logo.png") << 5 << false << "label_onlymylogo";
        QTest::newRow("edition 5 with Logo/logo.png") << 5 << true << "label_mylogo,label_proxy";
    }
    void logosByEdition()
    {
        QFETCH(int, edition);
        QFETCH(bool, logoFile);
        QFETCH(QString, visible);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Logo/Type", QString::number(edition)}, {"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        if (logoFile) {
            QDir().mkpath(program.path("Logo"));
            SeenColours::plain(QSize(110, 32), QColor(30, 120, 210)).save(program.path("Logo/logo.png"));
        }
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QStringList shown;
        for (const char *name : {"label_mylogo", "label_onlymylogo", "label_proxy"}) {
            if (!w.findChild<QLabel *>(name)->isHidden())
                shown << name;
        }
        shown.sort();
        QCOMPARE(shown.join(','), visible);
        // The partner's logo in the title is the picture in its folder.
        if (edition == 5 && logoFile)
            QVERIFY(SeenColours::showsPicture(SeenColours::grab(w.findChild<QLabel *>("label_proxy")),
                                              SeenColours::plain(QSize(110, 32), QColor(30, 120, 210))));
    }

    void editionAndAgent_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("logoType");
        QTest::addColumn<int>("agentId");
        QTest::newRow("absent") << "<absent>" << 0 << 282;
        QTest::newRow("1384") << "1384" << 1384 << 1384;
        QTest::newRow("not a number") << "abc" << 0 << 282;
    }
    void editionAndAgent()
    {
        QFETCH(QString, stored);
        QFETCH(int, logoType);
        QFETCH(int, agentId);
        ProgramFolder program;
        Settings settings{{"Version/PROGRAM", "13.1"}};
        if (stored != "<absent>")
            settings.insert("Logo/Type", stored);
        QVERIFY(program.writeConfig(settings));
        MainWidget w;
        QCOMPARE(InstalledEdition::current().code(), logoType);
        QCOMPARE(InstalledEdition::current().agentId(), agentId);
        QCOMPARE(PublicData::getPublicData()->version, QStringLiteral("13.1"));
    }

    // The start-up widget fills the shared state from Config.ini and the bank.
    void welcomeFillsSharedState()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"ProxyUI/ProxyButtonText2", QStringLiteral("更多辅导")},
                                     {"ProxyUI/ProxyVelmoraLogo", "1"}, {"Logo/ProxyType", "1"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data/S"),
                                        {{"sysTypeISN", "[ZYYS]"}, {"sysTypeGoods", "H"},
                                         {"sysDataSynchronization", "[]"}},
                                        {"sysKeMu"}, "13800000000", "ID-42"));
        PublicData *d = PublicData::getPublicData();
        d->subjectCode = QStringLiteral("KEEP"); // the bank has no such row: left as it was
        WelcomeWidget welcome;
        QCOMPARE(welcome.init(program.path("data/S")), 2);
        QCOMPARE(d->sysTypeISN, QStringLiteral("[ZYYS]"));
        QCOMPARE(d->subjectTitle, QStringLiteral("测试科目"));
        QCOMPARE(d->sysTypeGoods, QStringLiteral("H"));
        QCOMPARE(d->sysDataSynchronization, QStringLiteral("[]"));
        QCOMPARE(d->subjectCode, QStringLiteral("KEEP"));
        QCOMPARE(Account::current().mobile(), QStringLiteral("13800000000"));
        QCOMPARE(Account::current().idCard(), QStringLiteral("ID-42"));
        QCOMPARE(InstalledEdition::current().proxyButtonText(1), QStringLiteral("更多辅导"));
        QCOMPARE(InstalledEdition::current().proxyLogo(), QStringLiteral("1"));
        QCOMPARE(InstalledEdition::current().proxyType(), 1);
        // No skin is chosen yet: the theme has the skin table's first.
        QCOMPARE(Theme::current().color(), QStringLiteral("95,182,2,255"));
        QVERIFY(QRegularExpression("^[0-9A-F]{32}$").match(Account::current().machineId()).hasMatch());
        QCOMPARE(welcome.findChild<QLabel *>("label_title")->text(), QStringLiteral("测试科目"));
        QVERIFY(SqliteClass::getSqliteClass()->isOpen());
        QVERIFY(SqliteClass::getSqliteClass()->questionType(1));
    }

    void readOnlyFilesMadeWritable()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"Logo/Type", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        const QString bank = program.path("data/DarezedAD.db");
        for (const QString &path : {bank, program.path("Config.ini")})
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        WelcomeWidget welcome;
        QCOMPARE(welcome.init(program.path("data")), 2);
        for (const QString &path : {bank, program.path("Config.ini")})
            QVERIFY(QFileInfo(path).permissions() & QFile::WriteOwner);
        QVERIFY(m_log->contains(QStringLiteral("修改文件属性成功.")));
        // A missing file: only the failure line.
        m_log->clear();
        welcome.setFileAttributeNormal(program.path("missing.db"));
        QVERIFY(m_log->contains(QStringLiteral("修改文件属性失败.")));
    }

    void navigationAfterStart()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        // The home screen comes first; the question-bank module, selected in the navigation, is
        // made only when it is first shown.
        auto *up = w.findChild<HomePageUpUi *>();
        QVERIFY(up && up->isVisible());
        QVERIFY(!w.findChild<QuestionsMainUI *>());
        QVERIFY(w.findChild<NavigateButton *>("button_Questions")->isSelected());
        // A click makes a module in one turn of the event loop and shows it in the next.
        emit up->moduleChosen(ModuleId::Questions);
        auto *questions = w.findChild<QuestionsMainUI *>();
        QVERIFY(questions && !questions->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(questions->isVisible(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(up->geometry().bottom() <= 20, TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(questions->allPagesMade(), TestSupport::kWaitGuardMs);
        w.showModule(ModuleId::Home);
        QTRY_COMPARE_WITH_TIMEOUT(up->geometry().top(), 0, TestSupport::kWaitGuardMs);
        QVERIFY(questions->isVisible());

        // A module from the home screen: its page replaces the question bank, the overlay leaves.
        emit up->moduleChosen(ModuleId::CircledPapers);
        PaperPage *circled = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((circled = w.findChild<PaperPage *>("circledPaperPage")) && circled->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(!questions->isVisible());
        QVERIFY(w.findChild<NavigateButton *>("button_circledPaper")->isSelected());
        QVERIFY(!w.findChild<NavigateButton *>("button_Questions")->isSelected());
        QTRY_VERIFY_WITH_TIMEOUT(up->geometry().bottom() <= 20, TestSupport::kWaitGuardMs);

        // Home: the overlay comes back over the page, which stays.
        w.showModule(ModuleId::Home);
        QVERIFY(circled->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(up->geometry().top(), 0, TestSupport::kWaitGuardMs);
        // The same module again: the page is shown once more.
        w.showModule(ModuleId::TestSites);
        w.showModule(ModuleId::TestSites);
        QCOMPARE(w.findChildren<ReadTestSitesUi *>().size(), 1);
        QVERIFY(w.findChild<ReadTestSitesUi *>()->isVisible());
    }

    // A bank as a package installs it, without the data layer's indexes: the window comes first
    // and the indexes are built after its first paint, off the GUI thread, the strip along the
    // window's bottom telling how far; the pages read the bank while the build is held at its
    // first index and after it; the strip goes when the build ends, with every index made.
    void indexesBuiltAfterTheWindow()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}, {"Remove/Type", "2"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data")));
        IndexHold::arm();
        struct Release {
            ~Release()
            {
                IndexHold::release();
                BankWriter::instance().finish(30000);
                IndexHold::disarm();
            }
        } releaseAtEnd;
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(w.isVisible());
        QVERIFY(TestSupport::waitUntil([] { return IndexHold::isHolding(); }));
        QCOMPARE(ourIndexes(), 0);
        QVERIFY(w.indexBuild()->isRunning());

        auto *bar = w.findChild<IndexBuildBar *>();
        QVERIFY(bar);
        QVERIFY(TestSupport::waitUntil([bar] { return bar->isVisible(); }));
        QCOMPARE(bar->built(), 0);
        QVERIFY2(bar->total() >= 7, qPrintable(QString::number(bar->total())));
        QVERIFY(bar->text().startsWith(QStringLiteral("正在整理题库")));
        // Over the home screen in its place, painted in the skin's colour along the bottom edge.
        auto *down = w.findChild<HomePageDownUi *>();
        QVERIFY(down);
        QVERIFY(TestSupport::waitUntil([&w, down] { return down->isVisible() && down->geometry().bottom() >= w.height() - 1; }));
        QVERIFY(TestSupport::nextTurns());
        const QImage overHome = w.grab().toImage();
        QCOMPARE(overHome.pixelColor(8, w.height() - IndexBuildBar::kHeight / 2).rgb(), Theme::current().mainColor().rgb());

        // The pages read the bank meanwhile: the question bank's home page lists its rows, and
        // the module makes its other pages only after that.
        auto *up = w.findChild<HomePageUpUi *>();
        QVERIFY(up);
        emit up->moduleChosen(ModuleId::Questions);
        QuestionsMainUI *questions = nullptr;
        QVERIFY(TestSupport::waitUntil([&] {
            questions = w.findChild<QuestionsMainUI *>();
            return questions && questions->isVisible() && questions->allPagesMade();
        }));
        QVERIFY(IndexHold::isHolding());
        // Along the bottom edge, over the page, painted in the skin's colour.
        QVERIFY(TestSupport::nextTurns());
        QCOMPARE(bar->geometry(), QRect(0, w.height() - IndexBuildBar::kHeight, w.width(), IndexBuildBar::kHeight));
        const QImage shot = w.grab().toImage();
        QCOMPARE(shot.pixelColor(8, w.height() - IndexBuildBar::kHeight / 2).rgb(), Theme::current().mainColor().rgb());

        IndexHold::release();
        QVERIFY(TestSupport::waitUntil([&w] { return !w.indexBuild()->isRunning(); }));
        QVERIFY(!bar->isVisible());
        QVERIFY(ourIndexes() >= 7);
        // And after it: the home page reads its counts and rows again.
        HomePageWidget *home = questions->homePage();
        QVERIFY(home);
        home->initData();
        QVERIFY(home->isLoading());
        QVERIFY(TestSupport::waitUntil([home] { return !home->isLoading(); }));

        // A bank put in its place (a restore, a repair) may lack them again: the window builds
        // them again, the strip telling of it.
        const int built = ourIndexes();
        QStringList names;
        {
            BankResult<BankStatement> q = SqliteClass::getSqliteClass()->run(
                QStringLiteral("select name from sqlite_master where type='index' and name like 'sd!_%' escape '!'"));
            while (q && q->next())
                names << q->value(0).toString();
        }
        for (const QString &name : qAsConst(names))
            QVERIFY(SqliteClass::getSqliteClass()->execSql(QStringLiteral("drop index %1").arg(name)));
        QCOMPARE(ourIndexes(), 0);
        IndexHold::arm();
        emit SqliteClass::getSqliteClass()->bankReplaced();
        QVERIFY(TestSupport::waitUntil([] { return IndexHold::isHolding(); }));
        QVERIFY(TestSupport::waitUntil([bar] { return bar->isVisible(); }));
        QCOMPARE(bar->built(), 0);
        IndexHold::release();
        QVERIFY(TestSupport::waitUntil([&w] { return !w.indexBuild()->isRunning(); }));
        QVERIFY(!bar->isVisible());
        QCOMPARE(ourIndexes(), built);
    }

    // Dialogs opened on each use replace the previous one instead of piling up.
    void dialogsAreReplaced()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data"), {{"sysKeMu", "K"}}));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        for (int i = 0; i < 3; ++i) {
            QMetaObject::invokeMethod(&w, "on_pushButton_synchronise_clicked");
            w.run(MainCommand::SubjectCatalogue);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(topLevels<DataSynchronizationDialog>(false).size(), 1);
        QCOMPARE(topLevels<SelectSubjectsDialog>(false).size(), 1);
        QCOMPARE(catalogue()->loadMode(), SelectSubjectsDialog::Load::Catalogue);
    }

    // Exit: confirmation, the synchronisation when the box is ticked, then the fade-out and the
    // close. (Runs last: the close ends the application's event loop.)
    void exitAfterConfirmation_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("synchronises");
        QTest::newRow("box unticked") << "0" << false;
        QTest::newRow("box ticked") << "1" << true;
    }
    void exitAfterConfirmation()
    {
        QFETCH(QString, stored);
        QFETCH(bool, synchronises);
        ShellFixtures::SyncService sync;
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"AppModel/IsDataSycnchronization", stored}, {"WebServices/SyncHost", sync.host()}}));
        QVERIFY(ShellFixtures::makeBank(program.path("data"), {{"sysKeMu", "K"}}));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QTRY_COMPARE_WITH_TIMEOUT(topLevels<DataSynchronizationDialog>().size(), 0, TestSupport::kWaitGuardMs);

        w.findChild<QPushButton *>("pushButton_exit")->click();
        const auto confirmations = topLevels<ChoiceDialog>();
        QCOMPARE(confirmations.size(), 1);
        ChoiceDialog *confirm = confirmations.first();
        QCOMPARE(confirm->findChild<QLabel *>("label_message")->text(), QStringLiteral("确定要退出程序吗？"));
        // Cancel keeps the program open.
        confirm->findChild<QPushButton *>("pushButton_cancel")->click();
        QTest::qWait(600); // on purpose: the window stays for longer than a fade-out takes
        QVERIFY(w.isVisible());

        w.findChild<QPushButton *>("pushButton_exit")->click();
        confirm->findChild<QPushButton *>("pushButton_save")->click();
        // With the box ticked the synchronisation runs first; its report lets the exit go on.
        QCOMPARE(topLevels<DataSynchronizationDialog>().size(), synchronises ? 1 : 0);
        QVERIFY(w.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(w.windowOpacity() < 0.1);
    }

    // The window icon takes the small pictures of the icon file, as a title bar shows them.
    void windowIconOfTheIconFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("the program's icon (16, 32, 48 and 256)") << "program" << QList<QSize>{{16, 16}, {32, 32}, {48, 48}};
        QTest::newRow("only a large picture") << "large" << QList<QSize>{{256, 256}};
        QTest::newRow("a picture of one size") << "png" << QList<QSize>{{32, 32}};
        QTest::newRow("missing") << "missing" << QList<QSize>{};
        QTest::newRow("not a picture") << "text" << QList<QSize>{};
    }
    void windowIconOfTheIconFile()
    {
        QFETCH(QString, kind);
        QFETCH(QList<QSize>, sizes);
        QTemporaryDir dir;
        QString file = dir.filePath("kestra.ico");
        QImage picture(kind == "large" ? 256 : 32, kind == "large" ? 256 : 32, QImage::Format_ARGB32);
        picture.fill(qRgba(200, 40, 40, 255));
        if (kind == "program")
            file = qEnvironmentVariable("SD_SOURCE_DIR") + "/shell/kestra.ico";
        else if (kind == "large")
            QVERIFY(picture.save(file, "ICO"));
        else if (kind == "png")
            QVERIFY(picture.save(file, "PNG"));
        else if (kind == "text") {
            QFile text(file);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("no picture");
        }
        const QIcon icon = StudyApplication::windowIcon(file);
        QCOMPARE(icon.availableSizes(), sizes);
        QCOMPARE(icon.isNull(), sizes.isEmpty());
        for (const QSize &size : sizes)
            QCOMPARE(icon.pixmap(size).size(), size);
    }

    // Started from anywhere, the program works in its own folder.
    void programFolderBecomesCurrent()
    {
        const QString before = QDir::currentPath();
        QDir::setCurrent(QDir::rootPath());
        QTranslator translator;
        StudyApplication::prepareApplication(translator);
        QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
        QVERIFY(!translator.isEmpty());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QCoreApplication::removeTranslator(&translator);
        QDir::setCurrent(before);
    }
};

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
