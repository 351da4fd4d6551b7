// The yes/no cell: judging and recording, search mode, restoring, questions with fewer than
// two options, the answer panel and the favourite.

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "BankFixture.h"
#include "CellFixture.h"
#include "SeenColours.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "cells/YNCellForm.h"
#include "widgets/Theme.h"

using namespace CellFixture;

// Tests YNCellForm against a fresh copy of the template bank for each test: initTestCase writes
// the template once, init opens a new copy, and cleanup deletes the cell's window before it closes
// the bank. Each test gets its cell from cell(), which loads a question group, puts the cell in a
// shown host window and fills it in the chosen mode. The test then drives the cell by clicking
// radio indicators or buttons. Bank writes finish in the background, so a test calls settleWrites
// before it reads tQue or journal rows for question 10 (or 12).
class tst_YesNoCell : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{CellFixture::buildTemplate};
    // Owns the window that holds the current cell. Resetting it deletes the previous cell, so a
    // pointer from an earlier cell() call must not be used after the next call.
    std::unique_ptr<QWidget> m_host;

    // The flag, theme colour and search text are set before setData fills the cell. The search
    // text is set for every cell, but only in Search mode does the title show it marked; fill()
    // sees the title plain in Practice mode.
    YNCellForm *cell(int groupId, CellMode mode = CellMode::Practice, bool flag = true)
    {
        MainQuestion record = loadGroup(groupId);
        m_host.reset(new QWidget);
        auto *layout = new QVBoxLayout(m_host.get());
        auto *c = new YNCellForm;
        layout->addWidget(c);
        c->setIsChecked(flag);
        // This is the colour that favouriteTwice expects, without its alpha, as the fill of the
        // marked button.
        Theme::current().useColor(QStringLiteral("255,127,167,255"));
        c->setFindText(QStringLiteral("开窍"));
        // fill() reads this 4 back as the text of label_id.
        c->setData(4, record, mode);
        m_host->show();
        return c;
    }
    // findChild returns null when no child has the name, so a renamed label makes the test crash
    // where it reads the text, rather than fail a comparison.
    static QLabel *label(YNCellForm *c, const char *name) { return c->findChild<QLabel *>(QLatin1String(name)); }
    // A click on the radio button's indicator.
    static void press(YNCellForm *c, int option)
    {
        QRadioButton *button = c->optionButton(option);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
    }

private slots:
    void initTestCase()
    {
        initCellTest();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }
    void init()
    {
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }
    void cleanup()
    {
        // The cell goes first, so it is gone before close() finishes the writer's pending writes
        // and closes the database.
        m_host.reset();
        m_bank.close();
    }

    void fill()
    {
        YNCellForm *c = cell(groups().yesNo);
        QCOMPARE(label(c, "label_id")->text(), QStringLiteral("4"));
        QCOMPARE(label(c, "textEdit_title")->text(), QStringLiteral("心开窍于舌"));
        QCOMPARE(c->optionButton(0)->text(), QStringLiteral("A.正确"));
        QCOMPARE(c->optionButton(1)->text(), QStringLiteral("B.错误"));
        QVERIFY(!c->optionButton(0)->isChecked() && !c->optionButton(1)->isChecked());
        QVERIFY(!c->isAnswerShown());
        QVERIFY(c->findChild<QPushButton *>(QStringLiteral("pushButton_error"))->isHidden());
        QCOMPARE(c->mode(), CellMode::Practice);
    }

    // Each press emits one answer state and writes one journal row, even when a later press
    // changes the answer. "wrong then right" gives two signals and two rows, and ends Right with
    // "A". With the flag off the cell judges and records the same way, but the answer panel stays
    // hidden.
    void practice_data()
    {
        QTest::addColumn<QList<int>>("presses");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<AnswerState>("state");
        QTest::addColumn<QString>("answer");
        QTest::newRow("right") << QList<int>{0} << true << AnswerState::Right << "A";
        QTest::newRow("wrong") << QList<int>{1} << true << AnswerState::Wrong << "B";
        QTest::newRow("wrong then right") << QList<int>{1, 0} << true << AnswerState::Right << "A";
        QTest::newRow("flag off") << QList<int>{1} << false << AnswerState::Wrong << "B";
    }
    void practice()
    {
        QFETCH(QList<int>, presses);
        QFETCH(bool, flag);
        QFETCH(AnswerState, state);
        QFETCH(QString, answer);
        YNCellForm *c = cell(groups().yesNo, CellMode::Practice, flag);
        QSignalSpy states(c, &YNCellForm::sendAnswerState);
        for (int p : presses)
            press(c, p);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), presses.size());
        QCOMPARE(states.last().at(0).toInt(), 3);
        QCOMPARE(states.last().at(1).value<AnswerState>(), state);
        QCOMPARE(states.last().at(2).toString(), answer);
        // The status code stored for question 10 converts back to the same state the signal
        // carried.
        QCOMPARE(answerStateFromStored(userStatus(10).toInt()), state); // the stored code reads back
        QCOMPARE(userAnswer(10), answer);
        QCOMPARE(journalRows(10, journalCode(JournalKind::Answer)), presses.size());
        QCOMPARE(c->isAnswerShown(), flag);
        if (flag) {
            QCOMPARE(label(c, "label_rightAnswer")->text(), QStringLiteral("正确答案：A"));
            QVERIFY(label(c, "textEdit_prompt")->isVisible());
            QCOMPARE(label(c, "textEdit_prompt")->text(), QStringLiteral("解析：判断解析"));
        }
    }

    // In Search mode the press is still judged and signalled Right. Nothing reaches the bank:
    // there are no journal rows, the status stays "0" and the panel stays closed.
    void searchJudgesWithoutWriting()
    {
        YNCellForm *c = cell(groups().yesNo, CellMode::Search);
        QCOMPARE(c->mode(), CellMode::Search);
        QCOMPARE(label(c, "textEdit_title")->text(), QStringLiteral("心<font color=\"#FF0000\">开窍</font>于舌"));
        QSignalSpy states(c, &YNCellForm::sendAnswerState);
        press(c, 0);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Right);
        QCOMPARE(journalRows(10, journalCode(JournalKind::Answer)), 0);
        QCOMPARE(userStatus(10), QStringLiteral("0"));
        QVERIFY(!c->isAnswerShown());
    }

    // The stored letter selects the button at that index. An unknown letter or an empty answer
    // leaves both buttons unchecked.
    void restore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("checked");
        QTest::newRow("A") << "A" << 0;
        QTest::newRow("B") << "B" << 1;
        QTest::newRow("unknown letter") << "X" << -1;
        QTest::newRow("none") << "" << -1;
    }
    void restore()
    {
        QFETCH(QString, stored);
        QFETCH(int, checked);
        // This must run before cell(), because the group is loaded from the bank when the cell is
        // built. Restoring writes no journal row.
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer=? where queId=10"), {stored}));
        YNCellForm *c = cell(groups().yesNo);
        QCOMPARE(c->optionButton(0)->isChecked(), checked == 0);
        QCOMPARE(c->optionButton(1)->isChecked(), checked == 1);
        QVERIFY(!c->isAnswerShown());
        QCOMPARE(journalRows(10, journalCode(JournalKind::Answer)), 0);
    }

    // The yesNoOne group shows only its first option, and pressing it is judged Right. Its panel
    // opens without the analysis label.
    void fewerThanTwoOptions()
    {
        YNCellForm *one = cell(groups().yesNoOne);
        QVERIFY(one->optionButton(0)->isVisible());
        QVERIFY(one->optionButton(1)->isHidden());
        QSignalSpy states(one, &YNCellForm::sendAnswerState);
        press(one, 0);
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Right);
        // Without analysis the panel holds only the correct answer.
        QVERIFY(one->isAnswerShown());
        QVERIFY(label(one, "textEdit_prompt")->isHidden());

        // A stored 'B' for question 12 must not check the hidden second button. With no options to
        // press, only the show-answer button opens the panel.
        QVERIFY(exec(QStringLiteral("update tQue set userAnswer='B' where queId=12")));
        YNCellForm *none = cell(groups().yesNoNone);
        QVERIFY(none->optionButton(0)->isHidden());
        QVERIFY(none->optionButton(1)->isHidden());
        QVERIFY(!none->optionButton(1)->isChecked());
        none->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"))->click();
        QVERIFY(none->isAnswerShown());
    }

    // Two clicks mark and then unmark the question. Each click writes one journal row, and the
    // stored userFav ends at "0".
    void favouriteTwice()
    {
        YNCellForm *c = cell(groups().yesNo);
        QPushButton *mark = c->findChild<QPushButton *>(QStringLiteral("pushButton_mark"));
        QCOMPARE(mark->text(), QStringLiteral("未收藏"));
        mark->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(mark->text(), QStringLiteral("已收藏"));
        // The marked look of this cell keeps its fill under the mouse.
        const QColor skin(255, 127, 167);
        QVERIFY(SeenColours::mostly(SeenColours::grab(mark), skin));
        QVERIFY(SeenColours::mostly(SeenColours::hovered(mark), skin));
        mark->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(mark->text(), QStringLiteral("未收藏"));
        QCOMPARE(scalar(QStringLiteral("select userFav from tQue where queId=10")).toString(), QStringLiteral("0"));
        QCOMPARE(journalRows(10, journalCode(JournalKind::Favourite)), 2);
    }
};

QTEST_MAIN(tst_YesNoCell)
#include "tst_yesnocell.moc"
