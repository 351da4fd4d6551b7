// The video page in the main window: its exam tab reaches the question-bank module's
// computer-based exam entry (kind 4) whichever of the two pages was created first, once.

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "EventWait.h"
#include "WindowKeys.h"
#include "platform/FocusFrame.h"
#include "reports/LearnReportWidget.h"
#include "core/Kinds.h"
#include "exam/ComputerExamWidget.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainWidget.h"
#include "video/VideoFilesUi.h"
#include "video/VideoHomePageUi.h"
#include "video/VideoMainUi.h"
#include "video/VideoLessonData.h"
#include "widgets/UserNotice.h"
#include "widgets/PushButton.h"

using ShellFixtures::ProgramFolder;

class tst_VideoShell : public QObject
{
    Q_OBJECT
private:
    struct Started {
        ProgramFolder program;
        QScopedPointer<MainWidget> window;
    };
    void start(Started &s)
    {
        QVERIFY(s.program.writeConfig({{"AppModel/IsDataSycnchronization", "0"}, {"Logo/Type", "99999"}}));
        QVERIFY(ShellFixtures::makeBank(s.program.path("data"), {{"sysGoodsHave9", "N"}, {"sysKeMu", "ZYYS01"}}));
        s.window.reset(new MainWidget);
        QVERIFY(ShellTestTools::startUp(*s.window));
    }

    // The lessons module shown in the main window, the window active (as the keys walk it).
    void openActive(MainWidget &w, VideoMainUi **video)
    {
        w.showModule(ModuleId::Video);
        *video = w.findChild<VideoMainUi *>();
        QVERIFY(*video);
        QApplication::setActiveWindow(&w);
        QVERIFY(TestSupport::waitUntil([&] { return QApplication::activeWindow() == &w; }));
    }

private slots:
    void initTestCase() { ShellFixtures::initShellTest(); }
    void init() { ShellFixtures::resetPublicData(); }
    void cleanup()
    {
        UserNotice::dismissShared(VideoFiles::noticeGroup());
        ShellFixtures::cleanUp();
    }

    void examTabReachesTheQuestionBank_data()
    {
        QTest::addColumn<bool>("questionsFirst");
        QTest::newRow("video page first") << false;
        QTest::newRow("question bank first") << true;
    }
    void examTabReachesTheQuestionBank()
    {
        QFETCH(bool, questionsFirst);
        Started s;
        start(s);
        MainWidget &w = *s.window;
        if (questionsFirst)
            w.showModule(ModuleId::Questions);
        w.showModule(ModuleId::Video);
        auto *video = w.findChild<VideoMainUi *>();
        QVERIFY(video);
        video->tabButton(2)->click();
        auto *questions = w.findChild<QuestionsMainUI *>();
        QVERIFY(questions);
        QCOMPARE(questions->computerExamPage()->videoComputerExam(), ExamKind::VideoComputerExam);
        QCOMPARE(questions->computerExamPage()->welcomeCount(), 1);
        video->tabButton(2)->click();
        QCOMPARE(questions->computerExamPage()->welcomeCount(), 2);
        QCOMPARE(w.findChildren<QuestionsMainUI *>().size(), 1);
    }

    // The reports by keys (Tab to 试题报表, Return), then 返回视频首页 by keys: the home page is
    // shown with its bar, and the keys and the frame are on the bar's 视频首页, the entry of the
    // page shown, not left on 试题报表; Return there keeps the home page.
    void backFromTheReportsByKeys()
    {
        FocusFrame::install();
        Started s;
        start(s);
        MainWidget &w = *s.window;
        VideoMainUi *video = nullptr;
        openActive(w, &video);
        QVERIFY(video);
        PushButton *home = video->tabButton(0);
        PushButton *reports = video->tabButton(3);
        QVERIFY(TestSupport::waitUntil([&] { return home->isVisible(); }));
        home->setFocus(Qt::TabFocusReason);
        for (int press = 0; press < 6 && w.focusWidget() != reports; ++press)
            WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), reports);
        WindowKeys::click(&w, Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([&] { return video->isReportShown() && video->reportPage()->isVisible(); }));

        auto *back = video->reportPage()->findChild<QPushButton *>(QStringLiteral("pushButton_videoreport"));
        QVERIFY(back && back->isVisible());
        QCOMPARE(back->text(), QStringLiteral("返回视频首页"));
        for (int press = 0; press < 30 && w.focusWidget() != back; ++press)
            WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), back);
        WindowKeys::click(&w, Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([&] { return !video->isReportShown() && video->homePage() && video->homePage()->isVisible(); }));
        QCOMPARE(video->currentId(), 0);
        QVERIFY(home->isVisible());
        QVERIFY2(w.focusWidget() == home, qPrintable(w.focusWidget() ? w.focusWidget()->objectName() : QString()));
        QVERIFY(TestSupport::waitUntil([&] { return FocusFrame::framedControl(&w) == home; }));
        WindowKeys::click(&w, Qt::Key_Return);
        TestSupport::drainEvents();
        QCOMPARE(video->currentId(), 0);
        QVERIFY(video->homePage()->isVisible());
    }

    // 观看视频 chosen by keys, then 首页 and Return on the 视频 tile: the module comes back on the
    // lesson list, and the keys with it on the bar's 观看视频 (not on its first entry, 视频首页).
    void videoTileKeysOnThePageShown()
    {
        FocusFrame::install();
        Started s;
        start(s);
        MainWidget &w = *s.window;
        VideoMainUi *video = nullptr;
        openActive(w, &video);
        QVERIFY(video);
        const auto tabTo = [&w](QWidget *target) {
            for (int i = 0; i < 150 && w.focusWidget() != target; ++i)
                WindowKeys::click(&w, Qt::Key_Tab);
            return w.focusWidget() == target && FocusFrame::framedControl(&w) == target;
        };
        PushButton *watch = video->tabButton(1);
        QVERIFY(TestSupport::waitUntil([&] { return watch->isVisible(); }));
        QVERIFY(tabTo(watch));
        WindowKeys::click(&w, Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([&] { return video->currentId() == 1 && video->lessonPage() && video->lessonPage()->isVisible(); }));

        QVERIFY(tabTo(w.findChild<QWidget *>(QStringLiteral("button_HomePage"))));
        WindowKeys::click(&w, Qt::Key_Return);
        auto *up = w.findChild<HomePageUpUi *>();
        QVERIFY(TestSupport::waitUntil([&] { return w.isHomePageShown() && up->geometry().top() == 0; }));
        QVERIFY(tabTo(up->findChild<QWidget *>(QStringLiteral("pushButton_video"))));
        WindowKeys::click(&w, Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([&] { return !w.isHomePageShown() && !up->isVisible(); }));
        QVERIFY(video->lessonPage()->isVisible());
        QVERIFY2(w.focusWidget() == watch, qPrintable(w.focusWidget() ? w.focusWidget()->objectName() : QString()));
        QVERIFY(TestSupport::waitUntil([&] { return FocusFrame::framedControl(&w) == watch; }));
    }
};

QTEST_MAIN(tst_VideoShell)
#include "tst_videoshell.moc"
