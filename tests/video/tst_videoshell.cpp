// The video page in the main window: its exam tab reaches the question-bank module's
// computer-based exam entry (kind 4) whichever of the two pages was created first, once.

#include <QTest>

#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "core/Kinds.h"
#include "exam/ComputerExamWidget.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/MainWidget.h"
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
};

QTEST_MAIN(tst_VideoShell)
#include "tst_videoshell.moc"
