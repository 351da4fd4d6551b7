// Keys in the main window: the title bar's window buttons and the synchronisation box take no
// keyboard focus; the home screen's tiles, the module buttons, the more-functions page's tiles
// and the question-bank module's navigation bar take Tab, show the frame and open with Space or
// Return; while the home screen is
// up Tab goes round its tiles only; keys that move no focus neither switch modules nor change
// settings; Esc closes the skin chooser in front and nothing more; the chooser also closes on a
// press elsewhere and when the page changes; the control that takes the keys shows its focus,
// with or without a window manager, and no control that is not shown takes keys.

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>

#include "EventWait.h"
#include "shell/HomePageDownUi.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainWidget.h"
#include "shell/SkinDialog.h"
#include "practice/ExamQuestionsWidget.h"
#include "practice/ChapterPracticePage.h"
#include "practice/ClearQuestionsRecord.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "exam/ComputerExamForm.h"
#include "cells/LetterKeyRouter.h"
#include "cells/QuestionCellForm.h"
#include <QTextEdit>
#include "practice/ReturnQuestionsDialog.h"
#include "cells/B1CellForm.h"
#include "cells/YNCellForm.h"
#include "cells/BLANKCellForm.h"
#include "cells/TextAnswerCell.h"
#include "reports/LearnReportWidget.h"
#include "reports/LearnReportCell.h"
#include "core/Kinds.h"
#include <QTreeWidget>
#include <QLabel>
#include <QTableWidget>
#include "platform/WindowManager.h"
#include <QLineEdit>
#include "exam/SimulatedExamWidget.h"
#include "practice/DelegateCellModel.h"
#include "practice/NavModel.h"
#include "practice/QuestionCellDelegate.h"
#include "questionbank/NavigationForm.h"
#include "shell/MoreFunctionsPage.h"
#include "shell/AddDataCell.h"
#include "dataservices/DataRecoveryWidget.h"
#include "widgets/PushButton.h"
#include <QListView>
#include "questionbank/QuestionsMainUI.h"
#include "widgets/ChoiceDialog.h"
#include "widgets/DialogStyles.h"
#include "platform/FocusFrame.h"
#include "platform/PaintedParts.h"
#include "widgets/NavigateButton.h"
#include "core/PublicIniData.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "WindowKeys.h"
#include "DataFixture.h"

using ShellFixtures::ProgramFolder;

namespace {
// What a key must not change: the module, the question-bank page, the home screen, the
// synchronisation setting and the windows on screen.
struct State {
    int module = -1;
    int bankPage = -1;
    bool home = false;
    bool practice = false;
    QString sync;
    QStringList windows;
    bool operator==(const State &o) const
    {
        return module == o.module && bankPage == o.bankPage && home == o.home && practice == o.practice && sync == o.sync
            && windows == o.windows;
    }
};

QString describe(const State &s)
{
    return QStringLiteral("module %1, bank page %2, home %3, practice %4, sync \"%5\", windows %6")
        .arg(s.module)
        .arg(s.bankPage)
        .arg(s.home)
        .arg(s.practice)
        .arg(s.sync, s.windows.join(','));
}
// When the second of two dialogs opens (tst_Keyboard::keysBackPastAClosedOpener).
enum class Opened { BeforeItCloses, AsItCloses, NoWindowActive };
} // namespace

Q_DECLARE_METATYPE(Opened)

class tst_Keyboard : public QObject
{
    Q_OBJECT

    State stateOf(MainWidget &w, const ProgramFolder &program)
    {
        State s;
        auto *bank = w.findChild<QuestionsMainUI *>();
        s.module = w.findChild<QuestionsMainUI *>() && bank->isVisible() ? 1 : 0;
        s.bankPage = bank ? BankPages::toButtonIndex(bank->shownPage()) : -1;
        s.practice = bank && bank->practicePage() && bank->practicePage()->isVisible();
        s.home = w.isHomePageShown();
        s.sync = program.config(ConfigKeys::IsDataSynchronization);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &w)
                s.windows << top->metaObject()->className();
        s.windows.sort();
        return s;
    }

    // The walks send each key to the window that has the keys, as the display would.
    // Shows window with a line edit, active and with the edit focused: the window a dialog is
    // opened from. Null when the window did not show or take the keys.
    static QLineEdit *showActiveWithField(QWidget &window)
    {
        auto *field = new QLineEdit(&window);
        field->setGeometry(10, 10, 100, 30);
        window.resize(200, 100);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return nullptr;
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return nullptr;
        field->setFocus();
        return field;
    }
    static QWidget *keys() { return QApplication::activeWindow(); }

    // Whether the frame is seen around the section list's button part (its dark edge, then the
    // orange, left of the button).
    static bool sectionButtonFramed(QListView *sections, int part)
    {
        const QRect r = PaintedParts::of(sections)->rect(part);
        if (r.isEmpty())
            return false;
        const QImage shot = sections->grab().toImage();
        return shot.pixelColor(r.left(), r.center().y()) == FocusFrame::edgeColour()
            && shot.pixelColor(r.left() + 1, r.center().y()) == FocusFrame::colour();
    }

    template <class Key>
    static void press(Key key)
    {
        QWidget *window = keys();
        QVERIFY(window);
        WindowKeys::click(window, key);
    }

    static bool tabTo(QWidget *target)
    {
        for (int i = 0; i < 150 && keys() && keys()->focusWidget() != target; ++i)
            WindowKeys::click(keys(), Qt::Key_Tab);
        return keys() && keys()->focusWidget() == target && FocusFrame::framedControl(keys()) == target;
    }

    // The window made the active window; false where it did not become active.
    static bool makeActive(QWidget &w)
    {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        return QTest::qWaitForWindowActive(&w);
    }
    // No window active, as on a display without a window manager; false where one still is.
    static bool noWindowActive()
    {
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
        return !QApplication::activeWindow();
    }

    // The main window started on the program folder made before it, and the active window;
    // false where it did not start or did not become active.
    static bool startActive(MainWidget &w) { return ShellTestTools::startUp(w) && makeActive(w); }

    // From the question bank's chapter list, the practice of its first chapter, opened and read.
    static void openFirstChapter(QuestionsMainUI *bank)
    {
        bank->showPage(BankPage::ChapterList);
        // The chapter list reads its sections on its worker.
        QTRY_VERIFY_WITH_TIMEOUT(!bank->chapterList()->isLoading(), TestSupport::kWaitGuardMs);
        QCoreApplication::processEvents();
        bank->chapterList()->openRow(0);
        QTRY_VERIFY_WITH_TIMEOUT(bank->practicePage(), TestSupport::kWaitGuardMs);
        QVERIFY(TestSupport::waitUntil([bank] { return !bank->practicePage()->isLoading(); }));
    }

    // The demo program's folder, its main window (made on the folder) and the question bank
    // that openBankByKeys opened in it.
    struct BankByKeys {
        ProgramFolder program;
        const bool made = ShellFixtures::makeDemoProgram(program);
        MainWidget w;
        QuestionsMainUI *bank = nullptr;
    };

    // From a fresh start, Return on the home screen's first tile opens the question bank. (The
    // first opening tidies the new bank in a dialog of its own; the keys come back to the main
    // window after it.)
    static void openBankByKeys(BankByKeys &desk)
    {
        QVERIFY(desk.made);
        MainWidget &w = desk.w;
        QVERIFY(startActive(w));
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        auto *bank = w.findChild<QuestionsMainUI *>();
        QTRY_VERIFY_WITH_TIMEOUT(bank && bank->isVisible() && bank->navigation(), TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(keys(), &w, TestSupport::kWaitGuardMs);
        desk.bank = bank;
    }

    // From the question bank: 模拟考场, a chapter ticked by Down and Space, 开始考试, and the
    // paper's description passed by Return; the exam window has the keys then.
    static void startExamByKeys(const BankByKeys &desk, QPointer<ComputerExamForm> *started)
    {
        QCOMPARE(keys(), &desk.w);
        QuestionsMainUI *bank = desk.bank;
        QVERIFY(tabTo(bank->navigation()->button(BankPage::SimulatedExam)));
        press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(bank->shownPage(), BankPage::SimulatedExam, TestSupport::kWaitGuardMs);
        SimulatedExamWidget *simulated = bank->simulatedPage();
        QTRY_VERIFY_WITH_TIMEOUT(!simulated->isLoading(), TestSupport::kWaitGuardMs);
        auto *tree = simulated->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QVERIFY(tabTo(tree));
        for (int i = 0; i < 30 && simulated->tickedCount() == 0; ++i) {
            press(Qt::Key_Down);
            if (tree->currentItem() && tree->currentItem()->childCount() == 0)
                press(Qt::Key_Space);
        }
        QVERIFY(simulated->tickedCount() > 0);
        QVERIFY(tabTo(simulated->findChild<QPushButton *>(QStringLiteral("pushButton_startExam"))));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(simulated->lastExamWindow(), TestSupport::kWaitGuardMs);
        QPointer<ComputerExamForm> exam = simulated->lastExamWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!exam->isLoading(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(exam->paperDialog() && keys() == exam->paperDialog(), TestSupport::kWaitGuardMs);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(keys(), exam.data(), TestSupport::kWaitGuardMs);
        *started = exam;
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        DialogStyles::applyFocusFrame();
    }
    void init() { ShellFixtures::resetPublicData(); }
    void cleanup() { ShellFixtures::cleanUp(); }

    // Every button of the title bar and of the home screen takes Tab (the window buttons, the skin
    // button, the menu and the synchronisation box too); the module buttons and the home screen's
    // tiles also take the focus on a click.
    void titleBarTakesTab()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QList<QAbstractButton *> buttons = w.findChild<QWidget *>("widget_title")->findChildren<QAbstractButton *>();
        auto *home = w.findChild<HomePageUpUi *>();
        buttons += home->findChildren<QAbstractButton *>();
        QVERIFY(buttons.size() > 20);
        const QList<QWidget *> tiles = home->tiles();
        int modules = 0;
        for (QAbstractButton *button : buttons) {
            const bool takesClicks = qobject_cast<NavigateButton *>(button) || tiles.contains(button);
            modules += qobject_cast<NavigateButton *>(button) ? 1 : 0;
            QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(button->objectName()));
            if (takesClicks)
                QVERIFY2(button->focusPolicy() == Qt::StrongFocus, qPrintable(button->objectName()));
        }
        QCOMPARE(modules, 8);
        for (const char *name : {"pushButton_skin", "pushButton_config", "pushButton_min", "pushButton_max", "pushButton_exit"})
            QVERIFY2(home->findChild<QWidget *>(name)->focusPolicy() & Qt::TabFocus, name);
        QVERIFY(w.findChild<QWidget *>("checkBox_autoSynchronise")->focusPolicy() & Qt::TabFocus);
    }

    // Key sequences that move no focus on the question-bank page, and Tab forth and back again in
    // chapter practice, change neither the page nor a setting nor open a window.
    void keysChangeNothing_data()
    {
        QTest::addColumn<int>("where"); // 1 question bank, 2 chapter practice
        QTest::addColumn<QString>("keys"); // S space, R return, E enter, T tab, B back-tab
        // (The home screen's keys open its tiles, and Tab reaches buttons that open pages: the
        // sequences here move no focus.)
        // In practice Space presses the framed control (its settings, say): chapter practice
        // is walked by keys in keyboardWalk; here the keys leave its first control by Tab (or
        // Shift+Tab) and come back to it, opening nothing on the way.
        const QVector<QVector<const char *>> sequences{{}, {"S", "R", "E", "SESESE", "SRSR"}, {"TB", "BT", "TTBB"}};
        for (int where : {1, 2}) {
            const char *const place[] = {"home", "bank", "practice"};
            for (const char *keys : sequences.at(where)) {
                // Return on the bank's own home page is its start-learning key (shown on the
                // button); under the home screen it does nothing.
                if (where == 1 && QByteArray(keys).contains('R'))
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(place[where], keys))) << where << QString::fromLatin1(keys);
            }
        }
    }
    void keysChangeNothing()
    {
        QFETCH(int, where);
        QFETCH(QString, keys);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(startActive(w));
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
        if (where >= 1) {
            w.showModule(ModuleId::Questions);
            QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
            QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        }
        if (where == 2) {
            auto *bank = w.findChild<QuestionsMainUI *>();
            openFirstChapter(bank);
            QVERIFY(bank->practicePage());
            // Opened by keys, the page would have them: its first control.
            FocusFrame::focusFirstIn(bank->practicePage());
        }
        TestSupport::drainEvents();
        const State before = stateOf(w, program);
        QWidget *focus = QApplication::focusWidget();
        const QString focusAtFirst = focus ? QStringLiteral("%1 %2 (in %3)").arg(focus->metaObject()->className(), focus->objectName(),
                                                                                  focus->parentWidget() ? focus->parentWidget()->objectName() : QString())
                                           : QStringLiteral("nothing");
        for (const QChar key : keys) {
            const Qt::Key code = key == 'S' ? Qt::Key_Space
                : key == 'R'               ? Qt::Key_Return
                : key == 'E'               ? Qt::Key_Enter
                : key == 'T'               ? Qt::Key_Tab
                                           : Qt::Key_Backtab;
            QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            QTest::keyClick(to, code);
            QTest::qWait(20); // on purpose: keys typed at a person's pace
        }
        QTest::qWait(150); // on purpose: what a key starts late (a button shown pressed first) would show in this time
        const State after = stateOf(w, program);
        QVERIFY2(after == before, qPrintable(describe(before) + " -> " + describe(after) + ", focus at first on " + focusAtFirst));
        // The keys are back where they were.
        QVERIFY2(QApplication::focusWidget() == focus, qPrintable("focus at first on " + focusAtFirst));
    }

    // Esc closes the skin chooser and nothing more; the next Esc asks about leaving.
    void escapeClosesTheChooserOnly()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(startActive(w));
        w.showModule(ModuleId::Questions);
        // The first opening of the question bank tidies the new demo bank in a dialog of its
        // own, which takes the activation while it is up: the main window is active again after.
        const auto tidying = [] {
            const QWidgetList tops = QApplication::topLevelWidgets();
            return std::any_of(tops.cbegin(), tops.cend(), [](QWidget *top) {
                return top->isVisible() && top->inherits("RemoveExtraDataDialog");
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!tidying(), TestSupport::kWaitGuardMs);
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QMetaObject::invokeMethod(&w, "on_pushButton_skin_clicked");
        auto *chooser = w.findChild<SkinDialog *>();
        QVERIFY(chooser && chooser->isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->isVisible(), TestSupport::kWaitGuardMs);
        TestSupport::drainEvents(); // a confirmation on its way would be open now
        QVERIFY(ShellTestTools::topLevels<ChoiceDialog>().isEmpty());
        QVERIFY(w.isVisible());
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(ShellTestTools::topLevels<ChoiceDialog>().size(), 1, TestSupport::kWaitGuardMs);
    }

    // The chooser closes on a press elsewhere in the window and on a change of page; a press
    // on it keeps it open.
    void chooserClosesOnPressElsewhereAndPageChange()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.showModule(ModuleId::Questions);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);

        QMetaObject::invokeMethod(&w, "on_pushButton_skin_clicked");
        auto *chooser = w.findChild<SkinDialog *>();
        QVERIFY(chooser && chooser->isVisible());
        QTest::mousePress(chooser, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(chooser, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(chooser->isVisible());
        auto *bank = w.findChild<QuestionsMainUI *>();
        QTest::mouseClick(bank, Qt::LeftButton, Qt::NoModifier, QPoint(bank->width() / 2, bank->height() - 10));
        QVERIFY(!chooser->isVisible());

        QMetaObject::invokeMethod(&w, "on_pushButton_skin_clicked");
        chooser = w.findChild<SkinDialog *>();
        QVERIFY(chooser && chooser->isVisible());
        w.showModule(ModuleId::MoreFunctions);
        QVERIFY(!chooser->isVisible());
    }

    // The control that takes the keys draws the frame, with the window active and with no
    // window active (no window manager: keys still reach the window's focus widget); Tab moves
    // the frame, and Space presses what is framed and nothing else.
    void focusIsDrawn_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("window active") << true;
        QTest::newRow("no window active") << false;
    }
    void focusIsDrawn()
    {
        QFETCH(bool, active);
        QWidget window;
        auto *first = new QPushButton(QStringLiteral("确定"), &window);
        auto *second = new QPushButton(QStringLiteral("取消"), &window);
        first->setGeometry(10, 10, 100, 30);
        second->setGeometry(10, 50, 100, 30);
        // A style of its own, as the program's buttons have, keeps the frame.
        for (QPushButton *b : {first, second})
            b->setStyleSheet(QStringLiteral("QPushButton{border:0px;background-color: rgb(255, 255, 255);}"));
        window.resize(120, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (active) {
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
        } else {
            QVERIFY(noWindowActive());
        }
        second->setFocus();
        const QImage unfocused = first->grab().toImage();
        first->setFocus();
        QCOMPARE(window.focusWidget(), first);
        QCOMPARE(FocusFrame::framedControl(&window), first);
        const QImage focused = first->grab().toImage();
        QVERIFY(focused != unfocused);
        QCOMPARE(unfocused.pixelColor(1, 15), QColor(Qt::white));
        QCOMPARE(focused.pixelColor(1, 15), FocusFrame::colour());

        // Keys as the display hands them over: to the window, which passes them on.
        QSignalSpy firstPressed(first, &QAbstractButton::clicked);
        QSignalSpy secondPressed(second, &QAbstractButton::clicked);
        WindowKeys::click(&window, Qt::Key_Tab);
        QCOMPARE(window.focusWidget(), second);
        QCOMPARE(FocusFrame::framedControl(&window), second);
        const QImage whole = window.grab().toImage();
        QCOMPARE(whole.pixelColor(second->x() + 1, second->y() + 15), FocusFrame::colour());
        QCOMPARE(whole.pixelColor(first->x() + 1, first->y() + 15), QColor(Qt::white));
        WindowKeys::click(&window, Qt::Key_Space);
        QCOMPARE(secondPressed.count(), 1);
        QCOMPARE(firstPressed.count(), 0);
    }

    // A list whose rows cannot be chosen (no selection, no focus of its own) is a list all the
    // same: Tab reaches it and Return opens the row the arrows moved to, as a double click would,
    // for a page that opens rows on a click or on a double click. A table whose cells hold buttons
    // is a frame for them: Tab goes to the buttons, never to the table, also where the buttons
    // come after the table was shown.
    void rowsThatCannotBeChosen_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("onDoubleClick");
        QTest::addColumn<int>("cellButtons"); // 0 none (rows of text), 1 before it is shown, 2 after

        QTest::newRow("rows not chosen, opened on a click") << int(QAbstractItemView::NoSelection) << false << 0;
        QTest::newRow("rows not chosen, opened on a double click") << int(QAbstractItemView::NoSelection) << true << 0;
        QTest::newRow("rows chosen, opened on a double click") << int(QAbstractItemView::SingleSelection) << true << 0;
        QTest::newRow("buttons in its cells") << int(QAbstractItemView::NoSelection) << false << 1;
        QTest::newRow("buttons come to its cells later") << int(QAbstractItemView::NoSelection) << false << 2;
    }
    void rowsThatCannotBeChosen()
    {
        QFETCH(int, mode);
        QFETCH(bool, onDoubleClick);
        QFETCH(int, cellButtons);
        QWidget window;
        auto *before = new QPushButton(QStringLiteral("前"), &window);
        before->setGeometry(10, 10, 80, 30);
        auto *table = new QTableWidget(3, 1, &window);
        table->setGeometry(10, 50, 200, 130);
        table->setSelectionMode(QAbstractItemView::SelectionMode(mode));
        table->setFocusPolicy(Qt::NoFocus);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setTabKeyNavigation(false); // as the pages' grids have it: Tab goes on out of the cells
        auto *after = new QPushButton(QStringLiteral("后"), &window);
        after->setGeometry(10, 190, 80, 30);
        auto *shown = new QLabel(&window);
        shown->setGeometry(100, 190, 100, 30);
        const auto fill = [table] {
            for (int row = 0; row < 3; ++row)
                table->setCellWidget(row, 0, new QPushButton(QStringLiteral("格%1").arg(row + 1)));
        };
        if (cellButtons == 0) {
            for (int row = 0; row < 3; ++row)
                table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("第%1行").arg(row + 1)));
        }
        connect(table, onDoubleClick ? &QAbstractItemView::doubleClicked : &QAbstractItemView::clicked, shown,
                [shown](const QModelIndex &index) { shown->setText(index.data().toString()); });
        if (cellButtons == 1)
            fill();
        window.resize(220, 230);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (cellButtons == 2) {
            fill();
            QVERIFY(TestSupport::nextTurns());
        }

        before->setFocus();
        QList<QWidget *> round;
        for (int i = 0; i < 10 && (round.isEmpty() || window.focusWidget() != before); ++i) {
            WindowKeys::click(&window, Qt::Key_Tab);
            round << window.focusWidget();
        }
        if (cellButtons == 0) {
            QVERIFY(round.contains(table));
            table->setFocus(Qt::TabFocusReason);
            QCOMPARE(FocusFrame::framedControl(&window), table);
            WindowKeys::click(&window, Qt::Key_Down);
            WindowKeys::click(&window, Qt::Key_Return);
            QCOMPARE(shown->text(), QStringLiteral("第2行"));
        } else {
            QVERIFY(!round.contains(table));
            for (int row = 0; row < 3; ++row)
                QVERIFY2(round.contains(table->cellWidget(row, 0)), qPrintable(QStringLiteral("格%1").arg(row + 1)));
        }
        QVERIFY(round.contains(after));
    }

    // With a window manager, no window of the program active means another program has the
    // keys: no frame is drawn then; the active window frames its control.
    void frameOnlyWhereTheKeysAre()
    {
        WindowManager::overrideForTests(1);
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("确定"), &window);
        button->setGeometry(10, 10, 100, 30);
        window.resize(120, 50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->setFocus();
        QVERIFY(noWindowActive());
        QVERIFY(!FocusFrame::framedControl(&window));
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(FocusFrame::framedControl(&window), button);
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
        QVERIFY(!FocusFrame::framedControl(&window));
        WindowManager::overrideForTests(-1);
        // Without one the keys may come to it: framed again.
        QApplication::setActiveWindow(&window);
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(FocusFrame::framedControl(&window), button);
    }

    // A dialog that had the keys gives them back to the window it came from when it closes
    // (without a window manager nothing else would): parentless as the exam's questions are, or
    // with a parent; a window opened after it keeps them, and the opener is not brought over it
    // also when no window has the keys as the dialog closes.
    void keysBackToTheOpener_data()
    {
        QTest::addColumn<bool>("parented");
        QTest::addColumn<bool>("later");
        QTest::addColumn<bool>("noneActive"); // no window of the program has the keys as it closes
        QTest::newRow("no parent") << false << false << false;
        QTest::newRow("with a parent") << true << false << false;
        QTest::newRow("a later window open") << false << true << false;
        QTest::newRow("a later window open, no window active") << false << true << true;
    }
    void keysBackToTheOpener()
    {
        QFETCH(bool, parented);
        QFETCH(bool, later);
        QFETCH(bool, noneActive);
        QWidget opener;
        QLineEdit *field = showActiveWithField(opener);
        QVERIFY(field);
        QPointer<ExamTipDialog> dialog = new ExamTipDialog(ExamTipDialog::Kind::RefusedMove, parented ? &opener : nullptr);
        dialog->setContent(QStringLiteral("不可返回上一题型。"));
        dialog->show();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), dialog.data(), TestSupport::kWaitGuardMs);
        QScopedPointer<QWidget> next;
        if (later) {
            next.reset(new QWidget);
            next->resize(100, 50);
            next->show();
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), next.data(), TestSupport::kWaitGuardMs);
        }
        WindowKeys::click(later ? next.data() : dialog.data(), Qt::Key_Escape);
        if (noneActive) {
            QVERIFY(noWindowActive());
        }
        if (later)
            dialog->close();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), TestSupport::kWaitGuardMs);
        if (later) {
            QTest::qWait(100); // on purpose: an activation of the opener would come in this time
            QVERIFY(QApplication::activeWindow() != &opener);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &opener, TestSupport::kWaitGuardMs);
        QCOMPARE(FocusFrame::framedControl(&opener), field);
        // Letters reach its field again.
        WindowKeys::click(&opener, 'a');
        QCOMPARE(field->text(), QStringLiteral("a"));
    }

    // A dialog opened from a dialog that closes before it (the score after the hand-in's
    // question): when it closes too, the keys go back to the window the first came from. Also
    // when no window is active as it opens: on an X server without a window manager the first's
    // deactivation comes before the activation of the window it gave the keys back to.
    void keysBackPastAClosedOpener_data()
    {
        QTest::addColumn<Opened>("opened");
        QTest::newRow("opened before it closes") << Opened::BeforeItCloses;
        QTest::newRow("opened as it closes") << Opened::AsItCloses;
        QTest::newRow("opened as it closes, no window active") << Opened::NoWindowActive;
    }
    void keysBackPastAClosedOpener()
    {
        QFETCH(Opened, opened);
        QWidget opener;
        QLineEdit *field = showActiveWithField(opener);
        QVERIFY(field);
        QPointer<ExamTipDialog> question = new ExamTipDialog(ExamTipDialog::Kind::RefusedMove);
        question->setContent(QStringLiteral("您确定要提交试卷吗？"));
        question->show();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), question.data(), TestSupport::kWaitGuardMs);
        QPointer<ExamTipDialog> score = new ExamTipDialog(ExamTipDialog::Kind::RefusedMove);
        score->setContent(QStringLiteral("本次共[8]题"));
        if (opened == Opened::AsItCloses) {
            // In one turn: the question still counts as the active window when the score shows
            // (on X the activation of the window it came from is still on its way then).
            question->close();
            QApplication::setActiveWindow(question.data());
            score->show();
        } else if (opened == Opened::NoWindowActive) {
            question->close();
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &opener, TestSupport::kWaitGuardMs);
            QVERIFY(noWindowActive());
            score->show();
        } else {
            score->show();
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), score.data(), TestSupport::kWaitGuardMs);
            question->close();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!question || !question->isVisible(), TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), score.data(), TestSupport::kWaitGuardMs);
        WindowKeys::click(score.data(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!score || !score->isVisible(), TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &opener, TestSupport::kWaitGuardMs);
        WindowKeys::click(&opener, 'a');
        QCOMPARE(field->text(), QStringLiteral("a"));
    }

    // A control hidden while it holds the focus of a window that is not active gives it up: no
    // key reaches a control that is not shown, and no frame is left on it.
    void hiddenControlLosesTheKeys()
    {
        QWidget window;
        auto *page = new QWidget(&window);
        page->setGeometry(0, 0, 120, 50);
        auto *button = new QPushButton(QStringLiteral("打开"), page);
        button->setGeometry(10, 10, 100, 30);
        window.resize(120, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(noWindowActive());
        button->setFocus();
        QCOMPARE(FocusFrame::framedControl(&window), button);
        page->hide();
        QVERIFY(window.focusWidget() != button);
        QVERIFY(!FocusFrame::framedControl(&window));
        QSignalSpy pressed(button, &QAbstractButton::clicked);
        WindowKeys::click(&window, Qt::Key_Space);
        WindowKeys::click(&window, Qt::Key_Return);
        QCOMPARE(pressed.count(), 0);
    }

    // The home screen takes the keys: after a fresh start its first tile (题库) is framed, Tab
    // and Shift+Tab go round its tiles only (the page under it never), Space or Return open
    // the framed tile and the keys go on to the page it opened; none of the home screen's
    // controls keeps the focus once it has slid away, so Space and Return in chapter practice
    // never reach it. With the window active and with no window active (no window manager).
    void homeScreenTakesKeys_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("key");
        QTest::newRow("active, Return") << true << int(Qt::Key_Return);
        QTest::newRow("active, Space") << true << int(Qt::Key_Space);
        QTest::newRow("no window active, Return") << false << int(Qt::Key_Return);
        QTest::newRow("no window active, Space") << false << int(Qt::Key_Space);
    }
    void homeScreenTakesKeys()
    {
        QFETCH(bool, active);
        QFETCH(int, key);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        // The common edition, whose home screen shows the banner.
        ConfigIni(program.path(QStringLiteral("Config.ini"))).setValue(ConfigKeys::LogoType, QStringLiteral("0"));
        ShellTestTools::UrlCatcher browser;
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(active ? makeActive(w) : noWindowActive());
        auto *up = w.findChild<HomePageUpUi *>();
        auto *down = w.findChild<HomePageDownUi *>();
        QTRY_COMPARE_WITH_TIMEOUT(up->geometry().top(), 0, TestSupport::kWaitGuardMs);
        const auto onHome = [up, down](QWidget *control) {
            return control && (up->isAncestorOf(control) || down->isAncestorOf(control));
        };
        auto *bankTile = up->findChild<QWidget *>(QStringLiteral("pushButton_questionBank"));
        QCOMPARE(w.focusWidget(), bankTile);
        QCOMPARE(FocusFrame::framedControl(&w), bankTile);

        // Round the tiles and back.
        QSet<QWidget *> reached;
        for (int i = 0; i < 40; ++i) {
            WindowKeys::click(&w, Qt::Key_Tab);
            QWidget *focus = w.focusWidget();
            QVERIFY2(onHome(focus) && focus->isVisible(), focus ? qPrintable(focus->objectName()) : "nothing");
            QCOMPARE(FocusFrame::framedControl(&w), focus);
            reached << focus;
        }
        QVERIFY(reached.contains(bankTile));
        QVERIFY(reached.contains(down->findChild<QWidget *>(QStringLiteral("pushButton")))); // the banner
        QVERIFY2(reached.size() >= 6, qPrintable(QString::number(reached.size())));
        for (int i = 0; i < 40 && w.focusWidget() != bankTile; ++i)
            WindowKeys::click(&w, Qt::Key_Backtab);
        QCOMPARE(w.focusWidget(), bankTile);
        QCOMPARE(FocusFrame::framedControl(&w), bankTile);
        QVERIFY(browser.urls.isEmpty());

        // The framed tile opens.
        WindowKeys::click(&w, Qt::Key(key));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        auto *bank = w.findChild<QuestionsMainUI *>();
        QVERIFY(bank);
        QTRY_VERIFY_WITH_TIMEOUT(bank->isVisible(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!up->isVisible(), TestSupport::kWaitGuardMs);
        QWidget *focus = w.focusWidget();
        QVERIFY(!onHome(focus));
        QVERIFY2(focus && bank->isAncestorOf(focus) && focus->isVisible(), focus ? qPrintable(focus->objectName()) : "nothing");
        QCOMPARE(FocusFrame::framedControl(&w), focus);

        openFirstChapter(bank);
        QVERIFY(bank->practicePage());
        TestSupport::drainEvents();
        focus = w.focusWidget();
        QVERIFY(!focus || focus->isVisible());
        QVERIFY(!onHome(focus));
        QVERIFY2(browser.urls.isEmpty(), qPrintable(browser.urls.value(0).toString()));
    }

    // In the question-bank module Tab reaches the navigation bar and the module buttons: Space
    // on 模拟考场 opens that page, Return on 更多 that module.
    void bankNavigationByKeys()
    {
        BankByKeys desk;
        // (Its first opening tidies the new bank in a dialog of its own: Tab goes to the window
        // once the keys are back.)
        openBankByKeys(desk);
        QVERIFY(desk.bank);
        QVERIFY(!desk.w.isHomePageShown());
        const auto tabTo = [&desk](QWidget *target) {
            for (int i = 0; i < 120 && desk.w.focusWidget() != target; ++i)
                WindowKeys::click(&desk.w, Qt::Key_Tab);
            return desk.w.focusWidget() == target && FocusFrame::framedControl(&desk.w) == target;
        };
        QVERIFY(tabTo(desk.bank->navigation()->button(BankPage::SimulatedExam)));
        WindowKeys::click(&desk.w, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(desk.bank->shownPage(), BankPage::SimulatedExam, TestSupport::kWaitGuardMs);
        QVERIFY(desk.bank->simulatedPage() && desk.bank->simulatedPage()->isVisible());
        QVERIFY(tabTo(desk.bank->navigation()->button(BankPage::WrongAnswers)));
        WindowKeys::click(&desk.w, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(desk.bank->shownPage(), BankPage::WrongAnswers, TestSupport::kWaitGuardMs);
        auto *more = desk.w.findChild<NavigateButton *>(QStringLiteral("button_moreFunctions"));
        QVERIFY(more && more->isVisible());
        QVERIFY(tabTo(more));
        WindowKeys::click(&desk.w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(desk.w.findChild<MoreFunctionsPage *>() && desk.w.findChild<MoreFunctionsPage *>()->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(!desk.bank->isVisible());
    }

    // A page of the question bank chosen by keys, then 首页 and Return on the 题库 tile: the module
    // comes back on that page, and the keys with it on that page's entry of the bar (not on the
    // bar's first entry, 题库首页, while another page is shown).
    void bankTileKeysOnThePageShown_data()
    {
        QTest::addColumn<BankPage>("page");
        QTest::newRow("考试题库") << BankPage::ChapterList;
        QTest::newRow("模拟考场") << BankPage::SimulatedExam;
        QTest::newRow("快速背题") << BankPage::QuickRecitation;
    }
    void bankTileKeysOnThePageShown()
    {
        QFETCH(BankPage, page);
        BankByKeys desk;
        openBankByKeys(desk);
        QVERIFY(desk.bank);
        QWidget *entry = desk.bank->navigation()->button(page);
        QVERIFY(tabTo(entry));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(desk.bank->shownPage(), page, TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(desk.bank->currentPage() && desk.bank->currentPage()->isVisible(), TestSupport::kWaitGuardMs);
        QWidget *shown = desk.bank->currentPage();

        QVERIFY(tabTo(desk.w.findChild<NavigateButton *>(QStringLiteral("button_HomePage"))));
        press(Qt::Key_Return);
        auto *up = desk.w.findChild<HomePageUpUi *>();
        QTRY_VERIFY_WITH_TIMEOUT(desk.w.isHomePageShown() && up->geometry().top() == 0, TestSupport::kWaitGuardMs);
        auto *bankTile = up->findChild<QWidget *>(QStringLiteral("pushButton_questionBank"));
        QCOMPARE(FocusFrame::framedControl(&desk.w), bankTile);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!desk.w.isHomePageShown() && !up->isVisible(), TestSupport::kWaitGuardMs);
        QCOMPARE(desk.bank->currentPage(), shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(desk.w.focusWidget(), entry);
        QCOMPARE(FocusFrame::framedControl(&desk.w), entry);
        // Return there keeps the page on screen.
        press(Qt::Key_Return);
        TestSupport::drainEvents();
        QCOMPARE(desk.bank->shownPage(), page);
    }

    // The more-functions page by keys, as the home screen's tiles: opened from the module bar
    // with Return on 更多, Tab reaches its tiles (each framed in turn), and Space or Return open
    // the framed tile (数据修复 opens the repair's dialog). With the window active and with no
    // window active (no window manager).
    void moreFunctionsByKeys_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("key");
        QTest::newRow("active, Return") << true << int(Qt::Key_Return);
        QTest::newRow("no window active, Space") << false << int(Qt::Key_Space);
    }
    void moreFunctionsByKeys()
    {
        QFETCH(bool, active);
        QFETCH(int, key);
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(startActive(w));
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
        WindowKeys::click(&w, Qt::Key_Return); // 题库, the first tile
        QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        auto *bank = w.findChild<QuestionsMainUI *>();
        QTRY_VERIFY_WITH_TIMEOUT(bank && bank->isVisible() && bank->navigation(), TestSupport::kWaitGuardMs);
        QVERIFY(active ? makeActive(w) : noWindowActive());
        auto *more = w.findChild<NavigateButton *>(QStringLiteral("button_moreFunctions"));
        QVERIFY(more && more->isVisible());
        for (int i = 0; i < 120 && w.focusWidget() != more; ++i)
            WindowKeys::click(&w, Qt::Key_Backtab);
        QCOMPARE(w.focusWidget(), more);
        // (The bank's home page under it takes Return for 开始学习; the framed button goes first.)
        WindowKeys::click(&w, Qt::Key_Return);
        auto *page = w.findChild<MoreFunctionsPage *>();
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(!bank->isVisible());

        // The tiles, framed in turn: all of them within a round of Tab, nothing hidden, none of the
        // home screen while it still slides away. (The grid is final once the bank's guide has
        // added its tile.)
        QVERIFY(TestSupport::waitUntil([page] {
            const QList<AddDataCell *> shown = page->findChildren<AddDataCell *>();
            return std::any_of(shown.cbegin(), shown.cend(), [](const AddDataCell *tile) { return tile->id() == 2; });
        }));
        const QList<AddDataCell *> tiles = page->findChildren<AddDataCell *>();
        QVERIFY(tiles.size() >= 4);
        QSet<QWidget *> reached;
        for (int i = 0; i < 40 + tiles.size() && reached.size() < tiles.size(); ++i) {
            WindowKeys::click(&w, Qt::Key_Tab);
            QWidget *focus = w.focusWidget();
            QVERIFY2(focus && focus->isVisible(), focus ? qPrintable(focus->objectName()) : "nothing");
            QCOMPARE(FocusFrame::framedControl(&w), focus);
            QVERIFY2(!w.findChild<HomePageUpUi *>()->isAncestorOf(focus) && !w.findChild<HomePageDownUi *>()->isAncestorOf(focus),
                     qPrintable(focus->objectName()));
            if (auto *tile = qobject_cast<AddDataCell *>(focus)) {
                QVERIFY(tiles.contains(tile));
                reached << tile;
            }
        }
        QCOMPARE(reached.size(), tiles.size());
        // Tab and Shift+Tab leave the grid at its ends (it keeps no Tab to itself, nor moves a
        // selection of its own through its empty cells).
        auto *grid = page->findChild<QTableWidget *>();
        QVERIFY(grid);
        for (const Qt::Key way : {Qt::Key_Tab, Qt::Key_Backtab}) {
            bool left = false;
            for (int i = 0; i < 2 * tiles.size() + 4 && !left; ++i) {
                WindowKeys::click(&w, way);
                QWidget *focus = w.focusWidget();
                QVERIFY(focus);
                QCOMPARE(FocusFrame::framedControl(&w), focus);
                left = focus != grid && !grid->isAncestorOf(focus);
            }
            QVERIFY(grid->selectedItems().isEmpty());
            QVERIFY2(left, way == Qt::Key_Tab ? "Tab" : "Shift+Tab");
            for (int i = 0; i < 40 && !qobject_cast<AddDataCell *>(w.focusWidget()); ++i)
                WindowKeys::click(&w, way == Qt::Key_Tab ? Qt::Key_Backtab : Qt::Key_Tab);
        }

        // Shift+Tab back to 数据修复; the framed tile opens.
        AddDataCell *repair = nullptr;
        for (AddDataCell *tile : tiles)
            if (tile->id() == 3)
                repair = tile;
        QVERIFY(repair);
        for (int i = 0; i < 40 && w.focusWidget() != repair; ++i)
            WindowKeys::click(&w, Qt::Key_Backtab);
        QCOMPARE(w.focusWidget(), repair);
        QCOMPARE(FocusFrame::framedControl(&w), repair);
        QVERIFY(ShellTestTools::topLevels<DataRecoveryWidget>().isEmpty());
        WindowKeys::click(&w, Qt::Key(key));
        QTRY_COMPARE_WITH_TIMEOUT(ShellTestTools::topLevels<DataRecoveryWidget>().size(), 1, TestSupport::kWaitGuardMs);
        QPointer<QWidget> dialog = ShellTestTools::topLevels<DataRecoveryWidget>().first();
        WindowKeys::click(dialog, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), TestSupport::kWaitGuardMs);
    }

    // A new window size while the home screen slides away cuts the slide short: the home screen
    // is hidden all the same, so none of its tiles stays shown out of view.
    void homeScreenHiddenWhenResizedInItsSlide()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(startActive(w));
        auto *up = w.findChild<HomePageUpUi *>();
        auto *down = w.findChild<HomePageDownUi *>();
        QTRY_COMPARE_WITH_TIMEOUT(up->geometry().top(), 0, TestSupport::kWaitGuardMs);
        w.showModule(ModuleId::MoreFunctions); // 更多, made already: the slide starts at once
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<MoreFunctionsPage *>() && w.findChild<MoreFunctionsPage *>()->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(!w.isHomePageShown());
        QVERIFY(up->isVisible());
        w.resize(w.width() + 40, w.height());
        QTRY_VERIFY_WITH_TIMEOUT(!up->isVisible(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!down->isVisible(), TestSupport::kWaitGuardMs);
    }

    // With no window active (no window manager) the section list gets no focus-in event: Tab
    // into it still frames 开始做题 of the first section, Tab goes on through every section's
    // buttons (Return on the second's 开始做题 opens it) and out, Shift+Tab back in frames the
    // last 清空记录, and Return opens the section.
    void sectionsByKeysWithNoWindowActive()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(ShellTestTools::startUp(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
        WindowKeys::click(&w, Qt::Key_Return); // 题库
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        auto *bank = w.findChild<QuestionsMainUI *>();
        QTRY_VERIFY_WITH_TIMEOUT(bank && bank->isVisible() && bank->navigation(), TestSupport::kWaitGuardMs);
        QVERIFY(noWindowActive());
        for (int i = 0; i < 60 && w.focusWidget() != bank->navigation()->button(BankPage::ChapterList); ++i)
            WindowKeys::click(&w, Qt::Key_Tab);
        WindowKeys::click(&w, Qt::Key_Space); // 考试题库
        QTRY_COMPARE_WITH_TIMEOUT(bank->shownPage(), BankPage::ChapterList, TestSupport::kWaitGuardMs);
        ExamQuestionsWidget *list = bank->chapterList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), TestSupport::kWaitGuardMs);
        auto *sections = list->findChild<QListView *>(QStringLiteral("listView_cell"));
        const int rows = list->sectionModel()->getCount();
        QVERIFY(rows >= 2);
        for (int i = 0; i < 40 && w.focusWidget() != sections; ++i)
            WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), sections);
        QVERIFY(!QApplication::activeWindow());
        // The second section's 开始做题 by Tab alone (past the first's 清空记录): Return opens it.
        WindowKeys::click(&w, Qt::Key_Tab);
        WindowKeys::click(&w, Qt::Key_Tab);
        WindowKeys::click(&w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(bank->practicePage() && bank->practicePage()->isVisible(), TestSupport::kWaitGuardMs);
        QCOMPARE(bank->keptChapter()->id, list->sectionModel()->getItem(1)->id);
        bank->showPage(BankPage::ChapterList);
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), TestSupport::kWaitGuardMs);
        QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();

        // Into the list again by Tab: the first section's 开始做题, framed.
        PaintedParts *buttons = PaintedParts::of(sections);
        QVERIFY(buttons);
        QCOMPARE(buttons->count(), 2 * rows);
        for (int i = 0; i < 60 && w.focusWidget() != sections; ++i)
            WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), sections);
        QCOMPARE(buttons->focused(), 0);
        QCOMPARE(sections->currentIndex().row(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(sectionButtonFramed(sections, 0), TestSupport::kWaitGuardMs);
        // Tab: 清空记录, then the second section's 开始做题, its current row following.
        WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(buttons->focused(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(sectionButtonFramed(sections, 1), TestSupport::kWaitGuardMs);
        WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(buttons->focused(), 2);
        QCOMPARE(sections->currentIndex().row(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(sectionButtonFramed(sections, 2), TestSupport::kWaitGuardMs);
        for (int i = 3; i < 2 * rows; ++i) {
            WindowKeys::click(&w, Qt::Key_Tab);
            QCOMPARE(buttons->focused(), i);
        }
        WindowKeys::click(&w, Qt::Key_Tab); // out
        QVERIFY(w.focusWidget() != sections);
        WindowKeys::click(&w, Qt::Key_Backtab); // back in, on the last 清空记录
        QCOMPARE(w.focusWidget(), sections);
        QCOMPARE(buttons->focused(), 2 * rows - 1);
        QCOMPARE(sections->currentIndex().row(), rows - 1);
        // Up moves to the section above with 清空记录 still framed, Left to its 开始做题;
        // Return opens that section.
        WindowKeys::click(&w, Qt::Key_Up);
        QCOMPARE(buttons->focused(), 2 * rows - 3);
        WindowKeys::click(&w, Qt::Key_Left);
        QCOMPARE(buttons->focused(), 2 * rows - 4);
        const int row = rows - 2;
        QCOMPARE(sections->currentIndex().row(), row);
        QTRY_VERIFY_WITH_TIMEOUT(sectionButtonFramed(sections, 2 * row), TestSupport::kWaitGuardMs);
        WindowKeys::click(&w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(bank->practicePage(), TestSupport::kWaitGuardMs);
        QCOMPARE(bank->keptChapter()->id, list->sectionModel()->getItem(row)->id);
        QVERIFY(ShellTestTools::topLevels<ClearQuestionsRecord>().isEmpty());
    }

    // The chapter list by keys: Down on the chapter tree shows the sections of the chapter it
    // reaches; Tab goes on to the sections, framing 开始做题 and then 清空记录; Return opens the
    // section; back in the list the highlighted chapter is the one whose sections are shown.
    void chapterListByKeys()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        QVERIFY(startActive(w));
        w.showModule(ModuleId::Questions);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        auto *bank = w.findChild<QuestionsMainUI *>();
        bank->showPage(BankPage::ChapterList);
        ExamQuestionsWidget *list = bank->chapterList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), TestSupport::kWaitGuardMs);
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *tree = list->findChild<QListView *>(QStringLiteral("listView"));
        auto *sections = list->findChild<QListView *>(QStringLiteral("listView_cell"));
        QVERIFY(tree && sections);
        tree->setFocus(Qt::TabFocusReason);
        QCOMPARE(FocusFrame::framedControl(&w), tree);
        const QString first = list->chapterName();
        // Down to the next chapter (past a group's row).
        QString reached;
        for (int i = 0; i < 6 && reached.isEmpty(); ++i) {
            WindowKeys::click(&w, Qt::Key_Down);
            const NavNode *node = NavModel::nodeAt(tree->currentIndex());
            QVERIFY(node);
            if (node->level == 2)
                reached = node->name;
        }
        QVERIFY(!reached.isEmpty());
        QVERIFY(reached != first);
        QCOMPARE(list->chapterName(), reached);
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), TestSupport::kWaitGuardMs);
        QVERIFY(list->sectionModel()->getCount() > 0);

        // On to the sections: 开始做题, then 清空记录, framed by turns.
        PaintedParts *buttons = PaintedParts::of(sections);
        QVERIFY(buttons);
        WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), sections);
        QCOMPARE(buttons->focused(), 0);
        QVERIFY(sections->currentIndex().isValid());
        // The place is looked up at each look: the section list may lay its rows out again when the
        // counts of the chapter arrive.
        QTRY_VERIFY_WITH_TIMEOUT(sectionButtonFramed(sections, 0), TestSupport::kWaitGuardMs);
        QVERIFY(!sectionButtonFramed(sections, 1));
        WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), sections);
        QCOMPARE(buttons->focused(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(sectionButtonFramed(sections, 1), TestSupport::kWaitGuardMs);
        QVERIFY(!sectionButtonFramed(sections, 0));
        WindowKeys::click(&w, Qt::Key_Backtab);
        QCOMPARE(buttons->focused(), 0);

        // Return opens the section; back in the list the tree shows the chapter of the sections.
        const int sectionId = list->sectionModel()->getItem(sections->currentIndex().row())->id;
        WindowKeys::click(&w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(bank->practicePage(), TestSupport::kWaitGuardMs);
        QCOMPARE(bank->keptChapter()->id, sectionId);
        QWidget *focus = w.focusWidget();
        QVERIFY2(focus && bank->practicePage()->isAncestorOf(focus), focus ? qPrintable(focus->objectName()) : "nothing");
        bank->showPage(BankPage::ChapterList);
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), TestSupport::kWaitGuardMs);
        QCOMPARE(NavModel::nodeAt(tree->currentIndex())->name, list->chapterName());
        QCOMPARE(list->chapterName(), reached);

        // 清空记录 by keys opens its question.
        sections->setFocus(Qt::TabFocusReason);
        WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(buttons->focused(), 1);
        WindowKeys::click(&w, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(ShellTestTools::topLevels<ClearQuestionsRecord>().size(), 1, TestSupport::kWaitGuardMs);
        QWidget *clearing = ShellTestTools::topLevels<ClearQuestionsRecord>().first();
        WindowKeys::click(clearing, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(ShellTestTools::topLevels<ClearQuestionsRecord>().isEmpty(), TestSupport::kWaitGuardMs);
    }

    // Leaving an exam with answers by keys: Esc asks first, the question opens with the frame on
    // 取消 (it loses nothing) and Return there keeps the exam with its keys; Tab to 确定 and
    // Return leave it, and the main window has the keys again.
    void examLeaveByKeys()
    {
        BankByKeys desk;
        openBankByKeys(desk);
        QVERIFY(desk.bank);
        QPointer<ComputerExamForm> exam;
        startExamByKeys(desk, &exam);
        QVERIFY(exam);
        auto *letters = exam->findChild<LetterKeyRouter *>();
        QTRY_VERIFY_WITH_TIMEOUT(letters->targetCell() && letters->targetCell()->isVisible(), TestSupport::kWaitGuardMs);
        press('A');
        QTRY_VERIFY_WITH_TIMEOUT(exam->answeredCount() > 0, TestSupport::kWaitGuardMs);
        for (const bool leave : {false, true}) {
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ExamTipDialog *>(keys()), TestSupport::kWaitGuardMs);
            QPointer<ExamTipDialog> question = qobject_cast<ExamTipDialog *>(keys());
            QCOMPARE(question->contentText(), ComputerExamForm::quitQuestionText());
            QTRY_VERIFY_WITH_TIMEOUT(FocusFrame::framedControl(question), TestSupport::kWaitGuardMs);
            QCOMPARE(FocusFrame::framedControl(question)->objectName(), QStringLiteral("btn_cancel"));
            if (leave) {
                press(Qt::Key_Tab);
                QCOMPARE(FocusFrame::framedControl(question)->objectName(), QStringLiteral("btn_confirm"));
            }
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!question || !question->isVisible(), TestSupport::kWaitGuardMs);
            if (!leave) {
                QTRY_COMPARE_WITH_TIMEOUT(keys(), exam.data(), TestSupport::kWaitGuardMs);
                QVERIFY(exam->isVisible());
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!exam || !exam->isVisible(), TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(keys(), &desk.w, TestSupport::kWaitGuardMs);
    }

    // 学习报告 by keys, with three records: every row's 🗑 names Delete. Where the keys rest as
    // the page opens (the bar's arrow, once the bar has slid out), Delete asks about the first record, shown
    // chosen, on 取消 (Return keeps it); Tab on to the second record's 🗑 (the list, passed on
    // the way, chooses the first) and Delete asks about the second, which 确定 deletes: gone
    // from the list and the bank, the row below moved up. In the report's text Delete asks
    // nothing.
    void learnReportDeleteWhereTheKeysAre()
    {
        BankByKeys desk;
        openBankByKeys(desk);
        QVERIFY(desk.bank);
        MainWidget &w = desk.w;
        QuestionsMainUI *bank = desk.bank;
        const QStringList days{QStringLiteral("2024-05-01"), QStringLiteral("2024-04-01"), QStringLiteral("2024-03-01")};
        for (const QString &day : days)
            QVERIFY(DataFixture::exec(QStringLiteral("insert into ConfigTable (Key,V1,V2,V3,V4,V5) values(?,?,?,?,?,?)"),
                                      {QString(day).remove(QLatin1Char('-')) + QStringLiteral("080000000"), day + QStringLiteral(" 08:00:00"),
                                       QString::number(toStored(ExamKind::ComputerExam)), QStringLiteral("<p>%1的报告</p>").arg(day),
                                       QStringLiteral("20/15/3"), QStringLiteral("2")}));
        const auto stored = [] {
            return DataFixture::scalar(QStringLiteral("select count(*) from ConfigTable where V2 = ? and V5 > '0'"),
                                       {QString::number(toStored(ExamKind::ComputerExam))})
                .toInt();
        };
        QWidget *entry = bank->navigation()->button(BankPage::LearningReport);
        QVERIFY(tabTo(entry));
        press(Qt::Key_Space);
        QVERIFY(TestSupport::waitUntil([bank] { return bank->shownPage() == BankPage::LearningReport; }));
        LearnReportWidget *page = bank->learnReportPage();
        auto *list = page->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        QVERIFY(TestSupport::waitUntil([&] { return !page->isLoading() && list->rowCount() == 3; }));
        const auto rowDates = [list] {
            QStringList dates;
            for (int i = 0; i < list->rowCount(); ++i) {
                auto *cell = qobject_cast<LearnReportCell *>(list->cellWidget(i, 0));
                dates << (cell && cell->row() == i ? cell->dateText().left(10) : QStringLiteral("-"));
            }
            return dates;
        };
        QCOMPARE(rowDates(), days);
        const auto question = [] { return qobject_cast<ChoiceDialog *>(keys()); };

        // Where the keys rest as the page opens: the report takes the room of the bar, which
        // slides out, and the keys on its entry go to its arrow, the one part still in view.
        QWidget *arrow = bank->navigation()->findChild<QWidget *>(QStringLiteral("pushButton_hover"));
        QVERIFY(arrow);
        QVERIFY2(TestSupport::waitUntil([&] { return w.focusWidget() == arrow; }), "the keys do not come to rest on the arrow of the bar slid out");
        QCOMPARE(list->currentRow(), -1);
        press(Qt::Key_Delete);
        QVERIFY2(TestSupport::waitUntil([&] { return question() != nullptr; }), "Delete where the keys rest asks nothing");
        QCOMPARE(question()->findChild<QLabel *>(QStringLiteral("label_message"))->text(), QStringLiteral("您确定要删除该学习记录吗？"));
        QCOMPARE(question()->focusWidget()->objectName(), QStringLiteral("pushButton_cancel"));
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(list->selectionModel()->isRowSelected(0, QModelIndex()));
        press(Qt::Key_Return);
        QVERIFY(TestSupport::waitUntil([&] { return keys() == &w; }));
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(rowDates(), days);
        QCOMPARE(stored(), 3);

        // From the second record's 🗑, reached by Tab.
        QWidget *bin = list->cellWidget(1, 0)->findChild<QPushButton *>(QStringLiteral("pushButton"));
        QVERIFY(tabTo(bin));
        QCOMPARE(list->currentRow(), 0);
        press(Qt::Key_Delete);
        QVERIFY2(TestSupport::waitUntil([&] { return question() != nullptr; }), "Delete on a record's 🗑 asks nothing");
        QTest::keyClick(keys()->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(question()->focusWidget()->objectName(), QStringLiteral("pushButton_save"));
        press(Qt::Key_Return);
        QVERIFY(BankFixture::settleWrites());
        QVERIFY(TestSupport::waitUntil([&] { return list->rowCount() == 2; }));
        QCOMPARE(rowDates(), (QStringList{days.at(0), days.at(2)}));
        QCOMPARE(stored(), 2);
        QCOMPARE(DataFixture::scalar(QStringLiteral("select count(*) from ConfigTable where V1 = ?"), {days.at(1) + QStringLiteral(" 08:00:00")}).toInt(), 0);

        // In the report's text.
        auto *text = page->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        QVERIFY(TestSupport::waitUntil([&] { return keys() == &w; }));
        QVERIFY(tabTo(text));
        press(Qt::Key_Delete);
        TestSupport::drainEvents();
        QVERIFY2(!question(), "Delete in the report's text asks to delete a record");
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(stored(), 2);
        QCOMPARE(list->rowCount(), 2);
    }

    // A walk with keys alone, each sent to the window that has the keys: from a fresh start
    // into the question bank, the chapter list and chapter practice of a whole chapter, every
    // kind of cell of the demo bank (single and multiple choice, matching, yes/no, fill-in,
    // written) answered by keys and the sections' summaries passed, on to the simulated exam (a chapter ticked,
    // the exam started) through a paper of several parts (each part entered by the two-button
    // question), handed in, the score closed, back to the main window and its learning report.
    void keyboardWalk()
    {
        BankByKeys desk;
        openBankByKeys(desk);
        QVERIFY(desk.bank);

        // Chapter list and practice.
        QVERIFY(tabTo(desk.bank->navigation()->button(BankPage::ChapterList)));
        press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(desk.bank->shownPage(), BankPage::ChapterList, TestSupport::kWaitGuardMs);
        ExamQuestionsWidget *list = desk.bank->chapterList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), TestSupport::kWaitGuardMs);
        QVERIFY(tabTo(list->findChild<QListView *>(QStringLiteral("listView_cell"))));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(desk.bank->practicePage(), TestSupport::kWaitGuardMs);

        // Every question of the chapter, one by one (→ moves on), each kind of cell answered by
        // keys: letters for choice (one letter, or two for a multiple choice), matching and
        // yes/no questions; typed text for fill-in and written answers, recorded by Return on
        // their 显示答案 (Tab leaves a fill-in box, Ctrl+Tab a written one). The section's
        // summary goes on to the next section with 下一节 and, after the last, back to the list.
        QSet<QString> kinds;
        for (int step = 0; step < 80; ++step) {
            if (auto *summary = qobject_cast<ReturnQuestionsDialog *>(keys())) {
                auto *next = summary->findChild<QPushButton *>(QStringLiteral("pushButton_next"));
                const bool last = summary->kind() == SectionEntry::LastSection;
                QVERIFY(tabTo(last ? summary->findChild<QPushButton *>(QStringLiteral("pushButton_returnquestions")) : next));
                press(Qt::Key_Return);
                QTRY_COMPARE_WITH_TIMEOUT(keys(), &desk.w, TestSupport::kWaitGuardMs);
                if (last)
                    break;
                continue;
            }
            QCOMPARE(keys(), &desk.w);
            ChapterPracticePage *page = desk.bank->practicePage();
            QVERIFY(page);
            QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->cells().isEmpty() && page->cells().first()->isVisible(), 10000);
            QWidget *cell = page->cells().first();
            const int answered = page->answered();
            if (auto *text = qobject_cast<TextAnswerCell *>(cell)) {
                const bool blank = qobject_cast<BLANKCellForm *>(cell);
                kinds << (blank ? QStringLiteral("fill-in") : QStringLiteral("written"));
                QVERIFY(tabTo(text->answerBox()));
                for (const char letter : {'t', 'u'})
                    press(letter);
                QCOMPARE(text->answerBox()->toPlainText(), QStringLiteral("tu"));
                if (blank)
                    press(Qt::Key_Tab);
                else
                    QTest::keyClick(keys()->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
                QVERIFY(desk.w.focusWidget() != text->answerBox());
                QVERIFY(tabTo(cell->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"))));
                press(Qt::Key_Return);
                QTRY_VERIFY_WITH_TIMEOUT(text->isAnswerShown(), TestSupport::kWaitGuardMs);
            } else if (auto *choice = qobject_cast<QuestionCellForm *>(cell)) {
                const bool multiple = choice->choiceMode() == AnswerRules::ChoiceMode::Multiple;
                kinds << (multiple ? QStringLiteral("multiple choice") : QStringLiteral("single choice"));
                press('A');
                if (multiple)
                    press('C');
                QTRY_VERIFY_WITH_TIMEOUT(!choice->userAnswer().trimmed().isEmpty(), TestSupport::kWaitGuardMs);
                auto *show = choice->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"));
                if (show && show->isVisible() && !choice->isAnswerShown()) {
                    QVERIFY(tabTo(show));
                    press(Qt::Key_Return);
                    QTRY_VERIFY_WITH_TIMEOUT(choice->isAnswerShown(), TestSupport::kWaitGuardMs);
                }
            } else if (qobject_cast<YNCellForm *>(cell)) {
                kinds << QStringLiteral("yes/no");
                press('A');
            } else if (qobject_cast<B1CellForm *>(cell)) {
                kinds << QStringLiteral("matching");
                press('A');
            } else {
                QFAIL(cell->metaObject()->className());
            }
            QTRY_VERIFY2_WITH_TIMEOUT(page->answered() > answered, qPrintable(QString::number(step)), TestSupport::kWaitGuardMs);
            const int shown = page->firstNumber();
            press(Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(page->firstNumber() != shown || qobject_cast<ReturnQuestionsDialog *>(keys()), TestSupport::kWaitGuardMs);
        }
        const QStringList expected = {QStringLiteral("single choice"), QStringLiteral("multiple choice"), QStringLiteral("matching"),
                                      QStringLiteral("yes/no"), QStringLiteral("fill-in"), QStringLiteral("written")};
        for (const QString &kind : expected)
            QVERIFY2(kinds.contains(kind), qPrintable(kind + QStringLiteral(" not met: ") + QStringList(kinds.values()).join(',')));
        QTRY_COMPARE_WITH_TIMEOUT(desk.bank->shownPage(), BankPage::ChapterList, TestSupport::kWaitGuardMs);

        // The simulated exam: a chapter ticked, started, the paper's description passed.
        QPointer<ComputerExamForm> exam;
        startExamByKeys(desk, &exam);
        QVERIFY(exam);
        QVERIFY2(exam->sectionCount() >= 2, qPrintable(QString::number(exam->sectionCount())));

        // The paper's parts: letters answer, Right moves on, the question before each next part
        // is confirmed on its 确定 reached by Tab.
        int refusals = 0;
        for (int i = 0; i < 400 && exam->furthestSection() < exam->sectionCount() - 1; ++i) {
            if (auto *next = qobject_cast<ExamTipDialog *>(keys())) {
                // (A move the rules refuse, a Right pressed while the question before was
                // still on its way, is told; Return closes the message.)
                if (next->kind() == ExamTipDialog::Kind::RefusedMove) {
                    qDebug() << "refused:" << next->contentText();
                    QVERIFY(++refusals < 5);
                    press(Qt::Key_Return);
                    QTRY_COMPARE_WITH_TIMEOUT(keys(), exam.data(), TestSupport::kWaitGuardMs);
                    continue;
                }
                QCOMPARE(next->kind(), ExamTipDialog::Kind::NextSection);
                QCOMPARE(next->focusWidget()->objectName(), QStringLiteral("btn_cancel"));
                press(Qt::Key_Tab);
                QCOMPARE(FocusFrame::framedControl(next)->objectName(), QStringLiteral("btn_confirm"));
                press(Qt::Key_Return);
                QTRY_COMPARE_WITH_TIMEOUT(keys(), exam.data(), TestSupport::kWaitGuardMs);
                continue;
            }
            QCOMPARE(keys(), exam.data());
            // The question shown is laid out and waits for its letter.
            auto *letters = exam->findChild<LetterKeyRouter *>();
            QVERIFY(letters);
            QTRY_VERIFY_WITH_TIMEOUT(letters->targetCell() && letters->targetCell()->isVisible(), TestSupport::kWaitGuardMs);
            const int answered = exam->answeredCount();
            press('A');
            QTRY_VERIFY_WITH_TIMEOUT(exam->answeredCount() > answered, TestSupport::kWaitGuardMs);
            // (The arrow clicks the next button the animated way, a moment later.)
            const int at = exam->currentSection() * 1000 + exam->currentQuestion();
            press(Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(exam->currentSection() * 1000 + exam->currentQuestion() != at || keys() != exam.data(), TestSupport::kWaitGuardMs);
        }
        QCOMPARE(exam->furthestSection(), exam->sectionCount() - 1);
        QVERIFY(exam->answeredCount() > 0);

        // Handed in: "4", Tab to 确定, Return; the score closes with Return.
        press('4');
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ExamTipDialog *>(keys()), TestSupport::kWaitGuardMs);
        QCOMPARE(qobject_cast<ExamTipDialog *>(keys())->kind(), ExamTipDialog::Kind::Submit);
        press(Qt::Key_Tab);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(exam->isSubmitted(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<ExamTipDialog *>(keys()) && qobject_cast<ExamTipDialog *>(keys())->kind() == ExamTipDialog::Kind::Score, TestSupport::kWaitGuardMs);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(keys(), exam.data(), TestSupport::kWaitGuardMs);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!exam || !exam->isVisible(), TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(keys(), &desk.w, TestSupport::kWaitGuardMs);

        // The learning report.
        QVERIFY(tabTo(desk.bank->navigation()->button(BankPage::LearningReport)));
        press(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(desk.bank->shownPage(), BankPage::LearningReport, TestSupport::kWaitGuardMs);
        QVERIFY(desk.bank->learnReportPage() && desk.bank->learnReportPage()->isVisible());
    }
};

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
