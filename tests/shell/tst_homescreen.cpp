// The home screen (upper and lower part), its link list against the test HTTP server, the tile
// grid and its tiles.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include "core/SettingStore.h"
#include "core/InstalledEdition.h"
#include "core/ModuleSet.h"
#include "shell/AddDataCell.h"
#include "widgets/AddDataItem.h"
#include "core/BankReader.h"
#include "shell/HomePageDownUi.h"
#include "shell/HomePageUpUi.h"
#include "shell/NormalAppForm.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "SeenColours.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "core/SqliteClass.h"
#include "TestHttpServer.h"
#include "widgets/DecodedPicture.h"
#include "widgets/GreyPicture.h"
#include "widgets/HoverPictures.h"
#include "widgets/MyMessageBox.h"
#include "widgets/Theme.h"
#include "EventWait.h"

using ShellFixtures::ProgramFolder;
using Settings = QMap<QString, QString>;

// The main window as the home screen sees it: the slots its window buttons, menu and tiles use.
class WindowHost : public QWidget
{
    Q_OBJECT
public:
    QStringList calls;
    QList<MainCommand> menuCommands;
    QList<QPair<int, int>> tiles;
public slots:
    void on_pushButton_skin_clicked() { calls << "skin"; }
    void on_pushButton_max_clicked() { calls << "max"; }
    void on_pushButton_min_clicked() { calls << "min"; }
    void on_pushButton_exit_clicked() { calls << "exit"; }
    void receiveCommand(MainCommand command) { menuCommands << command; }
    void receiveCellPress(int type, int id) { tiles << qMakePair(type, id); }
};

namespace {
const char *const kLinkButtons[] = {"toolButton_link1",   "toolButton_link2", "toolButton_link3", "toolButton_link4",
                                    "toolButton_link5", "toolButton_link6", "toolButton_link7", "toolButton_link8"};
const QStringList kDefaultCaptions{"中国卫计委", "国家医学考试网", "世界卫生组织", "丁香园",
                                   "中华医学会", "中国卫生人才网", "中国药学会", "万方医学网"};

QStringList visibleLinks(HomePageDownUi &down)
{
    QStringList captions;
    for (const char *name : kLinkButtons) {
        auto *button = down.findChild<QToolButton *>(name);
        if (button && !button->isHidden())
            captions << button->text();
    }
    return captions;
}

QByteArray linkReply(int count, const QByteArray &status = "\"0\"")
{
    QByteArray entries;
    for (int i = 1; i <= count; ++i)
        entries += (i > 1 ? "," : "") + QStringLiteral("{\"name\":\"网站%1\",\"url\":\"https://link%1.example.org/\"}").arg(i).toUtf8();
    return "{\"status\":" + status + ",\"msg\":[" + entries + "]}";
}

QVector<AddDataItem> makeItems(int count)
{
    QVector<AddDataItem> items;
    for (int i = 0; i < count; ++i) {
        AddDataItem item;
        item.id = i;
        item.type = i % 2;
        item.name = QStringLiteral("功能%1").arg(i);
        item.iconPath = QStringLiteral(":/MoveFuntions/images/MoveFuntions/shujuxiufu_normal.png");
        items << item;
    }
    return items;
}

void press(QWidget *w, const QPoint &at, bool down)
{
    if (down)
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    else
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

// The home screen's background widget painted over black, as its window background.
QImage paintedBackground(QWidget *background)
{
    QImage painted(background->size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::black);
    background->render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return painted;
}

using TestSupport::nextTurns;

// An upper home screen of the main window's size on the skin colour 38,120,200, shown, and its
// background widget; false where it did not come up.
bool showUpper(HomePageUpUi &up, QWidget *&background)
{
    Theme::current().useColor(QStringLiteral("38,120,200,255"));
    up.resize(1078, 600);
    background = up.findChild<QWidget *>("widget");
    if (!background)
        return false;
    up.show();
    return QTest::qWaitForWindowExposed(&up);
}

// The largest difference of a colour channel between painted and the background picture as the
// border image painted it (over the skin colour 38,120,200) at painted's size.
int worstToBorderImage(const QImage &painted)
{
    QWidget reference;
    reference.setObjectName("widget");
    reference.setStyleSheet("#widget{border-image: url(:/MainHomePage/images/MainHomePage/mainhomepage_bk.png);"
                            "background-color: rgba(38,120,200,255);}");
    reference.resize(painted.size());
    const QImage expected = paintedBackground(&reference);
    int worst = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = painted.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            worst = qMax(worst, qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
        }
    }
    return worst;
}

// An upper home screen shown (showUpper) with its background painted as the border image was,
// and the decoded picture let go (it goes at the next turn); false where any of it fails.
bool showUpperPainted(HomePageUpUi &up, QWidget *&background)
{
    return showUpper(up, background) && worstToBorderImage(paintedBackground(background)) <= 2 && nextTurns();
}
} // namespace

class tst_HomeScreen : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;

    // The picture a test puts into Logo/ under the name: one colour of its own per name, so that
    // where it is seen tells which it is.
    static QImage picture(const QString &name)
    {
        const uint hash = qHash(name);
        return SeenColours::plain(QSize(10, 10), QColor(40 + hash % 180, 40 + (hash / 180) % 180, 40 + (hash / 32400) % 180));
    }

    // A bank folder opened as the current bank, with the link-list keys.
    void openBank(ProgramFolder &program, const Settings &rows = {})
    {
        QVERIFY(ShellFixtures::makeBank(program.path("data"), rows));
        QCOMPARE(SqliteClass::getSqliteClass()->openDatabase(program.path("data"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).state, SqliteClass::OpenState::Opened);
    }

    // The upper home screen in a host window of the program's size, on screen; null when it did
    // not show.
    static HomePageUpUi *shownUpper(WindowHost &host)
    {
        auto *up = new HomePageUpUi(&host);
        host.resize(1078, 600);
        up->resize(1078, 600);
        host.show();
        return QTest::qWaitForWindowExposed(&host) ? up : nullptr;
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        qRegisterMetaType<ModuleId>();
        qRegisterMetaType<MainCommand>();
        QVERIFY(m_server.start());
    }
    void init()
    {
        ShellFixtures::resetPublicData();
        m_server.clearRoutes();
        m_server.clearRequests();
    }
    void cleanup() { ShellFixtures::cleanUp(); }

    // ---- upper part ----------------------------------------------------------------------

    // Module flags → picture buttons, with fillers (repair, about, backup) when there are few.
    void upperModuleButtons_data()
    {
        // Question bank, predicted papers, video, secret papers, test sites, circled papers as 0/1
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("shown");
        QTest::newRow("all six") << "111111" << "pushButton_questionBank,pushButton_predictedPapers,pushButton_video,pushButton_secretPapers,pushButton_testSites,pushButton_circledPapers,pushButton_moreFunctions";
        QTest::newRow("five") << "111110" << "pushButton_questionBank,pushButton_predictedPapers,pushButton_video,pushButton_secretPapers,pushButton_testSites,pushButton_moreFunctions";
        QTest::newRow("four") << "110110" << "pushButton_questionBank,pushButton_predictedPapers,pushButton_secretPapers,pushButton_testSites,pushButton_website,pushButton_moreFunctions";
        QTest::newRow("three") << "100011" << "pushButton_questionBank,pushButton_testSites,pushButton_circledPapers,pushButton_website,pushButton_about,pushButton_moreFunctions";
        QTest::newRow("two") << "100001" << "pushButton_questionBank,pushButton_circledPapers,pushButton_website,pushButton_about,pushButton_beifen,pushButton_moreFunctions";
        QTest::newRow("one") << "100000" << "pushButton_questionBank,pushButton_website,pushButton_about,pushButton_beifen,pushButton_moreFunctions";
        QTest::newRow("none") << "000000" << "pushButton_website,pushButton_about,pushButton_beifen,pushButton_moreFunctions";
    }
    void upperModuleButtons()
    {
        QFETCH(QString, flags);
        QFETCH(QString, shown);
        const Module order[] = {Module::QuestionBank, Module::PredictedPapers, Module::Video,
                                Module::SecretPapers, Module::TestSites,    Module::CircledPapers};
        for (int i = 0; i < 6; ++i)
            ModuleSet::current().set(order[i], flags.at(i) == '1');
        HomePageUpUi up;
        QStringList visible;
        for (const char *name : {"pushButton_questionBank", "pushButton_predictedPapers", "pushButton_video", "pushButton_secretPapers", "pushButton_testSites", "pushButton_circledPapers",
                                 "pushButton_website", "pushButton_about", "pushButton_beifen", "pushButton_moreFunctions"})
            if (!up.findChild<QPushButton *>(name)->isHidden())
                visible << name;
        QCOMPARE(visible.join(','), shown);
    }

    // Every module picture names its module, every other button its command; the window
    // buttons reach the main window.
    void upperButtonIds()
    {
        WindowHost host;
        auto *up = new HomePageUpUi(&host);
        QSignalSpy modules(up, &HomePageUpUi::moduleChosen);
        QSignalSpy commands(up, &HomePageUpUi::commandChosen);
        const QList<QPair<const char *, ModuleId>> pictures = {
            {"pushButton_questionBank", ModuleId::Questions},    {"pushButton_predictedPapers", ModuleId::PredictedPapers},
            {"pushButton_circledPapers", ModuleId::CircledPapers}, {"pushButton_video", ModuleId::Video},
            {"pushButton_secretPapers", ModuleId::SecretPapers},   {"pushButton_testSites", ModuleId::TestSites},
            {"pushButton_moreFunctions", ModuleId::MoreFunctions}};
        QList<ModuleId> expectedModules;
        for (const auto &button : pictures) {
            up->findChild<QPushButton *>(button.first)->click();
            expectedModules << button.second;
        }
        const QList<QPair<const char *, MainCommand>> buttons = {
            {"pushButton_yijianfankui", MainCommand::Feedback}, {"pushButton_subjectName", MainCommand::SubjectCatalogue},
            {"pushButton_chooseSubject", MainCommand::SubjectCatalogue}, {"pushButton_setExamTime", MainCommand::ExamDate},
            {"pushButton_about", MainCommand::About}, {"pushButton_beifen", MainCommand::Backup},
            {"pushButton_website", MainCommand::Repair}};
        QList<MainCommand> expectedCommands;
        for (const auto &button : buttons) {
            up->findChild<QPushButton *>(button.first)->click();
            expectedCommands << button.second;
        }
        QList<ModuleId> sentModules;
        for (const auto &args : modules)
            sentModules << args.at(0).value<ModuleId>();
        QCOMPARE(sentModules, expectedModules);
        QList<MainCommand> sentCommands;
        for (const auto &args : commands)
            sentCommands << args.at(0).value<MainCommand>();
        QCOMPARE(sentCommands, expectedCommands);
        for (const char *name : {"pushButton_skin", "pushButton_max", "pushButton_min", "pushButton_exit"})
            up->findChild<QPushButton *>(name)->click();
        QCOMPARE(host.calls, (QStringList{"skin", "max", "min", "exit"}));

        up->initConfigMenu(0, {"切换科目", "数据备份", "意见反馈", "关于软件", "数据修复", "数据同步"});
        connect(up, &HomePageUpUi::commandChosen, &host, &WindowHost::receiveCommand);
        const auto actions = up->findChild<QPushButton *>("pushButton_config")->menu()->actions();
        QCOMPARE(actions.size(), 6);
        for (QAction *action : actions)
            action->trigger();
        QCOMPARE(host.menuCommands, (QList<MainCommand>{MainCommand::SubjectCatalogue, MainCommand::Backup, MainCommand::Feedback,
                                                        MainCommand::About, MainCommand::Repair, MainCommand::Synchronise}));
    }

    void upperLogos_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QStringList>("files"); // in Logo/
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("page");
        QTest::newRow("edition 0") << 0 << QStringList{"logo.png"} << "label_onlymylogo" << 0;
        QTest::newRow("edition 2") << 2 << QStringList() << "label_onlymylogo" << 0;
        QTest::newRow("edition 1 never looks for the file") << 1 << QStringList() << "label_mylogo,label_proxy" << 0;
        QTest::newRow("edition 7 with logo") << 7 << QStringList{"logo.png", "about_normal.png"} << "label_mylogo,label_proxy" << 0;
        QTest::newRow("edition 7 without logo") << 7 << QStringList() << "label_onlymylogo" << 0;
        QTest::newRow("new logo pair") << 0 << QStringList{"label_proxy_new.png"} << "label_onlymylogo" << 1;
    }
    void upperLogos()
    {
        QFETCH(int, edition);
        QFETCH(QStringList, files);
        QFETCH(QString, shown);
        QFETCH(int, page);
        ProgramFolder program;
        QDir().mkpath(program.path("Logo"));
        for (const QString &file : files)
            QVERIFY(picture(file).save(program.path("Logo/" + file)));
        InstalledEdition::current().setCode(edition);
        PublicData::getPublicData()->subjectTitle = QStringLiteral("中医执业医师");
        HomePageUpUi up;
        up.resize(1078, 420);
        up.show();
        QVERIFY(QTest::qWaitForWindowExposed(&up));
        QStringList visible;
        for (const char *name : {"label_mylogo", "label_onlymylogo", "label_proxy"})
            if (!up.findChild<QLabel *>(name)->isHidden())
                visible << name;
        QCOMPARE(visible.join(','), shown);
        QCOMPARE(up.findChild<QStackedWidget *>("stackedWidget")->currentIndex(), page);
        QCOMPARE(up.findChild<QPushButton *>("pushButton_subjectName")->text(), QStringLiteral("中医执业医师"));
        // The partner's logo is the picture in its folder.
        if (shown.contains("label_proxy") && edition != 1)
            QVERIFY(SeenColours::showsPicture(SeenColours::grab(up.findChild<QLabel *>("label_proxy")), picture("logo.png")));
        // The about tile shows the partner's picture from its folder, else the program's own.
        QPushButton *about = up.findChild<QPushButton *>("pushButton_about");
        const QImage aboutPicture = files.contains("about_normal.png")
            ? picture("about_normal.png")
            : QImage(QStringLiteral(":/MainHomePage/images/MainHomePage/about_normal.png"));
        QVERIFY(SeenColours::showsPictureExactly(SeenColours::grab(about), SeenColours::stretched(aboutPicture, about->size())));
        if (page == 1)
            QVERIFY(SeenColours::showsPicture(SeenColours::grab(up.findChild<QLabel *>("label_proxy_new")),
                                              picture("label_proxy_new.png")));
    }

    // The style sheet of a picture button without the rules of the pointer's states.
    void pointerRulesLeft_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("left");
        const QString normal = "QPushButton{border-image: url(:/a_normal.png);background-color: transparent;}";
        QTest::newRow("no rules of the pointer") << normal << normal;
        QTest::newRow("hover") << normal + "QPushButton:hover{border-image: url(:/a_hover.png);}" << normal;
        QTest::newRow("hover and pressed") << normal + "QPushButton:hover{border-image: url(:/h.png);}QPushButton:pressed{border-image: url(:/p.png);}"
                                           << normal;
        QTest::newRow("with another state") << "QPushButton:pressed:!checked{color: red;}" + normal << normal;
        QTest::newRow("a sub-control stays") << normal + "QPushButton::menu-indicator{\n\t image:None;}QPushButton:hover{border-image: url(:/h.png);}"
                                             << normal + "QPushButton::menu-indicator{\n\t image:None;}";
        QTest::newRow("not hovered stays") << "QPushButton:!hover{color: red;}" << "QPushButton:!hover{color: red;}";
        QTest::newRow("declarations alone") << "border-image: url(:/a.png);" << "border-image: url(:/a.png);";
    }
    void pointerRulesLeft()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, left);
        QCOMPARE(HoverPictures::withoutPointerRules(sheet), left);
    }

    // The tiles' hover pictures wait for the pointer: a tile looks as its whole style sheet draws
    // it, and has that sheet back when the pointer first enters it.
    void upperHoverPicturesOnFirstHover()
    {
        ModuleSet::current().set(Module::QuestionBank, true);
        WindowHost host;
        HomePageUpUi *up = shownUpper(host);
        QVERIFY(up);
        auto *tile = up->findChild<QPushButton *>("pushButton_questionBank");
        QVERIFY(!tile->styleSheet().contains(":hover"));
        const QImage normal(QStringLiteral(":/MainHomePage/images/MainHomePage/tiku_normal.png"));
        const QImage hover(QStringLiteral(":/MainHomePage/images/MainHomePage/tiku_hover.png"));
        // Seen in its window: the tile's picture, not yet the raised card of the pointer's one.
        const QImage seenBefore = SeenColours::grab(tile);
        QVERIFY(SeenColours::showsPictureExactly(seenBefore, normal));
        QVERIFY(!SeenColours::showsPictureExactly(seenBefore, hover));
        const QImage before = tile->grab().toImage();

        QTest::mouseMove(tile, tile->rect().center());
        QVERIFY(tile->underMouse());
        QVERIFY(TestSupport::waitUntil([&] { return SeenColours::showsPictureExactly(SeenColours::grab(tile), hover); }));
        // The pointer gone, the tile's own picture is back.
        QTest::mouseMove(&host, QPoint(host.width() + 5, host.height() + 5));
        QVERIFY(TestSupport::waitUntil([&] { return !tile->underMouse() && SeenColours::showsPictureExactly(SeenColours::grab(tile), normal); }));

        // Not under the pointer, a button with the whole sheet looks as the tile did.
        QPushButton whole;
        whole.setStyleSheet(tile->styleSheet());
        whole.setFixedSize(tile->size());
        whole.setText(tile->text());
        whole.setFont(tile->font());
        QCOMPARE(whole.grab().toImage().convertToFormat(before.format()), before);
    }

    // A tile given the focus at start keeps its deferred sheet (the focus alone changes nothing
    // drawn); the first key on it brings the whole sheet back before the key works.
    void upperPressedPictureOnFirstKey()
    {
        ModuleSet::current().set(Module::QuestionBank, true);
        WindowHost host;
        HomePageUpUi *up = shownUpper(host);
        QVERIFY(up);
        auto *tile = up->findChild<QPushButton *>("pushButton_questionBank");
        host.activateWindow();
        tile->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(tile->hasFocus(), TestSupport::kWaitGuardMs);
        QVERIFY(!tile->styleSheet().contains(":hover"));

        QSignalSpy clicked(up, &HomePageUpUi::moduleChosen);
        QTest::keyPress(tile, Qt::Key_Space);
        QVERIFY(tile->styleSheet().contains("QPushButton:hover{border-image: url(:/MainHomePage/images/MainHomePage/tiku_hover.png);}"));
        QVERIFY(tile->isDown());
        QTest::keyRelease(tile, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().value<ModuleId>(), ModuleId::Questions);
    }

    // The tiles left hidden (here the fillers: every module is there) name no picture until they
    // are shown; shown, a tile has its whole sheet and looks as a tile with that sheet does.
    void hiddenTilePicturesWhenShown()
    {
        for (Module module : {Module::QuestionBank, Module::PredictedPapers, Module::Video, Module::SecretPapers,
                              Module::TestSites, Module::CircledPapers})
            ModuleSet::current().set(module, true);
        WindowHost host;
        auto *up = new HomePageUpUi(&host);
        host.resize(1078, 600);
        up->resize(1078, 600);
        auto *backup = up->findChild<QPushButton *>("pushButton_beifen");
        QVERIFY(backup->isHidden());
        QVERIFY(backup->styleSheet().isEmpty());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(backup->styleSheet().isEmpty());

        backup->show();
        QVERIFY(!backup->styleSheet().contains(":hover")); // the pointer's pictures still wait for it
        QTRY_VERIFY_WITH_TIMEOUT(backup->isVisible(), TestSupport::kWaitGuardMs);
        // Seen in its window with its picture.
        const QImage beifeng(":/MainHomePage/images/MainHomePage/beifeng_normal.png");
        QVERIFY(SeenColours::showsPictureExactly(SeenColours::grab(backup), SeenColours::stretched(beifeng, backup->size())));
        const QImage shown = backup->grab().toImage();
        QPushButton whole;
        whole.setStyleSheet(backup->styleSheet());
        whole.setFixedSize(backup->size());
        whole.setText(backup->text());
        whole.setFont(backup->font());
        QCOMPARE(whole.grab().toImage().convertToFormat(shown.format()), shown);
    }

    // The background picture is painted over the skin colour as the border image was.
    void upperBackgroundAsBorderImage()
    {
        HomePageUpUi up;
        QWidget *background = nullptr;
        QVERIFY(showUpper(up, background));
        const QImage painted = paintedBackground(background);
        const int worst = worstToBorderImage(painted);
        QVERIFY2(worst <= 2, qPrintable(QString("largest difference of a channel: %1").arg(worst)));
        QVERIFY(painted != QImage(painted.size(), painted.format())); // something was painted
        // Its grey shades are kept in two bytes per pixel, not in the painter's four.
        QCOMPARE(up.shownBackgroundSize(), background->size());
        QCOMPARE(up.shownBackgroundBytes(), 2 * background->width() * background->height());
    }

    // The picture is stretched once for the widget's size and the decoded one let go: a new size
    // (the window maximised, a second home screen of another size) is painted from the picture
    // decoded again, as the border image was, not from the stretch of the old size.
    void upperBackgroundFollowsSize()
    {
        HomePageUpUi up;
        QWidget *background = nullptr;
        QVERIFY2(showUpperPainted(up, background), "first size");
        const QSize first = background->size();
        up.resize(1366, 740);
        QVERIFY(TestSupport::waitUntil([&] { return background->size() != first; }));
        QVERIFY2(worstToBorderImage(paintedBackground(background)) <= 2, "after a resize");
        // A second home screen of the first size, with the picture let go again.
        QVERIFY(nextTurns());
        HomePageUpUi other;
        other.resize(1078, 600);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        auto *otherBackground = other.findChild<QWidget *>("widget");
        QVERIFY(otherBackground);
        QVERIFY2(worstToBorderImage(paintedBackground(otherBackground)) <= 2, "a second home screen");
    }

    // While the home screen slides its size changes from frame to frame: each size is stretched
    // from the picture decoded once for the slide, not decoded again for every frame; once the
    // slide is over the decoded picture goes and a new size decodes it again.
    void upperBackgroundKeptWhileSliding()
    {
        HomePageUpUi up;
        QWidget *background = nullptr;
        QVERIFY2(showUpperPainted(up, background), "first size");
        const int decoded = HomePageUpUi::backgroundDecodes();
        up.holdBackground(true);
        for (const int height : {560, 480, 400}) {
            const QSize before = background->size();
            up.resize(1078, height);
            QVERIFY(TestSupport::waitUntil([&] { return background->size() != before; }));
            QVERIFY2(worstToBorderImage(paintedBackground(background)) <= 2, qPrintable(QString::number(height)));
            QVERIFY(nextTurns());
        }
        QCOMPARE(HomePageUpUi::backgroundDecodes(), decoded + 1);
        up.holdBackground(false);
        QVERIFY(nextTurns());
        const QSize last = background->size();
        up.resize(1078, 600);
        QVERIFY(TestSupport::waitUntil([&] { return background->size() != last; }));
        QVERIFY2(worstToBorderImage(paintedBackground(background)) <= 2, "after the slide");
        QCOMPARE(HomePageUpUi::backgroundDecodes(), decoded + 2);
    }

    // In a window the background is no part of the first paint (the home screen slides in after
    // it): its decoding starts once the window has been painted, and the first paint of the home
    // screen takes it. A home screen of its own starts it when it is made.
    void upperBackgroundAfterTheWindowsFirstPaint()
    {
        {
            HomePageUpUi alone;
            QWidget *background = nullptr;
            QVERIFY2(showUpperPainted(alone, background), "a home screen of its own");
        }
        QVERIFY(!HomePageUpUi::backgroundPrepared());
        QWidget window;
        window.resize(1078, 600);
        auto *up = new HomePageUpUi(&window);
        up->resize(1078, 420);
        QVERIFY(nextTurns());
        QVERIFY2(!HomePageUpUi::backgroundPrepared(), "decoded before the window's first paint");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(TestSupport::waitUntil([] { return HomePageUpUi::backgroundPrepared(); }));
        auto *background = up->findChild<QWidget *>("widget");
        QVERIFY(background);
        QVERIFY2(worstToBorderImage(paintedBackground(background)) <= 2, "in a window");
        QVERIFY(nextTurns());
        QVERIFY(!HomePageUpUi::backgroundPrepared());
        HomePageUpUi alone;
        QVERIFY(HomePageUpUi::backgroundPrepared());
        QVERIFY(showUpper(alone, background));
        QVERIFY2(worstToBorderImage(paintedBackground(background)) <= 2, "a home screen of its own, again");
    }

    // The pictures decoded on a thread for painting (the background, the title bar's strips) are
    // premultiplied as Qt's conversion does it, to the bit: straight alpha of every kind, the
    // pictures themselves, and formats left to Qt's conversion.
    void picturesPremultipliedAsQtDoes_data()
    {
        QTest::addColumn<QImage>("picture");
        QImage straight(8, 3, QImage::Format_ARGB32);
        const QRgb pixels[] = {qRgba(0, 0, 0, 0),       qRgba(255, 255, 255, 0), qRgba(255, 255, 255, 255),
                               qRgba(12, 200, 77, 255), qRgba(255, 255, 255, 1), qRgba(255, 0, 128, 254),
                               qRgba(1, 2, 3, 128),     qRgba(200, 100, 50, 127)};
        for (int y = 0; y < straight.height(); ++y) {
            for (int x = 0; x < straight.width(); ++x)
                straight.setPixel(x, y, pixels[x] ^ (uint(y) * 0x00010203u));
        }
        QTest::newRow("straight alpha") << straight;
        QImage ramp(256, 256, QImage::Format_ARGB32);
        for (int a = 0; a < 256; ++a) {
            for (int c = 0; c < 256; ++c)
                ramp.setPixel(c, a, qRgba(c, 255 - c, (c * 7) & 0xff, a));
        }
        QTest::newRow("every alpha of every channel value") << ramp;
        QTest::newRow("background") << QImage(":/MainHomePage/images/MainHomePage/mainhomepage_bk.png");
        QTest::newRow("strip") << QImage(":/images/NavigationLabel/OneNavigation_1_Animation.png");
        QImage opaque(5, 4, QImage::Format_RGB32);
        opaque.fill(qRgb(10, 20, 30));
        QTest::newRow("opaque") << opaque;
        QImage indexed(4, 4, QImage::Format_Indexed8);
        indexed.setColorTable({qRgba(10, 20, 30, 40), qRgba(250, 0, 0, 255)});
        indexed.fill(0);
        indexed.setPixel(1, 1, 1);
        QTest::newRow("indexed") << indexed;
        QTest::newRow("premultiplied") << straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    void picturesPremultipliedAsQtDoes()
    {
        QFETCH(QImage, picture);
        QVERIFY(!picture.isNull());
        const QImage expected = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage before = picture;
        QImage converted = picture;
        DecodedPicture::premultiply(converted);
        QCOMPARE(converted.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(converted, expected);
        QCOMPARE(picture, before); // a copy shared with it is left as it was
    }

    // The background kept in two bytes per pixel is the picture stretched as a whole, bit for
    // bit, whatever the band of rows it was stretched in; a picture with a colour is not kept so.
    // (Its stretch at the picture's own size holds the picture itself.)
    void greyPictureStretch_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("main window") << QSize(1078, 420);
        QTest::newRow("maximised") << QSize(1366, 578);
        QTest::newRow("a band and a row") << QSize(1366, 17);
        QTest::newRow("fewer rows than a band") << QSize(700, 7);
        QTest::newRow("wider than the picture, one row") << QSize(1600, 1);
        QTest::newRow("one pixel") << QSize(1, 1);
    }

    void greyPictureStretch()
    {
        QFETCH(QSize, size);
        const QImage picture =
            DecodedPicture::read(QStringLiteral(":/MainHomePage/images/MainHomePage/mainhomepage_bk.png"));
        QVERIFY(!picture.isNull());
        QImage whole(size, QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter stretch(&whole);
            stretch.setRenderHint(QPainter::SmoothPixmapTransform);
            stretch.drawImage(whole.rect(), picture);
        }
        const GreyPicture grey = GreyPicture::stretch(picture, size);
        QCOMPARE(grey.size(), size);
        QCOMPARE(grey.byteCount(), 2 * size.width() * size.height());
        QCOMPARE(grey.expanded(QRect(QPoint(0, 0), size)), whole);
        QCOMPARE(GreyPicture::stretch(picture, picture.size()).expanded(picture.rect()), picture);

        // A pixel whose red, green and blue differ (the last one, in the last band): the
        // picture is not kept so.
        QImage coloured = picture.copy();
        coloured.setPixel(coloured.width() - 1, coloured.height() - 1, qPremultiply(qRgba(200, 10, 10, 255)));
        QVERIFY(GreyPicture::stretch(coloured, picture.size()).isNull());
        QVERIFY(GreyPicture::stretch(QImage(), size).isNull());
        QVERIFY(GreyPicture::stretch(picture, QSize(0, 10)).isNull());
    }

    // Painting a part of the picture (a band's rows and less, across bands, past its edge) paints
    // over what is there exactly as painting the picture itself clipped to that part.
    void greyPicturePaintsAPart_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::newRow("all") << QRect(0, 0, 300, 70);
        QTest::newRow("across bands") << QRect(13, 9, 101, 40);
        QTest::newRow("one row") << QRect(0, 31, 300, 1);
        QTest::newRow("past the edge") << QRect(250, 60, 100, 100);
        QTest::newRow("outside") << QRect(400, 0, 10, 10);
    }

    void greyPicturePaintsAPart()
    {
        QFETCH(QRect, area);
        const QImage picture =
            DecodedPicture::read(QStringLiteral(":/MainHomePage/images/MainHomePage/mainhomepage_bk.png"))
                .copy(600, 200, 300, 70);
        const GreyPicture grey = GreyPicture::stretch(picture, picture.size());
        QVERIFY(!grey.isNull());
        QCOMPARE(grey.expanded(picture.rect()), picture);
        QImage expected(picture.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(qRgb(38, 120, 200));
        QImage painted = expected;
        {
            QPainter painter(&expected);
            painter.setClipRect(area);
            painter.drawImage(0, 0, picture);
        }
        {
            QPainter painter(&painted);
            grey.paint(painter, area);
        }
        QCOMPARE(painted, expected);
    }

    // Reading a large picture for painting starts no thread: Qt's conversion would hand its rows
    // to the global thread pool, one thread per core, each with an event loop of its own.
    void pictureReadWithoutThePool()
    {
        // The threads of the process that thread pools started (also those of other pools).
        const auto pooled = [] {
            QSet<QString> threads;
            const QDir tasks(QStringLiteral("/proc/self/task"));
            for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
                if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
                    threads << task;
            }
            return threads;
        };
        // No read of the bank under way (its jobs have a pool of their own), and the global
        // pool's threads gone.
        BankReader::instance().waitForIdle();
        QThreadPool::globalInstance()->waitForDone();
        const QSet<QString> before = pooled();
        const QImage background =
            DecodedPicture::read(QStringLiteral(":/MainHomePage/images/MainHomePage/mainhomepage_bk.png"));
        QCOMPARE(background.size(), QSize(1504, 578));
        QCOMPARE(background.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(pooled() - before, QSet<QString>());
        QVERIFY(DecodedPicture::read(QStringLiteral(":/no/such/picture.png")).isNull());
    }

    // Without a readable bank the countdown keeps its caption; the failure is logged.
    void upperCountdownWithoutBank()
    {
        SqliteClass::getSqliteClass()->closeDatabase();
        ShellTestTools::LogCatcher log;
        HomePageUpUi up;
        QTRY_VERIFY_WITH_TIMEOUT(log.lines().join('\n').contains("[Error:]"), TestSupport::kWaitGuardMs);
        QCOMPARE(up.findChild<QPushButton *>("pushButton_setExamTime")->text(), QStringLiteral("设置考试时间"));
    }

    void upperCountdownOfAStoredDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("caption");
        QTest::newRow("in 3 days") << QDate::currentDate().addDays(3).toString("yyyy-MM-dd") << "距离考试还有3天";
        QTest::newRow("past") << QDate::currentDate().addDays(-2).toString("yyyy-MM-dd") << "距离考试还有-2天";
        QTest::newRow("no dashes") << "20300101" << "距离考试还有0天";
    }
    void upperCountdownOfAStoredDate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, caption);
        ProgramFolder program;
        openBank(program);
        QVERIFY(SqliteClass::getSqliteClass()->settings().saveExamDate(stored).ok());
        HomePageUpUi up;
        // The caption shows before the date arrives.
        QCOMPARE(up.findChild<QPushButton *>("pushButton_setExamTime")->text(), QStringLiteral("设置考试时间"));
        QTRY_COMPARE_WITH_TIMEOUT(up.findChild<QPushButton *>("pushButton_setExamTime")->text(), caption, TestSupport::kWaitGuardMs);
        up.setExamTimeText("x");
        QCOMPARE(up.findChild<QPushButton *>("pushButton_setExamTime")->text(), QStringLiteral("x"));
    }

    // A date set before the stored one has arrived stays: the stored one is not shown over it.
    void upperCountdownSetBeforeTheStoredDateArrives()
    {
        ProgramFolder program;
        openBank(program);
        QVERIFY(SqliteClass::getSqliteClass()->settings().saveExamDate(QDate::currentDate().addDays(3).toString("yyyy-MM-dd")).ok());
        HomePageUpUi up;
        up.setExamTimeText("x");
        QVERIFY(BankReader::instance().waitForIdle(10000));
        QCoreApplication::processEvents();
        QCOMPARE(up.findChild<QPushButton *>("pushButton_setExamTime")->text(), QStringLiteral("x"));
    }

    // ---- lower part: the link list -------------------------------------------------------

    // The request: signed, the bank's values percent-encoded, the product headers.
    void linkListRequest()
    {
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"WebServices/ApiHost", m_server.baseUrl()}, {"WebServices/SignKey", "0123456789abcdef"}}));
        openBank(program, {{"sysTypeGoods", "H&x=1"}, {"sysTypeISN", "[KQ_S] 口腔"}});
        m_server.route("GET", "/client/indexUrl.php", TestHttpServer::Reply::json(linkReply(1)));
        PublicData::getPublicData()->version = "14.044";
        HomePageDownUi down;
        QTRY_COMPARE_WITH_TIMEOUT(visibleLinks(down), QStringList{"网站1"}, TestSupport::kWaitGuardMs);
        const auto requests = m_server.requestsTo("/client/indexUrl.php");
        QCOMPARE(requests.size(), 1);
        const TestHttpServer::Request &r = requests.first();
        const QString goods = QStringLiteral("H&x=1");
        const QString isn = QStringLiteral("[KQ_S] 口腔");
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash((QStringLiteral("0123456789abcdef") + goods + isn).toLatin1(), QCryptographicHash::Md5).toHex());
        QCOMPARE(r.query.queryItems(QUrl::FullyDecoded).size(), 3);
        QCOMPARE(r.query.queryItemValue("key", QUrl::FullyDecoded), key);
        QCOMPARE(r.query.queryItemValue("sysTypeGoods", QUrl::FullyDecoded), goods);
        QCOMPARE(r.query.queryItemValue("sysTypeISN", QUrl::FullyDecoded), isn);
        QVERIFY2(r.rawTarget.startsWith("/client/indexUrl.php?key=" + key.toLatin1() + "&sysTypeGoods=H%26x%3D1&sysTypeISN=%5BKQ_S%5D%20"),
                 r.rawTarget.constData());
        QCOMPARE(r.header("kestract"), QByteArray("client"));
        QCOMPARE(r.header("kestraver"), QByteArray("14.044"));
        QCOMPARE(HomePageDownUi::md5Hex("abc"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    }

    // Replies of the link-list service → the link buttons.
    void linkListReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("special");   // "drop", "cut", "redirect"
        QTest::addColumn<QStringList>("shown");  // captions of the visible link buttons
        QTest::addColumn<int>("links");
        QTest::addColumn<QString>("logLine");    // debug line that tells the reply was handled
        const QStringList three{"网站1", "网站2", "网站3"};
        QStringList eight;
        for (int i = 1; i <= 8; ++i)
            eight << QStringLiteral("网站%1").arg(i);
        QTest::newRow("three entries") << 200 << linkReply(3) << "" << three << 3 << "";
        QTest::newRow("ten entries") << 200 << linkReply(10) << "" << eight << 10 << "";
        QTest::newRow("status as a number") << 200 << linkReply(3, "0") << "" << three << 3 << "";
        QTest::newRow("empty list") << 200 << linkReply(0) << "" << QStringList() << 0 << "";
        QTest::newRow("status 1") << 200 << linkReply(3, "\"1\"") << "" << QStringList() << 0 << "";
        QTest::newRow("entries without keys") << 200 << QByteArray(R"({"status":"0","msg":[{},{"name":"甲"}]})") << ""
                                              << QStringList{"", "甲"} << 2 << "";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << "" << QStringList() << 0 << "illegal value";
        QTest::newRow("JSON array") << 200 << QByteArray("[1,2]") << "" << QStringList() << 0 << "msg: \"\"";
        QTest::newRow("empty body") << 200 << QByteArray() << "" << QStringList() << 0 << "没有获取到Json文件信息.";
        QTest::newRow("404") << 404 << linkReply(3) << "" << kDefaultCaptions << 0 << "";
        QTest::newRow("500") << 500 << QByteArray() << "" << kDefaultCaptions << 0 << "";
        QTest::newRow("network error") << 200 << QByteArray() << "drop" << kDefaultCaptions << 0 << "";
        QTest::newRow("cut-off body") << 200 << linkReply(10) << "cut" << kDefaultCaptions << 0 << "";
        QTest::newRow("redirect followed") << 302 << QByteArray() << "redirect" << three << 3 << "";
        QTest::newRow("redirect to another scheme") << 302 << QByteArray() << "ftp" << kDefaultCaptions << 0 << "";
    }
    void linkListReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, special);
        QFETCH(QStringList, shown);
        QFETCH(int, links);
        QFETCH(QString, logLine);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"WebServices/ApiHost", m_server.baseUrl()}}));
        openBank(program, {{"sysTypeGoods", "H"}, {"sysTypeISN", "[ZYYS]"}});
        TestHttpServer::Reply reply = TestHttpServer::Reply::json(body, status);
        if (special == "drop")
            reply.dropWithoutReply = true;
        else if (special == "cut")
            reply.cutAfter = body.size() / 2;
        else if (special == "redirect")
            reply = TestHttpServer::Reply::redirect("/elsewhere");
        else if (special == "ftp")
            reply = TestHttpServer::Reply::redirect("ftp://127.0.0.1/elsewhere");
        m_server.route("GET", "/client/indexUrl.php", reply);
        m_server.route("GET", "/elsewhere", TestHttpServer::Reply::json(linkReply(3)));
        ShellTestTools::LogCatcher log;
        HomePageDownUi down;
        QVERIFY(visibleLinks(down).isEmpty()); // hidden until the reply
        if (!logLine.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(log.lines().join('\n').contains(logLine), qPrintable(log.lines().join('\n')), TestSupport::kWaitGuardMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(visibleLinks(down), shown, TestSupport::kWaitGuardMs);
        QTest::qWait(50); // on purpose: a change after the reply would come in this time
        QCOMPARE(visibleLinks(down), shown);
        QCOMPARE(down.links().size(), links);
        QCOMPARE(m_server.requestsTo("/elsewhere").size(), special == "redirect" ? 1 : 0);
    }

    // A press opens the first link of that caption, and only web addresses.
    void linkPresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://a.example.org/x?y=1" << true;
        QTest::newRow("http") << "http://a.example.org/" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("program") << "C:/Windows/system32/calc.exe" << false;
        QTest::newRow("no host") << "http:///x" << false;
    }
    void linkPresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        HomePageDownUi down; // no bank: no request, the buttons wait for a reply
        const QByteArray body = QStringLiteral("{\"status\":\"0\",\"msg\":[{\"name\":\"甲\",\"url\":\"%1\"},"
                                               "{\"name\":\"乙\",\"url\":\"https://b.example.org/\"},"
                                               "{\"name\":\"甲\",\"url\":\"https://second.example.org/\"}]}")
                                    .arg(url)
                                    .toUtf8();
        down.receiveGetJsonFinish(body);
        QCOMPARE(visibleLinks(down), (QStringList{"甲", "乙", "甲"}));
        ShellTestTools::UrlCatcher urls;
        down.findChild<QToolButton *>("toolButton_link3")->click(); // the second "甲": the first link counts
        QCOMPARE(urls.urls, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
        urls.urls.clear();
        down.findChild<QToolButton *>("toolButton_link2")->click();
        QCOMPARE(urls.urls, QList<QUrl>{QUrl("https://b.example.org/")});
    }

    // The link list did not come: a press on a built-in caption is told and asks for the list
    // again; a link that is no web address is told too.
    void linkPressesWithoutAList()
    {
        HomePageDownUi *page = nullptr;
        const auto shownNotices = [&page] {
            QStringList texts;
            for (MyMessageBox *box : page->findChildren<MyMessageBox *>()) {
                texts << box->message();
                box->close(); // deletes itself
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return texts;
        };
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"WebServices/ApiHost", m_server.baseUrl()}}));
        openBank(program, {{"sysTypeGoods", "H"}, {"sysTypeISN", "[ZYYS]"}});
        m_server.route("GET", "/client/indexUrl.php", TestHttpServer::Reply::json("", 500));
        HomePageDownUi down;
        page = &down;
        QTRY_COMPARE_WITH_TIMEOUT(visibleLinks(down), kDefaultCaptions, TestSupport::kWaitGuardMs);
        m_server.route("GET", "/client/indexUrl.php", TestHttpServer::Reply::json(linkReply(3)));
        ShellTestTools::UrlCatcher urls;
        down.findChild<QToolButton *>("toolButton_link1")->click();
        QCOMPARE(shownNotices(),
                 QStringList{"常用网址暂时无法打开：网址列表没有从服务器取得，请检查网络连接后重试。"});
        QVERIFY(urls.urls.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(visibleLinks(down), (QStringList{"网站1", "网站2", "网站3"}), TestSupport::kWaitGuardMs);
        QCOMPARE(m_server.requestsTo("/client/indexUrl.php").size(), 2);

        down.receiveGetJsonFinish(QStringLiteral("{\"status\":\"0\",\"msg\":[{\"name\":\"甲\",\"url\":\"file:///etc/passwd\"}]}").toUtf8());
        down.findChild<QToolButton *>("toolButton_link1")->click();
        QCOMPARE(shownNotices(), QStringList{"“甲”的网址无效，无法打开。"});
        QVERIFY(urls.urls.isEmpty());
    }

    // Edition → page of the lower part.
    void lowerPages_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<int>("proxyType");
        QTest::addColumn<QString>("proxyLogo");
        QTest::addColumn<int>("page");  // -1: only the contact line
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("request");
        QTest::newRow("edition 0: links and banner") << 0 << 0 << "" << 0 << true << true;
        QTest::newRow("edition 0, proxy logo switch") << 0 << 0 << "1" << 0 << false << true;
        QTest::newRow("edition 5: links") << 5 << 0 << "" << 0 << false << true;
        QTest::newRow("agent kind 1: tiles") << 5 << 1 << "" << 1 << false << false;
        QTest::newRow("edition 1384: courses") << 1384 << 1 << "" << 2 << true << false;
        QTest::newRow("edition 1146: contact only") << 1146 << 0 << "" << -1 << false << false;
    }
    void lowerPages()
    {
        QFETCH(int, edition);
        QFETCH(int, proxyType);
        QFETCH(QString, proxyLogo);
        QFETCH(int, page);
        QFETCH(bool, banner);
        QFETCH(bool, request);
        ProgramFolder program;
        QVERIFY(program.writeConfig({{"WebServices/ApiHost", m_server.baseUrl()}}));
        openBank(program);
        m_server.route("GET", "/client/indexUrl.php", TestHttpServer::Reply::json(linkReply(2)));
        InstalledEdition::current().setCode(edition);
        InstalledEdition::current().setProxyType(proxyType);
        InstalledEdition::current().setProxyLogo(proxyLogo);
        HomePageDownUi down;
        down.setContactText("热线\n时间");
        QCOMPARE(down.findChild<QLabel *>("label_Contactus")->text(), QStringLiteral("热线\t时间"));
        auto *stack = down.findChild<QStackedWidget *>("stackedWidget");
        if (page < 0) {
            QVERIFY(!stack);
            QVERIFY(!down.findChild<QPushButton *>("pushButton"));
            QVERIFY(!down.findChild<QLabel *>("label_logo"));
        } else {
            QCOMPARE(stack->currentIndex(), page);
            QCOMPARE(!down.findChild<QPushButton *>("pushButton")->isHidden(), banner);
        }
        if (request)
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, TestSupport::kWaitGuardMs);
        QTest::qWait(30); // on purpose: a request that should not go would reach the server in this time
        QCOMPARE(m_server.requests().size(), request ? 1 : 0);
        if (page == 1) {
            auto *grid = down.findChild<NormalAppForm *>();
            QVERIFY(grid);
            QVERIFY(grid->findChild<QWidget *>("widget_Stretch")->isHidden());
            QCOMPARE(grid->findChild<QTableWidget *>()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QStringList names;
            for (AddDataCell *cell : grid->findChildren<AddDataCell *>())
                names << cell->findChild<QLabel *>("label_addname")->text();
            QCOMPARE(names, (QStringList{"切换科目", "数据同步", "便签"}));
        }
    }

    // The tiles of the agent page: type 0 to the main window, the note tile starts Jotpad.
    void lowerTiles()
    {
        InstalledEdition::current().setProxyType(1);
        ShellTestTools::FakeLauncher launcher;
        HomePageDownUi down;
        QSignalSpy toWindow(&down, &HomePageDownUi::commandChosen);
        for (AddDataCell *cell : down.findChildren<AddDataCell *>()) {
            QTest::mousePress(cell, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
            // Released outside the tile: the press still counts for it.
            QTest::mouseRelease(cell, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        }
        QCOMPARE(toWindow.count(), 2);
        QCOMPARE(toWindow.at(0).at(0).value<MainCommand>(), MainCommand::SubjectCatalogue);
        QCOMPARE(toWindow.at(1).at(0).value<MainCommand>(), MainCommand::Synchronise);
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(QFileInfo(launcher.starts.first().program).fileName(), QStringLiteral("Jotpad"));
        QVERIFY(QFileInfo(launcher.starts.first().program).isAbsolute());
        down.receiveCellPress(2, 6); // other types: nothing
        down.receiveCellPress(0, 99); // a number no tile holds: nothing goes to the window
        QCOMPARE(launcher.starts.size(), 1);
        QCOMPARE(toWindow.count(), 2);
    }

    void banner_data()
    {
        QTest::addColumn<bool>("logoFolder");
        QTest::addColumn<QString>("setting"); // ProxyUI/ProxyKestraUrl
        QTest::addColumn<QString>("opened");
        QTest::newRow("no Logo folder") << false << "https://agent.example.org/" << "https://web.example.net/clientCorvin.php";
        QTest::newRow("Logo folder, link set") << true << "https://agent.example.org/" << "https://agent.example.org/";
        QTest::newRow("Logo folder, no link") << true << "" << "https://web.example.net/clientCorvin.php";
        QTest::newRow("Logo folder, not a web link (told)") << true << "file:///etc/passwd" << "";
    }
    void banner()
    {
        QFETCH(bool, logoFolder);
        QFETCH(QString, setting);
        QFETCH(QString, opened);
        ProgramFolder program;
        if (logoFolder)
            QDir().mkpath(program.path("Logo"));
        QVERIFY(program.writeConfig({{"ProxyUI/ProxyKestraUrl", setting}, {"WebServices/WebSiteHost", "https://web.example.net"}}));
        PublicIniData::getPublicIniData()->readIni("Config.ini");
        HomePageDownUi down;
        ShellTestTools::UrlCatcher urls;
        QMetaObject::invokeMethod(&down, "on_pushButton_clicked");
        QCOMPARE(urls.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        PublicIniData::getPublicIniData()->proxyKestraUrl.clear();
        // A link that is no web address is told, not dropped.
        int notices = 0;
        for (MyMessageBox *box : down.findChildren<MyMessageBox *>()) {
            QVERIFY(box->message().contains(setting));
            box->close();
            ++notices;
        }
        QCOMPARE(notices, opened.isEmpty() ? 1 : 0);
    }

    void lowerPictures_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("picture"); // the picture shown: a resource, or a file of Logo/
        QTest::addColumn<bool>("banner");
        QTest::newRow("edition 0") << 0 << QStringList() << ":/MainHomePage/images/MainHomePage/phone_QRcode.jpg" << true;
        QTest::newRow("own picture") << 0 << QStringList{"pic.png"} << "pic.png" << true;
        QTest::newRow("edition 1125") << 1125 << QStringList() << ":/Brisa/images/Brisa/trelm_app_pic.jpg" << false;
        QTest::newRow("edition 913") << 913 << QStringList() << ":/Skin/images/Skin/913_normal.png" << false;
        QTest::newRow("own banner") << 5 << QStringList{"proxyIcon.jpg"} << ":/MainHomePage/images/MainHomePage/phone_QRcode.jpg" << true;
    }
    void lowerPictures()
    {
        QFETCH(int, edition);
        QFETCH(QStringList, files);
        QFETCH(QString, picture);
        QFETCH(bool, banner);
        ProgramFolder program;
        QDir().mkpath(program.path("Logo"));
        for (const QString &file : files)
            QVERIFY(this->picture(file).save(program.path("Logo/" + file)));
        InstalledEdition::current().setCode(edition);
        HomePageDownUi down;
        down.resize(1078, 180);
        down.show();
        QVERIFY(QTest::qWaitForWindowExposed(&down));
        const QImage shown = picture.startsWith(':') ? QImage(picture) : this->picture(picture);
        QVERIFY(!shown.isNull());
        QVERIFY(SeenColours::showsPicture(SeenColours::grab(down.findChild<QLabel *>("label_logo")), shown));
        auto *bannerButton = down.findChild<QPushButton *>("pushButton");
        QCOMPARE(!bannerButton->isHidden(), banner);
        if (files.contains("proxyIcon.jpg"))
            QVERIFY(SeenColours::showsPicture(SeenColours::grab(bannerButton), this->picture("proxyIcon.jpg")));
    }

    void courseButtons()
    {
        InstalledEdition::current().setCode(1384);
        HomePageDownUi down;
        ShellTestTools::UrlCatcher urls;
        QMetaObject::invokeMethod(&down, "on_pushButton_1384url1_clicked");
        QMetaObject::invokeMethod(&down, "on_pushButton_1384url2_clicked");
        QCOMPARE(urls.urls, (QList<QUrl>{QUrl(PublicIniData::getPublicIniData()->shortLinkUrl),
                                         QUrl(PublicIniData::getPublicIniData()->partnerCourseUrl)}));
    }

    // ---- tile grid -----------------------------------------------------------------------

    void gridLayout_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("lastRow"); // columns holding a tile in the last row
        QTest::newRow("none") << 0 << 8 << 0 << "";
        QTest::newRow("two of eight") << 2 << 8 << 1 << "0,1";
        QTest::newRow("eight of eight") << 8 << 8 << 2 << "";
        QTest::newRow("nine of eight") << 9 << 8 << 2 << "0";
        QTest::newRow("three of three") << 3 << 3 << 2 << "";
        QTest::newRow("seven of three") << 7 << 3 << 3 << "0";
    }
    void gridLayout()
    {
        QFETCH(int, items);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, lastRow);
        WindowHost host;
        auto *grid = new NormalAppForm(&host);
        QCOMPARE(grid->setItems("默认应用项", ":/MoveFuntions/images/MoveFuntions/AppNormal_mormal.png", makeItems(items), columns, NormalAppForm::Frame::Foldable), 0);
        auto *table = grid->findChild<QTableWidget *>();
        QCOMPARE(table->rowCount(), rows);
        QCOMPARE(table->columnCount(), columns);
        QVERIFY(table->horizontalHeader()->isHidden());
        QVERIFY(table->verticalHeader()->isHidden());
        int placed = 0;
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(table->rowHeight(row), 100);
            QStringList used;
            for (int column = 0; column < columns; ++column) {
                auto *cell = qobject_cast<AddDataCell *>(table->cellWidget(row, column));
                if (!cell)
                    continue;
                used << QString::number(column);
                QCOMPARE(cell->id(), row * columns + column);
                QCOMPARE(table->columnWidth(column), 100);
                ++placed;
            }
            if (row == rows - 1)
                QCOMPARE(used.join(','), lastRow);
        }
        QCOMPARE(placed, items);
        QCOMPARE(grid->findChild<QLabel *>("label_appName")->text(), QStringLiteral("默认应用项"));
        QVERIFY(!grid->findChild<QWidget *>("widget_Stretch")->isHidden());
        // Presses reach the host.
        for (AddDataCell *cell : grid->findChildren<AddDataCell *>())
            press(cell, QPoint(5, 5), true), press(cell, QPoint(5, 5), false);
        QCOMPARE(host.tiles.size(), items);
    }

    void gridFolds()
    {
        WindowHost host;
        host.resize(800, 400);
        auto *grid = new NormalAppForm(&host);
        grid->setItems("默认应用项", "", makeItems(3), 8, NormalAppForm::Frame::Foldable);
        grid->resize(700, 300);
        host.show();
        auto *table = grid->findChild<QTableWidget *>();
        auto *title = grid->findChild<QWidget *>("widget_Stretch");
        const QPoint inTitle(100, 10);
        press(grid, inTitle, true);
        press(grid, inTitle, false);
        QVERIFY(grid->isFolded());
        QVERIFY(table->isHidden());
        QVERIFY(grid->findChild<QLabel *>("label_label")->isHidden());
        // A release outside the title bar changes nothing and clears the press.
        press(grid, inTitle, true);
        press(grid, QPoint(100, title->height() + 50), false);
        QVERIFY(grid->isFolded());
        press(grid, inTitle, false); // a release without a press
        QVERIFY(grid->isFolded());
        // A click on the title label folds back (the label passes the click on).
        auto *label = grid->findChild<QLabel *>("label_appName");
        press(label, QPoint(2, 2), true);
        press(label, QPoint(2, 2), false);
        QVERIFY(!grid->isFolded());
        QVERIFY(!table->isHidden());
    }

    void gridWithoutTitle()
    {
        WindowHost host;
        auto *grid = new NormalAppForm(&host);
        grid->setItems("默认应用项", "", makeItems(3), 3, NormalAppForm::Frame::Bare);
        QVERIFY(grid->findChild<QWidget *>("widget_Stretch")->isHidden());
        QCOMPARE(grid->findChild<QTableWidget *>()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // The fold test still uses the title bar's rectangle.
        press(grid, QPoint(5, 5), true);
        press(grid, QPoint(5, 5), false);
        QVERIFY(grid->isFolded());
    }

    // A host without the slot gets no connection and no warning.
    void gridHostWithoutSlot()
    {
        QWidget host;
        auto *grid = new NormalAppForm(&host);
        ShellTestTools::LogCatcher log;
        grid->setItems("t", "", makeItems(2), 8, NormalAppForm::Frame::Foldable);
        for (AddDataCell *cell : grid->findChildren<AddDataCell *>())
            press(cell, QPoint(5, 5), true), press(cell, QPoint(5, 5), false);
        QVERIFY2(!log.lines().join('\n').contains("QObject::connect"), qPrintable(log.lines().join('\n')));
    }

    void tileLooksAndDeletes()
    {
        WindowHost host;
        auto *grid = new NormalAppForm(&host);
        grid->setItems("t", "", makeItems(1), 8, NormalAppForm::Frame::Foldable);
        auto *cell = grid->findChild<AddDataCell *>();
        QVERIFY(cell->findChild<QPushButton *>("pushButton_delete")->isHidden());
        QCOMPARE(cell->findChild<QLabel *>("label_addname")->text(), QStringLiteral("功能0"));
        QVERIFY(!cell->findChild<QLabel *>("label_addicon")->pixmap(Qt::ReturnByValue).isNull());
        // The pointer over a tile frames it in a translucent grey; away, the frame goes.
        auto *frame = cell->findChild<QWidget *>("widget");
        const auto edge = [frame] { return SeenColours::over(frame, Qt::white).pixelColor(0, frame->height() / 2); };
        QVERIFY(SeenColours::alike(edge(), Qt::white, 0));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(cell, &enter);
        QVERIFY2(SeenColours::alike(edge(), SeenColours::blended(QStringLiteral("142,142,142,150"), Qt::white), 2),
                 qPrintable(edge().name()));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cell, &leave);
        QVERIFY(SeenColours::alike(edge(), Qt::white, 0));
        ShellTestTools::LogCatcher log;
        QSignalSpy deletes(cell, &AddDataCell::sendDeleteSignal);
        cell->findChild<QPushButton *>("pushButton_delete")->click();
        QCOMPARE(deletes.count(), 1);
        QVERIFY(log.contains("删除id: 0"));
        QVERIFY(host.tiles.isEmpty());
    }

    // A dropped file shows its name on the tile; the item stays as it was.
    void tileTakesADrop()
    {
        AddDataCell cell;
        const AddDataItem item = makeItems(1).constFirst();
        cell.setItem(item);
        QMimeData data;
        data.setText("file:///tmp/资料/考试大纲.pdf");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&cell, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&cell, &drop);
        QCOMPARE(cell.findChild<QLabel *>("label_addname")->text(), QStringLiteral("考试大纲.pdf"));
        QCOMPARE(cell.item().name, QStringLiteral("功能0"));
        QMimeData other;
        other.setData("application/x-other", "1");
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
        refused.ignore();
        QApplication::sendEvent(&cell, &refused);
        QVERIFY(!refused.isAccepted());
    }
};

QTEST_MAIN(tst_HomeScreen)
#include "tst_homescreen.moc"
