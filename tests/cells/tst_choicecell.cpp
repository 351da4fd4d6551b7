// The choice cell: judging and recording per mode, restoring, marks, the answer area, the
// exam lock, favourites, error reports, option rows and failures of the bank.

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "widgets/AnswerCell_QLabel.h"
#include "BankFixture.h"
#include "CellFixture.h"
#include "SeenColours.h"
#include "cells/CellCommon.h"
#include "cells/QuestionAnswerCellForm.h"
#include "cells/QuestionCellForm.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "widgets/UserNotice.h"
#include "widgets/Theme.h"

using namespace CellFixture;

namespace {
// Skin colour set before each fill; favouriteToggles also checks that a marked button is filled
// with this colour.
const QString kColour = QStringLiteral("48,118,199,255");

int groupId(const QString &name)
{
    // Maps the names used in the data tables to the group ids the template bank was built with; an
    // unknown name gives 0 from QMap::value.
    const Groups &g = groups();
    const QMap<QString, int> ids = {{"single", g.single},     {"multi", g.multi},       {"multi2", g.multi2},
                                    {"noMatch", g.noMatch},   {"shared", g.shared},     {"pictures", g.pictures}};
    return ids.value(name);
}

QStringList journalAnswers(int queId)
{
    QStringList rows;
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    // Rows of type '001' for the question in lsh order, each turned into "status|answer".
    BankResult<BankStatement> q =
        db->run(QStringLiteral("select userStatus, userAnswer from tQueLog where queId=? and type='001' order by lsh"), {queId});
    // A failed read gives a one-item list naming the failure, so size and content comparisons fail
    // with a readable value.
    if (!q)
        return {QStringLiteral("(the journal could not be read)")};
    while (q->next())
        rows << q->value(0).toString() + QLatin1Char('|') + q->value(1).toString();
    return rows;
}
} // namespace

// A fresh copy of the template bank is opened for each test function, so writes made by one test
// never reach the next; one host page with one cell is rebuilt per fill.
class tst_ChoiceCell : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{CellFixture::buildTemplate};
    // Owns the host page; a new fill resets it, which destroys the previous cell.
    std::unique_ptr<QWidget> m_host;

    // A host page with one cell, filled as the chapter page does (setColor, setIsChecked, setData).
    QuestionCellForm *practiceCell(const MainQuestion &group, CellMode mode = CellMode::Practice, bool flag = true,
                                   bool setFlag = true)
    {
        // Resetting destroys any earlier host and cell, so a second practiceCell call in one test
        // replaces the first cell.
        m_host.reset(new QWidget);
        auto *layout = new QVBoxLayout(m_host.get());
        auto *cell = new QuestionCellForm;
        layout->addWidget(cell);
        // Colour, checked flag, find text and then setData, in the order the chapter page fills a
        // cell.
        Theme::current().useColor(kColour);
        // With setFlag false setIsChecked is never called, which hostWithoutFlagShowsAnswers uses.
        if (setFlag)
            cell->setIsChecked(flag);
        // The find text is set in every mode; searchModeJudgesWithoutWriting checks that Search
        // mode highlights it in the title.
        cell->setFindText(QStringLiteral("功能"));
        // value(0) gives a default QuestionData when the group has no question.
        const QuestionData question = group.questions.value(0);
        // The number 3 shows in label_id, and the cell reports index 2 in sendState.
        cell->setData(3, group, question, question.options, mode);
        m_host->resize(700, 800);
        m_host->show();
        return cell;
    }
    QuestionCellForm *examCell(const MainQuestion &group, ExamKind kind, bool submittedBefore = false)
    {
        m_host.reset(new QWidget);
        auto *layout = new QVBoxLayout(m_host.get());
        auto *cell = new QuestionCellForm;
        layout->addWidget(cell);
        // showAnswer before setExamData stands for a paper handed in before this cell was filled;
        // examAnswerShownBeforeFill relies on this order.
        if (submittedBefore)
            cell->showAnswer();
        Theme::current().useColor(kColour);
        const QuestionData question = group.questions.value(0);
        // The number "7" prefixes the title in exam mode, as in "(7) 其证候是".
        cell->setExamData(kind, QStringLiteral("7"), 7, group, question, question.options);
        m_host->resize(700, 800);
        m_host->show();
        return cell;
    }
    static QList<int> selectedRows(QuestionCellForm *cell)
    {
        QList<int> rows;
        for (int i = 0; i < cell->rowCount(); ++i) {
            if (cell->row(i)->selected())
                rows << i;
        }
        return rows;
    }
    // The marks drawn on the rows: 'R' right, 'W' wrong, '-' none.
    static QString drawnMarks(QuestionCellForm *cell)
    {
        QString marks;
        for (int i = 0; i < cell->rowCount(); ++i) {
            // A mark the row keeps but does not draw counts as none, so showAnswerFlagOff can tell
            // a remembered mark from a drawn one.
            const AnswerState mark = cell->row(i)->markDrawn() ? cell->row(i)->mark() : AnswerState::NotAnswered;
            marks += mark == AnswerState::Right ? QLatin1Char('R') : mark == AnswerState::Wrong ? QLatin1Char('W') : QLatin1Char('-');
        }
        return marks;
    }
    static bool areaShown(QuestionCellForm *cell)
    {
        // isVisible is true only while the host is shown, which is why every fill helper shows the
        // host.
        return cell->findChild<QWidget *>(QStringLiteral("widget_answer"))->isVisible();
    }
    static void clickRow(QuestionCellForm *cell, int row)
    {
        // Clicks the row's text label at (5,5) through a real mouse event, so the cell's own click
        // handling decides the answer.
        auto *label = cell->row(row)->findChild<AnswerCell_QLabel *>(QStringLiteral("label_text"));
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }

private slots:
    void initTestCase()
    {
        initCellTest();
        // The template is built once; init copies it before each test.
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        // Each test starts from an unmodified copy of the template.
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }
    void cleanup()
    {
        // The host and its cell are destroyed before the bank closes.
        m_host.reset();
        m_bank.close();
    }

    void practiceJudgeAndSave_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<AnswerState>("state");
        QTest::addColumn<QString>("answer");
        // The stored answer puts a space before each letter, e.g. row 1 gives " B".
        QTest::newRow("single right") << "single" << QList<int>{1} << AnswerState::Right << " B";
        QTest::newRow("single wrong") << "single" << QList<int>{0} << AnswerState::Wrong << " A";
        QTest::newRow("single wrong then right") << "single" << QList<int>{0, 1} << AnswerState::Right << " B";
        // Clicking the same row twice keeps it chosen: two reports, still wrong, " C".
        QTest::newRow("single same row twice") << "single" << QList<int>{2, 2} << AnswerState::Wrong << " C";
        // Letters are stored in option order whatever the click order, so rows 2 then 0 store " A
        // C".
        QTest::newRow("multi correct stored out of order") << "multi" << QList<int>{2, 0} << AnswerState::Right << " A C";
        QTest::newRow("multi partial") << "multi" << QList<int>{0} << AnswerState::Wrong << " A";
        // Unticking the only ticked row gives NotAnswered and an empty answer, which is still
        // recorded.
        QTest::newRow("multi untick last") << "multi" << QList<int>{0, 0} << AnswerState::NotAnswered << "";
        QTest::newRow("multi three letters") << "multi2" << QList<int>{3, 0, 2} << AnswerState::Right << " A C D";
        QTest::newRow("multi one too many") << "multi2" << QList<int>{3, 0, 2, 4} << AnswerState::Wrong << " A C D E";
        // The noMatch group's right answer matches none of its options, so any click is judged
        // wrong.
        QTest::newRow("answer matches no option") << "noMatch" << QList<int>{0} << AnswerState::Wrong << " A";
    }
    void practiceJudgeAndSave()
    {
        QFETCH(QString, group);
        QFETCH(QList<int>, clicks);
        QFETCH(AnswerState, state);
        QFETCH(QString, answer);
        MainQuestion record = loadGroup(groupId(group));
        const int queId = record.questions.first().queId;
        QuestionCellForm *cell = practiceCell(record);
        // Attached before any click, so the count is exactly one report per click.
        QSignalSpy states(cell, &QuestionCellForm::sendState);
        for (int row : clicks)
            clickRow(cell, row);
        // Saves complete asynchronously; settleWrites waits for them before the signals and the
        // bank are checked.
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), clicks.size());
        const QList<QVariant> last = states.last();
        QCOMPARE(last.at(0).toInt(), 2); // number 3 - 1
        QCOMPARE(last.at(1).value<AnswerState>(), state);
        QCOMPARE(last.at(2).toString(), answer);
        QCOMPARE(cell->getState(), state);
        // tQue holds the last answer, the journal one row per click; the stored code reads back
        // as the state judged.
        QCOMPARE(answerStateFromStored(userStatus(queId).toInt()), state);
        QCOMPARE(userAnswer(queId), answer);
        // Even the empty answer of "multi untick last" is stored as text and not as NULL.
        QCOMPARE(scalar(QStringLiteral("select userAnswer is null from tQue where queId=?"), {queId}).toInt(), 0);
        const QStringList journal = journalAnswers(queId);
        QCOMPARE(journal.size(), clicks.size());
        // The last journal row carries the final answer and the final state.
        QCOMPARE(journal.last().section(QLatin1Char('|'), 1), answer);
        QCOMPARE(answerStateFromStored(journal.last().section(QLatin1Char('|'), 0, 0).toInt()), state);
    }

    void answerAndMarkShownOnceSaved()
    {
        // The page hears of the answer, and the mark shows, only when the bank holds them.
        MainQuestion record = loadGroup(groups().single);
        QuestionCellForm *cell = practiceCell(record);
        QSignalSpy states(cell, &QuestionCellForm::sendState);
        QPushButton *mark = cell->findChild<QPushButton *>(QStringLiteral("pushButton_mark"));
        {
            // While the gate is alive the test expects no save to have landed: no report yet, the
            // favourite button still unmarked and userStatus still "0", even though the mark is
            // already drawn.
            BankFixture::WriterGate gate;
            clickRow(cell, 1);
            mark->click();
            QCoreApplication::processEvents();
            QCOMPARE(drawnMarks(cell), QStringLiteral("-R--")); // judged at once
            QCOMPARE(states.count(), 0);
            QCOMPARE(mark->text(), QStringLiteral("未收藏"));
            QCOMPARE(userStatus(1), QStringLiteral("0"));
        }
        // Once the gate is gone and the writes settle, the report, the stored answer and the
        // favourite all appear together.
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.last().at(2).toString(), QStringLiteral(" B"));
        QCOMPARE(userAnswer(1), QStringLiteral(" B"));
        QCOMPARE(mark->text(), QStringLiteral("已收藏"));
        QCOMPARE(scalar(QStringLiteral("select userFav from tQue where queId=1")).toString(), QStringLiteral("1"));
    }

    void searchModeJudgesWithoutWriting()
    {
        MainQuestion record = loadGroup(groups().single);
        QuestionCellForm *cell = practiceCell(record, CellMode::Search);
        QCOMPARE(cell->mode(), CellMode::Search);
        QVERIFY(cell->findChild<QLabel *>(QStringLiteral("textEdit_title"))->text().contains(
            QStringLiteral("<font color=\"#FF0000\">功能</font>")));
        QSignalSpy states(cell, &QuestionCellForm::sendState);
        clickRow(cell, 1);
        // Search mode still judges and reports, but the bank keeps status "0" and gets no answer
        // journal row.
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Right);
        QVERIFY(areaShown(cell));
        QCOMPARE(userStatus(1), QStringLiteral("0"));
        QCOMPARE(journalRows(1, journalCode(JournalKind::Answer)), 0);
        // Favourites are recorded in search mode too.
        cell->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(journalRows(1, journalCode(JournalKind::Favourite)), 1);
    }

    void examModeRelaysWithoutWriting()
    {
        MainQuestion record = loadGroup(groups().shared);
        QuestionCellForm *cell = examCell(record, ExamKind::ComputerExam);
        QCOMPARE(cell->mode(), CellMode::Exam);
        // In exam mode the number label and the four action buttons are hidden.
        QVERIFY(cell->findChild<QLabel *>(QStringLiteral("label_id"))->isHidden());
        for (const char *name : {"pushButton_mark", "pushButton_note", "pushButton_showanswer", "pushButton_error"})
            QVERIFY2(cell->findChild<QPushButton *>(QLatin1String(name))->isHidden(), name);
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("textEdit_title"))->text(), QStringLiteral("(7) 其证候是"));
        // The shared group's stem stays visible above the question.
        QVERIFY(cell->findChild<QLabel *>(QStringLiteral("textEdit_questiontypename"))->isVisible());

        QSignalSpy states(cell, &QuestionCellForm::sendState);
        clickRow(cell, 2);
        clickRow(cell, 0);
        QCOMPARE(states.count(), 2);
        QCOMPARE(states.at(0).at(1).value<AnswerState>(), AnswerState::Right);
        QCOMPARE(states.at(1).at(1).value<AnswerState>(), AnswerState::Wrong);
        // Type 3 lets any number of rows be ticked; ticking row 2 alone is right, and adding row 0
        // makes " A C" wrong.
        QCOMPARE(states.at(1).at(2).toString(), QStringLiteral(" A C")); // type 3 ticks any number
        QCOMPARE(drawnMarks(cell), QStringLiteral("---")); // no marks in an exam
        QVERIFY(!areaShown(cell));
        // Exam answers are only relayed through sendState; the bank gets neither a journal row nor
        // a new status.
        QCOMPARE(journalRows(5, journalCode(JournalKind::Answer)), 0);
        QCOMPARE(userStatus(5), QStringLiteral("0"));

        // Handed in: the answer area opens and the answer is locked for clicks and keys.
        cell->showAnswer();
        QVERIFY(areaShown(cell));
        // After handing in, the answer area is open and the cell refuses answers: a click and a
        // key change nothing and send no report.
        QVERIFY(!cell->acceptsAnswers());
        clickRow(cell, 2);
        QVERIFY(!cell->pressLetter(Qt::Key_C));
        QCOMPARE(states.count(), 2);
        QCOMPARE(cell->getState(), AnswerState::Wrong);
        // The ticks given before handing in stay as they were.
        QCOMPARE(selectedRows(cell), QList<int>({0, 2}));
    }

    void examAnswerShownBeforeFill()
    {
        MainQuestion record = loadGroup(groups().single);
        record.questions.first().userAnswer = QStringLiteral(" B"); // what the exam window kept
        // submittedBefore=true calls showAnswer before the fill.
        QuestionCellForm *cell = examCell(record, ExamKind::ComputerExam, true);
        QVERIFY(areaShown(cell));
        // The area already shows the right answer and the analysis, each after its fixed prefix.
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("label_rightAnswer"))->text(), QStringLiteral("正确答案：B"));
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("textEdit_prompt"))->text(), QStringLiteral("题目解析：脾主运化"));
        QCOMPARE(selectedRows(cell), QList<int>({1}));
        // The kept answer " B" is selected and judged right during the fill.
        QCOMPARE(cell->getState(), AnswerState::Right);
        QVERIFY(!cell->pressLetter(Qt::Key_A));
    }

    void examKindTwoReportsErrors()
    {
        MainQuestion record = loadGroup(groups().single);
        QuestionCellForm *cell = examCell(record, ExamKind::PredictedPaper);
        QPushButton *error = cell->findChild<QPushButton *>(QStringLiteral("pushButton_error"));
        // For a predicted paper the error button stays visible, unlike in the computer exam.
        QVERIFY(error->isVisible());
        QSignalSpy errors(cell, &QuestionCellForm::sendChangeError);
        error->click();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.last().at(0).toInt(), 1);
        // The second argument is 1 here and 5 in recordDroppedAfterFill, the same ids the other
        // checks pass to userAnswer and journalRows for those questions.
        QCOMPARE(errors.last().at(1).toInt(), 1);
        QCOMPARE(errors.last().at(2).toString(), QStringLiteral("脾的生理功能是"));
    }

    void restore_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<int>("code"); // the stored state, as tQue.userStatus holds it
        // Every case runs twice, with the checked flag on and off, and expects the same result
        // both times.
        for (bool flag : {true, false}) {
            const QByteArray f = flag ? " flag on" : " flag off";
            QTest::newRow("single right" + f) << "single" << " B" << flag << QList<int>{1} << QStringLiteral("-R--") << 3;
            QTest::newRow("single wrong" + f) << "single" << " D" << flag << QList<int>{3} << QStringLiteral("---W") << 2;
            // A stored letter that names no option selects no row but keeps the stored wrong
            // state.
            QTest::newRow("single unknown letter" + f)
                << "single" << " F" << flag << QList<int>{} << QStringLiteral("----") << 2;
            // Multiple-choice restores select the stored rows but never draw marks.
            QTest::newRow("multi right" + f)
                << "multi" << " A C" << flag << QList<int>{0, 2} << QStringLiteral("-----") << 3;
            // The multi2 group's right answer is "ACD", so a stored " A C" is restored with code
            // 2.
            QTest::newRow("multi wrong" + f)
                << "multi2" << " A C" << flag << QList<int>{0, 2} << QStringLiteral("-----") << 2;
            QTest::newRow("multi unknown letter" + f)
                << "multi2" << " X" << flag << QList<int>{} << QStringLiteral("-----") << 2;
        }
    }
    void restore()
    {
        QFETCH(QString, group);
        QFETCH(QString, stored);
        QFETCH(bool, flag);
        QFETCH(QList<int>, selected);
        QFETCH(QString, marks);
        QFETCH(int, code);
        const int gid = groupId(group);
        // The answer and status are written straight into tQue for every question of the group
        // before loading it, as a previous session would have left them.
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer=?, userStatus=? where cateListId=?"),
                     {stored, QString::number(code), gid}));
        MainQuestion record = loadGroup(gid);
        const int queId = record.questions.first().queId;
        m_host.reset(new QWidget);
        auto *layout = new QVBoxLayout(m_host.get());
        auto *cell = new QuestionCellForm;
        layout->addWidget(cell);
        Theme::current().useColor(kColour);
        cell->setIsChecked(flag);
        QSignalSpy states(cell, &QuestionCellForm::sendState);
        QuestionData &question = record.questions.first();
        // setData returns true for a group with a question.
        QVERIFY(cell->setData(1, record, question, question.options, CellMode::Practice));
        m_host->show();
        QCOMPARE(selectedRows(cell), selected);
        // The flag does not change what a restore shows: the same rows, the same marks and an open
        // answer area.
        QCOMPARE(drawnMarks(cell), marks);
        // A stored 3 shows as right, a stored 2 as wrong.
        QCOMPARE(cell->getState(), answerStateFromStored(code));
        QVERIFY(areaShown(cell));
        // Restoring neither writes nor reports.
        QCOMPARE(states.count(), 0);
        // Filling from stored data must not report or write again.
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Answer)), 0);
    }

    void unansweredFill()
    {
        MainQuestion record = loadGroup(groups().single);
        QuestionCellForm *cell = practiceCell(record);
        QCOMPARE(cell->getState(), AnswerState::NotAnswered);
        QVERIFY(selectedRows(cell).isEmpty());
        QVERIFY(!areaShown(cell));
        // The type label shows the type name in brackets; label_id shows the number given to
        // setData.
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("label_typename"))->text(), QStringLiteral("[A1型题]"));
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("label_id"))->text(), QStringLiteral("3"));
        QCOMPARE(cell->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->text(), QStringLiteral("未收藏"));
        QCOMPARE(cell->findChild<QPushButton *>(QStringLiteral("pushButton_note"))->text(), QStringLiteral("添加笔记"));
        QVERIFY(cell->findChild<QPushButton *>(QStringLiteral("pushButton_error"))->isVisible());
        // The previous and next buttons stay hidden in a practice cell.
        QVERIFY(cell->findChild<QPushButton *>(QStringLiteral("pushButton_upquestion"))->isHidden());
        QVERIFY(cell->findChild<QPushButton *>(QStringLiteral("pushButton_downquestion"))->isHidden());
    }

    void singleClickMarks()
    {
        MainQuestion record = loadGroup(groups().single);
        QuestionCellForm *cell = practiceCell(record);
        clickRow(cell, 0);
        // A wrong single choice marks the chosen row wrong and the right row right.
        QCOMPARE(drawnMarks(cell), QStringLiteral("WR--"));
        QVERIFY(areaShown(cell));
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("label_rightAnswer"))->text(), QStringLiteral("正确答案：B"));
        clickRow(cell, 1);
        // After the right row is chosen, the wrong mark is cleared and only the right row keeps
        // its mark.
        QCOMPARE(drawnMarks(cell), QStringLiteral("-R--"));
        QCOMPARE(selectedRows(cell), QList<int>({1}));
    }

    void correctAnswerMatchingNoOptionMarksNoRowRight()
    {
        MainQuestion record = loadGroup(groups().noMatch);
        QuestionCellForm *cell = practiceCell(record);
        clickRow(cell, 2);
        // With no option equal to the right answer, only the chosen row is marked, as wrong.
        QCOMPARE(drawnMarks(cell), QStringLiteral("--W-"));
        QCOMPARE(cell->getState(), AnswerState::Wrong);
        // Without analysis only the correct-answer line is shown.
        QVERIFY(areaShown(cell));
        // The analysis label is hidden when the question has none.
        QVERIFY(cell->findChild<QLabel *>(QStringLiteral("textEdit_prompt"))->isHidden());
    }

    void showAnswerFlagOff()
    {
        MainQuestion record = loadGroup(groups().single);
        // The flag is off: the answer is judged and saved, but neither the mark nor the area shows
        // until the button is pressed.
        QuestionCellForm *cell = practiceCell(record, CellMode::Practice, false);
        QSignalSpy states(cell, &QuestionCellForm::sendState);
        clickRow(cell, 0);
        QCOMPARE(drawnMarks(cell), QStringLiteral("----"));
        QCOMPARE(cell->row(0)->mark(), AnswerState::Wrong); // remembered, not drawn
        QVERIFY(!areaShown(cell));
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 1);
        QCOMPARE(userAnswer(1), QStringLiteral(" A"));
        cell->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"))->click();
        QVERIFY(areaShown(cell));

        // Shown again later: the chosen row is marked and the answer area open.
        MainQuestion again = loadGroup(groups().single);
        // The new fill destroys the first cell; restored from the saved " A", it draws the mark
        // and opens the area even with the flag off.
        QuestionCellForm *second = practiceCell(again, CellMode::Practice, false);
        QCOMPARE(drawnMarks(second), QStringLiteral("W---"));
        QVERIFY(areaShown(second));
    }

    void hostWithoutFlagShowsAnswers()
    {
        MainQuestion record = loadGroup(groups().single);
        // setIsChecked is never called, and the cell then behaves as with the flag on.
        QuestionCellForm *cell = practiceCell(record, CellMode::Practice, true, false);
        clickRow(cell, 1);
        QCOMPARE(drawnMarks(cell), QStringLiteral("-R--"));
        QVERIFY(areaShown(cell));
    }

    void multipleChoiceNeverMarks()
    {
        MainQuestion record = loadGroup(groups().multi2);
        QuestionCellForm *cell = practiceCell(record);
        // The multi2 group fills the cell in Multiple mode.
        QCOMPARE(cell->choiceMode(), AnswerRules::ChoiceMode::Multiple);
        clickRow(cell, 0);
        clickRow(cell, 2);
        QCOMPARE(drawnMarks(cell), QStringLiteral("-----"));
        QVERIFY(!areaShown(cell));
        cell->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"))->click();
        QVERIFY(areaShown(cell));
        // The right-answer line joins the letters with no spaces.
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("label_rightAnswer"))->text(), QStringLiteral("正确答案：ACD"));
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(journalRows(3, journalCode(JournalKind::Answer)), 2); // the button neither judges nor records
    }

    void favouriteToggles()
    {
        MainQuestion record = loadGroup(groups().single);
        QuestionCellForm *cell = practiceCell(record);
        QPushButton *mark = cell->findChild<QPushButton *>(QStringLiteral("pushButton_mark"));
        // Each toggle writes userFav and adds one favourite journal row, and the button text
        // follows the stored value after the write settles.
        mark->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(mark->text(), QStringLiteral("已收藏"));
        // Marked: filled with the skin's colour, which an unmarked button is not.
        QVERIFY(SeenColours::mostly(SeenColours::grab(mark), SeenColours::colour(kColour)));
        QCOMPARE(scalar(QStringLiteral("select userFav from tQue where queId=1")).toString(), QStringLiteral("1"));
        QCOMPARE(journalRows(1, journalCode(JournalKind::Favourite)), 1);
        mark->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(mark->text(), QStringLiteral("未收藏"));
        QVERIFY(!SeenColours::mostly(SeenColours::grab(mark), SeenColours::colour(kColour)));
        QCOMPARE(scalar(QStringLiteral("select userFav from tQue where queId=1")).toString(), QStringLiteral("0"));
        QCOMPARE(journalRows(1, journalCode(JournalKind::Favourite)), 2);
    }

    void storedFavouriteAndNoteShown()
    {
        // A stored favourite and note must show on the buttons as soon as the cell is filled.
        QVERIFY(exec(QStringLiteral("update tQue set userFav='1', userNote='记住' where queId=1")));
        MainQuestion record = loadGroup(groups().single);
        QuestionCellForm *cell = practiceCell(record);
        QCOMPARE(cell->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->text(), QStringLiteral("已收藏"));
        QCOMPARE(cell->findChild<QPushButton *>(QStringLiteral("pushButton_note"))->text(), QStringLiteral("已有笔记"));
    }

    void recordDroppedAfterFill()
    {
        MainQuestion record = loadGroup(groups().shared);
        QuestionCellForm *cell = practiceCell(record);
        // The caller's group is dropped after the fill; the cell must still judge, report errors,
        // save favourites and store the answer.
        record = MainQuestion();
        QSignalSpy states(cell, &QuestionCellForm::sendState);
        QSignalSpy errors(cell, &QuestionCellForm::sendChangeError);
        clickRow(cell, 2);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Right);
        cell->findChild<QPushButton *>(QStringLiteral("pushButton_error"))->click();
        // The error report still carries the question's id 5 and its text after the group has been
        // dropped.
        QCOMPARE(errors.last().at(0).toInt(), 0);
        QCOMPARE(errors.last().at(1).toInt(), 5);
        QCOMPARE(errors.last().at(2).toString(), QStringLiteral("其证候是"));
        cell->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(journalRows(5, journalCode(JournalKind::Favourite)), 1);
        QCOMPARE(userAnswer(5), QStringLiteral(" C"));
    }

    void groupTextShown()
    {
        MainQuestion record = loadGroup(groups().shared);
        QuestionCellForm *cell = practiceCell(record);
        // The shared stem goes to the type-name label; in practice the title carries no number
        // prefix.
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("textEdit_questiontypename"))->text(),
                 QStringLiteral("病例：患者，男，45岁。"));
        QCOMPARE(cell->findChild<QLabel *>(QStringLiteral("textEdit_title"))->text(), QStringLiteral("其证候是"));
    }

    void optionRows_data()
    {
        QTest::addColumn<bool>("exam");
        QTest::addColumn<QList<int>>("heights");
        // Row heights per mode for the picture group; only the third row differs, 60 in practice
        // and 100 in an exam.
        QTest::newRow("practice") << false << QList<int>{250, 60, 60, 60};
        QTest::newRow("exam") << true << QList<int>{250, 60, 100, 60};
    }
    void optionRows()
    {
        QFETCH(bool, exam);
        QFETCH(QList<int>, heights);
        MainQuestion record = loadGroup(groups().pictures);
        QuestionCellForm *cell = exam ? examCell(record, ExamKind::ComputerExam) : practiceCell(record);
        auto *table = cell->findChild<QTableWidget *>(QStringLiteral("tableWidget_questions"));
        QList<int> got;
        for (int i = 0; i < table->rowCount(); ++i)
            got << table->rowHeight(i);
        QCOMPARE(got, heights);
        // The first option's text holds an inline image of tall.png; plain options read letter,
        // dot and text, e.g. "D.短".
        QVERIFY(cell->row(0)->shownText().contains(QStringLiteral("<img src=")));
        QVERIFY(cell->row(0)->shownText().contains(QStringLiteral("tall.png")));
        QCOMPARE(cell->row(3)->shownText(), QStringLiteral("D.短"));
        QCOMPARE(cell->row(3)->optionName(), QStringLiteral("D"));
    }

    // The rows live in the option table's viewport from birth and show their radio, check-box
    // and mark pictures (the same pictures as the form's image looks), following every click.
    void rowPictures_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        QTest::newRow("single") << "single" << "radiooff.png" << "radioon.png";
        QTest::newRow("multiple") << "multi2" << "checkbox.png" << "checkboxon.png";
    }
    void rowPictures()
    {
        QFETCH(QString, group);
        QFETCH(QString, off);
        QFETCH(QString, on);
        // The picture a row's label shows, compared with a picture of the resources.
        auto shows = [](QuestionAnswerCellForm *row, const char *label, const QString &file) {
            // The label's pixmap is taken by value; a label with no picture gives a null image.
            const QImage shown = row->findChild<QLabel *>(QLatin1String(label))->pixmap(Qt::ReturnByValue).toImage();
            // An empty file name means the label must show no picture.
            if (file.isEmpty())
                return shown.isNull();
            const QImage wanted(QStringLiteral(":/QuestionCell/images/QuestionCell/") + file);
            // The wanted picture is converted to the shown image's format, so the two images are
            // compared with the same pixel format.
            return !wanted.isNull() && shown == wanted.convertToFormat(shown.format());
        };
        MainQuestion record = loadGroup(groupId(group));
        QuestionCellForm *cell = practiceCell(record);
        auto *table = cell->findChild<QTableWidget *>(QStringLiteral("tableWidget_questions"));
        for (int i = 0; i < cell->rowCount(); ++i) {
            // Each row is a child of the table's viewport and is the cell widget of its own row.
            QCOMPARE(cell->row(i)->parentWidget(), table->viewport());
            QCOMPARE(table->cellWidget(i, 0), cell->row(i));
            QVERIFY(shows(cell->row(i), "label_icon", off));
            QVERIFY(shows(cell->row(i), "label_right", QString()));
        }
        clickRow(cell, 0);
        QVERIFY(shows(cell->row(0), "label_icon", on));
        QVERIFY(shows(cell->row(1), "label_icon", off));
        // Single choice: a wrong click puts error.png on the chosen row and right.png on the right
        // row.
        if (cell->choiceMode() == AnswerRules::ChoiceMode::Single) {
            QVERIFY(shows(cell->row(0), "label_right", QStringLiteral("error.png")));
            QVERIFY(shows(cell->row(1), "label_right", QStringLiteral("right.png")));
            clickRow(cell, 1); // the wrong mark goes, the right one stays
            QVERIFY(shows(cell->row(0), "label_right", QString()));
            QVERIFY(shows(cell->row(1), "label_right", QStringLiteral("right.png")));
            QVERIFY(shows(cell->row(0), "label_icon", off));
            QVERIFY(shows(cell->row(1), "label_icon", on));
        } else {
            // Multiple choice shows only the tick pictures; a second click on the same row unticks
            // it.
            QVERIFY(shows(cell->row(0), "label_right", QString())); // no marks for multiple choice
            clickRow(cell, 0); // ticked off again
            QVERIFY(shows(cell->row(0), "label_icon", off));
        }
    }

    void refillReplacesRows()
    {
        MainQuestion first = loadGroup(groups().multi);
        MainQuestion second = loadGroup(groups().single);
        QuestionCellForm *cell = practiceCell(first);
        // The five-option group gives five rows; the refill with four options must leave four rows
        // in both the cell and its table and switch to Single mode.
        QCOMPARE(cell->rowCount(), 5);
        QuestionData &q = second.questions.first();
        cell->setData(1, second, q, q.options, CellMode::Practice);
        QCOMPARE(cell->rowCount(), 4);
        QCOMPARE(cell->findChild<QTableWidget *>(QStringLiteral("tableWidget_questions"))->rowCount(), 4);
        QCOMPARE(cell->choiceMode(), AnswerRules::ChoiceMode::Single);
    }

    void groupWithoutQuestion()
    {
        MainQuestion empty;
        // A group that has only a type and no question: setData returns false and the cell stays
        // empty.
        empty.queTypeId = 1;
        m_host.reset(new QWidget);
        auto *layout = new QVBoxLayout(m_host.get());
        auto *cell = new QuestionCellForm;
        layout->addWidget(cell);
        QVERIFY(!cell->setData(1, empty, QuestionData(), {}, CellMode::Practice));
        m_host->show();
        QCOMPARE(cell->rowCount(), 0);
        QCOMPARE(cell->getState(), AnswerState::NotAnswered);
        // An empty cell takes no keys, and showAnswer is only required to return.
        QVERIFY(!cell->pressLetter(Qt::Key_A));
        cell->showAnswer();
    }

    void failedWriteIsLoggedAndReported()
    {
        MainQuestion record = loadGroup(groups().single);
        QuestionCellForm *cell = practiceCell(record);
        QSignalSpy states(cell, &QuestionCellForm::sendState);
        // Closing the database makes every later write fail.
        SqliteClass::getSqliteClass()->closeDatabase();
        // Each failing write must log a warning containing "[Error:]"; ignoreMessage is set once
        // before each action that writes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Error:\\]")));
        clickRow(cell, 1);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 1); // the answer is handed on when its save has failed too
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Right);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[Error:\\]")));
        QPushButton *mark = cell->findChild<QPushButton *>(QStringLiteral("pushButton_mark"));
        mark->click();
        QVERIFY(BankFixture::settleWrites());
        // The button shows what the bank holds: the mark was not stored.
        QCOMPARE(mark->text(), QStringLiteral("未收藏"));
        // The failed save is also shown to the user, through the notice keyed by
        // CellCommon::notSavedKey for this cell.
        QVERIFY(UserNotice::wasShown(CellCommon::notSavedKey(cell)));
    }
};

// Builds a test main that runs every private slot of the class in order.
QTEST_MAIN(tst_ChoiceCell)
#include "tst_choicecell.moc"
