// The matching cell: picks judged and recorded per row, the placeholder clearing an answer,
// restoring without writing, exam and search modes, error reports, the shared option table.

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "cells/B1CellForm.h"
#include "cells/B1CellOptionForm.h"
#include "BankFixture.h"
#include "CellFixture.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "widgets/Theme.h"

using namespace CellFixture;

namespace {
const QString kColour = QStringLiteral("39,153,250,255");
const QString kPlaceholder = QStringLiteral("请选择答案");
}

// Each slot fills one matching cell from a copy of the template bank. The copy is opened in init
// and closed in cleanup, so bank writes and journal rows from one test never reach the next.
class tst_MatchingCell : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{CellFixture::buildTemplate};
    // Owns the page that holds the cell. Resetting it destroys the previous page, so each call to
    // cell() starts with a single cell.
    std::unique_ptr<QWidget> m_host;
    // Spy on the cell's per-row state signal. It is created before setData, so it also counts the
    // states emitted while stored answers are restored; restore expects two of them.
    std::unique_ptr<QSignalSpy> m_states;

    // Loads the group and builds a fresh page. It sets the flag and the keyword before setData;
    // restore shows the flag deciding whether restored rows open their answer areas. The fixed
    // number 12 is what label_id and the "(12) " row titles show. A second call replaces both the
    // page and the spy, as searchMode does.
    B1CellForm *cell(int groupId, CellMode mode, std::optional<ExamKind> examKind = std::nullopt, bool flag = true,
                     const QString &keyword = QString())
    {
        MainQuestion record = loadGroup(groupId);
        m_host.reset(new QWidget);
        auto *layout = new QVBoxLayout(m_host.get());
        auto *c = new B1CellForm;
        m_states.reset(new QSignalSpy(c, &B1CellForm::sendB1State));
        layout->addWidget(c);
        Theme::current().useColor(kColour);
        c->setIsChecked(flag);
        c->setFindText(keyword);
        // The group record is a local copy. The cell must keep what it needs from it, because the
        // record goes out of scope when this helper returns.
        c->setData(examKind, QStringLiteral("12"), 12, record, mode);
        m_host->resize(700, 900);
        m_host->show();
        return c; // the record is gone: the cell works from its copies
    }
    // Selects an item by its text, so the box emits its change as a user pick would. findText
    // matches exactly and case-sensitively, and a missing text fails the check.
    static void pick(B1CellForm *c, int row, const QString &text)
    {
        QComboBox *box = c->rows().at(row)->answerBox();
        const int index = box->findText(text);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
    }

private slots:
    // Builds the template bank once for the whole run; init then opens a fresh copy of it before
    // each test.
    void initTestCase()
    {
        initCellTest();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }
    // Drops the spy before the page that emits to it, then closes the bank copy so the next init
    // can open a new one.
    void cleanup()
    {
        m_states.reset();
        m_host.reset();
        m_bank.close();
    }

    // The matching group has options A to C and two sub-questions. It is filled in practice with
    // no exam kind.
    void fill()
    {
        B1CellForm *c = cell(groups().matching, CellMode::Practice);
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("label_id"))->text(), QStringLiteral("12"));
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("label_typename"))->text(), QStringLiteral("[B1型题]"));
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("textEdit_questiontypename"))->text(), QStringLiteral("配伍题干"));
        QCOMPARE(c->optionLetters(), QStringList({"A", "B", "C"}));
        QCOMPARE(c->rows().size(), 2);
        QComboBox *box = c->rows().at(0)->answerBox();
        // Four items: the placeholder at index 0, then one per option letter A, B and C.
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->itemText(0), kPlaceholder);
        QCOMPARE(box->currentIndex(), 0);
        QCOMPARE(c->rows().at(1)->findChild<QLabel *>(QStringLiteral("label_title"))->text(), QStringLiteral("配伍二"));
        // Practice in the chapter page (no exam): no error button.
        QVERIFY(c->rows().at(0)->findChild<QPushButton *>(QStringLiteral("pushButton_error"))->isHidden());
        QVERIFY(c->rows().at(0)->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->isVisible());
        QCOMPARE(c->getState(), AnswerState::NotAnswered);
        QCOMPARE(m_states->count(), 0);
    }

    // Each row is one sub-question and a sequence of picks on it. The expected status follows the
    // stored codes "3" right, "2" wrong and "0" not answered. The expected answer is empty when
    // the placeholder clears it.
    void practicePicks_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<AnswerState>("state");
        QTest::addColumn<QString>("status"); // as tQue.userStatus stores the state
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("areaOpen");
        QTest::newRow("right") << 0 << QStringList{"A"} << AnswerState::Right << "3" << "A" << true;
        QTest::newRow("wrong") << 1 << QStringList{"A"} << AnswerState::Wrong << "2" << "A" << true;
        QTest::newRow("wrong then right") << 1 << QStringList{"B", "C"} << AnswerState::Right << "3" << "C" << true;
        QTest::newRow("placeholder clears") << 0 << QStringList{"B", kPlaceholder} << AnswerState::NotAnswered << "0" << "" << true;
    }
    // Every pick emits one state and writes one journal row, including a final placeholder pick.
    // So "placeholder clears" expects two signals and two journal rows for its two picks.
    void practicePicks()
    {
        QFETCH(int, row);
        QFETCH(QStringList, picks);
        QFETCH(AnswerState, state);
        QFETCH(QString, status);
        QFETCH(QString, answer);
        QFETCH(bool, areaOpen);
        B1CellForm *c = cell(groups().matching, CellMode::Practice);
        const int queId = c->rows().at(row)->questionId();
        for (const QString &p : picks)
            pick(c, row, p);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(m_states->count(), picks.size());
        // The signal carries the cell's number (12), the row's new state and the picked text,
        // which is empty after the placeholder.
        QCOMPARE(m_states->last().at(0).toInt(), 12);
        QCOMPARE(m_states->last().at(1).value<AnswerState>(), state);
        QCOMPARE(m_states->last().at(2).toString(), answer);
        QCOMPARE(c->getState(), state);
        QCOMPARE(userStatus(queId), status);
        QCOMPARE(userAnswer(queId), answer);
        // Clearing stores an empty answer rather than a null one, so the row still counts once
        // here in the placeholder case.
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQue where queId=? and userAnswer is not null"), {queId}).toInt(), 1);
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Answer)), picks.size());
        // A real pick opens the row's answer area, and a later placeholder pick does not close it.
        QCOMPARE(c->rows().at(row)->isAnswerShown(), areaOpen);
        // The other row is untouched.
        QCOMPARE(c->rows().at(1 - row)->isAnswerShown(), false);
    }

    void placeholderFirstPickDoesNotOpenArea()
    {
        B1CellForm *c = cell(groups().matching, CellMode::Practice);
        pick(c, 0, QStringLiteral("B"));
        QVERIFY(c->rows().at(0)->isAnswerShown());
        pick(c, 0, kPlaceholder); // open areas stay open
        QVERIFY(c->rows().at(0)->isAnswerShown());
        // Row 1 is question 8, as errorReports shows. Its saves land in order, so the last pick
        // (the placeholder) leaves status "0".
        pick(c, 1, QStringLiteral("C"));
        pick(c, 1, kPlaceholder);
        QVERIFY(BankFixture::settleWrites()); // both picks' saves are in the bank, in order
        QCOMPARE(userStatus(8), QStringLiteral("0"));
    }

    void restore_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::newRow("flag on") << true;
        QTest::newRow("flag off") << false;
    }
    // Stored answers for questions 7 (A, right) and 8 (B, wrong) are selected on filling. Each
    // emits a state, but no journal row is written. With one row right and one wrong, the cell
    // ends Wrong. Whether the areas open follows the flag.
    void restore()
    {
        QFETCH(bool, flag);
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='A', userStatus='3' where queId=7")));
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='B', userStatus='2' where queId=8")));
        B1CellForm *c = cell(groups().matching, CellMode::Practice, std::nullopt, flag);
        QCOMPARE(c->rows().at(0)->answerBox()->currentText(), QStringLiteral("A"));
        QCOMPARE(c->rows().at(1)->answerBox()->currentText(), QStringLiteral("B"));
        QCOMPARE(m_states->count(), 2);
        QCOMPARE(m_states->at(0).at(1).value<AnswerState>(), AnswerState::Right);
        QCOMPARE(m_states->at(1).at(1).value<AnswerState>(), AnswerState::Wrong);
        QCOMPARE(c->getState(), AnswerState::Wrong);
        QCOMPARE(c->rows().at(0)->isAnswerShown(), flag);
        QCOMPARE(c->rows().at(1)->isAnswerShown(), flag);
        if (flag) // the restored area is complete: answer and analysis
            QVERIFY(c->rows().at(0)->findChild<QLabel *>(QStringLiteral("label_prompt"))->isVisible());
        QCOMPARE(journalRows(7, journalCode(JournalKind::Answer)) + journalRows(8, journalCode(JournalKind::Answer)), 0);
    }

    // Stored values that match no list item exactly are left unselected. These are a letter
    // outside A to C, a lower-case letter, or the placeholder text itself. The list stays at index
    // 0, nothing is emitted, the area stays closed and the cell stays NotAnswered.
    void restoreUnknownAnswerSelectsNothing_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("unknown letter") << "X";
        QTest::newRow("lower case") << "a";
        QTest::newRow("stored placeholder") << kPlaceholder;
    }
    void restoreUnknownAnswerSelectsNothing()
    {
        QFETCH(QString, stored);
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer=?, userStatus='2' where queId=7"), {stored}));
        B1CellForm *c = cell(groups().matching, CellMode::Practice);
        QCOMPARE(c->rows().at(0)->answerBox()->currentIndex(), 0);
        QCOMPARE(m_states->count(), 0);
        QVERIFY(!c->rows().at(0)->isAnswerShown());
        QCOMPARE(c->getState(), AnswerState::NotAnswered);
    }

    // In exam mode picks are judged and signalled, but nothing is journalled and userStatus keeps
    // "0". Areas stay closed until showAnswer. The rows carry the number in their titles because
    // label_id is hidden.
    void examMode()
    {
        B1CellForm *c = cell(groups().matching, CellMode::Exam, ExamKind::ComputerExam);
        QVERIFY(c->findChild<QLabel *>(QStringLiteral("label_id"))->isHidden());
        QVERIFY(c->findChild<QLabel *>(QStringLiteral("textEdit_questiontypename"))->isHidden());
        B1CellOptionForm *row = c->rows().at(0);
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("label_title"))->text(), QStringLiteral("(12) 配伍一"));
        for (const char *name : {"pushButton_showanswer", "pushButton_mark", "pushButton_note", "pushButton_error"})
            QVERIFY2(row->findChild<QPushButton *>(QLatin1String(name))->isHidden(), name);
        pick(c, 0, QStringLiteral("A"));
        pick(c, 1, QStringLiteral("A"));
        QCOMPARE(m_states->count(), 2);
        QCOMPARE(m_states->at(0).at(1).value<AnswerState>(), AnswerState::Right);
        QCOMPARE(m_states->at(1).at(1).value<AnswerState>(), AnswerState::Wrong);
        QCOMPARE(c->getState(), AnswerState::Wrong);
        QVERIFY(!row->isAnswerShown());
        QCOMPARE(journalRows(7, journalCode(JournalKind::Answer)) + journalRows(8, journalCode(JournalKind::Answer)), 0);
        QCOMPARE(userStatus(7), QStringLiteral("0"));

        // Handed in: answers shown and the lists locked.
        c->showAnswer();
        for (B1CellOptionForm *r : c->rows()) {
            QVERIFY(r->isAnswerShown());
            QVERIFY(!r->answerBox()->isEnabled());
        }
        QVERIFY(c->rows().at(1)->findChild<QLabel *>(QStringLiteral("label_prompt"))->isHidden()); // no analysis
        QCOMPARE(c->rows().at(0)->findChild<QLabel *>(QStringLiteral("label_rightAnswer"))->text(),
                 QStringLiteral("正确答案：A"));
    }

    // In practice showAnswer leaves the lists enabled. A later pick of C on row 0 (question 7) is
    // still saved, with status "2" for wrong.
    void practiceShowAnswerKeepsListsOpen()
    {
        B1CellForm *c = cell(groups().matching, CellMode::Practice);
        c->showAnswer();
        QVERIFY(c->rows().at(0)->answerBox()->isEnabled());
        pick(c, 0, QStringLiteral("C"));
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(userStatus(7), QStringLiteral("2"));
    }

    // The keyword is wrapped in a red font tag in the stem and in the row titles. Picks are judged
    // but neither journalled nor opening the area, while a favourite click is still saved and
    // journalled.
    void searchMode()
    {
        B1CellForm *c = cell(groups().matching, CellMode::Search, std::nullopt, true, QStringLiteral("配伍"));
        const QString red = QStringLiteral("<font color=\"#FF0000\">配伍</font>");
        QVERIFY(c->findChild<QLabel *>(QStringLiteral("textEdit_questiontypename"))->text().contains(red));
        const QString title = c->rows().at(0)->findChild<QLabel *>(QStringLiteral("label_title"))->text();
        QVERIFY(title.startsWith(QStringLiteral("(12) ")));
        QVERIFY(title.contains(red));
        pick(c, 0, QStringLiteral("A"));
        QCOMPARE(m_states->last().at(1).value<AnswerState>(), AnswerState::Right);
        QCOMPARE(journalRows(7, journalCode(JournalKind::Answer)), 0);
        QVERIFY(!c->rows().at(0)->isAnswerShown());
        c->rows().at(0)->findChild<QPushButton *>(QStringLiteral("pushButton_mark"))->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(journalRows(7, journalCode(JournalKind::Favourite)), 1);
        QCOMPARE(scalar(QStringLiteral("select userFav from tQue where queId=7")).toString(), QStringLiteral("1"));

        // The rows take the keyword with its outer blanks removed.
        c = cell(groups().matching, CellMode::Search, std::nullopt, true, QStringLiteral(" 配伍 "));
        QVERIFY(c->rows().at(1)->findChild<QLabel *>(QStringLiteral("label_title"))->text().contains(red));
    }

    // In every mode the error button is shown once an exam kind (here a predicted paper) is given.
    // fill, which has no exam kind, finds it hidden.
    void errorReports_data()
    {
        QTest::addColumn<CellMode>("mode");
        QTest::newRow("practice") << CellMode::Practice;
        QTest::newRow("exam") << CellMode::Exam;
        QTest::newRow("search") << CellMode::Search;
    }
    void errorReports()
    {
        QFETCH(CellMode, mode);
        B1CellForm *c = cell(groups().matching, mode, ExamKind::PredictedPaper);
        QSignalSpy errors(c, &B1CellForm::sendChangeError);
        for (B1CellOptionForm *row : c->rows())
            QVERIFY(row->findChild<QPushButton *>(QStringLiteral("pushButton_error"))->isVisible());
        c->rows().at(1)->findChild<QPushButton *>(QStringLiteral("pushButton_error"))->click();
        QCOMPARE(errors.count(), 1);
        // The report carries the row index (1), that row's question id (8) and its title.
        QCOMPARE(errors.last().at(0).toInt(), 1);
        QCOMPARE(errors.last().at(1).toInt(), 8);
        QCOMPARE(errors.last().at(2).toString(), QStringLiteral("配伍二"));
    }

    // A group with no sub-questions builds no rows, letters or table rows. showAnswer then has
    // nothing to judge, and the cell stays NotAnswered.
    void groupWithoutSubQuestions()
    {
        B1CellForm *c = cell(groups().emptyMatch, CellMode::Practice);
        QCOMPARE(c->rows().size(), 0);
        QCOMPARE(c->optionLetters(), QStringList());
        QCOMPARE(c->findChild<QTableWidget *>(QStringLiteral("tableWidget_questions"))->rowCount(), 0);
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("textEdit_questiontypename"))->text(), QStringLiteral("空配伍"));
        c->showAnswer();
        QCOMPARE(c->getState(), AnswerState::NotAnswered);
    }

    // Each option row's height follows its picture but is never below 100: 80 gives 100, 100 gives
    // 100 and 180 gives 180. A text-only option keeps the table's default height.
    void optionTableRows()
    {
        B1CellForm *c = cell(groups().matchPics, CellMode::Practice);
        auto *table = c->findChild<QTableWidget *>(QStringLiteral("tableWidget_questions"));
        const int defaultHeight = table->verticalHeader()->defaultSectionSize();
        QCOMPARE(c->optionRowHeight(0), 100); // 80 px picture
        QCOMPARE(c->optionRowHeight(1), 100); // 100 px
        QCOMPARE(c->optionRowHeight(2), 180); // 180 px
        QCOMPARE(c->optionRowHeight(3), defaultHeight);
        auto *label = qobject_cast<QLabel *>(table->cellWidget(2, 0));
        QVERIFY(label);
        QVERIFY(label->text().contains(QStringLiteral("m180.png")));
        QCOMPARE(label->minimumHeight(), 180);
        QCOMPARE(qobject_cast<QLabel *>(table->cellWidget(3, 0))->text(), QStringLiteral("D. 文字"));
    }

    // A favourite and a note stored for question 8 show only on row 1. Clicking its mark turns the
    // favourite off in the bank and journals one favourite row for question 8 alone.
    void rowFavouriteAndStoredMarks()
    {
        QVERIFY(exec(QStringLiteral("update tQue set userFav='1', userNote='配伍笔记' where queId=8")));
        B1CellForm *c = cell(groups().matching, CellMode::Practice);
        QPushButton *mark0 = c->rows().at(0)->findChild<QPushButton *>(QStringLiteral("pushButton_mark"));
        QPushButton *mark1 = c->rows().at(1)->findChild<QPushButton *>(QStringLiteral("pushButton_mark"));
        QCOMPARE(mark0->text(), QStringLiteral("未收藏"));
        QCOMPARE(mark1->text(), QStringLiteral("已收藏"));
        QCOMPARE(c->rows().at(1)->findChild<QPushButton *>(QStringLiteral("pushButton_note"))->text(),
                 QStringLiteral("已有笔记"));
        mark1->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(mark1->text(), QStringLiteral("未收藏"));
        QCOMPARE(scalar(QStringLiteral("select userFav from tQue where queId=8")).toString(), QStringLiteral("0"));
        QCOMPARE(journalRows(8, journalCode(JournalKind::Favourite)), 1);
        QCOMPARE(journalRows(7, journalCode(JournalKind::Favourite)), 0);
    }
};

QTEST_MAIN(tst_MatchingCell)
#include "tst_matchingcell.moc"
