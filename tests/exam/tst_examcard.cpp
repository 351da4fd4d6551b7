// The answer card (question buttons and sections), the exam window's dialogs and help, and the
// numbering of the questions as their lists arrive.

#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ExamFixture.h"
#include "SeenColours.h"
#include "core/Records.h"
#include "exam/AnswerCardGrid.h"
#include "exam/ExamNumbering.h"
#include "exam/HelpDialog.h"
#include "exam/LabelForm.h"
#include "exam/ComputerExamCell.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "EventWait.h"

class TestExamCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ExamFixture::initExamTest(); }
    // Every case ends by closing all top-level windows, so dialogs a case leaves open cannot reach
    // the next case.
    void cleanup() { ExamFixture::closeAll(); }

    void labelNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "12" << "12";
        // A two-digit sub number drops its leading zero for display, so 26.01 shows as 26.1. 26.10
        // keeps both digits, which keeps it apart from 26.1.
        QTest::newRow("first sub") << "26.01" << "26.1";
        QTest::newRow("ninth sub") << "26.09" << "26.9";
        QTest::newRow("tenth sub") << "26.10" << "26.10";
        QTest::newRow("eleventh sub") << "26.11" << "26.11";
        QTest::newRow("one digit sub") << "12.5" << "12.5";
    }
    void labelNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, shown);
        LabelForm label;
        label.setNumber(number);
        QCOMPARE(label.text(), shown);
        // number() returns the displayed form, not the text given to setNumber.
        QCOMPARE(label.number(), shown);
    }

    void labelStatesAndClick()
    {
        LabelForm label;
        label.setId(7);
        label.setNumber(QStringLiteral("3"));
        QCOMPARE(label.state(), 0);
        auto *button = label.findChild<QPushButton *>(QStringLiteral("pushButton"));
        // The state as the card shows it: the colour that fills the button (grey, orange, blue).
        const QList<QColor> fills{QColor(224, 224, 224), QColor(255, 96, 0), QColor(41, 157, 216)};
        // Returns every state whose fill covers most of the grabbed button. Comparing with a
        // one-element list therefore also proves that no other fill matched.
        const auto seenState = [&] {
            const QImage seen = SeenColours::grab(button);
            QList<int> states;
            for (int state = 0; state < fills.size(); ++state) {
                if (SeenColours::mostly(seen, fills.at(state)))
                    states << state;
            }
            return states;
        };
        QCOMPARE(seenState(), QList<int>{0});
        label.setState(1);
        QCOMPARE(seenState(), QList<int>{1});
        label.setState(2);
        QCOMPARE(seenState(), QList<int>{2});
        label.setState(5); // not a state: nothing changes
        QCOMPARE(label.state(), 2);
        QCOMPARE(seenState(), QList<int>{2});
        // A click emits the id set with setId and the displayed number.
        QSignalSpy spy(&label, &LabelForm::sendClecked);
        button->click();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 7);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("3"));
    }

    void cellGridRowsAndRelay()
    {
        ComputerExamCell cell;
        cell.setTitle(QStringLiteral("单项选择题（A1型题）"));
        cell.setSectionIndex(2);
        // Eleven buttons with ids 0 to 10. Each number text, 1 to 11, is set just before the
        // addLabel it labels.
        for (int i = 0; i < 11; ++i) {
            cell.setNumberText(QString::number(i + 1));
            cell.addLabel(i);
        }
        // The row checks below expect five buttons per row at this width.
        cell.resize(308, 200);
        cell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cell));
        QCOMPARE(cell.labelCount(), 11);
        AnswerCardGrid *grid = cell.grid();
        const QRect first = grid->buttonRect(0);
        QVERIFY(first.width() >= 40 && first.height() >= 27);
        // Five to a row: the sixth button starts the second row, the eleventh the third.
        QCOMPARE(grid->buttonRect(4).top(), first.top());
        QVERIFY(grid->buttonRect(4).left() > grid->buttonRect(3).right());
        QCOMPARE(grid->buttonRect(5).left(), first.left());
        QVERIFY(grid->buttonRect(5).top() > first.bottom());
        QCOMPARE(grid->buttonRect(10).left(), first.left());
        QVERIFY(grid->buttonRect(10).top() > grid->buttonRect(5).bottom());
        // Index 11 is past the last button and gives a null rectangle; labelId(11) gives -1 in the
        // same way.
        QVERIFY(grid->buttonRect(11).isNull());
        // Every button inside the section, which is as tall as its rows.
        QVERIFY(grid->rect().contains(grid->buttonRect(10)));
        QVERIFY(grid->height() >= grid->buttonRect(10).bottom());
        QCOMPARE(cell.firstLabelText(), QStringLiteral("1"));
        QCOMPARE(cell.lastLabelText(), QStringLiteral("11"));
        QCOMPARE(cell.labelId(10), 10);
        QCOMPARE(cell.labelId(11), -1);

        cell.setLabelState(0, CardColour::Blue);
        cell.setLabelState(1, CardColour::Orange);
        cell.setLabelState(2, CardColour(5)); // no colour: nothing changes
        QCOMPARE(cell.labelState(2), CardColour::Grey);
        // Blue and orange both count as answered, which leaves 9 of 11 unanswered. The first of
        // them is index 2, numbered 3.
        QCOMPARE(cell.unansweredNumbers().size(), 9);
        QCOMPARE(cell.unansweredNumbers().first(), QStringLiteral("3"));
        // The colours drawn are those of the states.
        const QImage image = grid->grab().toImage();
        for (int i : {0, 1, 2}) {
            const QStringList rgba = LabelForm::stateColour(int(cell.labelState(i))).split(',');
            const QColor expected(rgba.at(0).toInt(), rgba.at(1).toInt(), rgba.at(2).toInt());
            // stateColour gives an "r,g,b,..." string. It is compared with the pixel sampled just
            // inside each button's top-left corner.
            QCOMPARE(image.pixelColor(grid->buttonRect(i).topLeft() + QPoint(3, 3)).name(), expected.name());
        }

        QSignalSpy spy(&cell, &ComputerExamCell::sendComputerExam);
        // clickLabel and a real mouse click must each emit the section index 2, the button index 4
        // and its number text 5.
        cell.clickLabel(4, true);
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, grid->buttonRect(4).center());
        QCOMPARE(spy.size(), 2);
        for (const auto &args : spy) {
            QCOMPARE(args.at(0).toInt(), 2);
            QCOMPARE(args.at(1).toInt(), 4);
            QCOMPARE(args.at(2).toString(), QStringLiteral("5"));
        }
        // A press on one button released on another, and a click between buttons, are no clicks.
        QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, grid->buttonRect(1).center());
        QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, grid->buttonRect(2).center());
        QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier,
                          QPoint(grid->buttonRect(0).right() + 2, grid->buttonRect(0).center().y()));
        QCOMPARE(spy.size(), 2);
        // An index with no button emits nothing, whatever its size.
        cell.clickLabel(99, true); // no such button
        QCOMPARE(spy.size(), 2);

        // Collapsing keeps every state.
        auto *toggle = cell.findChild<QPushButton *>(QStringLiteral("toolButton_fold"));
        toggle->click();
        QVERIFY(cell.isCollapsed());
        QCOMPARE(cell.labelState(0), CardColour::Blue);
        QCOMPARE(cell.labelState(1), CardColour::Orange);
        toggle->click();
        QVERIFY(!cell.isCollapsed());
        QCOMPARE(cell.labelState(1), CardColour::Orange);
    }

    void sectionGrowsWithButtonsAddedWhileShown()
    {
        // As in the exam window: the section is shown first, its buttons arrive afterwards.
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *cell = new ComputerExamCell;
        layout->addWidget(cell, 0, Qt::AlignTop);
        layout->addStretch();
        page.resize(308, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (int i = 0; i < 23; ++i) {
            cell->setNumberText(QString::number(i + 1));
            cell->addLabel(i);
            // Events run after every seventh button, so layouts happen partway through, as when
            // lists arrive while the card is shown.
            if (i % 7 == 0)
                QCoreApplication::processEvents();
        }
        AnswerCardGrid *grid = cell->grid();
        // The grid reaches its size hint only once the layout catches up, hence the timed wait.
        QTRY_COMPARE_WITH_TIMEOUT(grid->height(), grid->sizeHint().height(), TestSupport::kWaitGuardMs);
        QVERIFY(grid->rect().contains(grid->buttonRect(22)));
        // The last button's corner, mapped into the section, must lie inside it, which proves the
        // section grew along with the grid.
        QVERIFY(cell->rect().contains(grid->mapTo(cell, grid->buttonRect(22).bottomRight())));
    }

    void emptyCellClickDoesNothing()
    {
        ComputerExamCell cell;
        QSignalSpy spy(&cell, &ComputerExamCell::sendComputerExam);
        // With no buttons, a click emits nothing, nothing is unanswered and the last label text is
        // empty.
        cell.clickLabel(0, true);
        QCOMPARE(spy.size(), 0);
        QVERIFY(cell.unansweredNumbers().isEmpty());
        QCOMPARE(cell.lastLabelText(), QString());
    }

    void numbering_data()
    {
        QTest::addColumn<QList<int>>("types");        // one per delivered list
        QTest::addColumn<QList<QList<int>>>("groups"); // the cateListIds of each list
        QTest::addColumn<QStringList>("expected");
        QList<int> eleven;
        QStringList elevenTexts;
        for (int i = 0; i < 11; ++i) {
            eleven << 60;
            elevenTexts << QStringLiteral("6.%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        }
        // Type 1 gives one number per question: 1, 2, 3. Type 4 numbers each group with two-digit
        // sub numbers, so group 40 gives 4.01 and 4.02. A one-question group 50 still gives 5.01,
        // and group 60 runs 6.01 to 6.11.
        QTest::newRow("singles, groups of 2, 1 and 11")
            << QList<int>{1, 1, 1, 4, 4, 4} << QList<QList<int>>{{1}, {2}, {3}, {40, 40}, {50}, eleven}
            << (QStringList{"1", "2", "3", "4.01", "4.02", "5.01"} + elevenTexts);
        // Within one list, a change of cateListId starts a new group: 9,9 give 3.01 and 3.02, then
        // 8,8,8 give 4.01 to 4.03.
        QTest::newRow("one list of several groups")
            << QList<int>{6, 7} << QList<QList<int>>{{1, 2}, {9, 9, 8, 8, 8}}
            << QStringList{"1", "2", "3.01", "3.02", "4.01", "4.02", "4.03"};
        QTest::newRow("single group after a group")
            << QList<int>{3, 3, 1} << QList<QList<int>>{{5, 5}, {6}, {7}} << QStringList{"1.01", "1.02", "2.01", "3"};
        // Numbers continue across lists and types: the type 6 single after two type 1 lists is 4.
        QTest::newRow("sections follow on") << QList<int>{1, 1, 6} << QList<QList<int>>{{1, 2}, {3}, {4}}
                                            << QStringList{"1", "2", "3", "4"};
    }
    void numbering()
    {
        QFETCH(QList<int>, types);
        QFETCH(QList<QList<int>>, groups);
        QFETCH(QStringList, expected);
        ExamNumbering numbering;
        QStringList texts;
        for (int i = 0; i < types.size(); ++i)
            texts += numbering.number(types.at(i), groups.at(i));
        QCOMPARE(texts, expected);
        // removeDuplicates returns how many entries it removed, so 0 proves every number is
        // distinct.
        QCOMPARE(texts.removeDuplicates(), 0);
    }

    void paperDescriptionSteps()
    {
        auto *dialog = new QuestionTypeTipDialog;
        QPointer<QuestionTypeTipDialog> alive(dialog);
        dialog->setPaperSections({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        dialog->setTypeDescriptions({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        dialog->show();
        QCOMPARE(dialog->titleText(), QStringLiteral("试卷描述"));
        // Each section is shown on its own line, numbered from 1 and joined by CRLF.
        QCOMPARE(dialog->contentText(), QStringLiteral("第1部分：A\r\n第2部分：B\r\n第3部分：C"));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(dialog->isModal());
        // Confirming the paper page moves on to the type description instead of closing the
        // dialog.
        dialog->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
        QCOMPARE(dialog->titleText(), QStringLiteral("题型描述"));
        QCOMPARE(dialog->contentText(), QStringLiteral("甲")); // only the first section's
        dialog->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
        // The second confirm closes the dialog. Because it is deleted on close, running the
        // deferred deletes nulls the guard.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
    }

    void nextSectionDialog()
    {
        auto *dialog = new ExamTipDialog(ExamTipDialog::Kind::NextSection);
        dialog->setIndex(3);
        dialog->setNextSection(QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("B"));
        // The first argument sits between the two sentences. The second names the section left
        // behind and the third the section entered.
        QCOMPARE(dialog->contentText(),
                 QStringLiteral("进入“B”后，“A”部分已答题目无法修改。\n\nD\n\n是否进入“B”答题？"));
        QSignalSpy spy(dialog, &ExamTipDialog::confirmed);
        dialog->show();
        dialog->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
        QCOMPARE(spy.size(), 1);
        // confirmed carries the index given to setIndex.
        QCOMPARE(spy.at(0).at(0).toInt(), 3);

        auto *cancelled = new ExamTipDialog(ExamTipDialog::Kind::NextSection);
        QSignalSpy none(cancelled, &ExamTipDialog::confirmed);
        cancelled->show();
        // Neither Escape nor the cancel button that follows may emit confirmed.
        QTest::keyClick(cancelled, Qt::Key_Escape); // Esc is a cancel
        cancelled->findChild<QPushButton *>(QStringLiteral("btn_cancel"))->click();
        QCOMPARE(none.size(), 0);
    }

    void submitAndScoreDialogs()
    {
        auto *submit = new ExamTipDialog(ExamTipDialog::Kind::Submit);
        QSignalSpy spy(submit, &ExamTipDialog::confirmed);
        submit->setContent(QStringLiteral("您确定要提交试卷吗？"));
        submit->show();
        submit->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
        QCOMPARE(spy.size(), 1);
        // A submit dialog with no index set confirms with 0.
        QCOMPARE(spy.at(0).at(0).toInt(), 0);

        auto *cancelled = new ExamTipDialog(ExamTipDialog::Kind::Submit);
        QSignalSpy none(cancelled, &ExamTipDialog::confirmed);
        cancelled->show();
        cancelled->findChild<QPushButton *>(QStringLiteral("btn_cancel"))->click();
        QCOMPARE(none.size(), 0);

        // A score dialog is deleted whichever of its two buttons is pressed.
        for (const char *button : {"btn_confirm", "btn_cancel"}) {
            auto *score = new ExamTipDialog(ExamTipDialog::Kind::Score);
            QPointer<ExamTipDialog> alive(score);
            score->show();
            score->findChild<QPushButton *>(QString::fromLatin1(button))->click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(alive.isNull());
        }
    }

    void helpDialog()
    {
        HelpDialog help;
        help.setTypeDescription(QStringLiteral("每一道考题下面有五个备选答案"));
        QCOMPARE(help.typeDescription(), QStringLiteral("每一道考题下面有五个备选答案"));
        help.setTypeDescription(QString());
        QCOMPARE(help.typeDescription(), QString());
        // Help is not deleted on close, so this stack object stays valid after its confirm, which
        // only hides it.
        QVERIFY(!help.testAttribute(Qt::WA_DeleteOnClose));
        help.show();
        help.findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
        QVERIFY(!help.isVisible());
    }
};

QTEST_MAIN(TestExamCard)
#include "tst_examcard.moc"
