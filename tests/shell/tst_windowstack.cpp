// Which window is on top and has the keys on a bare X server, as the X server itself tells it:
// without a window manager nothing raises or activates a window but the program. The test starts
// an Xvfb of its own (no window manager on it) and runs the programs there; where Xvfb is not
// installed it is skipped (tools/install-deps.sh installs it).

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QLabel>
#include <QPushButton>

#include <csignal>
#include <memory>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include "EventWait.h"
#include "VideoFixture.h"
#include "WindowKeys.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "exam/ComputerExamForm.h"
#include "exam/ComputerExamWidget.h"
#include "exam/SimulatedExamWidget.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "platform/FocusFrame.h"
#include "platform/WindowManager.h"
#include "platform/X11Display.h"
#include "shell/MainWidget.h"
#include "video/ConfigVideo.h"
#include "video/MediaModule.h"
#include "video/VideoWidget.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/DialogStyles.h"
#include "widgets/MyMessageBox.h"

using ShellFixtures::ProgramFolder;
using ShellTestTools::topLevels;

namespace {

pid_t g_server = 0;

// Starts Xvfb on a display it chooses itself (-displayfd: it writes the number once it takes
// connections); the display's name, empty where it could not be started.
QByteArray startServer()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return QByteArray();
    int ready[2];
    if (pipe(ready) != 0)
        return QByteArray();
    const QByteArray path = QFile::encodeName(program);
    const QByteArray fd = QByteArray::number(ready[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        execl(path.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1078x600x24", "-nolisten", "tcp",
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        return QByteArray();
    }
    g_server = pid;
    QByteArray number;
    char c = 0;
    // The server writes its number and a newline when it is ready; a server that fails closes
    // the pipe without a word.
    while (read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    return number.isEmpty() ? QByteArray() : ":" + number;
}

void stopServer()
{
    if (g_server > 0) {
        kill(g_server, SIGTERM);
        waitpid(g_server, nullptr, 0);
        g_server = 0;
    }
}

// The mapped window on top of the root's children (the X server keeps them bottom first), and
// the window that has the input focus.
struct ServerView {
    xcb_window_t top = XCB_NONE;
    xcb_window_t focus = XCB_NONE;
};

ServerView serverView()
{
    ServerView view;
    X11Display::ask([&view](xcb_connection_t *connection, int screenNumber) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        const xcb_window_t root = it.data->root;
        if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && view.top == XCB_NONE; --i) {
                xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, children[i]), nullptr);
                if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
                    view.top = children[i];
                std::free(attributes);
            }
            std::free(tree);
        }
        if (xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)) {
            view.focus = focus->focus;
            std::free(focus);
        }
        return true;
    });
    return view;
}

// The window is the top one and has the keys, by the X server and by Qt.
bool onTopWithTheKeys(QWidget *window)
{
    if (!window || !window->isVisible())
        return false;
    const ServerView view = serverView();
    const xcb_window_t id = xcb_window_t(window->winId());
    return view.top == id && view.focus == id && QApplication::activeWindow() == window;
}

// Where the X server has the window (no window manager frames it: relative to the root).
QRect serverGeometry(QWidget *window)
{
    QRect rect;
    const xcb_window_t id = xcb_window_t(window->winId());
    X11Display::ask([&rect, id](xcb_connection_t *connection, int) {
        if (xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr)) {
            rect = QRect(g->x, g->y, g->width, g->height);
            std::free(g);
        }
        return true;
    });
    return rect;
}

// No window of the program has the keys (as after another program's window closed): the X
// server's focus goes to no window (not to the pointer's window, which may be the program's).
bool dropKeys()
{
    // (A window of the start that closes meanwhile gives the keys back to the main window: the
    // focus is taken away again then.)
    for (int attempt = 0; attempt < 5; ++attempt) {
        X11Display::ask([](xcb_connection_t *connection, int) {
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
            xcb_flush(connection);
            return true;
        });
        if (TestSupport::waitUntil([] { return QApplication::activeWindow() == nullptr; }, 5000))
            return true;
    }
    return false;
}

QString describe(QWidget *window)
{
    const ServerView view = serverView();
    return QStringLiteral("window %1, top %2, focus %3, active %4")
        .arg(window ? window->winId() : 0)
        .arg(view.top)
        .arg(view.focus)
        .arg(QApplication::activeWindow() ? QString::fromLatin1(QApplication::activeWindow()->metaObject()->className())
                                          : QStringLiteral("none"));
}

} // namespace

class tst_WindowStack : public QObject
{
    Q_OBJECT

    static bool startMain(MainWidget &w)
    {
        return ShellTestTools::startUp(w) && TestSupport::waitUntil([&w] { return onTopWithTheKeys(&w); });
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Xvfb is not installed: no X server to run on");
        QVERIFY2(!WindowManager::isRunning(), "a window manager runs on the test's own X server");
        ShellFixtures::initShellTest();
        DialogStyles::applyFocusFrame();
    }
    void init() { ShellFixtures::resetPublicData(); }
    void cleanup() { ShellFixtures::cleanUp(); }

    // The exit question, shown a second time (after 取消), is on top of the main window with the
    // keys, as the first time: under the main window it would hold the keys unseen, and the next
    // Return would answer it.
    void exitQuestionOnTopEachTime()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY2(startMain(w), qPrintable(describe(&w)));
        auto *exit = w.findChild<QPushButton *>(QStringLiteral("pushButton_exit"));
        QVERIFY(exit);
        for (int time = 1; time <= 3; ++time) {
            exit->click();
            const auto questions = topLevels<ChoiceDialog>();
            QCOMPARE(questions.size(), 1);
            QPointer<ChoiceDialog> question = questions.first();
            QVERIFY2(TestSupport::waitUntil([question] { return onTopWithTheKeys(question); }),
                     qPrintable(QStringLiteral("showing %1: %2").arg(time).arg(describe(question))));
            question->findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->click();
            QVERIFY2(TestSupport::waitUntil([&w] { return onTopWithTheKeys(&w); }), qPrintable(describe(&w)));
        }
    }

    // After the paper's description (its two pages) the exam window is on top with the keys,
    // also when no window had them before the exam started.
    void examOnTopAfterItsDescription()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY2(startMain(w), qPrintable(describe(&w)));
        QVERIFY2(dropKeys(), qPrintable(describe(&w)));
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> exam = ComputerExamForm::openWindow(refusal);
        QVERIFY(exam);
        exam->startComputerExam(2, ExamKind::ComputerExam);
        QVERIFY(TestSupport::waitUntil([exam] { return !exam || (!exam->isLoading() && exam->paperDialog()); }));
        QVERIFY(exam);
        QPointer<QuestionTypeTipDialog> description = exam->paperDialog();
        QVERIFY2(TestSupport::waitUntil([description] { return onTopWithTheKeys(description); }), qPrintable(describe(description)));
        auto *confirm = description->findChild<QPushButton *>(QStringLiteral("btn_confirm"));
        QVERIFY(confirm);
        confirm->click(); // the sections' descriptions
        QVERIFY(description && description->isVisible());
        confirm->click();
        QVERIFY(TestSupport::waitUntil([description] { return !description || !description->isVisible(); }));
        QVERIFY2(TestSupport::waitUntil([exam] { return onTopWithTheKeys(exam); }), qPrintable(describe(exam)));
        delete exam.data();
    }

    // An exam window open already, lying behind the window where a second one is asked for or
    // minimised, comes to the front when one is asked for, under the message that refuses it,
    // and has the keys when the message closes. Asked for by the program's opener (what the
    // paper pages and the test sites call), by 进入人机对话 and by 模拟考场's 开始考试.
    void openExamComesForward_data()
    {
        QTest::addColumn<QString>("askedBy");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("opener, exam behind") << "opener" << false;
        QTest::newRow("opener, exam minimised") << "opener" << true;
        QTest::newRow("进入人机对话, exam behind") << "btn_machine" << false;
        QTest::newRow("开始考试, exam behind") << "pushButton_startExam" << false;
        QTest::newRow("开始考试, exam minimised") << "pushButton_startExam" << true;
    }
    void openExamComesForward()
    {
        QFETCH(QString, askedBy);
        QFETCH(bool, minimised);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY2(startMain(w), qPrintable(describe(&w)));
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> exam = ComputerExamForm::openWindow(refusal);
        QVERIFY(exam);
        const auto closeExam = qScopeGuard([exam] { delete exam.data(); });
        QVERIFY2(TestSupport::waitUntil([exam] { return onTopWithTheKeys(exam); }), qPrintable(describe(exam)));

        // The page that asks, a window of its own over the exam (as the main window holds it).
        std::unique_ptr<QWidget> page;
        if (askedBy == QLatin1String("btn_machine")) {
            page = std::make_unique<ComputerExamWidget>();
        } else if (askedBy == QLatin1String("pushButton_startExam")) {
            auto *simulated = new SimulatedExamWidget;
            page.reset(simulated);
            QVERIFY(TestSupport::waitUntil([simulated] { return !simulated->isLoading(); }));
        }
        QWidget *front = page ? page.get() : &w;
        if (page) {
            page->resize(800, 450);
            page->show();
        }
        front->raise();
        front->activateWindow();
        QVERIFY2(TestSupport::waitUntil([front] { return onTopWithTheKeys(front); }), qPrintable(describe(front)));
        if (minimised) {
            exam->showMinimized();
            QVERIFY(exam->isMinimized());
        }

        QPointer<MyMessageBox> second;
        if (page) {
            auto *start = page->findChild<QPushButton *>(askedBy);
            QVERIFY(start && start->isVisible());
            start->click();
            const QList<MyMessageBox *> told = topLevels<MyMessageBox>();
            QCOMPARE(told.size(), 1);
            second = told.first();
        } else {
            QVERIFY(!ComputerExamForm::openWindow(second));
        }
        QVERIFY(second && second->isVisible());
        QCOMPARE(second->message(), ComputerExamForm::refusalText());
        QVERIFY(exam);
        QVERIFY(!exam->isMinimized());
        QVERIFY2(TestSupport::waitUntil([second] { return onTopWithTheKeys(second); }), qPrintable(describe(second)));
        second->close();
        QVERIFY2(TestSupport::waitUntil([exam] { return onTopWithTheKeys(exam); }), qPrintable(describe(exam)));
    }

    // The player's full-screen button, pressed by keys, fills the screen (no window manager
    // would do it on a request to maximise); the first Esc returns the player to its place, the
    // second closes it.
    void playerFullScreenByKeys()
    {
        QTemporaryDir media;
        QVERIFY(media.isValid());
        const QString lesson = media.filePath(QStringLiteral("lesson.mp4"));
        QVERIFY(VideoFixture::makeScrambledLesson(lesson, 8.0));
        MediaModule::setFolder(qEnvironmentVariable("SD_APP_DIR"));
        QPointer<VideoWidget> player = new VideoWidget;
        player->setVideoName(lesson);
        player->setGeometry(120, 80, 640, 400);
        player->show();
        QVERIFY2(TestSupport::waitUntil([&player] { return onTopWithTheKeys(player); }), qPrintable(describe(player)));
        player->initSdlWindow();
        player->initConfigVideo(0);
        QVERIFY(player->engine());
        const QRect placed(120, 80, 640, 400);
        QVERIFY2(TestSupport::waitUntil([&player, &placed] { return serverGeometry(player) == placed; }),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(serverGeometry(player).x()).arg(serverGeometry(player).y())
                                .arg(serverGeometry(player).width()).arg(serverGeometry(player).height())));
        auto *full = player->controlBar()->findChild<QPushButton *>(QStringLiteral("pushButton_full"));
        QVERIFY(full);
        QVERIFY(TestSupport::waitUntil([full] { return full->isVisible(); }));
        full->setFocus(Qt::TabFocusReason);
        WindowKeys::click(player, Qt::Key_Return);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(1078, 600));
        QVERIFY2(TestSupport::waitUntil([&player, &screen] { return player && serverGeometry(player) == screen; }),
                 qPrintable(QStringLiteral("%1x%2").arg(serverGeometry(player).width()).arg(serverGeometry(player).height())));
        WindowKeys::click(player, Qt::Key_Escape);
        QVERIFY2(TestSupport::waitUntil([&player, &placed] { return player && serverGeometry(player) == placed; }),
                 player ? qPrintable(QStringLiteral("%1x%2").arg(serverGeometry(player).width()).arg(serverGeometry(player).height()))
                        : "the player closed");
        QVERIFY(player->isVisible());
        WindowKeys::click(player, Qt::Key_Escape);
        QVERIFY(TestSupport::waitUntil([&player] { return !player; }));
    }

    // A window brought forward comes to the front with the keys, from behind another window,
    // minimised or hidden.
    void bringForward_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("behind another") << "behind";
        QTest::newRow("minimised") << "minimised";
        QTest::newRow("hidden") << "hidden";
    }
    void bringForward()
    {
        QFETCH(QString, state);
        QWidget window;
        window.resize(300, 200);
        QWidget other;
        other.resize(400, 300);
        window.show();
        QVERIFY2(TestSupport::waitUntil([&window] { return onTopWithTheKeys(&window); }), qPrintable(describe(&window)));
        other.show();
        QVERIFY2(TestSupport::waitUntil([&other] { return onTopWithTheKeys(&other); }), qPrintable(describe(&other)));
        if (state == QLatin1String("minimised"))
            window.showMinimized();
        else if (state == QLatin1String("hidden"))
            window.hide();
        FocusFrame::bringForward(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
        QVERIFY2(TestSupport::waitUntil([&window] { return onTopWithTheKeys(&window); }), qPrintable(describe(&window)));
    }
};

int main(int argc, char *argv[])
{
    // On the test's own X server, else offscreen (and every test skipped).
    const QByteArray display = startServer();
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        tst_WindowStack test;
        result = QTest::qExec(&test, argc, argv);
    }
    stopServer();
    return result;
}

#include "tst_windowstack.moc"
