// Places of the main window a keyboard user goes through: every stop of Tab in every module does
// something with the keys (no scroll area that cannot scroll takes Tab), the exam guide's 返回
// gives the keys back to the tile that opened it, and the chapter practice page's question area.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include "EventWait.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "WindowKeys.h"
#include "bankhome/ExamOutlineWidget.h"
#include "platform/FocusFrame.h"
#include "platform/PaintedParts.h"
#include "practice/ChapterPracticePage.h"
#include "practice/ExamQuestionsWidget.h"
#include "questionbank/QuestionsMainUI.h"
#include "shell/AddDataCell.h"
#include "shell/HomePageUpUi.h"
#include "shell/MainWidget.h"
#include "shell/ModuleId.h"
#include "shell/MoreFunctionsPage.h"
#include "widgets/DialogStyles.h"

using ShellFixtures::ProgramFolder;

namespace {

// What a stop of Tab is when it does something with the keys; empty when it does nothing: a
// scroll area that cannot scroll, or a plain frame (a widget, frame or label of Qt's own, which
// takes no key).
QString stopKind(QWidget *stop)
{
    if (auto *area = qobject_cast<QScrollArea *>(stop)) {
        const bool scrolls = area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0;
        return scrolls ? QStringLiteral("scroll area") : QString();
    }
    if (FocusFrame::isKeyControl(stop))
        return QStringLiteral("control");
    const QByteArray kind = stop->metaObject()->className();
    if (kind == "QWidget" || kind == "QFrame" || kind == "QLabel" || kind == "QStackedWidget" || kind == "QSplitter")
        return QString();
    return QStringLiteral("widget of its own");
}

// A round of Tab from the focus widget of the window: each stop reached does something with the
// keys. Empty when they all do, else the stops that do nothing.
QStringList deadStops(QWidget &window, int presses)
{
    QStringList dead;
    QSet<QWidget *> seen;
    for (int i = 0; i < presses; ++i) {
        WindowKeys::click(&window, Qt::Key_Tab);
        QWidget *focus = window.focusWidget();
        if (!focus || seen.contains(focus))
            continue;
        seen.insert(focus);
        if (stopKind(focus).isEmpty())
            dead << QStringLiteral("%1 (%2)").arg(focus->objectName(), focus->metaObject()->className());
        // A scroll area that takes Tab scrolls by the arrows.
        if (auto *area = qobject_cast<QScrollArea *>(focus)) {
            QScrollBar *bar = area->verticalScrollBar();
            const int before = bar->value();
            if (before < bar->maximum()) {
                WindowKeys::click(&window, Qt::Key_Down);
                if (bar->value() <= before)
                    dead << QStringLiteral("%1 (Down scrolls nothing)").arg(focus->objectName());
                WindowKeys::click(&window, Qt::Key_Up);
            }
        }
    }
    return dead;
}

} // namespace

class tst_KeyPaths : public QObject
{
    Q_OBJECT

    static void startActive(MainWidget &w)
    {
        QVERIFY(ShellTestTools::startUp(w));
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<HomePageUpUi *>()->geometry().top(), 0, TestSupport::kWaitGuardMs);
    }

private slots:
    void initTestCase()
    {
        ShellFixtures::initShellTest();
        DialogStyles::applyFocusFrame();
    }

    // Every module of the table (the demo bank has them all), and the chapter practice page:
    // a round of Tab meets no stop that does nothing with the keys.
    void noStopDoesNothing()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        startActive(w);
        QStringList dead; // every stop that does nothing, by place
        for (const ModuleId module : ModuleIds::all) {
            if (module == ModuleId::Home)
                continue;
            w.showModule(module);
            QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
            QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
            TestSupport::drainEvents();
            w.activateWindow();
            QApplication::setActiveWindow(&w);
            QVERIFY(QTest::qWaitForWindowActive(&w));
            for (const QString &stop : deadStops(w, 150))
                dead << ModuleIds::name(module) + QStringLiteral(": ") + stop;
            // A paper page's lists of papers: its 试题 tab, pressed by keys.
            if (module == ModuleId::CircledPapers || module == ModuleId::PredictedPapers || module == ModuleId::SecretPapers) {
                QWidget *papers = nullptr;
                for (QAbstractButton *button : w.findChildren<QAbstractButton *>(QStringLiteral("pushButton_questions"))) {
                    if (button->isVisible())
                        papers = button;
                }
                if (!papers)
                    continue; // not in this bank
                for (int i = 0; i < 80 && w.focusWidget() != papers; ++i)
                    WindowKeys::click(&w, Qt::Key_Tab);
                QCOMPARE(w.focusWidget(), papers);
                WindowKeys::click(&w, Qt::Key_Space);
                TestSupport::drainEvents();
                for (const QString &stop : deadStops(w, 150))
                    dead << ModuleIds::name(module) + QStringLiteral(" 试题: ") + stop;
            }
        }

        // Chapter practice on a section of the demo bank.
        w.showModule(ModuleId::Questions);
        auto *bank = w.findChild<QuestionsMainUI *>();
        QVERIFY(bank);
        bank->showPage(BankPage::ChapterList);
        ExamQuestionsWidget *list = bank->chapterList();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), TestSupport::kWaitGuardMs);
        auto *sections = list->findChild<QListView *>(QStringLiteral("listView_cell"));
        QVERIFY(sections);
        sections->setFocus(Qt::TabFocusReason);
        WindowKeys::click(&w, Qt::Key_Return); // 开始做题 of the first section
        QTRY_VERIFY_WITH_TIMEOUT(bank->practicePage() && bank->practicePage()->isVisible(), TestSupport::kWaitGuardMs);
        TestSupport::drainEvents();
        for (const QString &stop : deadStops(w, 150))
            dead << QStringLiteral("practice: ") + stop;
        QVERIFY2(dead.isEmpty(), qPrintable(dead.join(QStringLiteral(", "))));
    }

    // 更多 → 考试指南 by keys: the keys go on to the guide's 返回, and Return there: the guide goes
    // and its tile has the keys again.
    void examGuideReturnsToItsTile()
    {
        ProgramFolder program;
        QVERIFY(ShellFixtures::makeDemoProgram(program));
        MainWidget w;
        startActive(w);
        // The guide's tile comes with the bank.
        w.showModule(ModuleId::Questions);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isHomePageShown(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ShellTestTools::bankTidying(), 30000);
        w.showModule(ModuleId::MoreFunctions);
        auto *page = w.findChild<MoreFunctionsPage *>();
        QTRY_VERIFY_WITH_TIMEOUT(page && page->isVisible(), TestSupport::kWaitGuardMs);
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        AddDataCell *guideTile = nullptr;
        QVERIFY(TestSupport::waitUntil([&] {
            for (AddDataCell *tile : page->findChildren<AddDataCell *>()) {
                if (tile->id() == 2 && tile->type() == 0 && tile->isVisible())
                    guideTile = tile;
            }
            return guideTile != nullptr;
        }));
        for (int i = 0; i < 80 && w.focusWidget() != guideTile; ++i)
            WindowKeys::click(&w, Qt::Key_Tab);
        QCOMPARE(w.focusWidget(), guideTile);
        WindowKeys::click(&w, Qt::Key_Return);
        ExamOutlineWidget *guide = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((guide = page->findChild<ExamOutlineWidget *>()) && guide->isVisible(), TestSupport::kWaitGuardMs);
        QVERIFY(!guideTile->isVisible());
        auto *back = guide->findChild<QPushButton *>(QStringLiteral("pushButton_return"));
        QVERIFY(back);
        // The keys went on into the guide, on its 返回.
        QTRY_COMPARE_WITH_TIMEOUT(w.focusWidget(), back, TestSupport::kWaitGuardMs);
        QCOMPARE(FocusFrame::framedControl(&w), back);
        WindowKeys::click(&w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(guideTile->isVisible(), TestSupport::kWaitGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->findChild<ExamOutlineWidget *>(), TestSupport::kWaitGuardMs);
        QCOMPARE(w.focusWidget(), guideTile);
        QCOMPARE(FocusFrame::framedControl(&w), guideTile);
    }
};

QTEST_MAIN(tst_KeyPaths)
#include "tst_keypaths.moc"
