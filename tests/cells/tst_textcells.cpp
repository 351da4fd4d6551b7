// The free-text cells (fill-in-the-blank and short answer/case): what "显示答案" shows and
// records in each mode, empty answers, answers with quotes and markup characters, restoring,
// the displayed correct answer, the blank cell's error report.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "cells/BLANKCellForm.h"
#include "BankFixture.h"
#include "CellFixture.h"
#include "SeenColours.h"
#include "core/Records.h"
#include "cells/WrittenAnswerCellForm.h"
#include "core/SqliteClass.h"
#include "platform/FocusFrame.h"
#include "widgets/Theme.h"

using namespace CellFixture;

// Builds one BLANKCellForm or WrittenAnswerCellForm at a time through their TextAnswerCell base,
// on a fresh bank copy per test, and checks what each shows, signals and stores. cell() replaces
// m_host on each call, so a second call deletes the first cell. Widgets are read by object name
// through label() and button(). Writes go through a bank writer, so each check of journal rows,
// userStatus or userAnswer follows BankFixture::settleWrites(). The blank kind is question 13 and
// the free kind 14.
class tst_TextCells : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{CellFixture::buildTemplate};
    // Host of the current cell; replaced by cell() and reset in cleanup before the bank closes.
    std::unique_ptr<QWidget> m_host;

    // kind "blank" or "free"
    TextAnswerCell *cell(const QString &kind, CellMode mode = CellMode::Practice, const QString &keyword = QString())
    {
        // Any kind other than "blank" gives the written-answer cell.
        const bool blank = kind == QLatin1String("blank");
        MainQuestion record = loadGroup(blank ? groups().blank : groups().freeText);
        m_host.reset(new QWidget);
        auto *layout = new QVBoxLayout(m_host.get());
        // Both forms are returned as TextAnswerCell so each test drives them through the same
        // calls.
        TextAnswerCell *c = blank ? static_cast<TextAnswerCell *>(new BLANKCellForm)
                                  : static_cast<TextAnswerCell *>(new WrittenAnswerCellForm);
        layout->addWidget(c);
        Theme::current().useColor(QStringLiteral("0, 159, 168,255"));
        // The keyword is set before setData fills the labels; searchHighlightsQuestionTextOnly
        // relies on it.
        c->setFindText(keyword);
        // blankFill reads this 5 back from label_id.
        c->setData(5, record, mode);
        m_host->show();
        return c;
    }
    static QLabel *label(QWidget *c, const char *name) { return c->findChild<QLabel *>(QLatin1String(name)); }
    static QPushButton *button(QWidget *c, const char *name) { return c->findChild<QPushButton *>(QLatin1String(name)); }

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
        m_host.reset();
        m_bank.close();
    }

    void blankFill()
    {
        TextAnswerCell *c = cell(QStringLiteral("blank"));
        QCOMPARE(label(c, "label_id")->text(), QStringLiteral("5"));
        // The type name, a newline, then the group's public text, which is empty here;
        // searchHighlightsQuestionTextOnly fills it.
        QCOMPARE(label(c, "textEdit_questiontypename")->text(), QStringLiteral("请在空格处填写。\n"));
        QCOMPARE(label(c, "textEdit_title")->text(), QStringLiteral("阴阳的平衡是____的"));
        // The blank cell lists its answers joined by commas; the free cell (below) shows || as
        // stored.
        QCOMPARE(label(c, "label_rightAnswer")->text(), QStringLiteral("正确答案：甲,乙,丙"));
        QCOMPARE(label(c, "textEdit_prompt")->text(), QStringLiteral("解析：填空解析"));
        QVERIFY(!c->isAnswerShown());
        // Only the blank cell shows the error-report button.
        QVERIFY(button(c, "pushButton_error")->isVisible());
        QVERIFY(c->answerBox()->toPlainText().isEmpty());
    }

    void freeTextFill()
    {
        TextAnswerCell *c = cell(QStringLiteral("free"));
        QCOMPARE(label(c, "textEdit_questiontypename")->text(), QStringLiteral("请简要回答。\n"));
        QCOMPARE(label(c, "label_rightAnswer")->text(), QStringLiteral("正确答案：要点一||要点二")); // not split
        QVERIFY(button(c, "pushButton_error")->isHidden());
        // The answer box is framed in the skin colour, and takes a new skin.
        const auto frame = [c] {
            // Sampled at x = 0, halfway down: the frame's left edge.
            const QImage seen = SeenColours::grab(c->answerBox());
            return seen.pixelColor(0, seen.height() / 2);
        };
        QVERIFY2(SeenColours::alike(frame(), QColor(0, 159, 168), 1), qPrintable(frame().name()));
        Theme::current().useColor(QStringLiteral("251,65,65,255"));
        // Changing the skin after the cell is built must recolour the frame.
        QVERIFY2(SeenColours::alike(frame(), QColor(251, 65, 65), 1), qPrintable(frame().name()));
    }

    void showAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<CellMode>("mode");
        QTest::addColumn<QString>("typed");
        // Whether pressing 显示答案 writes a journal row and emits sendAnswerState.
        QTest::addColumn<bool>("records");
        QTest::newRow("blank practice") << "blank" << CellMode::Practice << "甲||乙" << true;
        // The blank cell records in Search mode too; the free cell does not.
        QTest::newRow("blank search still records") << "blank" << CellMode::Search << "甲" << true;
        QTest::newRow("blank empty records nothing") << "blank" << CellMode::Practice << "" << false;
        QTest::newRow("free practice") << "free" << CellMode::Practice << "调畅气机" << true;
        QTest::newRow("free search records nothing") << "free" << CellMode::Search << "调畅气机" << false;
        QTest::newRow("free empty records nothing") << "free" << CellMode::Practice << "" << false;
    }
    void showAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(CellMode, mode);
        QFETCH(QString, typed);
        QFETCH(bool, records);
        TextAnswerCell *c = cell(kind, mode);
        const int queId = kind == QLatin1String("blank") ? 13 : 14;
        QSignalSpy states(c, &TextAnswerCell::sendAnswerState);
        c->answerBox()->setPlainText(typed);
        // Typing alone writes nothing; only the button press does.
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Answer)), 0); // typing records nothing
        button(c, "pushButton_showanswer")->click();
        QVERIFY(c->isAnswerShown());
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.count(), records ? 1 : 0);
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Answer)), records ? 1 : 0);
        // Recorded as answered without a judgement ("1"), or not at all ("0").
        QCOMPARE(userStatus(queId), records ? QStringLiteral("1") : QStringLiteral("0"));
        if (records) {
            QCOMPARE(states.last().at(0).toInt(), 4);
            QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Answered);
            QCOMPARE(states.last().at(2).toString(), typed);
            QCOMPARE(userAnswer(queId), typed);
        } else {
            // Unrecorded means userAnswer stays NULL, not an empty string.
            QVERIFY(userAnswer(queId).isNull());
        }
        // Each further press records the box again.
        button(c, "pushButton_showanswer")->click();
        QVERIFY(BankFixture::settleWrites());
        // A second press adds a second row when recording and still none otherwise.
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Answer)), records ? 2 : 0);
    }

    // The framed 显示答案 takes Return as Space (as on choice cells): the answer is shown and
    // recorded.
    void returnPressesTheFramedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::newRow("blank, Return") << "blank" << int(Qt::Key_Return);
        QTest::newRow("free, Return") << "free" << int(Qt::Key_Return);
        QTest::newRow("blank, Space") << "blank" << int(Qt::Key_Space);
    }
    void returnPressesTheFramedButton()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        // The focus frame is installed before the cell is built.
        FocusFrame::install();
        TextAnswerCell *c = cell(kind);
        const int queId = kind == QLatin1String("blank") ? 13 : 14;
        QApplication::setActiveWindow(m_host.get());
        // The window must be active for the key to reach the focused button.
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        c->answerBox()->setPlainText(QStringLiteral("甲"));
        QPushButton *show = button(c, "pushButton_showanswer");
        show->setFocus(Qt::TabFocusReason);
        QCOMPARE(m_host->focusWidget(), show);
        // Sent to the window, so the key goes through normal focus handling to the button.
        QTest::keyClick(m_host->windowHandle(), Qt::Key(key));
        QVERIFY(c->isAnswerShown());
        QVERIFY(BankFixture::settleWrites()); // recorded by the bank writer
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Answer)), 1);
    }

    void analysisShownOnlyWhenPresent()
    {
        TextAnswerCell *blank = cell(QStringLiteral("blank"));
        button(blank, "pushButton_showanswer")->click();
        // The blank question has an analysis, so its prompt shows; the free question has none, so
        // its prompt stays hidden.
        QVERIFY(label(blank, "textEdit_prompt")->isVisible());
        TextAnswerCell *free = cell(QStringLiteral("free"));
        button(free, "pushButton_showanswer")->click();
        QVERIFY(label(free, "label_rightAnswer")->isVisible());
        QVERIFY(label(free, "textEdit_prompt")->isHidden());
    }

    void answersRoundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("blank") << "blank";
        QTest::newRow("free") << "free";
    }
    void answersRoundTrip()
    {
        QFETCH(QString, kind);
        const int queId = kind == QLatin1String("blank") ? 13 : 14;
        const QString typed = QStringLiteral("它's \"引\" <b>粗</b>; drop table tQue; -- &amp;");
        // Stored form: the single quote becomes a double quote and the angle brackets full-width;
        // double quotes, semicolons and &amp; are kept.
        const QString stored = QStringLiteral("它\"s \"引\" ＜b＞粗＜/b＞; drop table tQue; -- &amp;");
        TextAnswerCell *c = cell(kind);
        QSignalSpy states(c, &TextAnswerCell::sendAnswerState);
        c->answerBox()->setPlainText(typed);
        button(c, "pushButton_showanswer")->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.last().at(2).toString(), stored);
        QCOMPARE(userAnswer(queId), stored);
        // Still 15 rows, so the SQL-like text in the answer did not run.
        QCOMPARE(scalar(QStringLiteral("select count(*) from tQue")).toInt(), 15);

        // Shown again: the stored form comes back into the box as plain text, nothing is written.
        TextAnswerCell *again = cell(kind);
        // The rebuilt cell puts the stored form back into the box as plain text, and the journal
        // still has only the first row.
        QCOMPARE(again->answerBox()->toPlainText(), stored);
        QCOMPARE(journalRows(queId, journalCode(JournalKind::Answer)), 1);
    }

    void searchHighlightsQuestionTextOnly()
    {
        // Gives the group a public text containing the keyword, to show it is not marked in the
        // type-name label.
        QVERIFY(exec(QStringLiteral("update tCateList set publicQueText='阴阳总论' where cateListId=?"), {groups().blank}));
        TextAnswerCell *c = cell(QStringLiteral("blank"), CellMode::Search, QStringLiteral("阴阳"));
        QCOMPARE(label(c, "textEdit_title")->text(), QStringLiteral("<font color=\"#FF0000\">阴阳</font>的平衡是____的"));
        QCOMPARE(label(c, "textEdit_questiontypename")->text(), QStringLiteral("请在空格处填写。\n阴阳总论"));
        QVERIFY(c->isSearchMode());
    }

    // Keys out of the answer box: Tab leaves the one-line fill-in box; the multi-line written box
    // takes Tab as a character and is left with Ctrl+Tab (Shift+Tab or Ctrl+Shift+Tab goes back).
    void keysLeaveTheAnswerBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("goes"); // "next", "back" or "stays" (a tab typed)
        // Modifiers are carried as int so they fit a test data column.
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, none = Qt::NoModifier;
        QTest::newRow("fill-in, Tab") << "blank" << int(Qt::Key_Tab) << none << "next";
        QTest::newRow("fill-in, Shift+Tab") << "blank" << int(Qt::Key_Backtab) << shift << "back";
        QTest::newRow("fill-in, Ctrl+Tab") << "blank" << int(Qt::Key_Tab) << ctrl << "next";
        QTest::newRow("written, Tab") << "free" << int(Qt::Key_Tab) << none << "stays";
        QTest::newRow("written, Ctrl+Tab") << "free" << int(Qt::Key_Tab) << ctrl << "next";
        QTest::newRow("written, Shift+Tab (backtab)") << "free" << int(Qt::Key_Backtab) << shift << "back";
        QTest::newRow("written, Shift+Tab (tab)") << "free" << int(Qt::Key_Tab) << shift << "back";
        QTest::newRow("written, Ctrl+Shift+Tab (backtab)") << "free" << int(Qt::Key_Backtab) << (ctrl | shift) << "back";
        QTest::newRow("written, Ctrl+Shift+Tab (tab)") << "free" << int(Qt::Key_Tab) << (ctrl | shift) << "back";
    }
    void keysLeaveTheAnswerBox()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, goes);
        TextAnswerCell *c = cell(kind);
        // A control before the cell, to see where going back lands.
        auto *before = new QLineEdit;
        // A line edit placed before the cell, with the tab order leading into the answer box, so
        // going back has a known target.
        static_cast<QVBoxLayout *>(m_host->layout())->insertWidget(0, before);
        QWidget::setTabOrder(before, c->answerBox());
        QApplication::setActiveWindow(m_host.get());
        QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
        c->answerBox()->setFocus(Qt::OtherFocusReason);
        QVERIFY(c->answerBox()->hasFocus());
        QTest::keyClick(c->answerBox(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (goes == QLatin1String("stays")) {
            QVERIFY(c->answerBox()->hasFocus());
            // "stays" means the key typed a tab into the box.
            QCOMPARE(c->answerBox()->toPlainText(), QStringLiteral("\t"));
            return;
        }
        QVERIFY(!c->answerBox()->hasFocus());
        // Leaving the box types nothing into it.
        QVERIFY(c->answerBox()->toPlainText().isEmpty());
        if (goes == QLatin1String("back"))
            QVERIFY(before->hasFocus());
        else
            QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != before);
    }

    void blankErrorReport()
    {
        // cell("blank") builds a BLANKCellForm, so the cast holds.
        auto *c = static_cast<BLANKCellForm *>(cell(QStringLiteral("blank")));
        QSignalSpy errors(c, &BLANKCellForm::sendChangeError);
        button(c, "pushButton_error")->click();
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.last().at(0).toInt(), 0);
        // The second argument is the question id, 13; the third is the question's title text.
        QCOMPARE(errors.last().at(1).toInt(), 13);
        QCOMPARE(errors.last().at(2).toString(), QStringLiteral("阴阳的平衡是____的"));
    }

    void favouriteTwice()
    {
        TextAnswerCell *c = cell(QStringLiteral("free"));
        QPushButton *mark = button(c, "pushButton_mark");
        mark->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(mark->text(), QStringLiteral("已收藏"));
        // Each click toggles the mark and writes one Favourite journal row, so two clicks leave
        // two rows and userFav back at "0".
        mark->click();
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(mark->text(), QStringLiteral("未收藏"));
        QCOMPARE(journalRows(14, journalCode(JournalKind::Favourite)), 2);
        QCOMPARE(scalar(QStringLiteral("select userFav from tQue where queId=14")).toString(), QStringLiteral("0"));
    }
};

QTEST_MAIN(tst_TextCells)
#include "tst_textcells.moc"
