// The calculator of the exam window: which desktop calculator is started (with an injected
// launcher and program finder), our own window when none starts, and its arithmetic.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "platform/CalculatorWindow.h"
#include "platform/DesktopCalculator.h"
#include "platform/WindowManager.h"
#include "EventWait.h"

namespace {
// Records the starts; answers each with started() unless the program is listed as failing.
class FakeCalculatorLauncher : public CalculatorLauncher
{
public:
    // Absolute program paths whose start emits failedToStart instead of started.
    QStringList failing;
    // Each start's program and arguments, in call order. The cases read the program names, and the
    // arguments of the last start.
    QList<QPair<QString, QStringList>> starts;
    // Counts stop calls; launcher checks that it grows when a second open ends a running program.
    int stops = 0;

    void start(const QString &program, const QStringList &arguments) override
    {
        // The start is recorded before the signal, so failing starts are listed too. The signal is
        // emitted from within start, so the cases check results right after open() without
        // waiting.
        starts.append({program, arguments});
        if (failing.contains(program))
            emit failedToStart();
        else
            emit started();
    }
    void stop() override { ++stops; }
};
} // namespace

class TestCalculator : public QObject
{
    Q_OBJECT

private slots:
    // Closing a calculator window must not quit the application between cases.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void launcher_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("installed"); // names the finder knows
        QTest::addColumn<QStringList>("failing");   // absolute paths that fail to start
        QTest::addColumn<QStringList>("expectedStarts");
        QTest::addColumn<QStringList>("expectedArguments"); // of the last start
        QTest::addColumn<QString>("expectedRunning");
        QTest::addColumn<bool>("ownWindow");

        // An entry is a program name, optionally followed by arguments. A start is expected with
        // the found absolute path, and the rest of the entry is passed as arguments: "kcalc
        // --nofork" becomes /usr/bin/kcalc with ["--nofork"].
        const QStringList entries{"gnome-calculator", "kcalc --nofork", "xcalc"};
        QTest::newRow("desktop calculator present")
            << entries << QStringList{"gnome-calculator", "kcalc", "xcalc"} << QStringList{}
            << QStringList{"/usr/bin/gnome-calculator"} << QStringList{} << "/usr/bin/gnome-calculator" << false;
        QTest::newRow("first absent, arguments passed on")
            << entries << QStringList{"kcalc", "xcalc"} << QStringList{} << QStringList{"/usr/bin/kcalc"}
            << QStringList{"--nofork"} << "/usr/bin/kcalc" << false;
        // Nothing is found: no start, nothing running, an empty program in opened, and the
        // calculator's own window is shown.
        QTest::newRow("none installed") << entries << QStringList{} << QStringList{} << QStringList{} << QStringList{}
                                        << "" << true;
        QTest::newRow("fails to start, next one runs")
            << entries << QStringList{"gnome-calculator", "xcalc"} << QStringList{"/usr/bin/gnome-calculator"}
            << QStringList{"/usr/bin/gnome-calculator", "/usr/bin/xcalc"} << QStringList{} << "/usr/bin/xcalc" << false;
        // xcalc is not installed in this row, so once both found programs fail the own window
        // opens. The last start's arguments are kcalc's.
        QTest::newRow("every one fails")
            << entries << QStringList{"gnome-calculator", "kcalc"}
            << QStringList{"/usr/bin/gnome-calculator", "/usr/bin/kcalc"}
            << QStringList{"/usr/bin/gnome-calculator", "/usr/bin/kcalc"} << QStringList{"--nofork"} << "" << true;
        // The finder would answer /usr/bin/bin/calc, yet only xcalc is expected to start: an entry
        // naming a relative path is skipped.
        QTest::newRow("relative path refused")
            << QStringList{"bin/calc", "xcalc"} << QStringList{"bin/calc", "xcalc"} << QStringList{}
            << QStringList{"/usr/bin/xcalc"} << QStringList{} << "/usr/bin/xcalc" << false;
        // The quoted part stays one argument, keeping its inner space and losing its quotes.
        QTest::newRow("quoted argument stays one")
            << QStringList{"xcalc -title \"计 算\""} << QStringList{"xcalc"} << QStringList{}
            << QStringList{"/usr/bin/xcalc"} << QStringList{"-title", "计 算"} << "/usr/bin/xcalc" << false;
    }
    void launcher()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, failing);
        QFETCH(QStringList, expectedStarts);
        QFETCH(QStringList, expectedArguments);
        QFETCH(QString, expectedRunning);
        QFETCH(bool, ownWindow);

        DesktopCalculator calculator;
        auto *fake = new FakeCalculatorLauncher;
        fake->failing = failing;
        calculator.setLauncher(fake);
        // Names listed in installed map to /usr/bin/<name>. Any other name maps to an empty
        // string, which counts as not found.
        calculator.setProgramFinder([installed](const QString &name) {
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        });
        calculator.setPrograms(entries);
        // Exactly one opened signal is expected per open. It carries the running program's path,
        // or an empty string when the own window is used.
        QSignalSpy opened(&calculator, &DesktopCalculator::opened);
        calculator.open();

        QStringList starts;
        for (const auto &s : qAsConst(fake->starts))
            starts << s.first;
        QCOMPARE(starts, expectedStarts);
        // Arguments are checked only when something started; the none-installed row has no last
        // start.
        if (!fake->starts.isEmpty())
            QCOMPARE(fake->starts.last().second, expectedArguments);
        QCOMPARE(calculator.runningProgram(), expectedRunning);
        QCOMPARE(calculator.ownWindow() != nullptr, ownWindow);
        if (ownWindow)
            QVERIFY(calculator.ownWindow()->isVisible());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), expectedRunning);

        // A second open ends the first program before it starts again.
        const int stopsBefore = fake->stops;
        // On a second open, a running program must see the fake's stop count grow. With the own
        // window, the number of starts must stay the same.
        calculator.open();
        if (!ownWindow)
            QVERIFY(fake->stops > stopsBefore);
        else
            QCOMPARE(fake->starts.size(), expectedStarts.size()); // our window is raised, nothing started
    }

    // Where no window manager places it, the calculator opens at the right edge of the window it
    // was opened from, inside it and the screen, not at the screen's corner over the question.
    void opensBesideItsOpener()
    {
        // The opener sits away from the screen origin, so a window placed at the screen's corner
        // would fail the containment check below.
        QWidget exam;
        exam.setGeometry(50, 40, 700, 500);
        exam.show();
        QVERIFY(QTest::qWaitForWindowExposed(&exam));
        DesktopCalculator calculator(&exam);
        // Finding no program leaves only the own window, whose placement is what this case checks.
        calculator.setProgramFinder([](const QString &) { return QString(); });
        calculator.open();
        QWidget *window = calculator.ownWindow();
        QVERIFY(window && window->isVisible());
        const QRect at = window->geometry();
        QVERIFY2(exam.geometry().contains(at), qPrintable(QStringLiteral("at %1,%2 %3×%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
        // The opener spans x 50 to 749, so its centre x is 399 and the window's left edge must be
        // past it.
        QVERIFY2(at.left() > exam.geometry().center().x(), qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
        window->close();
    }

    // A desktop calculator is installed. With a window manager it is started; without one its
    // window would open at the screen's corner under the exam window and never get the keys, so
    // our own window opens beside the opener and takes them.
    void windowManager_data()
    {
        QTest::addColumn<bool>("managed");
        QTest::newRow("no window manager: our own window") << false;
        QTest::newRow("window manager: the desktop's calculator") << true;
    }
    void windowManager()
    {
        QFETCH(bool, managed);
        // 1 makes a window manager count as present and 0 as absent. The Restore guard sets -1 on
        // every exit from this function, including the early returns of failing QVERIFY and
        // QCOMPARE.
        WindowManager::overrideForTests(managed ? 1 : 0);
        struct Restore {
            ~Restore() { WindowManager::overrideForTests(-1); }
        } restore;

        QWidget exam;
        exam.setGeometry(50, 40, 700, 500);
        exam.show();
        QVERIFY(QTest::qWaitForWindowExposed(&exam));
        DesktopCalculator calculator(&exam);
        auto *fake = new FakeCalculatorLauncher;
        calculator.setLauncher(fake);
        // Every name is found, so only the window manager decides between starting the program and
        // opening the own window.
        calculator.setProgramFinder([](const QString &name) { return QStringLiteral("/usr/bin/") + name; });
        calculator.setPrograms({QStringLiteral("gnome-calculator")});
        calculator.open();

        if (managed) {
            QCOMPARE(fake->starts.size(), 1);
            QCOMPARE(fake->starts.at(0).first, QStringLiteral("/usr/bin/gnome-calculator"));
            QCOMPARE(calculator.runningProgram(), QStringLiteral("/usr/bin/gnome-calculator"));
            QVERIFY(!calculator.ownWindow());
            return;
        }
        QVERIFY2(fake->starts.isEmpty(), qPrintable(fake->starts.value(0).first));
        CalculatorWindow *window = calculator.ownWindow();
        QVERIFY(window && window->isVisible());
        const QRect at = window->geometry();
        QVERIFY(exam.geometry().contains(at));
        QVERIFY(at.left() > exam.geometry().center().x());
        // Keys go to the active window, so the case waits until the own window is active before
        // typing. 7*6= must then show 42.
        QVERIFY(TestSupport::waitUntil([window] { return QApplication::activeWindow() == window; }));
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : window, QStringLiteral("7*6="));
        QCOMPARE(window->display(), QStringLiteral("42"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        // Escape closes the own window. The wait accepts either the window gone or the window
        // hidden.
        QVERIFY(TestSupport::waitUntil([&calculator] { return !calculator.ownWindow() || !calculator.ownWindow()->isVisible(); }));
    }

    void settingValue()
    {
        // An empty or blank setting falls back to the default list. Otherwise entries are split on
        // semicolons, trimmed, and the empty ones dropped, so "kcalc; xcalc -rpn ;" gives two
        // entries.
        QCOMPARE(DesktopCalculator::programsFromSetting(QString()), DesktopCalculator::defaultPrograms());
        QCOMPARE(DesktopCalculator::programsFromSetting(QStringLiteral(" ; ")), DesktopCalculator::defaultPrograms());
        QCOMPARE(DesktopCalculator::programsFromSetting(QStringLiteral("kcalc; xcalc -rpn ;")),
                 (QStringList{"kcalc", "xcalc -rpn"}));
    }

    void realProcessThatCannotStart()
    {
        // The desktop's launcher reports a program that does not exist as not started.
        DesktopCalculator calculator;
        // The path does not exist, so the real launcher reports a failed start. That report may
        // come later, hence the timed wait; then opened carries an empty program and the own
        // window exists.
        calculator.setProgramFinder([](const QString &) { return QStringLiteral("/nonexistent/calculator"); });
        calculator.setPrograms({QStringLiteral("calculator")});
        QSignalSpy opened(&calculator, &DesktopCalculator::opened);
        calculator.open();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(opened.at(0).at(0).toString(), QString());
        QVERIFY(calculator.ownWindow());
    }

    void arithmetic_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("display");
        QTest::newRow("add") << "12+3=" << "15";
        QTest::newRow("subtract below zero") << "5-8=" << "-3";
        QTest::newRow("multiply") << "6*7=" << "42";
        QTest::newRow("divide") << "1/4=" << "0.25";
        // Operations apply left to right with no precedence: 2+3 gives 5, then *4 gives 20.
        QTest::newRow("left to right") << "2+3*4=" << "20";
        QTest::newRow("decimal sum") << "0.1+0.2=" << "0.3";
        QTest::newRow("third") << "1/3=" << "0.333333333333";
        QTest::newRow("divide by zero") << "7/0=" << "不能除以零";
        // After an error, a digit starts a new entry instead of appending to the error text.
        QTest::newRow("key after error starts afresh") << "7/0=4" << "4";
        // A second operator replaces the first, so 2+-3 computes 2-3.
        QTest::newRow("operator replaced") << "2+-3=" << "-1";
        // A repeated = applies the last operation again: 1+2 gives 3, and the second = adds 2
        // more, giving 5.
        QTest::newRow("equals repeats") << "1+2==" << "5";
        // An = straight after an operator uses the shown figure as the second operand, so 5+= is
        // 5+5.
        QTest::newRow("shown figure as operand") << "5+=" << "10";
        // After an operator, % takes that percent of the first operand: 10% of 50 is 5, so 50+5
        // gives 55. Without an operator, 8% divides by 100.
        QTest::newRow("percent of the first") << "50+10%=" << "55";
        QTest::newRow("percent alone") << "8%" << "0.08";
        QTest::newRow("sign") << "9±" << "-9";
        QTest::newRow("backspace") << "123⌫" << "12";
        QTest::newRow("clear") << "12+3C" << "0";
        QTest::newRow("one point only") << "1..5" << "1.5";
        QTest::newRow("leading point") << ".5*2=" << "1";
        QTest::newRow("no leading zeros") << "007" << "7";
        QTest::newRow("chain after equals") << "2+3=*2=" << "10";
        // A product too long to show in full is shown in exponent form.
        QTest::newRow("large") << "99999999*99999999=" << "9.9999998e+15";
    }
    void arithmetic()
    {
        QFETCH(QString, keys);
        QFETCH(QString, display);
        // The engine is tested without any window; pressAll feeds each character of the string as
        // one key.
        CalculatorEngine engine;
        engine.pressAll(keys);
        QCOMPARE(engine.display(), display);
    }

    void windowKeysAndButtons()
    {
        CalculatorWindow window;
        window.show();
        QTest::keyClicks(&window, QStringLiteral("12*3"));
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(window.display(), QStringLiteral("36"));
        // F9 changes the sign and Delete clears, matching the ± and C rows of arithmetic.
        QTest::keyClick(&window, Qt::Key_F9);
        QCOMPARE(window.display(), QStringLiteral("-36"));
        QTest::keyClick(&window, Qt::Key_Delete);
        QCOMPARE(window.display(), QStringLiteral("0"));
        // The 7 button is found by its text and clicked, so the buttons reach the same display as
        // the keys.
        for (QPushButton *b : window.findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("7"))
                b->click();
        }
        QCOMPARE(window.display(), QStringLiteral("7"));
        // Every key names its keyboard key in its tool tip.
        for (QPushButton *b : window.findChildren<QPushButton *>())
            QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->text()));
        // Escape hides the window itself, not only the own window of a DesktopCalculator.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestCalculator)
#include "tst_calculator.moc"
