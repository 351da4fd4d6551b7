// Letter keys on a page with several choice cells: the focused cell or else the first
// unanswered one takes the key; text boxes keep their letters; locked exam cells take none.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "platform/FocusFrame.h"
#include "cells/B1CellForm.h"
#include "cells/B1CellOptionForm.h"
#include "cells/BLANKCellForm.h"
#include "BankFixture.h"
#include "CellFixture.h"
#include "cells/LetterKeyRouter.h"
#include "cells/QuestionAnswerCellForm.h"
#include "cells/QuestionCellForm.h"
#include "cells/YNCellForm.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "widgets/Theme.h"

using namespace CellFixture;

class tst_LetterKeys : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{CellFixture::buildTemplate};
    std::unique_ptr<QWidget> m_page;
    QVBoxLayout *m_layout = nullptr;

    void newPage()
    {
        m_page.reset(new QWidget);
        m_layout = new QVBoxLayout(m_page.get());
        // The page's own first control (the practice page's settings button) takes the focus
        // when the window is activated, before the cells' buttons in the Tab order.
        m_layout->addWidget(new QPushButton(QStringLiteral("设置")));
        new LetterKeyRouter(m_page.get());
    }
    QuestionCellForm *addChoice(int groupId, int number)
    {
        MainQuestion g = loadGroup(groupId);
        auto *cell = new QuestionCellForm;
        m_layout->addWidget(cell);
        Theme::current().useColor(QStringLiteral("95,182,2,255"));
        cell->setIsChecked(true);
        cell->setData(number, g, g.questions.first(), g.questions.first().options, CellMode::Practice);
        return cell;
    }
    // A cell of the class that shows the group as question number, in practice.
    template <class Cell>
    Cell *addCell(int groupId, int number)
    {
        MainQuestion g = loadGroup(groupId);
        auto *cell = new Cell;
        m_layout->addWidget(cell);
        cell->setData(number, g, CellMode::Practice);
        return cell;
    }
    // A page whose cells stand in a scroll area, as on the practice page: the area.
    QScrollArea *newScrollPage()
    {
        m_page.reset(new QWidget);
        auto *pageLayout = new QVBoxLayout(m_page.get());
        auto *area = new QScrollArea;
        area->setWidgetResizable(true);
        auto *contents = new QWidget;
        m_layout = new QVBoxLayout(contents);
        area->setWidget(contents);
        pageLayout->addWidget(area);
        new LetterKeyRouter(m_page.get());
        return area;
    }
    bool showPage(int height = 1400)
    {
        m_page->resize(700, height);
        m_page->show();
        QApplication::setActiveWindow(m_page.get());
        return QTest::qWaitForWindowActive(m_page.get());
    }
    LetterKeyRouter *router() const { return m_page->findChild<LetterKeyRouter *>(); }

private slots:
    void initTestCase()
    {
        initCellTest();
        // The keys' rule of every window, as the programs set it up at start.
        FocusFrame::install();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }
    void cleanup()
    {
        m_page.reset();
        m_bank.close();
    }

    void twoCellsFirstUnansweredTakesTheKey()
    {
        newPage();
        QuestionCellForm *first = addChoice(groups().single, 1);
        QuestionCellForm *second = addChoice(groups().multi2, 2);
        QVERIFY(showPage());
        QSignalSpy firstStates(first, &QuestionCellForm::sendState);
        QSignalSpy secondStates(second, &QuestionCellForm::sendState);

        QTest::keyClick(m_page.get(), Qt::Key_B);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(firstStates.count(), 1);
        QCOMPARE(first->getState(), AnswerState::Right);
        QCOMPARE(first->userAnswer(), QStringLiteral(" B"));
        QCOMPARE(userAnswer(1), QStringLiteral(" B"));
        QCOMPARE(secondStates.count(), 0);

        // The first is answered: the next keys go to the second, a multiple choice that keeps
        // the keys once reached.
        QTest::keyClick(m_page.get(), Qt::Key_D);
        QTest::keyClick(m_page.get(), Qt::Key_A);
        QTest::keyClick(m_page.get(), Qt::Key_C);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(firstStates.count(), 1);
        QCOMPARE(secondStates.count(), 3);
        QCOMPARE(second->userAnswer(), QStringLiteral(" A C D"));
        QCOMPARE(second->getState(), AnswerState::Right);
        QCOMPARE(userStatus(3), QStringLiteral("3"));
    }

    void matchingSubQuestionsTakeTheKeys()
    {
        // A matching group: options A to C, sub-questions answered A and C.
        newPage();
        MainQuestion g = loadGroup(groups().matching);
        auto *matching = new B1CellForm;
        m_layout->addWidget(matching);
        Theme::current().useColor(QStringLiteral("95,182,2,255"));
        matching->setData(std::nullopt, QStringLiteral("2"), 2, g, CellMode::Practice);
        QVERIFY(showPage());
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus(); // showing the page gave the first list the focus
        QSignalSpy states(matching, &B1CellForm::sendB1State);

        // The first sub-question not answered takes the letter, as a pick in its list would.
        QCOMPARE(router()->targetCell(), static_cast<QWidget *>(matching));
        QTest::keyClick(m_page.get(), Qt::Key_A);
        QCOMPARE(matching->rows().at(0)->answerBox()->currentText(), QStringLiteral("A"));
        QCOMPARE(matching->rows().at(0)->state(), AnswerState::Right);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 1);
        // A letter of no option is not taken; the next letter goes to the second sub-question.
        QTest::keyClick(m_page.get(), Qt::Key_D);
        QCOMPARE(states.count(), 1);
        QTest::keyClick(m_page.get(), Qt::Key_B);
        QCOMPARE(matching->rows().at(1)->answerBox()->currentText(), QStringLiteral("B"));
        QCOMPARE(matching->rows().at(1)->state(), AnswerState::Wrong);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 2);
        // All answered: no cell waits; a sub-question whose list holds the focus still changes.
        QCOMPARE(router()->targetCell(), nullptr);
        QVERIFY(!router()->routeKey(Qt::Key_C));
        matching->rows().at(1)->answerBox()->setFocus();
        QTest::keyClick(m_page.get(), Qt::Key_C);
        QCOMPARE(matching->rows().at(1)->answerBox()->currentText(), QStringLiteral("C"));
        QCOMPARE(matching->rows().at(1)->state(), AnswerState::Right);
        QCOMPARE(matching->rows().at(0)->answerBox()->currentText(), QStringLiteral("A"));
    }

    void focusedCellTakesTheKey()
    {
        newPage();
        QuestionCellForm *first = addChoice(groups().single, 1);
        QuestionCellForm *second = addChoice(groups().noMatch, 2);
        QVERIFY(showPage());
        // A click in the second cell (not on an option) gives it the focus.
        QTest::mouseClick(second->findChild<QLabel *>(QStringLiteral("textEdit_title")), Qt::LeftButton);
        QVERIFY(second->hasFocus());
        QCOMPARE(router()->targetCell(), static_cast<QWidget *>(second));
        QTest::keyClick(m_page.get(), Qt::Key_C);
        QCOMPARE(second->userAnswer(), QStringLiteral(" C"));
        QCOMPARE(first->getState(), AnswerState::NotAnswered);
        // Answered but focused: the key changes its answer.
        QTest::keyClick(m_page.get(), Qt::Key_A);
        QCOMPARE(second->userAnswer(), QStringLiteral(" A"));
        QCOMPARE(first->getState(), AnswerState::NotAnswered);
    }

    void clickOnOptionFocusesCell()
    {
        newPage();
        QuestionCellForm *first = addChoice(groups().multi, 1);
        QuestionCellForm *second = addChoice(groups().multi2, 2);
        QVERIFY(showPage());
        QTest::mouseClick(second->row(4)->findChild<QLabel *>(QStringLiteral("label_text")), Qt::LeftButton,
                          Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(second->userAnswer(), QStringLiteral(" E"));
        QTest::keyClick(m_page.get(), Qt::Key_A);
        QCOMPARE(second->userAnswer(), QStringLiteral(" A E"));
        QCOMPARE(first->getState(), AnswerState::NotAnswered);
    }

    void textBoxKeepsItsLetters()
    {
        newPage();
        auto *blank = addCell<BLANKCellForm>(groups().blank, 1);
        QuestionCellForm *choice = addChoice(groups().single, 2);
        QVERIFY(showPage());
        blank->answerBox()->setFocus();
        QTest::keyClick(blank->answerBox(), Qt::Key_B, Qt::NoModifier);
        QCOMPARE(blank->answerBox()->toPlainText(), QStringLiteral("b"));
        QCOMPARE(choice->getState(), AnswerState::NotAnswered);
        QCOMPARE(journalRows(1, journalCode(JournalKind::Answer)), 0);
    }

    void keysThatNoCellTakes()
    {
        newPage();
        QuestionCellForm *cell = addChoice(groups().single, 1); // options A to D
        QVERIFY(showPage());
        QVERIFY(!router()->routeKey(Qt::Key_E));
        QTest::keyClick(m_page.get(), Qt::Key_N); // beyond the letter keys
        QCOMPARE(cell->getState(), AnswerState::NotAnswered);
        QVERIFY(router()->routeKey(Qt::Key_D));
        QCOMPARE(cell->getState(), AnswerState::Wrong);
        // Every cell answered and none focused: nobody takes a key.
        cell->clearFocus();
        QCOMPARE(router()->targetCell(), nullptr);
        QVERIFY(!router()->routeKey(Qt::Key_B));
        QCOMPARE(cell->userAnswer(), QStringLiteral(" D"));
    }

    void lockedExamCellTakesNoKey()
    {
        newPage();
        MainQuestion g = loadGroup(groups().single);
        auto *cell = new QuestionCellForm;
        m_layout->addWidget(cell);
        cell->setExamData(ExamKind::ComputerExam, QStringLiteral("1"), 1, g, g.questions.first(), g.questions.first().options);
        QVERIFY(showPage());
        QSignalSpy states(cell, &QuestionCellForm::sendState);
        QTest::keyClick(m_page.get(), Qt::Key_A);
        QCOMPARE(states.count(), 1);
        cell->showAnswer(); // handed in
        QTest::keyClick(m_page.get(), Qt::Key_B);
        QCOMPARE(states.count(), 1);
        QCOMPARE(cell->userAnswer(), QStringLiteral(" A"));
        QCOMPARE(journalRows(1, journalCode(JournalKind::Answer)), 0);
    }

    // A yes/no cell takes A and B for its two buttons; once answered the next letter goes on
    // to the cell below. One with a single button takes no B.
    void yesNoCellTakesAAndB()
    {
        newPage();
        auto *single = addCell<YNCellForm>(groups().yesNoOne, 1);
        auto *yesNo = addCell<YNCellForm>(groups().yesNo, 2);
        QuestionCellForm *choice = addChoice(groups().single, 3);
        QVERIFY(showPage());
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus(); // showing the page gave the first button the focus
        QSignalSpy singleStates(single, &YNCellForm::sendAnswerState);
        QSignalSpy states(yesNo, &YNCellForm::sendAnswerState);
        QCOMPARE(router()->targetCell(), single);
        QVERIFY(!router()->routeKey(Qt::Key_B)); // the first has no second button
        QCOMPARE(singleStates.count(), 0);
        QVERIFY(router()->routeKey(Qt::Key_A));
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(singleStates.count(), 1);
        QTest::keyClick(m_page.get(), Qt::Key_B);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 1);
        QVERIFY(yesNo->optionButton(1)->isChecked());
        QCOMPARE(yesNo->getState(), AnswerState::Wrong);
        QCOMPARE(userAnswer(10), QStringLiteral("B")); // recorded as a click would
        QCOMPARE(userStatus(10), QStringLiteral("2"));
        QTest::keyClick(m_page.get(), Qt::Key_C);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 1);
        QCOMPARE(choice->userAnswer(), QStringLiteral(" C"));
    }

    void keyScrollsToTheCell()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer=' B', userStatus='3' where queId in (1, 4)")));
        QScrollArea *area = newScrollPage();
        addChoice(groups().single, 1);
        addChoice(groups().noMatch, 2);
        QuestionCellForm *third = addChoice(groups().shared, 3);
        QVERIFY(showPage(400));
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        QTest::keyClick(m_page.get(), Qt::Key_C);
        QCOMPARE(third->userAnswer(), QStringLiteral(" C"));
        QVERIFY(area->verticalScrollBar()->value() > 0);
    }

    // A letter chooses an option below the fold of the cell that has the keys: the page scrolls
    // until that option shows, not only the cell's top.
    void keyScrollsToTheOption()
    {
        QScrollArea *area = newScrollPage();
        QuestionCellForm *cell = addChoice(groups().single, 1);
        QVERIFY(showPage(160));
        cell->setFocus(Qt::OtherFocusReason);
        QWidget *last = cell->optionOfLetter(Qt::Key_D); // options A to D
        QVERIFY(last);
        const auto shown = [area, last] {
            const QRect inView(last->mapTo(area->viewport(), QPoint(0, 0)), last->size());
            return area->viewport()->rect().contains(inView);
        };
        QVERIFY(!shown());
        QTest::keyClick(m_page.get(), Qt::Key_D);
        QCOMPARE(cell->userAnswer(), QStringLiteral(" D"));
        QVERIFY(shown());
    }

    // The buttons of a choice cell (显示答案, 未收藏, 添加笔记, 纠错) take Tab, and Return presses
    // the one with the focus.
    void cellButtonsTakeTab()
    {
        newPage();
        QuestionCellForm *cell = addChoice(groups().single, 1);
        QVERIFY(showPage());
        QStringList reached;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_page.get(), Qt::Key_Tab);
            if (auto *b = qobject_cast<QPushButton *>(QApplication::focusWidget()))
                reached << b->objectName();
        }
        for (const char *name : {"pushButton_showanswer", "pushButton_mark", "pushButton_note", "pushButton_error"})
            QVERIFY2(reached.contains(QLatin1String(name)), name);
        auto *show = cell->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"));
        show->setFocus(Qt::TabFocusReason);
        QSignalSpy pressed(show, &QAbstractButton::clicked);
        QTest::keyClick(show, Qt::Key_Return);
        QCOMPARE(pressed.count(), 1);
    }
};

QTEST_MAIN(tst_LetterKeys)
#include "tst_letterkeys.moc"
