// The exam window over synthetic papers (fed as its worker would feed them) and over the demo
// bank: numbering, the navigation rules, the clock, submit and score, and every exam kind, its
// hand-in followed into the learning report.

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>

#include <map>
#include <optional>

#include "SeenColours.h"
#include "core/SettingStore.h"
#include "EventWait.h"
#include "platform/CalculatorWindow.h"
#include "platform/DesktopCalculator.h"
#include "platform/FocusFrame.h"
#include "platform/PaintedParts.h"
#include "DataFixture.h"
#include "ExamFixture.h"
#include "TestSupport.h"
#include <QComboBox>
#include <QRadioButton>
#include <QTextEdit>

#include "cells/AnswerRules.h"
#include "cells/B1CellForm.h"
#include "cells/B1CellOptionForm.h"
#include "cells/QuestionCellForm.h"
#include "cells/ScrollAreaCellForm.h"
#include "cells/TextAnswerCell.h"
#include "cells/YNCellForm.h"
#include "core/ExamSectionData.h"
#include "core/Kinds.h"
#include "core/QuestionTypes.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "exam/AnswerCardGrid.h"
#include "exam/ExamNumbering.h"
#include "core/BankWriter.h"
#include "exam/ExamReport.h"
#include "exam/ExamRules.h"
#include "exam/HelpDialog.h"
#include "exam/ComputerExamCell.h"
#include "exam/ComputerExamForm.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "platform/ScreenRoom.h"
#include "reports/LearnReportCell.h"
#include "reports/LearnReportWidget.h"
#include "widgets/MyMessageBox.h"
#include "WindowKeys.h"
#include "exam/ExamWindowFlag.h"
#include "widgets/Theme.h"

namespace {
const QString kColour = QStringLiteral("41,157,216,255");

// A synthetic paper: per section its type, title and the lists its worker would deliver.
struct SyntheticSection {
    int type;
    QString title;
    QList<int> lists; // sizes of the delivered lists (one group per list for group types)
    QString answer;
};

QList<SyntheticSection> rulePaper()
{
    return {{1, QStringLiteral("单选"), {1, 1, 1}, QStringLiteral("B")},
            {6, QStringLiteral("多选"), {1, 1, 1}, QStringLiteral("ACD")},
            {4, QStringLiteral("案例"), {4}, QStringLiteral("A")},
            {10, QStringLiteral("填空"), {1}, QStringLiteral("气")},
            {12, QStringLiteral("简答"), {1, 1}, QStringLiteral("要点")},
            {2, QStringLiteral("单选二"), {1}, QStringLiteral("C")}};
}

QList<SyntheticSection> caseFirstPaper()
{
    return {{3, QStringLiteral("病例"), {4}, QStringLiteral("A")}, {1, QStringLiteral("单选"), {1, 1}, QStringLiteral("B")}};
}

// Opens a window with the paper loaded; its description dialog is closed.
ComputerExamForm *openSynthetic(const QList<SyntheticSection> &paper, ExamKind kind = ExamKind::ComputerExam, int level = 0)
{
    auto *window = new ComputerExamForm(nullptr);
    window->show();
    Theme::current().useColor(kColour);
    QVector<ExamSectionData> sections;
    for (const SyntheticSection &s : paper)
        sections << ExamFixture::section(s.type, s.title);
    window->openSections(kind, level, sections);
    int queId = 1;
    int group = 100;
    for (const SyntheticSection &s : paper) {
        for (int size : s.lists) {
            const bool grouped = QuestionTypes::isGroup(s.type);
            window->receiveComputerExamQuestion(s.type, ExamFixture::batch(s.type, size, grouped ? group++ : 0, s.answer, &queId));
        }
    }
    window->paperDrawn();
    if (window->paperDialog())
        window->paperDialog()->close();
    return window;
}

// Runs one step of a script: "=AB" answers with letters, "t:text" gives a text answer, "n"
// next, "p" previous, "s" submit, "cS.I" card click, "y"/"x" confirm or cancel the next-section
// question, "ok" confirms the submit question.
void step(ComputerExamForm *w, const QString &token)
{
    if (token.startsWith(QLatin1Char('='))) {
        QVERIFY2(ExamFixture::answerShown(w, token.mid(1)), qPrintable(token));
    } else if (token.startsWith(QLatin1String("t:"))) {
        w->receiveState(0, AnswerState::NotAnswered, token.mid(2));
    } else if (token == QLatin1String("n")) {
        w->on_btn_next_clicked();
    } else if (token == QLatin1String("p")) {
        w->on_btn_last_clicked();
    } else if (token == QLatin1String("s")) {
        w->on_btn_submit_clicked();
    } else if (token.startsWith(QLatin1Char('c'))) {
        const QStringList parts = token.mid(1).split(QLatin1Char('.'));
        w->cell(parts.at(0).toInt())->clickLabel(parts.at(1).toInt(), true);
    } else if (token == QLatin1String("y")) {
        QVERIFY2(w->nextSectionDialog(), "no next-section question");
        w->nextSectionDialog()->clickConfirm();
    } else if (token == QLatin1String("x")) {
        QVERIFY2(w->nextSectionDialog(), "no next-section question");
        w->nextSectionDialog()->clickCancel();
    } else if (token == QLatin1String("ok")) {
        QVERIFY2(w->submitDialog(), "no submit question");
        w->submitDialog()->clickConfirm();
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + token));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The colour the user sees on the answer card's button of a question (inside its border, off
// its number).
QColor cardColourOnScreen(ComputerExamForm *w, int section, int question)
{
    AnswerCardGrid *grid = w->cell(section)->grid();
    const QImage shot = grid->grab().toImage();
    const QPoint inside = grid->buttonRect(question).topLeft() + QPoint(3, 3);
    return QColor(shot.pixel(inside * shot.devicePixelRatio()));
}

// Whether the answer card's legend shows the colour.
bool legendShows(ComputerExamForm *w, const QColor &colour)
{
    // The legend above the card's sections (the cells may have labels of that name too).
    QWidget *card = w->cell(0) ? w->cell(0)->parentWidget() : nullptr;
    auto *legend = card ? card->findChild<QLabel *>(QStringLiteral("label"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!legend)
        return false;
    const QImage shot = legend->grab().toImage();
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (QColor(shot.pixel(x, y)) == colour)
                return true;
        }
    }
    return false;
}

QString expand(QString script)
{
    // Whole sections answered and left, ending on the next section's first question.
    script.replace(QLatin1String("S0"), QLatin1String("=B n =B n =B n y"));
    script.replace(QLatin1String("S1"), QLatin1String("=AC n =AC n =AC n y"));
    script.replace(QLatin1String("S2"), QLatin1String("=A n =A n =A n =A n y"));
    script.replace(QLatin1String("S3"), QLatin1String("n y"));
    return script;
}

// The learning records stored with the kind's module code.
int recordCount(ExamKind kind)
{
    const BankResult<QVector<LearningRecord>> records = SqliteClass::getSqliteClass()->settings().learningRecordsOfKind(kind);
    if (!records)
        return -1;
    return records->size();
}

// The exam's rules over a synthetic paper without any widget, driven as the window drives them:
// the same script steps, the window's dialogs reduced to which question is open.
struct RulesDriver {
    QVector<ExamSectionData> sections; // the paper, read by the rules where it is
    ExamRules rules;
    QStringList messages;
    QString dialog; // "next", "submit" or ""
    int askedSection = -1;

    explicit RulesDriver(const QList<SyntheticSection> &paper)
    {
        ExamNumbering numbering;
        QList<QStringList> numbers;
        int queId = 1;
        int group = 100;
        for (const SyntheticSection &s : paper) {
            ExamSectionData section = ExamFixture::section(s.type, s.title);
            QStringList sectionNumbers;
            for (int size : s.lists) {
                const bool grouped = QuestionTypes::isGroup(s.type);
                const QuestionRecords list = ExamFixture::batch(s.type, size, grouped ? group++ : 0, s.answer, &queId);
                sectionNumbers << numbering.number(s.type, list);
                section.questions << list;
            }
            if (section.questions.isEmpty()) // the window drops an empty section
                continue;
            sections << section;
            numbers << sectionNumbers;
        }
        rules.setPaper(sections, numbers);
        apply(rules.jump(0, 0)); // the first question is shown
    }
    RulesDriver(const RulesDriver &) = delete; // the rules read this driver's own sections
    RulesDriver &operator=(const RulesDriver &) = delete;

    void apply(const ExamRules::Move &move)
    {
        switch (move.action) {
        case ExamRules::Move::None:
            break;
        case ExamRules::Move::Refuse:
            messages << move.message;
            break;
        case ExamRules::Move::Show:
            rules.shown(move.section, move.question);
            break;
        case ExamRules::Move::AskNextSection:
            dialog = QStringLiteral("next");
            askedSection = move.section;
            break;
        case ExamRules::Move::AskSubmit:
            dialog = QStringLiteral("submit");
            break;
        }
    }

    // The question shown, written by the driver as the window writes its own.
    QuestionData &current()
    {
        return sections[rules.section()].questions[rules.question()].questions[0];
    }

    // One step of the window's script language (see step()).
    void step(const QString &token)
    {
        const int type = sections.at(rules.section()).queTypeId;
        if (token.startsWith(QLatin1Char('='))) {
            QVERIFY2(AnswerRules::cellKindForType(type) == AnswerRules::CellKind::Choice, qPrintable(token));
            QStringList letters;
            for (const QChar c : token.mid(1))
                letters << QString(c);
            QuestionData &record = current();
            record.userAnswer = AnswerRules::joinChoiceAnswer(letters);
            record.userStatus =
                AnswerRules::judgeChoice(record.userAnswer, record.answer, AnswerRules::choiceModeForType(type));
        } else if (token.startsWith(QLatin1String("t:"))) {
            current().userAnswer = token.mid(2); // typed answers are never judged
            current().userStatus = AnswerState::NotAnswered;
        } else if (token == QLatin1String("n")) {
            apply(rules.next());
        } else if (token == QLatin1String("p")) {
            apply(rules.previous());
        } else if (token == QLatin1String("s")) {
            if (!rules.isSubmitted())
                dialog = QStringLiteral("submit");
        } else if (token.startsWith(QLatin1Char('c'))) {
            const QStringList parts = token.mid(1).split(QLatin1Char('.'));
            apply(rules.jump(parts.at(0).toInt(), parts.at(1).toInt()));
        } else if (token == QLatin1String("y")) {
            QCOMPARE(dialog, QStringLiteral("next"));
            dialog.clear();
            apply(rules.confirmSection(askedSection));
        } else if (token == QLatin1String("x")) {
            QCOMPARE(dialog, QStringLiteral("next"));
            dialog.clear();
        } else if (token == QLatin1String("ok")) {
            QCOMPARE(dialog, QStringLiteral("submit"));
            dialog.clear();
            rules.submit();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + token));
        }
    }
};

// The bank's questions and journal as a text: any write to them changes it.
QString bankAnswers()
{
    return ExamFixture::scalar(
               QStringLiteral("select group_concat(queId || '|' || ifnull(userAnswer, '') || '|' || ifnull(userStatus, '') || '|' || "
                              "ifnull(userFav, '') || '|' || ifnull(userNote, '') || '|' || ifnull(userTime, ''), ';') "
                              "from (select * from tQue order by queId)"))
               .toString()
        + QLatin1Char('#') + ExamFixture::scalar(QStringLiteral("select count(*) || '/' || ifnull(max(rowid), 0) from tQueLog")).toString();
}

// Shows every question of the window's paper in an exam viewer of the kind and answers it in
// its cell (a letter, the first yes/no button, a typed word and every slot of a text cell);
// returns how many cells of each kind took an answer.
QMap<AnswerRules::CellKind, int> answerEveryQuestion(ComputerExamForm *w, ExamKind kind)
{
    QMap<AnswerRules::CellKind, int> answered;
    ScrollAreaCellForm viewer;
    viewer.setConfigStyle(CellMode::Exam);
    viewer.setExamKind(kind);
    for (int s = 0; s < w->sectionCount(); ++s) {
        const ExamSectionData section = w->section(s);
        for (int q = 0; q < section.questions.size(); ++q) {
            MainQuestion entry = section.questions.at(q);
            entry.queTypeId = section.queTypeId;
            viewer.setExamQuestion(entry, q, w->cell(s)->labelText(q), false);
            QWidget *cell = viewer.cell();
            const AnswerRules::CellKind kindOfCell = AnswerRules::cellKindForType(section.queTypeId);
            bool took = false;
            if (auto *choice = qobject_cast<QuestionCellForm *>(cell)) {
                took = choice->pressLetter(Qt::Key_A);
            } else if (auto *matching = qobject_cast<B1CellForm *>(cell)) {
                took = matching->pressLetter(Qt::Key_A);
            } else if (auto *yesNo = qobject_cast<YNCellForm *>(cell)) {
                yesNo->optionButton(0)->click();
                took = !yesNo->isAnswerShown();
            } else if (auto *text = qobject_cast<TextAnswerCell *>(cell)) {
                QKeyEvent word(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("脾"));
                QApplication::sendEvent(text->answerBox(), &word);
                text->on_pushButton_showanswer_clicked();
                text->on_pushButton_mark_clicked();
                text->receiveSaveNote(QStringLiteral("笔记"));
                took = !text->isAnswerShown() && viewer.getState() == AnswerState::Answered;
            }
            if (took)
                ++answered[kindOfCell];
        }
    }
    viewer.clearQuestion();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return answered;
}

// What a label's rich text reads as (the word joiners, U+2060, that keep a count on one line
// are not seen).
QString plainText(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().remove(QChar(0x2060));
}

// The counts a text tells, by the words before them: total ("共[n]" or "总题"), right, wrong,
// not answered ("未答" or "未做") and typed (主观题, 0 when not told). Empty when a count the
// text must tell is not there.
QList<int> toldCounts(const QString &text)
{
    QList<int> counts;
    for (const char *words : {"(?:共|总题：)(\\d+)", "正确[:：] ?(\\d+)", "错误[:：] ?(-?\\d+)", "(?:未答|未做)[:：] ?(\\d+)",
                              "主观题[:：] ?(\\d+)"}) {
        const QRegularExpressionMatch match = QRegularExpression(QString::fromUtf8(words)).match(text);
        if (match.hasMatch())
            counts << match.captured(1).toInt();
        else if (counts.size() == 4) // no typed answers told
            counts << 0;
        else
            return {};
    }
    return counts;
}

void destroy(QPointer<ComputerExamForm> &window)
{
    ExamFixture::closeExamWindow(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    // The report of a closed exam is stored by the bank writer; without a bank its failure is told
    // (a modal notice) once the write has ended: it is closed here, so that the next case's keys
    // reach its own window.
    QVERIFY(BankWriter::instance().finish(30000));
    TestSupport::drainEvents();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<MyMessageBox *>(w) && w->isVisible())
            w->close();
    }
}
} // namespace

class TestExamWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ExamFixture::initExamTest(); }
    void cleanup()
    {
        ExamFixture::closeAll();
        QVERIFY(!ExamWindowFlag::isOpen());
    }

    void numberingOnTheCard()
    {
        // Singles, then groups of 2, 1 and 11 of a case type, as modes 7 and 8 deliver them.
        QPointer<ComputerExamForm> w = openSynthetic({{1, QStringLiteral("单选"), {1, 1, 1}, QStringLiteral("B")},
                                                     {4, QStringLiteral("案例"), {2, 1, 11}, QStringLiteral("A")}});
        QCOMPARE(w->sectionCount(), 2);
        QStringList labels;
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < w->cell(s)->labelCount(); ++i)
                labels << w->cell(s)->labelText(i);
        }
        QStringList expected{"1", "2", "3", "4.1", "4.2", "5.1"};
        for (int i = 1; i <= 11; ++i)
            expected << QStringLiteral("6.%1").arg(i);
        QCOMPARE(labels, expected);
        QCOMPARE(w->totalCount(), 17);
        // Label ids are the indexes in each section's list.
        QCOMPARE(w->cell(1)->labelId(13), 13);
        // The first question is shown, its button orange.
        QCOMPARE(w->currentSection(), 0);
        QCOMPARE(w->currentQuestion(), 0);
        QCOMPARE(w->cell(0)->labelState(0), CardColour::Orange);
        QCOMPARE(w->viewer()->currentType(), 1);
        destroy(w);
    }

    // Every section as tall as its rows of buttons, whether the questions come before the card
    // is on screen or while it is.
    void cardShowsEveryButton()
    {
        QPointer<ComputerExamForm> w = openSynthetic({{1, QStringLiteral("单选"), QVector<int>(60, 1).toList(), QStringLiteral("B")},
                                                     {4, QStringLiteral("案例"), {3, 3}, QStringLiteral("A")}});
        TestSupport::drainEvents(); // laid out
        for (int s = 0; s < w->sectionCount(); ++s) {
            AnswerCardGrid *grid = w->cell(s)->grid();
            QTRY_COMPARE_WITH_TIMEOUT(grid->height(), grid->sizeHint().height(), TestSupport::kWaitGuardMs);
            QVERIFY(grid->rect().contains(grid->buttonRect(grid->count() - 1)));
        }
        destroy(w);

        // Delivered by the worker while the card is on screen.
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        QPointer<MyMessageBox> refusal;
        w = ComputerExamForm::openWindow(refusal);
        w->resize(1024, 700);
        w->startComputerExam(2, ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
        TestSupport::drainEvents(); // laid out
        for (int s = 0; s < w->sectionCount(); ++s) {
            AnswerCardGrid *grid = w->cell(s)->grid();
            QTRY_COMPARE_WITH_TIMEOUT(grid->height(), grid->sizeHint().height(), TestSupport::kWaitGuardMs);
            QVERIFY(grid->rect().contains(grid->buttonRect(grid->count() - 1)));
        }
        destroy(w);
    }

    void emptySectionsLeaveTheCard()
    {
        QPointer<ComputerExamForm> w = openSynthetic({{1, QStringLiteral("单选"), {1}, QStringLiteral("B")},
                                                     {7, QStringLiteral("配伍"), {}, QStringLiteral("A")},
                                                     {4, QStringLiteral("案例"), {2}, QStringLiteral("A")}});
        QCOMPARE(w->sectionCount(), 2);
        QCOMPARE(w->section(1).caption, QStringLiteral("案例"));
        QCOMPARE(w->cell(1)->sectionIndex(), 1);
        QCOMPARE(w->cell(1)->title(), QStringLiteral("案例"));
        QCOMPARE(w->questionCountText(), QStringLiteral("试题总数：3题      已答：0题"));
        destroy(w);
    }

    void rules_data()
    {
        QTest::addColumn<bool>("caseFirst");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message"); // of the last step ("" none)
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("question");
        QTest::addColumn<QString>("dialog"); // question open after the last step: "next", "submit" or ""

        const QString unfinished = QStringLiteral("当前题型“%1”还有未答完的题，不能进入“%2”！");
        const QString multiNext = QStringLiteral("当前题型为多选题，必须选择两个及以上或者不选才能进入下一题。");
        const QString multiPrevious = QStringLiteral("当前题型为多选题，必须选择两个及以上或者不选才能进入上一题。");
        const QString noReturn = QStringLiteral("不可返回上一题型。");
        QTest::newRow("grey button blocks the next section")
            << false << "=B c1.0" << unfinished.arg("单选", "多选") << 0 << 0 << "";
        QTest::newRow("card click two sections ahead names the section the user is in")
            << false << "=B c2.0" << unfinished.arg("单选", "案例") << 0 << 0 << "";
        QTest::newRow("card click two sections ahead names an unanswered one between")
            << false << "=B n =B n =B c2.0" << QStringLiteral("题型“多选”还有未答完的题，不能进入“案例”！") << 0 << 2 << "";
        QTest::newRow("unanswered question on screen blocks")
            << false << "=B n =B n n" << unfinished.arg("单选", "多选") << 0 << 2 << "";
        QTest::newRow("complete section asks, confirm enters") << false << "S0" << "" << 1 << 0 << "";
        QTest::newRow("card click into the next section asks") << false << "=B n =B n =B c1.1" << "" << 0 << 2 << "next";
        QTest::newRow("cancel stays, next asks again") << false << "=B n =B n =B n x n" << "" << 0 << 2 << "next";
        QTest::newRow("card click into an earlier section") << false << "S0 c0.0" << noReturn << 1 << 0 << "";
        QTest::newRow("previous at a later section's first question") << false << "S0 p" << noReturn << 1 << 0 << "";
        QTest::newRow("multiple choice, one letter, next") << false << "S0 =A n" << multiNext << 1 << 0 << "";
        QTest::newRow("multiple choice, one letter, card click") << false << "S0 =A c1.2" << multiNext << 1 << 0 << "";
        QTest::newRow("multiple choice, two letters, next") << false << "S0 =AC n" << "" << 1 << 1 << "";
        QTest::newRow("multiple choice, none, next") << false << "S0 n" << "" << 1 << 1 << "";
        QTest::newRow("multiple choice, one letter, previous") << false << "S0 n =A p" << multiPrevious << 1 << 1 << "";
        QTest::newRow("multiple choice, two letters, previous") << false << "S0 n =AC p" << "" << 1 << 0 << "";
        QTest::newRow("multiple choice, one letter, last of section")
            << false << "S0 =AC n =AC n =A n" << "" << 1 << 2 << "next";
        QTest::newRow("case, unanswered, next")
            << false << "S0 S1 n" << "当前题型为不可回退，此题还未答，不能进入下一题" << 2 << 0 << "";
        QTest::newRow("case, previous") << false << "S0 S1 =A n p" << "当前题型为不可回退，不能返回上一题" << 2 << 1 << "";
        QTest::newRow("case, card click from an unanswered question")
            << false << "S0 S1 =A n c2.2" << "当前题型为不可回退，不能进入该题。" << 2 << 1 << "";
        QTest::newRow("case, card click two ahead")
            << false << "S0 S1 =A n =A c2.3" << "前面还有未答的题，不能进入该题！" << 2 << 1 << "";
        QTest::newRow("case, card click one ahead") << false << "S0 S1 =A n =A c2.2" << "" << 2 << 2 << "";
        QTest::newRow("case, back by card from the section's last question")
            << false << "S0 S1 =A n =A n =A n c2.0" << "" << 2 << 0 << "";
        QTest::newRow("case, card click from the section's first question") << false << "S0 S1 c2.3" << "" << 2 << 3 << "";
        QTest::newRow("case first section, card clicks free") << true << "=A n c0.3" << "" << 0 << 3 << "";
        QTest::newRow("case first section, back by card") << true << "=A n c0.0" << "" << 0 << 0 << "";
        QTest::newRow("case first section, unanswered, next")
            << true << "n" << "当前题型为不可回退，此题还未答，不能进入下一题" << 0 << 0 << "";
        QTest::newRow("blank section never holds back") << false << "S0 S1 S2 n" << "" << 3 << 0 << "next";
        QTest::newRow("short answers missing hold back")
            << false << "S0 S1 S2 S3 n n" << unfinished.arg("简答", "单选二") << 4 << 1 << "";
        QTest::newRow("short answers given, section left")
            << false << "S0 S1 S2 S3 t:要点 n t:要点 n" << "" << 4 << 1 << "next";
        QTest::newRow("next on the paper's last question submits")
            << false << "S0 S1 S2 S3 t:要点 n t:要点 n y n" << "" << 5 << 0 << "submit";
    }
    void rules()
    {
        QFETCH(bool, caseFirst);
        QFETCH(QString, script);
        QFETCH(QString, message);
        QFETCH(int, section);
        QFETCH(int, question);
        QFETCH(QString, dialog);

        QPointer<ComputerExamForm> w = openSynthetic(caseFirst ? caseFirstPaper() : rulePaper());
        const QStringList steps = expand(script).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < steps.size(); ++i) {
            const QStringList before = ExamFixture::takeRuleMessages();
            if (i > 0 && i < steps.size())
                QVERIFY2(before.isEmpty(), qPrintable(steps.at(i - 1) + QStringLiteral(": ") + before.join('|')));
            step(w, steps.at(i));
            if (QTest::currentTestFailed())
                return;
        }
        const QStringList messages = ExamFixture::takeRuleMessages();
        QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(w->currentSection(), section);
        QCOMPARE(w->currentQuestion(), question);
        QCOMPARE(w->nextSectionDialog() && w->nextSectionDialog()->isVisible(), dialog == QLatin1String("next"));
        QCOMPARE(w->submitDialog() && w->submitDialog()->isVisible(), dialog == QLatin1String("submit"));
        // A refused move leaves the button colours as they were: exactly one orange button.
        int orange = 0;
        for (int s = 0; s < w->sectionCount(); ++s) {
            for (int i = 0; i < w->cell(s)->labelCount(); ++i)
                orange += w->cell(s)->labelState(i) == CardColour::Orange ? 1 : 0;
        }
        QCOMPARE(orange, 1);
        QCOMPARE(w->cell(section)->labelState(question), CardColour::Orange);
        destroy(w);
    }

    // The same table over the rules alone.
    void rulesWithoutWindow_data() { rules_data(); }
    void rulesWithoutWindow()
    {
        QFETCH(bool, caseFirst);
        QFETCH(QString, script);
        QFETCH(QString, message);
        QFETCH(int, section);
        QFETCH(int, question);
        QFETCH(QString, dialog);

        RulesDriver d(caseFirst ? caseFirstPaper() : rulePaper());
        const QStringList steps = expand(script).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < steps.size(); ++i) {
            QVERIFY2(d.messages.isEmpty(), qPrintable(steps.value(i - 1) + QStringLiteral(": ") + d.messages.join('|')));
            d.step(steps.at(i));
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(d.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(d.rules.section(), section);
        QCOMPARE(d.rules.question(), question);
        QCOMPARE(d.dialog, dialog);
    }

    // The submit question and the score over the rules alone: what is unanswered (the question
    // on screen among them), typed answers counted as answered, and the result states.
    void submitAndScoreWithoutWindow()
    {
        RulesDriver d({{1, QStringLiteral("单选"), {1, 1, 1}, QStringLiteral("B")},
                       {6, QStringLiteral("多选"), {1, 1}, QStringLiteral("AC")}});
        QCOMPARE(d.rules.submitQuestion(), QStringLiteral("您有5题没有选择答案（第1、2、3、4、5题）。确定要提交试卷吗？"));
        for (const char *token : {"=B", "n", "=C", "n"})
            d.step(token);
        QCOMPARE(d.rules.answeredCount(), 2);
        QVERIFY(d.rules.hasAnswers());
        QCOMPARE(d.rules.unansweredNumbers(), QStringList({"3", "4", "5"}));
        QCOMPARE(d.rules.submitQuestion(), QStringLiteral("您有3题没有选择答案（第3、4、5题）。确定要提交试卷吗？"));
        const ExamRules::Score score = d.rules.submit();
        QVERIFY(d.rules.isSubmitted());
        QCOMPARE(score.text(), QStringLiteral("本次共5题\n正确：1题  错误：1题  未答：3题"));
        const AnswerState right = AnswerState::Right, wrong = AnswerState::Wrong, none = AnswerState::NotAnswered;
        QCOMPARE(score.states, (QList<QList<AnswerState>>{{right, wrong, none}, {none, none}}));
        // After submission every move is free, back into the first section too.
        d.apply(d.rules.jump(0, 0));
        QCOMPARE(d.rules.section(), 0);
        d.apply(d.rules.previous());
        QCOMPARE(d.rules.section(), 0);
        QCOMPARE(d.rules.question(), 0);
        d.apply(d.rules.jump(1, 1));
        d.apply(d.rules.previous());
        d.apply(d.rules.previous());
        QCOMPARE(d.rules.section(), 0);
        QCOMPARE(d.rules.question(), 2);
        QVERIFY(d.messages.isEmpty());
        QCOMPARE(d.rules.next().action, ExamRules::Move::Show);
        d.apply(d.rules.jump(1, 1));
        QCOMPARE(d.rules.next().action, ExamRules::Move::None); // nothing after the last question

        // Typed answers count as answered; a paper with every question answered asks plainly.
        RulesDriver typed({{12, QStringLiteral("简答"), {1, 1}, QStringLiteral("要点")}});
        typed.step(QStringLiteral("t:要点"));
        QCOMPARE(typed.rules.unansweredNumbers(), QStringList({"2"}));
        typed.step(QStringLiteral("n"));
        // The one question left is the one on screen: it is listed, not asked about as if done.
        QCOMPARE(typed.rules.submitQuestion(), QStringLiteral("您有1题没有选择答案（第2题）。确定要提交试卷吗？"));
        typed.step(QStringLiteral("t:要点"));
        QCOMPARE(typed.rules.submitQuestion(), QStringLiteral("您确定要提交试卷吗？"));
        QCOMPARE(typed.rules.next().action, ExamRules::Move::AskSubmit);
        // The score counts them as the card and the submit question do: answered, not judged.
        const ExamRules::Score typedScore = typed.rules.submit();
        QCOMPARE(typedScore.text(), QStringLiteral("本次共2题\n正确：0题  错误：0题  未答：0题  主观题：2题"));
        QCOMPARE(typedScore.states, (QList<QList<AnswerState>>{{AnswerState::Answered, AnswerState::Answered}}));
        QCOMPARE(ExamReport::countsText(typedScore), QStringLiteral("2/0/0/2"));
    }

    // The header shows the exam room's fixed candidate card, as the real exam terminal does: the
    // session number is the card's "第00场", not a count of the user's exams.
    void headerShowsTheCandidateCard()
    {
        QPointer<ComputerExamForm> w = openSynthetic(rulePaper());
        auto *card = w->findChild<QLabel *>(QStringLiteral("label_2"));
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->text(), QStringLiteral("当前试室：第一试室\t当前场次：第00场\n"
                                              "姓名：测试考生\t性别：男\t准考证号：1001\t报考专业：测试专业"));
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("label_3"))->text(), QStringLiteral("座位号：1"));
        destroy(w);
    }

    void buttonColoursAndProgress()
    {
        QPointer<ComputerExamForm> w = openSynthetic(rulePaper());
        step(w, QStringLiteral("=B"));
        QCOMPARE(w->answeredCount(), 1);
        QCOMPARE(w->questionCountText(), QStringLiteral("试题总数：14题      已答：1题"));
        QCOMPARE(w->findChild<QProgressBar *>(QStringLiteral("progress_question_count"))->value(), 1);
        step(w, QStringLiteral("n"));
        QCOMPARE(w->cell(0)->labelState(0), CardColour::Blue); // left with an answer: blue
        step(w, QStringLiteral("n"));
        QCOMPARE(w->cell(0)->labelState(1), CardColour::Grey); // left without: grey
        QCOMPARE(w->cell(0)->labelState(2), CardColour::Orange);
        // Back on an answered question the kept answer is shown again.
        step(w, QStringLiteral("c0.0"));
        QCOMPARE(w->viewer()->getState(), AnswerState::Right);
        // Previous at the first question of a later section is refused; answering still counts.
        QPointer<ComputerExamForm> second = openSynthetic(rulePaper());
        destroy(w);
        for (const QString &token : expand(QStringLiteral("S0 p")).split(' '))
            step(second, token);
        QCOMPARE(ExamFixture::takeRuleMessages(), QStringList{QStringLiteral("不可返回上一题型。")});
        step(second, QStringLiteral("=AC"));
        QCOMPARE(second->answeredCount(), 4);
        QCOMPARE(second->section(1).questions.at(0).questions.at(0).userAnswer.simplified(), QStringLiteral("A C"));
        w = second;
        destroy(w);
    }

    void letterKeysAnswer()
    {
        QPointer<ComputerExamForm> w = openSynthetic(rulePaper());
        TestSupport::drainEvents(); // the paper description goes; the question shown is laid out
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        WindowKeys::click(w, Qt::Key_B);
        QCOMPARE(w->answeredCount(), 1);
        QCOMPARE(w->section(0).questions.at(0).questions.at(0).userAnswer.simplified(), QStringLiteral("B"));
        QCOMPARE(w->viewer()->getState(), AnswerState::Right);
        // The arrow key clicks the next button (a shortcut shows the press briefly first).
        WindowKeys::click(w, Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(w->currentQuestion(), 1, TestSupport::kWaitGuardMs);
        destroy(w);
    }

    // Keys typed back to back, with no wait between the move and the letter: each letter
    // answers the question shown after the moves typed before it, and none is dropped.
    void lettersRightAfterAMoveAnswerTheNextQuestion()
    {
        QPointer<ComputerExamForm> w = openSynthetic(rulePaper());
        TestSupport::drainEvents(); // the paper description goes; the question shown is laid out
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (const int key : {Qt::Key_B, Qt::Key_Right, Qt::Key_C, Qt::Key_Right, Qt::Key_A, Qt::Key_Left, Qt::Key_D})
            WindowKeys::click(w, Qt::Key(key));
        const auto answer = [&w](int question) {
            return w->section(0).questions.at(question).questions.at(0).userAnswer.simplified();
        };
        QCOMPARE(answer(0), QStringLiteral("B"));
        QCOMPARE(answer(1), QStringLiteral("D"));
        QCOMPARE(answer(2), QStringLiteral("A"));
        QCOMPARE(w->currentQuestion(), 1);
        QCOMPARE(w->answeredCount(), 3);
        destroy(w);
    }

    // A move by keys while the question shown has the keys (letters of a multiple choice give them
    // to it) leaves them on 下一题, as the window opens: the question's cell goes with the move, and
    // the keys must not fall to the next control in the chain, the band's minimise button, where
    // Return would hide the exam instead of moving on.
    void keysStayOnNextAfterAMove_data()
    {
        QTest::addColumn<bool>("newSection"); // the move enters the next section, confirmed by keys
        QTest::addColumn<bool>("active");
        for (const bool active : {true, false}) {
            const char *how = active ? "window active" : "no window active";
            QTest::addRow("within a section, %s", how) << false << active;
            QTest::addRow("into the next section, %s", how) << true << active;
        }
    }
    void keysStayOnNextAfterAMove()
    {
        QFETCH(bool, newSection);
        QFETCH(bool, active);
        FocusFrame::install();
        QPointer<ComputerExamForm> w = newSection
            ? openSynthetic({{6, QStringLiteral("多选"), {1}, QStringLiteral("ACD")},
                             {1, QStringLiteral("单选"), {1, 1, 1}, QStringLiteral("B")}})
            : openSynthetic({{6, QStringLiteral("多选"), {1, 1, 1}, QStringLiteral("ACD")}});
        TestSupport::drainEvents(); // the paper description goes; the question shown is laid out
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (!active) {
            QApplication::setActiveWindow(nullptr);
            QCoreApplication::processEvents();
        }
        auto *next = w->findChild<QPushButton *>(QStringLiteral("btn_next"));
        QVERIFY(next);
        WindowKeys::click(w, Qt::Key_A);
        WindowKeys::click(w, Qt::Key_C);
        QVERIFY(w->viewer()->isAncestorOf(w->focusWidget())); // the cell has the keys
        WindowKeys::click(w, Qt::Key_Right);
        if (newSection) {
            QTRY_VERIFY_WITH_TIMEOUT(w->nextSectionDialog() && w->nextSectionDialog()->isVisible(), TestSupport::kWaitGuardMs);
            QPointer<ExamTipDialog> ask = w->nextSectionDialog();
            WindowKeys::click(ask, Qt::Key_Backtab); // from 取消 to 确定
            WindowKeys::click(ask, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!ask || !ask->isVisible(), TestSupport::kWaitGuardMs);
            QTRY_COMPARE_WITH_TIMEOUT(w->currentSection(), 1, TestSupport::kWaitGuardMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(w->currentQuestion(), newSection ? 0 : 1, TestSupport::kWaitGuardMs);
        QCoreApplication::processEvents();
        if (!active)
            QApplication::setActiveWindow(nullptr);
        QCoreApplication::processEvents();
        const auto keysAt = [&w] {
            QWidget *f = w->focusWidget();
            return f ? QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(' ') + f->objectName()
                     : QStringLiteral("nothing");
        };
        QCOMPARE(keysAt(), QStringLiteral("QPushButton btn_next"));
        QCOMPARE(w->focusWidget(), next);
        // Return presses what is framed: the exam moves on and stays on the screen.
        WindowKeys::click(w, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w->currentQuestion(), newSection ? 1 : 2, TestSupport::kWaitGuardMs);
        QVERIFY(w->isVisible());
        QVERIFY(!w->isMinimized());
        destroy(w);
    }

    // The way out of a question's answer box (Tab out of a fill-in box, Ctrl+Tab out of the
    // multi-line box of a written answer) goes on to 下一题 under the question, where the user
    // moves on, not round to the band's minimise button; nothing is typed by the key.
    void leavingAnAnswerBoxGoesOnToTheBar_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("second"); // the second question of the section shown
        for (const bool second : {false, true}) {
            const char *which = second ? "second question" : "first question";
            QTest::addRow("fill-in, Tab, %s", which) << 10 << second;
            QTest::addRow("written, Ctrl+Tab, %s", which) << 12 << second;
        }
    }
    void leavingAnAnswerBoxGoesOnToTheBar()
    {
        QFETCH(int, type);
        QFETCH(bool, second);
        FocusFrame::install();
        const bool written = type == 12;
        QPointer<ComputerExamForm> w = openSynthetic(
            {{type, written ? QStringLiteral("简答") : QStringLiteral("填空"), {1, 1, 1}, written ? QStringLiteral("要点") : QStringLiteral("脾")}});
        TestSupport::drainEvents(); // the paper description goes; the question shown is laid out
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(TestSupport::waitUntil([&w] { return QApplication::activeWindow() == w; }));
        if (second) {
            WindowKeys::click(w, Qt::Key_Right);
            QTRY_COMPARE_WITH_TIMEOUT(w->currentQuestion(), 1, TestSupport::kWaitGuardMs);
        }
        auto *text = qobject_cast<TextAnswerCell *>(w->viewer()->cell());
        QVERIFY(text);
        // The box is reached by Tab, and typed into.
        for (int i = 0; i < 40 && w->focusWidget() != text->answerBox(); ++i)
            WindowKeys::click(w, Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), text->answerBox());
        WindowKeys::click(w, Qt::Key_T);
        WindowKeys::click(w, Qt::Key_U);
        QCOMPARE(text->answerBox()->toPlainText(), QStringLiteral("tu"));

        WindowKeys::click(w, Qt::Key_Tab, written ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(text->answerBox()->toPlainText(), QStringLiteral("tu"));
        QWidget *framed = FocusFrame::framedControl(w);
        QVERIFY(framed);
        QCOMPARE(framed->objectName(), QStringLiteral("btn_next"));
        // Return there moves on.
        const int shown = w->currentQuestion();
        WindowKeys::click(w, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w->currentQuestion() != shown, TestSupport::kWaitGuardMs);
        QVERIFY(w->isVisible());
        destroy(w);
    }

    // Letter keys answer every question with options that the window shows, until the paper is
    // handed in: yes/no by the letters of its two buttons in the order shown, and a later
    // letter changes the answer as a click on another option would.
    void letterKeysAnswerEveryOptionType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("answer"); // kept for the question shown
        QTest::addColumn<AnswerState>("state"); // the answer is "A"
        QTest::addColumn<int>("checked");    // yes/no: the button checked (-1 none)
        QTest::newRow("yes/no A") << 11 << "A" << "A" << AnswerState::Right << 0;
        QTest::newRow("yes/no B") << 11 << "B" << "B" << AnswerState::Wrong << 1;
        QTest::newRow("yes/no A A B") << 11 << "AAB" << "B" << AnswerState::Wrong << 1;
        QTest::newRow("yes/no B then A") << 11 << "BA" << "A" << AnswerState::Right << 0;
        QTest::newRow("yes/no no third option") << 11 << "C" << "" << AnswerState::NotAnswered << -1;
        QTest::newRow("single choice B then A") << 1 << "BA" << "A" << AnswerState::Right << -1;
        QTest::newRow("single choice no such option") << 1 << "K" << "" << AnswerState::NotAnswered << -1;
        QTest::newRow("best choice D then A") << 2 << "DA" << "A" << AnswerState::Right << -1;
    }
    void letterKeysAnswerEveryOptionType()
    {
        QFETCH(int, type);
        QFETCH(QString, keys);
        QFETCH(QString, answer);
        QFETCH(AnswerState, state);
        QFETCH(int, checked);
        QPointer<ComputerExamForm> w = openSynthetic({{type, QStringLiteral("题型"), {1, 1}, QStringLiteral("A")}});
        TestSupport::drainEvents(); // laid out
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        for (const QChar key : keys)
            WindowKeys::click(w, Qt::Key(Qt::Key_A + (key.unicode() - 'A')));
        const auto record = [&w] { return w->section(0).questions.at(0).questions.at(0); };
        QCOMPARE(record().userAnswer.simplified(), answer);
        QCOMPARE(record().userStatus, state);
        QCOMPARE(w->answeredCount(), answer.isEmpty() ? 0 : 1);
        QCOMPARE(w->questionCountText(), QStringLiteral("试题总数：2题      已答：%1题").arg(answer.isEmpty() ? 0 : 1));
        if (auto *yesNo = qobject_cast<YNCellForm *>(w->viewer()->cell())) {
            QVERIFY(!yesNo->isAnswerShown()); // nothing shown before submission
            QCOMPARE(yesNo->optionButton(0)->isChecked(), checked == 0);
            QCOMPARE(yesNo->optionButton(1)->isChecked(), checked == 1);
        }
        // Once the paper is handed in, letters change nothing.
        step(w, QStringLiteral("s"));
        step(w, QStringLiteral("ok"));
        step(w, QStringLiteral("c0.0"));
        TestSupport::drainEvents(); // laid out
        for (const int key : {Qt::Key_A, Qt::Key_B})
            WindowKeys::click(w, Qt::Key(key));
        QCOMPARE(record().userAnswer.simplified(), answer);
        destroy(w);
    }

    void answersOfEveryKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("action"); // "yes" / "no" (first or second button), "type:text"
        QTest::addColumn<int>("answered");   // counted in "已答" after the action
        QTest::addColumn<CardColour>("leftState"); // the question's button once left
        QTest::addColumn<QString>("unanswered"); // listed by the submit question (the one shown too)
        QTest::addColumn<QString>("score");
        const QString oneRight = QStringLiteral("本次共2题\n正确：1题  错误：0题  未答：1题");
        const QString oneWrong = QStringLiteral("本次共2题\n正确：0题  错误：1题  未答：1题");
        const QString none = QStringLiteral("本次共2题\n正确：0题  错误：0题  未答：2题");
        const QString oneTyped = QStringLiteral("本次共2题\n正确：0题  错误：0题  未答：1题  主观题：1题");
        // The paper is handed in from its second question, on screen and not answered: it is
        // listed, not passed over as if every question were answered.
        QTest::newRow("yes/no, right") << 11 << "yes" << 1 << CardColour::Blue << "2" << oneRight;
        QTest::newRow("yes/no, wrong") << 11 << "no" << 1 << CardColour::Blue << "2" << oneWrong;
        QTest::newRow("fill-in-the-blank typed") << 10 << "type:气血" << 1 << CardColour::Blue << "2" << oneTyped;
        // The score does not judge a typed answer, also one that reads as the answer.
        QTest::newRow("fill-in-the-blank typed as the answer") << 10 << "type:A" << 1 << CardColour::Blue << "2" << oneTyped;
        QTest::newRow("short answer typed as the answer") << 12 << "type:A" << 1 << CardColour::Blue << "2" << oneTyped;
        QTest::newRow("short answer typed") << 12 << "type:要点一" << 1 << CardColour::Blue << "2" << oneTyped;
        QTest::newRow("essay typed") << 14 << "type:论述" << 1 << CardColour::Blue << "2" << oneTyped;
        QTest::newRow("case answer typed") << 16 << "type:辨证" << 1 << CardColour::Blue << "2" << oneTyped;
        QTest::newRow("only blanks typed") << 12 << "type:   " << 0 << CardColour::Grey << "1、2" << none;
    }
    void answersOfEveryKind()
    {
        QFETCH(int, type);
        QFETCH(QString, action);
        QFETCH(int, answered);
        QFETCH(CardColour, leftState);
        QFETCH(QString, unanswered);
        QFETCH(QString, score);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        const QString storedBefore =
            ExamFixture::scalar(QStringLiteral("select ifnull(userAnswer, '') || '|' || ifnull(userStatus, '') from tQue where queId = 1"))
                .toString();
        QPointer<ComputerExamForm> w = openSynthetic({{type, QStringLiteral("题型"), {1, 1}, QStringLiteral("A")}});
        QWidget *cell = w->viewer()->cell();
        if (action.startsWith(QLatin1String("type:"))) {
            auto *text = qobject_cast<TextAnswerCell *>(cell);
            QVERIFY(text);
            QCOMPARE(text->mode(), CellMode::Exam);
            text->answerBox()->setPlainText(action.mid(5));
            // Nothing of the answer is shown before the paper is handed in, and no button shows it.
            QVERIFY(!text->isAnswerShown());
            QVERIFY(text->findChild<QPushButton *>(QStringLiteral("pushButton_showanswer"))->isHidden());
        } else {
            auto *yesNo = qobject_cast<YNCellForm *>(cell);
            QVERIFY(yesNo);
            QCOMPARE(yesNo->mode(), CellMode::Exam);
            yesNo->optionButton(action == QLatin1String("yes") ? 0 : 1)->click();
            // Nothing is shown before the paper is handed in.
            QVERIFY(!yesNo->isAnswerShown());
            QCOMPARE(w->viewer()->getState(), action == QLatin1String("yes") ? AnswerState::Right : AnswerState::Wrong);
        }
        QCOMPARE(w->answeredCount(), answered);
        QCOMPARE(w->questionCountText(), QStringLiteral("试题总数：2题      已答：%1题").arg(answered));
        step(w, QStringLiteral("n"));
        QCOMPARE(w->cell(0)->labelState(0), leftState);
        QVERIFY(ExamFixture::takeRuleMessages().isEmpty());
        // Back on the question, the kept answer is shown again and still counts.
        step(w, QStringLiteral("c0.0"));
        if (auto *yesNo = qobject_cast<YNCellForm *>(w->viewer()->cell()))
            QVERIFY(yesNo->optionButton(action == QLatin1String("yes") ? 0 : 1)->isChecked());
        else
            QCOMPARE(qobject_cast<TextAnswerCell *>(w->viewer()->cell())->answerBox()->toPlainText(), action.mid(5));
        QCOMPARE(w->answeredCount(), answered);
        step(w, QStringLiteral("c0.1"));
        QVERIFY(BankFixture::settleWrites());
        // Nothing reached the bank while answering.
        QCOMPARE(ExamFixture::scalar(QStringLiteral("select ifnull(userAnswer, '') || '|' || ifnull(userStatus, '') from tQue where queId = 1"))
                     .toString(),
                 storedBefore);
        step(w, QStringLiteral("s"));
        QVERIFY(w->submitDialog());
        QCOMPARE(w->submitDialog()->contentText(), unanswered.isEmpty()
                                                        ? QStringLiteral("您确定要提交试卷吗？")
                                                        : QStringLiteral("您有%1题没有选择答案（第%2题）。确定要提交试卷吗？")
                                                              .arg(unanswered.split(QStringLiteral("、")).size())
                                                              .arg(unanswered));
        step(w, QStringLiteral("ok"));
        QCOMPARE(w->scoreDialog()->contentText(), score);
        step(w, QStringLiteral("c0.0"));
        if (auto *yesNo = qobject_cast<YNCellForm *>(w->viewer()->cell())) {
            // After submission the answer is shown and can no longer change.
            QVERIFY(yesNo->isAnswerShown());
            QVERIFY(!yesNo->optionButton(0)->isEnabled());
            QCOMPARE(w->cell(0)->labelState(0), action == QLatin1String("yes") ? CardColour::Blue : CardColour::Orange);
        } else {
            auto *text = qobject_cast<TextAnswerCell *>(w->viewer()->cell());
            QVERIFY(text->isAnswerShown());
            QVERIFY(text->answerBox()->isReadOnly());
            // The card shows what the score counts: a typed answer is not judged (主观题), so it
            // is green, never the colour of a wrong answer; a box left with blanks only stays grey.
            QCOMPARE(w->cell(0)->labelState(0), answered ? CardColour::Green : CardColour::Grey);
            const QColor painted = cardColourOnScreen(w, 0, 0);
            QCOMPARE(painted, answered ? QColor(146, 208, 80) : QColor(224, 224, 224));
            QVERIFY(painted != QColor(255, 96, 0));
            // The legend after hand-in names that colour.
            QVERIFY(legendShows(w, QColor(146, 208, 80)));
            // A picture for a person to look at: set EXAM_SHOT_DIR.
            if (!qEnvironmentVariableIsEmpty("EXAM_SHOT_DIR"))
                w->grab().save(qEnvironmentVariable("EXAM_SHOT_DIR") + QStringLiteral("/handed-in-%1.png").arg(type));
        }
        destroy(w);
    }

    // Every cell kind in every exam kind: the answers stay in the exam. The synthetic questions
    // have the ids of unrelated questions of the bank (as a paper's own table has), and nothing
    // of those questions or of the journal changes, whatever the cells are asked; the fill-in and
    // written cells show the paper's number and nothing of the answer before submission; the
    // card, the count, the submit question, the score and the saved record agree on what is
    // answered.
    void examAnswersStayInTheExam_data()
    {
        QTest::addColumn<ExamKind>("kind");
        for (ExamKind kind : {ExamKind::ComputerExam, ExamKind::SimulatedRoom, ExamKind::PredictedPaper, ExamKind::SecretPaper,
                              ExamKind::VideoComputerExam, ExamKind::TestSite, ExamKind::CircledPaper})
            QTest::addRow("kind %d", int(kind)) << kind;
    }
    void examAnswersStayInTheExam()
    {
        QFETCH(ExamKind, kind);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        const QString before = bankAnswers();
        QVERIFY(!before.startsWith(QLatin1Char('#')));
        const int recordsBefore = recordCount(kind);

        // Ids 1 to 11: the bank has questions of these ids.
        QPointer<ComputerExamForm> w = openSynthetic({{1, QStringLiteral("单选"), {1, 1, 1, 1, 1, 1}, QStringLiteral("B")},
                                                     {7, QStringLiteral("配伍"), {2}, QStringLiteral("C")},
                                                     {11, QStringLiteral("判断"), {1}, QStringLiteral("A")},
                                                     {10, QStringLiteral("填空"), {1}, QStringLiteral("脾")},
                                                     {12, QStringLiteral("简答"), {1}, QStringLiteral("要点")}},
                                                    kind);
        w->viewer()->setExamKind(kind);
        const QStringList script = expand(QStringLiteral("=B n =B n =B n =B n =B n =B n y =C n =C n y")).split(QLatin1Char(' '));
        for (const QString &token : script)
            step(w, token);
        auto *yesNo = qobject_cast<YNCellForm *>(w->viewer()->cell());
        QVERIFY(yesNo);
        yesNo->optionButton(0)->click();
        QVERIFY(!yesNo->isAnswerShown());
        step(w, QStringLiteral("n"));
        step(w, QStringLiteral("y"));
        for (const QString &typed : {QStringLiteral("脾"), QStringLiteral("要点")}) {
            auto *text = qobject_cast<TextAnswerCell *>(w->viewer()->cell());
            QVERIFY(text);
            QCOMPARE(text->mode(), CellMode::Exam);
            // The paper's number, as on the card, before the question; no number of its own.
            const QString number = w->currentNumber();
            QCOMPARE(number, typed == QStringLiteral("脾") ? QStringLiteral("9") : QStringLiteral("10")); // 7: the matching group
            QVERIFY2(text->findChild<QLabel *>(QStringLiteral("textEdit_title"))->text().startsWith(QStringLiteral("(%1) ").arg(number)),
                     qPrintable(text->findChild<QLabel *>(QStringLiteral("textEdit_title"))->text()));
            QVERIFY(text->findChild<QLabel *>(QStringLiteral("label_id"))->isHidden());
            for (const char *name : {"pushButton_showanswer", "pushButton_mark", "pushButton_note"})
                QVERIFY2(text->findChild<QPushButton *>(QLatin1String(name))->isHidden(), name);
            QCOMPARE(text->findChild<QPushButton *>(QStringLiteral("pushButton_error"))->isHidden(),
                     !(typed == QStringLiteral("脾") && kind == ExamKind::PredictedPaper));
            // Typed as an input method hands over a word.
            QKeyEvent word(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(text->answerBox(), &word);
            // Whatever the cell is asked, it shows and writes nothing before submission.
            text->on_pushButton_showanswer_clicked();
            text->on_pushButton_mark_clicked();
            text->receiveNoteButton(true);
            text->receiveSaveNote(QStringLiteral("笔记"));
            QVERIFY(!text->isAnswerShown());
            QVERIFY(text->findChild<QLabel *>(QStringLiteral("label_rightAnswer"))->isHidden());
            QCOMPARE(w->viewer()->getState(), AnswerState::Answered);
            QCOMPARE(w->section(w->currentSection()).questions.at(0).questions.at(0).userAnswer, typed);
            step(w, QStringLiteral("n"));
            if (typed == QStringLiteral("脾"))
                step(w, QStringLiteral("y"));
        }
        QVERIFY(ExamFixture::takeRuleMessages().isEmpty());
        QCOMPARE(bankAnswers(), before);

        // One rule: every question answered on the card, in the count and the submit question...
        QCOMPARE(w->answeredCount(), 11);
        QCOMPARE(w->questionCountText(), QStringLiteral("试题总数：11题      已答：11题"));
        QVERIFY(w->submitDialog() && w->submitDialog()->isVisible()); // next at the end asks
        QCOMPARE(w->submitDialog()->contentText(), QStringLiteral("您确定要提交试卷吗？"));
        step(w, QStringLiteral("ok"));
        // ...and in the score and the saved record: the typed answers are answered, not judged.
        QCOMPARE(w->scoreDialog()->contentText(), QStringLiteral("本次共11题\n正确：9题  错误：0题  未答：0题  主观题：2题"));
        // The typed answers are the score's 主观题: never painted wrong (that of section 3 reads
        // as the answer).
        QCOMPARE(w->cell(3)->labelState(0), CardColour::Green);
        QCOMPARE(w->cell(4)->labelState(0), CardColour::Green);
        QCOMPARE(cardColourOnScreen(w, 3, 0), QColor(146, 208, 80));
        QCOMPARE(cardColourOnScreen(w, 4, 0), QColor(146, 208, 80));
        QTRY_COMPARE_WITH_TIMEOUT(recordCount(kind), recordsBefore + 1, TestSupport::kWaitGuardMs);
        // The record keeps what the learning report shows: no wrong answer, two typed ones.
        const QString stored =
            ExamFixture::scalar(QStringLiteral("select V4 from ConfigTable where V2 = ? order by Key desc"), {int(kind)}).toString();
        QCOMPARE(stored, QStringLiteral("11/9/0/2"));
        QCOMPARE(plainText(LearnReportWidget::scoreLine(stored).value_or(QString())),
                 QStringLiteral("总题：11 正确：9 错误：0 未做：0 主观题：2"));
        // Handed in: the answer shows, the box is locked.
        step(w, QStringLiteral("c3.0"));
        auto *blank = qobject_cast<TextAnswerCell *>(w->viewer()->cell());
        QVERIFY(blank && blank->isAnswerShown());
        QCOMPARE(blank->findChild<QLabel *>(QStringLiteral("label_rightAnswer"))->text(), QStringLiteral("正确答案：脾"));
        QCOMPARE(blank->answerBox()->toPlainText(), QStringLiteral("脾"));
        QVERIFY(blank->answerBox()->isReadOnly());
        blank->on_pushButton_showanswer_clicked();
        QCOMPARE(bankAnswers(), before);
        destroy(w);
    }

    // What the hand-in told is what the learning report tells, for every exam kind: a paper with
    // right, wrong and unanswered choices, a typed fill-in and a written answer is handed in,
    // and its record, opened in the learning report of its module as the module opens it, shows
    // the hand-in's total, right, wrong, not answered and typed (主观题) counts. The test sites
    // have no report page: their record is read as the page reads one.
    void handInCountsReachTheLearningReport_data()
    {
        QTest::addColumn<ExamKind>("kind");
        for (int code = 0; const std::optional<ExamKind> kind = examKindFromStored(code); ++code)
            QTest::addRow("kind %d", code) << *kind;
    }
    void handInCountsReachTheLearningReport()
    {
        QFETCH(ExamKind, kind);
        // How the user reaches the records of the kind: the kind the module gives its report
        // page, and the button then pressed on it.
        struct ReportPage {
            bool exists;
            ExamKind type;
            const char *button;
        };
        const std::map<ExamKind, ReportPage> pages{
            {ExamKind::ComputerExam, {true, ExamKind::ComputerExam, nullptr}},
            {ExamKind::SimulatedRoom, {true, ExamKind::ComputerExam, "pushButton_noni"}},
            {ExamKind::PredictedPaper, {true, ExamKind::PredictedPaper, nullptr}},
            {ExamKind::SecretPaper, {true, ExamKind::SecretPaper, nullptr}},
            {ExamKind::VideoComputerExam, {true, ExamKind::VideoComputerExam, nullptr}},
            {ExamKind::TestSite, {false, ExamKind::TestSite, nullptr}},
            {ExamKind::CircledPaper, {true, ExamKind::CircledPaper, nullptr}},
        };
        QVERIFY2(pages.count(kind), "a kind of exam whose report page the test does not know");
        const ReportPage reportPage = pages.at(kind);

        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        const int recordsBefore = recordCount(kind);
        QPointer<ComputerExamForm> w = openSynthetic({{1, QStringLiteral("单选"), {1, 1, 1, 1}, QStringLiteral("B")},
                                                     {11, QStringLiteral("判断"), {1}, QStringLiteral("A")},
                                                     {10, QStringLiteral("填空"), {1}, QStringLiteral("脾")},
                                                     {12, QStringLiteral("简答"), {1}, QStringLiteral("要点")},
                                                     {2, QStringLiteral("单选二"), {1, 1, 1}, QStringLiteral("C")}},
                                                    kind);
        w->viewer()->setExamKind(kind);
        // Three right, one wrong; the yes/no question right.
        for (const QString &token : QStringLiteral("=B n =B n =B n =C n y").split(QLatin1Char(' ')))
            step(w, token);
        auto *yesNo = qobject_cast<YNCellForm *>(w->viewer()->cell());
        QVERIFY(yesNo);
        yesNo->optionButton(0)->click();
        step(w, QStringLiteral("n"));
        step(w, QStringLiteral("y"));
        // The fill-in typed as its answer reads, and a written answer: neither is judged.
        for (const QString &typed : {QStringLiteral("脾"), QStringLiteral("肝主疏泄")}) {
            auto *text = qobject_cast<TextAnswerCell *>(w->viewer()->cell());
            QVERIFY2(text, qPrintable(typed));
            QKeyEvent word(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(text->answerBox(), &word);
            step(w, QStringLiteral("n"));
            step(w, QStringLiteral("y"));
        }
        // The last section is left unanswered.
        QVERIFY(ExamFixture::takeRuleMessages().isEmpty());
        QCOMPARE(w->currentSection(), 4);
        step(w, QStringLiteral("s"));
        step(w, QStringLiteral("ok"));
        QVERIFY(w->scoreDialog());
        const QString handedIn = w->scoreDialog()->contentText();
        QCOMPARE(toldCounts(handedIn), (QList<int>{10, 4, 1, 3, 2}));
        // Pictures for a person to look at: set EXAM_SHOT_DIR.
        const QString shots = qEnvironmentVariable("EXAM_SHOT_DIR");
        if (!shots.isEmpty())
            w->scoreDialog()->grab().save(shots + QStringLiteral("/hand-in-%1.png").arg(toStored(kind)));
        QVERIFY(TestSupport::waitUntil([&] { return recordCount(kind) == recordsBefore + 1; }));
        destroy(w);
        const QString key = ExamFixture::scalar(QStringLiteral("select max(Key) from ConfigTable where V2 = ?"),
                                                {QString::number(toStored(kind))})
                                .toString();
        QVERIFY(!key.isEmpty());

        QString shown;
        if (!reportPage.exists) {
            const BankResult<LearningRecordReport> record = SqliteClass::getSqliteClass()->settings().learningRecordReport(key);
            QVERIFY2(record, qPrintable(record.error()));
            shown = plainText(LearnReportWidget::scoreLine(record->counts).value_or(QString()));
        } else {
            LearnReportWidget page;
            page.resize(910, 466);
            page.show();
            page.setType(reportPage.type);
            if (reportPage.button)
                page.findChild<QPushButton *>(QLatin1String(reportPage.button))->click();
            auto *list = page.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
            QVERIFY(TestSupport::waitUntil([&] { return !page.isLoading() && list->rowCount() > 0; }));
            int row = -1;
            for (int i = 0; i < list->rowCount(); ++i) {
                auto *cell = qobject_cast<LearnReportCell *>(list->cellWidget(i, 0));
                if (cell && cell->key() == key)
                    row = i;
            }
            QVERIFY2(row >= 0, "the record is not listed");
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualRect(list->model()->index(row, 0)).center());
            auto *line = page.findChild<QLabel *>(QStringLiteral("label_question"));
            QVERIFY(TestSupport::waitUntil([&] { return !page.isLoading() && !line->text().isEmpty(); }));
            shown = plainText(line->text());
            if (!shots.isEmpty())
                page.grab().save(shots + QStringLiteral("/learning-report-%1.png").arg(toStored(kind)));
        }
        QCOMPARE(toldCounts(shown), toldCounts(handedIn));
        QCOMPARE(shown, QStringLiteral("总题：10 正确：4 错误：1 未做：3 主观题：2"));
    }

    void letterKeysAnswerMatching_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("answer"); // recorded for the sub-question shown
        QTest::addColumn<AnswerState>("state");
        QTest::newRow("right letter") << "C" << "C" << AnswerState::Right;
        QTest::newRow("wrong letter") << "A" << "A" << AnswerState::Wrong;
        QTest::newRow("no such option") << "K" << "" << AnswerState::NotAnswered;
    }
    void letterKeysAnswerMatching()
    {
        QFETCH(QString, keys);
        QFETCH(QString, answer);
        QFETCH(AnswerState, state);
        QPointer<ComputerExamForm> w = openSynthetic({{7, QStringLiteral("配伍"), {3}, QStringLiteral("C")}});
        TestSupport::drainEvents(); // laid out
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        step(w, QStringLiteral("c0.1")); // the second sub-question of the group
        TestSupport::drainEvents(); // shown and laid out
        for (const QChar key : keys)
            WindowKeys::click(w, Qt::Key(Qt::Key_A + (key.unicode() - 'A')));
        QCOMPARE(w->section(0).questions.at(1).questions.at(0).userAnswer, answer);
        QCOMPARE(w->section(0).questions.at(1).questions.at(0).userStatus, state);
        QCOMPARE(w->section(0).questions.at(0).questions.at(0).userAnswer, QString());
        QCOMPARE(w->answeredCount(), state != AnswerState::NotAnswered ? 1 : 0);
        auto *matching = qobject_cast<B1CellForm *>(w->viewer()->cell());
        QVERIFY(matching);
        QCOMPARE(matching->rows().first()->answerBox()->currentText(),
                 answer.isEmpty() ? AnswerRules::matchingPlaceholder() : answer);
        // Once the paper is handed in, letters change nothing.
        step(w, QStringLiteral("s"));
        step(w, QStringLiteral("ok"));
        step(w, QStringLiteral("c0.1"));
        TestSupport::drainEvents(); // laid out
        WindowKeys::click(w, Qt::Key_E);
        QCOMPARE(w->section(0).questions.at(1).questions.at(0).userAnswer, answer);
        destroy(w);
    }

    // The window opens centred in the screen's room and at most that size: on a 600 px high
    // screen every button, the clock, the count and both progress bars are on the screen, not
    // cut by the window's edge; the answer card and the question scroll. A screen with room to
    // spare gives it its first size.
    void opensInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1078x600") << QRect(0, 0, 1078, 600) << QSize(1024, 600);
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 768) << QSize(1024, 700);
        QTest::newRow("1366x768 less a 30 px panel on top") << QRect(0, 30, 1366, 738) << QSize(1024, 700);
        QTest::newRow("1024x600") << QRect(0, 0, 1024, 600) << QSize(1024, 600);
        QTest::newRow("second screen 1280x560") << QRect(1920, 40, 1280, 560) << QSize(1024, 560);
    }
    void opensInsideTheScreen()
    {
        QFETCH(QRect, room);
        QFETCH(QSize, size);
        ScreenRoom::overrideForTests(room);
        auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
        QPointer<ComputerExamForm> w = openSynthetic(rulePaper());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCoreApplication::processEvents();
        QCOMPARE(w->size(), size);
        QVERIFY(room.contains(w->frameGeometry()));
        QVERIFY(qAbs(w->frameGeometry().center().x() - room.center().x()) <= 1);
        QVERIFY(qAbs(w->frameGeometry().center().y() - room.center().y()) <= 1);
        for (const char *name : {"btn_last", "btn_next", "pushButton_calculator", "pushButton_help", "btn_submit", "btn_min", "btn_max",
                                 "btn_close", "label_time", "progress_time", "label_question_count",
                                 "progress_question_count", "label_2", "label_3", "cardWidget", "widget_cellform"}) {
            auto *control = w->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY2(control && control->isVisible(), name);
            // Whole inside each of its parents up to the window, and so on the screen.
            for (QWidget *c = control; c != w; c = c->parentWidget()) {
                const QRect inParent(c->pos(), c->size());
                QVERIFY2(c->parentWidget()->rect().contains(inParent),
                         qPrintable(QStringLiteral("%1: %2 at %3,%4 %5x%6 outside its parent %7x%8")
                                        .arg(QLatin1String(name), c->objectName())
                                        .arg(inParent.x()).arg(inParent.y()).arg(inParent.width()).arg(inParent.height())
                                        .arg(c->parentWidget()->width()).arg(c->parentWidget()->height())));
            }
            QVERIFY2(room.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())), name);
        }
        // The buttons of the band do not cover its texts.
        const QRect seat = w->findChild<QWidget *>(QStringLiteral("label_3"))->geometry();
        QVERIFY(!seat.intersects(w->findChild<QWidget *>(QStringLiteral("btn_min"))->geometry()));
        // The last button of the card can be scrolled to.
        auto *card = w->findChild<QWidget *>(QStringLiteral("cardWidget"))->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        QVERIFY(card);
        AnswerCardGrid *grid = w->cell(w->sectionCount() - 1)->grid();
        QTRY_COMPARE_WITH_TIMEOUT(grid->height(), grid->sizeHint().height(), TestSupport::kWaitGuardMs); // laid out
        QCoreApplication::processEvents();
        const QRect button = grid->buttonRect(grid->count() - 1);
        const QPoint middle = grid->mapTo(card->widget(), button.center());
        card->ensureVisible(middle.x(), middle.y(), button.width() / 2 + 1, button.height() / 2 + 1);
        QCoreApplication::processEvents();
        const QRect last(grid->mapTo(card->viewport(), button.topLeft()), button.size());
        QVERIFY(card->viewport()->rect().contains(last));
        destroy(w);
    }

    void closingAsksWhileAnswersWouldBeLost_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("how"); // the window's close, its close button, or Esc
        for (const char *how : {"close", "button", "Esc"}) {
            QTest::addRow("nothing answered, %s", how) << "" << false << how;
            QTest::addRow("a choice answered, %s", how) << "=B" << true << how;
            QTest::addRow("a short answer typed, %s", how) << "S0 S1 S2 S3 t:要点" << true << how;
            QTest::addRow("handed in, %s", how) << "=B s ok" << false << how;
        }
    }
    void closingAsksWhileAnswersWouldBeLost()
    {
        QFETCH(QString, script);
        QFETCH(bool, asks);
        QFETCH(QString, how);
        ExamFixture::DemoBank bank; // a paper handed in saves its record
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        QPointer<ComputerExamForm> w = openSynthetic(rulePaper());
        for (const QString &token : expand(script).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            step(w, token);
        ExamFixture::takeRuleMessages();
        if (w->scoreDialog())
            w->scoreDialog()->close();
        const int answered = w->answeredCount();
        if (how == QLatin1String("close")) {
            w->close();
        } else if (how == QLatin1String("button")) {
            auto *button = w->findChild<QPushButton *>(QStringLiteral("btn_close"));
            QVERIFY(button && button->isVisible());
            button->click();
        } else {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowActive(w));
            // Esc is the close button's key: the button shows the press, then clicks.
            QSignalSpy clicked(w->findChild<QPushButton *>(QStringLiteral("btn_close")), &QPushButton::clicked);
            WindowKeys::click(w, Qt::Key_Escape);
            QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, TestSupport::kWaitGuardMs);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!asks) {
            QVERIFY(w.isNull());
            return;
        }
        QVERIFY(w && w->isVisible());
        QVERIFY(ExamWindowFlag::isOpen());
        QPointer<ExamTipDialog> question = w->quitDialog();
        QVERIFY(question && question->isVisible());
        QCOMPARE(question->contentText(), QStringLiteral("考试尚未交卷，退出后本次考试的答案将全部丢失，也不会记入学习报告。确定要退出吗？"));
        // A second close does not stack a second question.
        w->close();
        QCOMPARE(w->quitDialog(), question.data());
        // Cancelled: the exam goes on with its answers.
        question->clickCancel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->answeredCount(), answered);
        QVERIFY(!w->isSubmitted());
        // Confirmed: the window goes, and with it the answers, as the question says: nothing of
        // them reaches the bank or a learning record.
        const int records = recordCount(ExamKind::ComputerExam);
        const QString answersBefore = bankAnswers();
        w->close();
        QVERIFY(w->quitDialog() && w->quitDialog() != question.data());
        w->quitDialog()->clickConfirm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QVERIFY(!ExamWindowFlag::isOpen());
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(recordCount(ExamKind::ComputerExam), records);
        QCOMPARE(bankAnswers(), answersBefore);
    }

    void submitListsUnansweredAndScores()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        const int before = recordCount(ExamKind::SimulatedRoom);
        QPointer<ComputerExamForm> w = openSynthetic(
            {{1, QStringLiteral("单选"), {1, 1, 1}, QStringLiteral("B")}, {6, QStringLiteral("多选"), {1, 1}, QStringLiteral("AC")}},
            ExamKind::SimulatedRoom);
        step(w, QStringLiteral("=B")); // right
        step(w, QStringLiteral("n"));
        step(w, QStringLiteral("=C")); // wrong
        step(w, QStringLiteral("n"));
        step(w, QStringLiteral("s"));
        QVERIFY(w->submitDialog());
        // The question on screen is listed with the others not answered.
        QCOMPARE(w->submitDialog()->contentText(), QStringLiteral("您有3题没有选择答案（第3、4、5题）。确定要提交试卷吗？"));
        w->submitDialog()->clickCancel();
        QVERIFY(!w->isSubmitted());
        step(w, QStringLiteral("s"));
        step(w, QStringLiteral("ok"));
        QVERIFY(w->isSubmitted());
        QVERIFY(!w->isClockRunning()); // the clock stops on submit
        QVERIFY(w->scoreDialog());
        QCOMPARE(w->scoreDialog()->contentText(), QStringLiteral("本次共5题\n正确：1题  错误：1题  未答：3题"));
        QCOMPARE(w->cell(0)->labelState(0), CardColour::Blue);
        QCOMPARE(w->cell(0)->labelState(1), CardColour::Orange);
        QCOMPARE(w->cell(0)->labelState(2), CardColour::Grey);
        QCOMPARE(w->cell(1)->labelState(0), CardColour::Grey);
        // The legend names the four colours of a handed-in card.
        QLabel *legend = w->findChild<QWidget *>(QStringLiteral("cardWidget"))->findChild<QLabel *>(QStringLiteral("label"));
        QVERIFY(SeenColours::showsPictureExactly(legend->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                                                 QImage(QStringLiteral(":/machine/images/machine/ic_card_status2.png"))));
        QVERIFY(w->viewer()->isAnswerShown());
        QTRY_COMPARE_WITH_TIMEOUT(recordCount(ExamKind::SimulatedRoom), before + 1, TestSupport::kWaitGuardMs);  // saved on a thread of its own
        QCOMPARE(ExamFixture::scalar(QStringLiteral("select V4 from ConfigTable where V2 = '1' order by Key desc")).toString(),
                 QStringLiteral("5/1/3/0"));

        // Submitting again only says so.
        step(w, QStringLiteral("s"));
        bool told = false;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<MyMessageBox *>(top))
                told = told || (box->isVisible() && box->message() == QStringLiteral("您已经提交过了。"));
        }
        QVERIFY(told);
        w->receiveDialog3(0);
        QCOMPARE(w->scoreCount(), 1);
        QCOMPARE(recordCount(ExamKind::SimulatedRoom), before + 1);

        // After submit every move is free.
        step(w, QStringLiteral("c0.0"));
        QCOMPARE(w->currentSection(), 0);
        step(w, QStringLiteral("c1.1"));
        QCOMPARE(w->currentSection(), 1);
        step(w, QStringLiteral("p"));
        step(w, QStringLiteral("p"));
        QCOMPARE(w->currentSection(), 0);
        QCOMPARE(w->currentQuestion(), 2);
        step(w, QStringLiteral("n"));
        QCOMPARE(w->currentSection(), 1);
        QCOMPARE(w->currentQuestion(), 0);
        QVERIFY(ExamFixture::takeRuleMessages().isEmpty());
        // Colours stay those of the result.
        QCOMPARE(w->cell(0)->labelState(1), CardColour::Orange);
        // An out-of-range card click is ignored.
        w->receiveComputerExam(7, 0, QStringLiteral("1"));
        w->receiveComputerExam(0, 99, QStringLiteral("1"));
        QCOMPARE(w->currentSection(), 1);
        destroy(w);
    }

    void clockToTheLimit()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        const int before = recordCount(ExamKind::ComputerExam);
        QPointer<ComputerExamForm> w = openSynthetic({{1, QStringLiteral("单选"), {1, 1}, QStringLiteral("B")}}, ExamKind::ComputerExam, 2);
        QCOMPARE(w->timeLimit(), 5400);
        QCOMPARE(w->timeText(), QStringLiteral("考试时间：01:30:00      已用时间：00:00:00"));
        QVERIFY(w->isClockRunning());
        for (int i = 0; i < 3661; ++i)
            w->receiveTimeOut();
        QCOMPARE(w->timeText(), QStringLiteral("考试时间：01:30:00      已用时间：01:01:01"));
        QCOMPARE(w->findChild<QProgressBar *>(QStringLiteral("progress_time"))->value(), 3661);
        // A submit question open at the limit does not hold the paper back.
        step(w, QStringLiteral("=B"));
        step(w, QStringLiteral("s"));
        QPointer<ExamTipDialog> question = w->submitDialog();
        QVERIFY(question);
        for (int i = 3661; i < 5400; ++i)
            w->receiveTimeOut();
        QVERIFY(w->isSubmitted());
        QVERIFY(!w->isClockRunning());
        QCOMPARE(w->remainingSeconds(), 0);
        QCOMPARE(w->timeText(), QStringLiteral("考试时间：01:30:00      已用时间：01:30:00"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(question.isNull());
        QCOMPARE(w->scoreDialog()->contentText(), QStringLiteral("本次共2题\n正确：1题  错误：0题  未答：1题"));
        w->receiveTimeOut();
        w->receiveDialog3(0);
        QCOMPARE(w->scoreCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(recordCount(ExamKind::ComputerExam), before + 1, TestSupport::kWaitGuardMs);  // saved on a thread of its own
        destroy(w);
    }

    void clockText_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00:00:00";
        QTest::newRow("59 s") << 59 << "00:00:59";
        QTest::newRow("a minute") << 60 << "00:01:00";
        QTest::newRow("3661 s") << 3661 << "01:01:01";
        QTest::newRow("90 minutes") << 5400 << "01:30:00";
        QTest::newRow("two hours") << 7200 << "02:00:00";
    }
    void clockText()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(ComputerExamForm::clockText(seconds), text);
    }

    void helpShowsTheSectionsDescription()
    {
        QPointer<ComputerExamForm> w = openSynthetic(rulePaper());
        w->on_pushButton_help_clicked();
        QPointer<HelpDialog> first = w->helpDialog();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->typeDescription(), QStringLiteral("单选的说明"));
        w->on_pushButton_help_clicked(); // a second help replaces the first
        QVERIFY(first.isNull());
        QVERIFY(w->helpDialog()->isVisible());
        destroy(w);
    }

    void caseTypesMoveBack_data()
    {
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("five types") << QList<int>{1, 3, 4, 6, 7} << QList<int>{1, 7, 3, 6, 4};
        QTest::newRow("one case type") << QList<int>{1, 3, 6} << QList<int>{1, 6, 3};
        QTest::newRow("case type last") << QList<int>{1, 4} << QList<int>{1, 4};
        QTest::newRow("single") << QList<int>{3} << QList<int>{3};
    }
    void caseTypesMoveBack()
    {
        QFETCH(QList<int>, types);
        QFETCH(QList<int>, expected);
        QVector<ExamSectionData> sections;
        for (int t : types)
            sections << ExamFixture::section(t, QString::number(t));
        ComputerExamForm::moveCaseTypesBack(sections);
        QList<int> order;
        for (const ExamSectionData &s : qAsConst(sections))
            order << s.queTypeId;
        QCOMPARE(order, expected);
    }

    void kindsOverTheDemoBank_data()
    {
        QTest::addColumn<ExamKind>("kind");
        QTest::addColumn<QString>("opener"); // "talk:level", "paper:name", "secret:name", "tag:name", "simulated"
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("sections");

        QTest::newRow("0 computer-based, level 2") << ExamKind::ComputerExam << "talk:2" << "人机对话"
                                                   << QStringList{"单项选择题（A1型题）", "配伍题（B1型题）", "案例分析题（A4型题）"};
        QTest::newRow("0 computer-based, level 0") << ExamKind::ComputerExam << "talk:0" << "人机对话"
                                                   << QStringList{"多选题（X型题）", "案例分析题（A4型题）"};
        QTest::newRow("1 simulated") << ExamKind::SimulatedRoom << "simulated" << "模拟考场" << QStringList{"A1型题", "A3型题"};
        QTest::newRow("2 predicted") << ExamKind::PredictedPaper << "paper:考前预测卷（一）" << "押题版"
                                     << QStringList{"A1型题", "A2型题", "判断题", "X型题", "B1型题", "A3型题"};
        QTest::newRow("3 secret") << ExamKind::SecretPaper << "secret:密卷（一）" << "密卷版"
                                  << QStringList{"A1型题", "A2型题", "X型题", "B1型题", "填空题", "判断题"};
        QTest::newRow("4 computer-based, video bank") << ExamKind::VideoComputerExam << "talk:2" << "人机对话" << QStringList{"单项选择题（A1型题）"};
        QTest::newRow("5 key points") << ExamKind::TestSite << "tag:五行生克乘侮" << "考点" << QStringList{"A1型题", "A2型题"};
        QTest::newRow("6 circled") << ExamKind::CircledPaper << "paper:考前圈题卷（一）" << "圈题"
                                     << QStringList{"A1型题", "A2型题", "X型题", "B1型题", "填空题", "判断题"};
    }
    void kindsOverTheDemoBank()
    {
        QFETCH(ExamKind, kind);
        QFETCH(QString, opener);
        QFETCH(QString, title);
        QFETCH(QStringList, sections);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        // The simulated exam draws from the chosen chapters only.
        QVERIFY(SqliteClass::getSqliteClass()->execSql(QStringLiteral("update tCate set choose = '1'")).ok());

        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> w = ComputerExamForm::openWindow(refusal);
        QVERIFY(w);
        QVERIFY(ExamWindowFlag::isOpen());
        const QString argument = opener.section(QLatin1Char(':'), 1);
        auto idOf = [](const QString &statement, const QString &name) {
            return ExamFixture::scalar(statement, {name}).toInt();
        };
        if (opener.startsWith(QLatin1String("talk"))) {
            w->startComputerExam(argument.toInt(), kind);
        } else if (opener == QLatin1String("simulated")) {
            QVector<ExamSectionData> input;
            // Type, caption and count of each chosen section (99: no such type in the bank).
            const struct {
                int type;
                const char *caption;
                int count;
            } chosen[] = {{1, "A1型题", 5}, {3, "A3型题", 2}, {99, "A3型题", 5}};
            for (const auto &c : chosen) {
                ExamSectionData s = ExamFixture::section(c.type, QString::fromUtf8(c.caption));
                s.count = c.count;
                input << s;
            }
            w->startSimulatedExam(input);
        } else if (opener.startsWith(QLatin1String("paper"))) {
            w->startPaperExam(idOf(QStringLiteral("select cateId from ytCate where cateName = ?"), argument), kind);
        } else if (opener.startsWith(QLatin1String("secret"))) {
            w->startSecretPaperExam(idOf(QStringLiteral("select cateId from mjCate where cateName = ?"), argument), kind);
        } else {
            w->startTestSiteExam(idOf(QStringLiteral("select tId from kTags where tagName = ?"), argument), kind);
        }
        QCOMPARE(w->windowTitle(), title);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
        QStringList captions;
        for (int i = 0; i < w->sectionCount(); ++i)
            captions << w->section(i).caption;
        QCOMPARE(captions, sections);
        QVERIFY(w->totalCount() > 0);
        QCOMPARE(w->timeLimit(), opener == QLatin1String("talk:2") ? 5400 : 7200);
        QCOMPARE(w->cell(0)->labelText(0), QStringLiteral("1"));
        QVERIFY(w->paperDialog() && w->paperDialog()->isVisible());
        QCOMPARE(w->viewer()->examKind(), (kind == ExamKind::PredictedPaper || kind == ExamKind::SecretPaper || kind == ExamKind::TestSite
                                            || kind == ExamKind::CircledPaper)
                                               ? std::optional<ExamKind>(kind)
                                               : std::nullopt);
        if (kind == ExamKind::SimulatedRoom) {
            // Two case groups drawn, each numbered as a whole.
            const QuestionRecords cases = w->section(1).questions;
            QVERIFY(!cases.isEmpty());
            for (const MainQuestion &q : cases)
                QCOMPARE(q.queTypeId, 3);
        }

        // Every question of the paper answered in its cell: the bank's questions and journal stay
        // as they were (a paper's ids are those of its own table), and every cell took its answer.
        const QString before = bankAnswers();
        const QMap<AnswerRules::CellKind, int> answered = answerEveryQuestion(w, kind);
        QCOMPARE(bankAnswers(), before);
        for (int s = 0; s < w->sectionCount(); ++s)
            QVERIFY2(answered.value(AnswerRules::cellKindForType(w->section(s).queTypeId)) > 0,
                     qPrintable(w->section(s).caption));

        // A second window is refused while this one is open.
        QPointer<ComputerExamForm> second = ComputerExamForm::openWindow(refusal);
        QVERIFY(second.isNull());
        QVERIFY(refusal && refusal->isVisible());
        QCOMPARE(ExamFixture::messageOf(refusal), QStringLiteral("不能同时打开两个考试窗口。"));
        delete refusal;
        destroy(w);
        QVERIFY(!ExamWindowFlag::isOpen());
    }

    void emptyPaper_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("statement"); // run on the bank first
        QTest::newRow("secret paper without groups") << "secret" << "没有在数据库中获取到题目。" << "";
        QTest::newRow("level outside 0 to 2") << "talk" << "没有在数据库中获取到题目。" << "";
        QTest::newRow("simulated, types absent") << "simulated" << "没有您想要的题，请到模拟考场重新勾选。" << "";
        // A paper that cannot be read is told as such, not as a paper without questions.
        QTest::newRow("secret paper, its groups not read")
            << "secret" << QStringLiteral("试卷未能从题库中读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。") << "alter table mjCateList rename to mjCateListGone";
        QTest::newRow("computer-based exam, its questions not read")
            << "talk2" << QStringLiteral("试卷未能从题库中读出：题库中的数据读取出错，请重新打开题库后再试；若一再出现，请使用“数据修复”修复题库。") << "alter table tQue rename to tQueGone";
    }
    void emptyPaper()
    {
        QFETCH(QString, opener);
        QFETCH(QString, message);
        QFETCH(QString, statement);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        if (!statement.isEmpty())
            QVERIFY(DataFixture::exec(statement));
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> w = ComputerExamForm::openWindow(refusal);
        if (opener == QLatin1String("secret")) {
            w->startSecretPaperExam(987654, ExamKind::SecretPaper);
        } else if (opener == QLatin1String("talk")) {
            w->startComputerExam(5, ExamKind::ComputerExam);
        } else if (opener == QLatin1String("talk2")) {
            w->startComputerExam(2, ExamKind::ComputerExam);
        } else {
            w->startSimulatedExam({ExamFixture::section(99, QStringLiteral("无此题型"))});
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
        QPointer<MyMessageBox> box = w->emptyPaperBox();
        QVERIFY(box && box->isVisible());
        QCOMPARE(ExamFixture::messageOf(box), message);
        QVERIFY(w->isVisible());
        box->findChild<QPushButton *>(QStringLiteral("pushButton_save"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), TestSupport::kWaitGuardMs);
        QVERIFY(!ExamWindowFlag::isOpen());
    }

    void closeWhileLoading()
    {
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> w = ComputerExamForm::openWindow(refusal);
        w->startComputerExam(2, ExamKind::ComputerExam);
        QVERIFY(w->isLoading());
        destroy(w);
        QVERIFY(!ExamWindowFlag::isOpen());
        // The data layer answers at once afterwards.
        QVERIFY(ExamFixture::scalar(QStringLiteral("select count(*) from tQue")).toInt() > 0);
    }

    // A letter that answers the question shown leaves its stem in view: in the smallest room, on
    // the demo paper, a question taller than the area (a stem with a picture over its options)
    // answered by A shows its stem from its first line as before, and the option chosen.
    void letterKeepsTheStemInView_data()
    {
        QTest::addColumn<QRect>("room");
        QTest::newRow("1078x600") << QRect(0, 0, 1078, 600);
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 768);
    }
    void letterKeepsTheStemInView()
    {
        QFETCH(QRect, room);
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        ScreenRoom::overrideForTests(room);
        auto restore = qScopeGuard([] { ScreenRoom::overrideForTests(QRect()); });
        FocusFrame::install();
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> w = ComputerExamForm::openWindow(refusal);
        w->startComputerExam(2, ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
        w->paperDialog()->clickConfirm();
        w->paperDialog()->clickConfirm();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(TestSupport::waitUntil([&w] { return QApplication::activeWindow() == w; }));
        int tall = 0; // questions met taller than the area they are shown in
        for (int i = 0; i < 55; ++i) { // within the first section (60 questions)
            TestSupport::drainEvents();
            auto *choice = qobject_cast<QuestionCellForm *>(w->viewer()->cell());
            QVERIFY(choice);
            auto *stem = choice->findChild<QLabel *>(QStringLiteral("textEdit_title"));
            QVERIFY(stem);
            auto *area = w->viewer()->findChild<QScrollArea *>();
            QVERIFY(area);
            if (choice->height() > area->viewport()->height())
                ++tall;
            WindowKeys::click(w, Qt::Key_A);
            TestSupport::drainEvents();
            QCOMPARE(choice->userAnswer().simplified(), QStringLiteral("A"));
            const QString where = QStringLiteral("question %1: stem shown %2 of %3 px")
                                      .arg(i + 1)
                                      .arg(stem->visibleRegion().boundingRect().height())
                                      .arg(stem->height());
            QVERIFY2(stem->visibleRegion().boundingRect() == stem->rect(), qPrintable(where));
            QWidget *option = choice->optionOfLetter(Qt::Key_A);
            QVERIFY2(option->visibleRegion().boundingRect() == option->rect(), qPrintable(QStringLiteral("question %1: option A").arg(i + 1)));
            WindowKeys::click(w, Qt::Key_Right);
            QTRY_COMPARE_WITH_TIMEOUT(w->currentQuestion(), i + 1, TestSupport::kWaitGuardMs);
        }
        if (room.height() <= 600)
            QVERIFY2(tall > 0, "no question taller than its area met");
        destroy(w);
    }

    void demoExamAsANewUser()
    {
        // Open, answer, look at the card, submit and find the saved report.
        ExamFixture::DemoBank bank;
        QVERIFY2(bank.isOpen(), qPrintable(bank.error()));
        QPointer<MyMessageBox> refusal;
        QPointer<ComputerExamForm> w = ComputerExamForm::openWindow(refusal);
        w->resize(1024, 700);
        w->startComputerExam(2, ExamKind::ComputerExam);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isLoading(), 20000);
        w->paperDialog()->clickConfirm();
        w->paperDialog()->clickConfirm();
        for (int i = 0; i < 6; ++i) {
            step(w, QStringLiteral("=A"));
            step(w, QStringLiteral("n"));
        }
        QCoreApplication::processEvents();
        const QString folder = TestSupport::shotFolder();
        QVERIFY(w->grab().save(QDir(folder).filePath(QStringLiteral("exam-in-progress.png"))));
        QCOMPARE(w->answeredCount(), 6);

        const int before = recordCount(ExamKind::ComputerExam);
        step(w, QStringLiteral("s"));
        // The seventh question, on screen and not answered, is listed first.
        QVERIFY2(w->submitDialog()->contentText().contains(QStringLiteral("（第7、8、9、10、")), qPrintable(w->submitDialog()->contentText()));
        QVERIFY(w->submitDialog()->grab().save(QDir(folder).filePath(QStringLiteral("exam-submit-question.png"))));
        step(w, QStringLiteral("ok"));
        QVERIFY(w->scoreDialog()->grab().save(QDir(folder).filePath(QStringLiteral("exam-score.png"))));
        QVERIFY(w->grab().save(QDir(folder).filePath(QStringLiteral("exam-submitted.png"))));
        QTRY_COMPARE_WITH_TIMEOUT(recordCount(ExamKind::ComputerExam), before + 1, TestSupport::kWaitGuardMs);  // saved on a thread of its own
        const BankResult<QVector<LearningRecord>> records =
            SqliteClass::getSqliteClass()->settings().learningRecordsOfKind(ExamKind::ComputerExam);
        QVERIFY2(records, qPrintable(records.error()));
        QVERIFY(!records->isEmpty());
        destroy(w);
    }

    // The answer card by keys: Tab reaches a section's buttons with the frame on the first,
    // the arrows move the frame (Down past the last row on to the next section), and Return
    // shows the framed button's question, as a click does.
    void answerCardByKeys_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("window active") << true;
        QTest::newRow("no window active") << false;
    }
    void answerCardByKeys()
    {
        QFETCH(bool, active);
        FocusFrame::install();
        QPointer<ComputerExamForm> w = openSynthetic({{1, QStringLiteral("单选"), QVector<int>(7, 1).toList(), QStringLiteral("B")},
                                                     {6, QStringLiteral("多选"), {1, 1}, QStringLiteral("ACD")}});
        TestSupport::drainEvents();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (!active) {
            QApplication::setActiveWindow(nullptr);
            QCoreApplication::processEvents();
        }
        AnswerCardGrid *first = w->cell(0)->grid();
        AnswerCardGrid *second = w->cell(1)->grid();
        for (int i = 0; i < 40 && w->focusWidget() != first; ++i)
            WindowKeys::click(w, Qt::Key_Tab);
        QCOMPARE(w->focusWidget(), first);
        PaintedParts *buttons = PaintedParts::of(first);
        QVERIFY(buttons);
        QCOMPARE(buttons->count(), 7);
        QCOMPARE(buttons->text(6), QStringLiteral("7"));
        QCOMPARE(buttons->focused(), 0);
        const auto framedAt = [&](AnswerCardGrid *grid, int index) {
            const QRect r = grid->buttonRect(index);
            const QImage shot = grid->grab().toImage();
            return shot.pixelColor(r.left() + 1, r.center().y()) == FocusFrame::colour()
                && shot.pixelColor(r.left(), r.center().y()) == FocusFrame::edgeColour();
        };
        QTRY_VERIFY_WITH_TIMEOUT(framedAt(first, 0), TestSupport::kWaitGuardMs);
        // Right twice, Down to the second row, Left: question 7 (index 6), then Up to 2.
        WindowKeys::click(w, Qt::Key_Right);
        WindowKeys::click(w, Qt::Key_Right);
        QCOMPARE(buttons->focused(), 2);
        QCOMPARE(w->currentQuestion(), 0); // the arrows move in the card, not the question
        WindowKeys::click(w, Qt::Key_Down);
        QCOMPARE(buttons->focused(), 6); // the nearest of the second row
        QTRY_VERIFY_WITH_TIMEOUT(framedAt(first, 6), TestSupport::kWaitGuardMs);
        WindowKeys::click(w, Qt::Key_Return);
        QCOMPARE(w->currentQuestion(), 6);
        QCOMPARE(w->cell(0)->labelState(6), CardColour::Orange);
        WindowKeys::click(w, Qt::Key_Up);
        QCOMPARE(buttons->focused(), 1);
        WindowKeys::click(w, Qt::Key_Space);
        QCOMPARE(w->currentQuestion(), 1);
        QCOMPARE(w->cell(0)->labelState(1), CardColour::Orange);
        // Down past the last row: the next section's buttons, in the column nearest.
        WindowKeys::click(w, Qt::Key_Down);
        WindowKeys::click(w, Qt::Key_Down);
        QCOMPARE(w->focusWidget(), second);
        QCOMPARE(PaintedParts::of(second)->focused(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(framedAt(second, 1), TestSupport::kWaitGuardMs);
        WindowKeys::click(w, Qt::Key_Up);
        QCOMPARE(w->focusWidget(), first);
        QCOMPARE(buttons->focused(), 6);
        destroy(w);
    }

    // The calculator by keys from the exam: 2 opens it with the keys; 7*6 and Return show 42
    // whatever key was clicked before; Esc closes it and the exam has the keys again (also
    // with no window active, as on an X server without a window manager).
    void calculatorByKeys_data()
    {
        QTest::addColumn<bool>("active");
        QTest::newRow("window active") << true;
        QTest::newRow("no window active") << false;
    }
    void calculatorByKeys()
    {
        QFETCH(bool, active);
        FocusFrame::install();
        QPointer<ComputerExamForm> w = openSynthetic(rulePaper());
        w->calculator()->setPrograms({}); // our own calculator
        TestSupport::drainEvents();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (!active) {
            QApplication::setActiveWindow(nullptr);
            QCoreApplication::processEvents();
        }
        WindowKeys::click(w, Qt::Key_2); // the shortcut shows the press briefly first
        QTRY_VERIFY_WITH_TIMEOUT(w->calculator()->ownWindow() && w->calculator()->ownWindow()->isVisible(), TestSupport::kWaitGuardMs);
        QPointer<CalculatorWindow> calculator = w->calculator()->ownWindow();
        if (active)
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), calculator.data(), TestSupport::kWaitGuardMs);
        for (const char key : QByteArray("7*6"))
            WindowKeys::click(calculator, key);
        WindowKeys::click(calculator, Qt::Key_Return);
        QCOMPARE(calculator->display(), QStringLiteral("42"));
        QVERIFY(!FocusFrame::framedControl(calculator)); // no key of it takes the focus
        // A key clicked before: Return still is "=".
        for (QPushButton *button : calculator->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("C") || button->text() == QLatin1String("6"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        WindowKeys::click(calculator, Qt::Key_Plus);
        WindowKeys::click(calculator, Qt::Key_1);
        WindowKeys::click(calculator, Qt::Key_Return);
        QCOMPARE(calculator->display(), QStringLiteral("7"));
        QCOMPARE(w->currentQuestion(), 0); // no key reached the exam
        WindowKeys::click(calculator, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!calculator, TestSupport::kWaitGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), w.data(), TestSupport::kWaitGuardMs);
        WindowKeys::click(w, Qt::Key_Right);
        QTRY_COMPARE_WITH_TIMEOUT(w->currentQuestion(), 1, TestSupport::kWaitGuardMs);
        destroy(w);
    }
};

QTEST_MAIN(TestExamWindow)
#include "tst_examwindow.moc"
