// The one-question host: the cell of every question type, one cell at a time, the relayed
// answers, the exam path (submitted answers shown, the answer flag), getState / showAnswer
// per type, the styles read from Config.ini, error reports, and that it shows its own copy of
// the question (the caller may free its records, or move on inside the cell's own signal).

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "core/Kinds.h"
#include "SeenColours.h"
#include "widgets/AnswerCell_QLabel.h"
#include "cells/B1CellForm.h"
#include "cells/B1CellOptionForm.h"
#include "cells/BLANKCellForm.h"
#include "cells/ErrorReports.h"
#include "BankFixture.h"
#include "CellFixture.h"
#include "dataservices/FeedbackDialog.h"
#include "Practice2Fixture.h"
#include "cells/QuestionAnswerCellForm.h"
#include "cells/QuestionCellForm.h"
#include "core/Records.h"
#include "cells/WrittenAnswerCellForm.h"
#include "cells/ScrollAreaCellForm.h"
#include "ShellFixtures.h"
#include "ShellTestTools.h"
#include "shell/StudyApplication.h"
#include "cells/YNCellForm.h"
#include "EventWait.h"

using namespace CellFixture;
using ShellFixtures::ProgramFolder;

namespace {
const QString kColour = QStringLiteral("95,182,2,255");

int groupId(const QString &name)
{
    const Groups &g = groups();
    const QMap<QString, int> ids = {{"single", g.single},       {"multi", g.multi},         {"shared", g.shared},
                                    {"matching", g.matching},   {"blank", g.blank},         {"yesNo", g.yesNo},
                                    {"freeText", g.freeText},   {"unknown", g.unknown},     {"pictures", g.pictures}};
    return ids.value(name);
}

QList<QWidget *> cellsIn(ScrollAreaCellForm *host)
{
    QList<QWidget *> cells;
    auto *layout = host->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_add"));
    for (int i = 0; i < layout->count(); ++i)
        cells << layout->itemAt(i)->widget();
    return cells;
}

void clickRow(QuestionCellForm *cell, int row)
{
    auto *label = cell->row(row)->findChild<AnswerCell_QLabel *>(QStringLiteral("label_text"));
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

QList<int> selectedRows(QuestionCellForm *cell)
{
    QList<int> rows;
    for (int i = 0; i < cell->rowCount(); ++i) {
        if (cell->row(i)->selected())
            rows << i;
    }
    return rows;
}

bool answerAreaShown(QWidget *cell)
{
    auto *area = cell->findChild<QWidget *>(QStringLiteral("widget_answer"));
    return area && area->isVisible();
}
} // namespace

class tst_OneQuestionHost : public QObject
{
    Q_OBJECT

    BankFixture::TemplateBank m_bank{CellFixture::buildTemplate};
    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<ScrollAreaCellForm> m_host;

    ScrollAreaCellForm *host(CellMode mode = CellMode::Practice)
    {
        m_host.reset(new ScrollAreaCellForm);
        m_host->setConfigStyle(mode);
        m_host->resize(700, 600);
        m_host->show();
        return m_host.get();
    }

private slots:
    void initTestCase()
    {
        Practice2Fixture::initTest();
        QVERIFY2(m_bank.build(), qPrintable(m_bank.error()));
    }

    void init()
    {
        m_program.reset(new ProgramFolder);
        QVERIFY(m_program->writeConfig({}));
        QVERIFY2(m_bank.openCopy(), qPrintable(m_bank.error()));
    }

    void cleanup()
    {
        m_host.reset();
        for (FeedbackDialog *d : ShellTestTools::topLevels<FeedbackDialog>(false))
            delete d;
        Practice2Fixture::runDeferredDeletes();
        m_program.reset();
    }

    void cellPerType_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("cellClass");
        QTest::newRow("type 1 single choice") << "single" << "QuestionCellForm";
        QTest::newRow("type 6 multiple choice") << "multi" << "QuestionCellForm";
        QTest::newRow("type 3 shared stem") << "shared" << "QuestionCellForm";
        QTest::newRow("type 7 matching") << "matching" << "B1CellForm";
        QTest::newRow("type 10 blank") << "blank" << "BLANKCellForm";
        QTest::newRow("type 11 yes/no") << "yesNo" << "YNCellForm";
        QTest::newRow("type 12 short answer") << "freeText" << "WrittenAnswerCellForm";
        QTest::newRow("type 5 without cell") << "unknown" << "";
    }

    // Each type in its cell, in the list and in the exam use; a type without a cell leaves
    // the host empty; every call leaves one cell at most.
    void cellPerType()
    {
        QFETCH(QString, group);
        QFETCH(QString, cellClass);
        ScrollAreaCellForm *h = host();
        MainQuestion record = loadGroup(groupId(group));
        QVERIFY(record.cateListId > 0);
        for (int round = 0; round < 2; ++round) {
            if (round == 0)
                h->setQuestion(record, 4, CellMode::Practice);
            else
                h->setExamQuestion(record, 4, QStringLiteral("5"), false);
            const QList<QWidget *> cells = cellsIn(h);
            QCOMPARE(h->currentIndex(), 4);
            if (cellClass.isEmpty()) {
                QVERIFY(cells.isEmpty());
                QVERIFY(!h->cell());
                QCOMPARE(h->getState(), AnswerState::NotAnswered);
                h->showAnswer();
                QVERIFY(cellsIn(h).isEmpty());
            } else {
                QCOMPARE(cells.size(), 1);
                QCOMPARE(QString::fromLatin1(cells.first()->metaObject()->className()), cellClass);
                QTRY_VERIFY_WITH_TIMEOUT(cells.first()->isVisible(), TestSupport::kWaitGuardMs);
            }
            QCOMPARE(h->currentType(), record.queTypeId);
        }
        Practice2Fixture::runDeferredDeletes();
        QCOMPARE(h->findChildren<QWidget *>(QRegularExpression("Form$"), Qt::FindDirectChildrenOnly).size(), 0);
        const int cellWidgets = h->findChild<QWidget *>("scrollAreaWidgetContents")->findChildren<QWidget *>(
                                    QString(), Qt::FindDirectChildrenOnly).size();
        QCOMPARE(cellWidgets, cellClass.isEmpty() ? 0 : 1);
    }

    // Two calls leave exactly one cell, the second; the first is gone once the events ran.
    void twoCallsOneCell()
    {
        ScrollAreaCellForm *h = host();
        MainQuestion first = loadGroup(groupId("single"));
        MainQuestion second = loadGroup(groupId("yesNo"));
        h->setQuestion(first, 0, CellMode::Practice);
        QPointer<QWidget> firstCell = h->cell();
        h->setQuestion(second, 1, CellMode::Practice);
        QCOMPARE(cellsIn(h).size(), 1);
        QVERIFY(qobject_cast<YNCellForm *>(h->cell()));
        QVERIFY(firstCell && firstCell->isHidden());
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!firstCell);
        h->clearQuestion();
        QVERIFY(cellsIn(h).isEmpty());
        QCOMPARE(h->currentType(), 0);
        QCOMPARE(h->getState(), AnswerState::NotAnswered);
    }

    // The host shows its own copy: the caller changes or drops its record and the cell keeps
    // working as filled (answering, the error report, the note button).
    void callerDropsItsRecord()
    {
        ScrollAreaCellForm *h = host();
        QSignalSpy states(h, &ScrollAreaCellForm::sendScrollState);
        MainQuestion record = loadGroup(groupId("single"));
        const int queId = record.questions.first().queId;
        h->setQuestion(record, 2, CellMode::Practice);
        record.questions.first().answer = QStringLiteral("D"); // the caller's record, not the cell's
        record = MainQuestion();
        auto *cell = qobject_cast<QuestionCellForm *>(h->cell());
        QVERIFY(cell);
        clickRow(cell, 1); // B, the right answer
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.last().at(0).toInt(), 2);
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Right);
        QCOMPARE(states.last().at(2).toString(), QStringLiteral(" B"));
        QCOMPARE(userStatus(queId), QStringLiteral("3"));
        QCOMPARE(h->getState(), AnswerState::Right);

        // The matching cell too.
        MainQuestion matching = loadGroup(groupId("matching"));
        h->setQuestion(matching, 3, CellMode::Practice);
        matching = MainQuestion();
        auto *b1 = qobject_cast<B1CellForm *>(h->cell());
        QVERIFY(b1);
        b1->rows().first()->answerBox()->setCurrentText(QStringLiteral("A"));
        QVERIFY(BankFixture::settleWrites());
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Right);
        QCOMPARE(h->getState(), AnswerState::Right);
    }

    // An owner that moves on to the next question from inside the answer signal (as an exam
    // window may) deletes nothing under the cell that is still emitting.
    void moveOnInsideTheSignal()
    {
        ScrollAreaCellForm *h = host(CellMode::Exam);
        MainQuestion first = loadGroup(groupId("single"));
        MainQuestion second = loadGroup(groupId("multi"));
        int moves = 0;
        connect(h, &ScrollAreaCellForm::sendScrollState, this, [&](int, AnswerState, QString) {
            ++moves;
            h->setExamQuestion(second, 1, QStringLiteral("2"), false);
        });
        h->setExamQuestion(first, 0, QStringLiteral("1"), false);
        clickRow(qobject_cast<QuestionCellForm *>(h->cell()), 0);
        QCOMPARE(moves, 1);
        Practice2Fixture::runDeferredDeletes();
        QCOMPARE(cellsIn(h).size(), 1);
        QCOMPARE(qobject_cast<QuestionCellForm *>(h->cell())->questionId(), second.questions.first().queId);
    }

    // An owner that drops its group and moves on from inside the report of an answer restored
    // while the group's cell is being filled (the rows of a matching group hold the answers the
    // exam window kept) is safe too: the cell is filled from a copy of its own.
    void moveOnWhileFilling()
    {
        ScrollAreaCellForm *h = host(CellMode::Exam);
        MainQuestion matching = loadGroup(groupId("matching"));
        QCOMPARE(matching.questions.size(), 2);
        for (QuestionData &question : matching.questions)
            question.userAnswer = QStringLiteral("C");
        const MainQuestion single = loadGroup(groupId("single"));
        int moves = 0;
        connect(h, &ScrollAreaCellForm::sendScrollState, this, [&](int, AnswerState, QString) {
            if (moves++ > 0)
                return;
            matching = MainQuestion(); // the owner drops the group shown
            h->setExamQuestion(single, 1, QStringLiteral("2"), false);
        });
        h->setExamQuestion(matching, 0, QStringLiteral("1"), false);
        QCOMPARE(moves, 1);
        Practice2Fixture::runDeferredDeletes();
        QCOMPARE(cellsIn(h).size(), 1);
        auto *cell = qobject_cast<QuestionCellForm *>(h->cell());
        QVERIFY(cell);
        QCOMPARE(cell->questionId(), single.questions.first().queId);
        QCOMPARE(h->currentIndex(), 1);
    }

    // The exam window: answers are not recorded in choice cells; once handed in, the shown
    // question shows the answers given and the right answer, and so does every later one.
    void examPath()
    {
        ScrollAreaCellForm *h = host(CellMode::Exam);
        h->setExamKind(ExamKind::ComputerExam);
        MainQuestion single = loadGroup(groupId("single"));
        MainQuestion multi = loadGroup(groupId("multi"));
        const int singleId = single.questions.first().queId;
        QSignalSpy states(h, &ScrollAreaCellForm::sendScrollState);

        h->setExamQuestion(single, 0, QStringLiteral("1"), false);
        auto *cell = qobject_cast<QuestionCellForm *>(h->cell());
        QCOMPARE(cell->mode(), CellMode::Exam);
        QVERIFY(!answerAreaShown(cell));
        clickRow(cell, 2); // C, wrong
        QCOMPARE(states.last().at(2).toString(), QStringLiteral(" C"));
        QCOMPARE(h->getState(), AnswerState::Wrong);
        QCOMPARE(userStatus(singleId), QStringLiteral("0")); // nothing written in the exam
        // The exam window keeps the answer in its record.
        single.questions.first().userAnswer = states.last().at(2).toString();
        multi.questions.first().userAnswer = QStringLiteral(" A C");

        // Handed in: the submitted answers with the right answer.
        h->setExamQuestion(single, 0, QStringLiteral("1"), true);
        cell = qobject_cast<QuestionCellForm *>(h->cell());
        QVERIFY(h->isAnswerShown());
        QVERIFY(cell->isAnswerShown());
        QCOMPARE(selectedRows(cell), QList<int>{2});
        QCOMPARE(h->getState(), AnswerState::Wrong);
        QVERIFY(cell->findChild<QLabel *>("label_rightAnswer")->text().contains("B"));
        QVERIFY(!cell->acceptsAnswers());
        // The next question shows its answer through the flag, without "submitted".
        h->setExamQuestion(multi, 1, QStringLiteral("2"), false);
        cell = qobject_cast<QuestionCellForm *>(h->cell());
        QVERIFY(cell->isAnswerShown());
        QCOMPARE(selectedRows(cell), QList<int>({0, 2}));
        QCOMPARE(h->getState(), AnswerState::Right);
    }

    void examPathOtherCells()
    {
        ScrollAreaCellForm *h = host(CellMode::Exam);
        QSignalSpy states(h, &ScrollAreaCellForm::sendScrollState);
        MainQuestion matching = loadGroup(groupId("matching"));
        h->setExamQuestion(matching, 0, QStringLiteral("1"), false);
        auto *b1 = qobject_cast<B1CellForm *>(h->cell());
        QCOMPARE(b1->mode(), CellMode::Exam);
        b1->rows().first()->answerBox()->setCurrentText(QStringLiteral("B"));
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Wrong);
        QCOMPARE(h->getState(), AnswerState::Wrong);
        h->setExamQuestion(matching, 0, QStringLiteral("1"), true);
        b1 = qobject_cast<B1CellForm *>(h->cell());
        QVERIFY(b1->rows().first()->isAnswerShown());

        // Yes/no runs in exam mode as the choice cell does: it judges and reports, and shows
        // nothing before the paper is handed in.
        MainQuestion yesNo = loadGroup(groupId("yesNo"));
        h->setExamQuestion(yesNo, 2, QStringLiteral("3"), false);
        auto *yn = qobject_cast<YNCellForm *>(h->cell());
        QCOMPARE(yn->mode(), CellMode::Exam);
        states.clear();
        yn->optionButton(0)->click();
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Right);
        QCOMPARE(h->getState(), AnswerState::Right);
        QVERIFY(!yn->isAnswerShown());
        // Handed in: the answer shows and the buttons are locked.
        h->setExamQuestion(yesNo, 2, QStringLiteral("3"), true);
        yn = qobject_cast<YNCellForm *>(h->cell());
        QVERIFY(yn->isAnswerShown());
        QVERIFY(!yn->optionButton(0)->isEnabled());
        QCOMPARE(h->getState(), AnswerState::NotAnswered); // the window keeps the answers; this group holds none
        QCOMPARE(userStatus(yesNo.questions.first().queId), QStringLiteral("0")); // the exam records nothing itself

        MainQuestion blank = loadGroup(groupId("blank"));
        h->setExamQuestion(blank, 3, QStringLiteral("4"), false);
        auto *blankCell = qobject_cast<BLANKCellForm *>(h->cell());
        QVERIFY(!blankCell->isSearchMode());
        QCOMPARE(blankCell->mode(), CellMode::Exam);
        states.clear();
        blankCell->answerBox()->setPlainText(QStringLiteral("甲"));
        // What is typed reaches the exam window, which counts it as answered (never judged);
        // nothing is shown or written before the paper is handed in.
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.last().at(1).value<AnswerState>(), AnswerState::Answered);
        QCOMPARE(states.last().at(2).toString(), QStringLiteral("甲"));
        QCOMPARE(h->getState(), AnswerState::Answered);
        blankCell->on_pushButton_showanswer_clicked();
        QVERIFY(!blankCell->isAnswerShown());
        QCOMPARE(userStatus(blank.questions.first().queId), QStringLiteral("0"));
        h->showAnswer();
        QVERIFY(blankCell->isAnswerShown());
        QVERIFY(blankCell->answerBox()->isReadOnly());
        QCOMPARE(cellsIn(h).size(), 1);
    }

    // Search mode: the keyword reaches the cell, matching cells run in mode 2, the others in
    // their search mode; the list pages use mode 0.
    void searchMode()
    {
        ScrollAreaCellForm *h = host();
        h->setFindText(QStringLiteral("功能"));
        QCOMPARE(h->findText(), QStringLiteral("功能"));
        MainQuestion matching = loadGroup(groupId("matching"));
        h->setQuestion(matching, 0, CellMode::Search);
        QCOMPARE(qobject_cast<B1CellForm *>(h->cell())->mode(), CellMode::Search);
        h->setQuestion(matching, 0, CellMode::Practice);
        QCOMPARE(qobject_cast<B1CellForm *>(h->cell())->mode(), CellMode::Practice);

        MainQuestion single = loadGroup(groupId("single"));
        h->setQuestion(single, 0, CellMode::Search);
        auto *cell = qobject_cast<QuestionCellForm *>(h->cell());
        QCOMPARE(cell->mode(), CellMode::Search);
        QVERIFY(cell->findChild<QLabel *>("textEdit_title")->text().contains("<font color=\"#FF0000\">功能</font>"));
        clickRow(cell, 1);
        QCOMPARE(userStatus(single.questions.first().queId), QStringLiteral("0")); // search records nothing

        MainQuestion yesNo = loadGroup(groupId("yesNo"));
        h->setQuestion(yesNo, 0, CellMode::Search);
        QCOMPARE(qobject_cast<YNCellForm *>(h->cell())->mode(), CellMode::Search);
        MainQuestion freeText = loadGroup(groupId("freeText"));
        h->setQuestion(freeText, 0, CellMode::Search);
        QVERIFY(qobject_cast<WrittenAnswerCellForm *>(h->cell())->isSearchMode());
    }

    // getState and showAnswer leave the free-text cells alone; the yes/no cell is judged.
    void stateAndAnswerByType()
    {
        ScrollAreaCellForm *h = host();
        MainQuestion yesNo = loadGroup(groupId("yesNo"));
        h->setQuestion(yesNo, 0, CellMode::Practice);
        auto *yn = qobject_cast<YNCellForm *>(h->cell());
        yn->optionButton(1)->click();
        QCOMPARE(h->getState(), AnswerState::Wrong); // the yes/no cell reports its judgement (the exam window counts it)
        const bool shownBefore = yn->isAnswerShown();
        h->showAnswer();
        QCOMPARE(yn->isAnswerShown(), shownBefore);
        QCOMPARE(cellsIn(h).size(), 1);

        MainQuestion single = loadGroup(groupId("single"));
        h->setQuestion(single, 0, CellMode::Practice);
        auto *cell = qobject_cast<QuestionCellForm *>(h->cell());
        QVERIFY(!cell->isAnswerShown());
        h->showAnswer();
        QVERIFY(cell->isAnswerShown());
        QVERIFY(h->isAnswerShown());
    }

    void styles_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("font");
        QTest::addColumn<CellMode>("mode");
        QTest::addColumn<QString>("under"); // what is seen under the question's head: a colour, or "through" (the host's page)
        QTest::addColumn<int>("points");
        QTest::newRow("list, no settings") << "" << "" << CellMode::Practice << "through" << 12;
        QTest::newRow("list, settings") << "200,200,200,255" << "15" << CellMode::Practice << "through" << 15;
        QTest::newRow("exam, no settings") << "" << "" << CellMode::Exam << "255,255,255,255" << 12;
        QTest::newRow("exam, settings") << "250,240,230,255" << "14" << CellMode::Exam << "250,240,230,255" << 14;
        QTest::newRow("search") << "250,240,230,255" << "14" << CellMode::Search << "through" << 14;
    }

    void styles()
    {
        QFETCH(QString, colour);
        QFETCH(QString, font);
        QFETCH(CellMode, mode);
        QFETCH(QString, under);
        QFETCH(int, points);
        QMap<QString, QString> settings;
        if (!colour.isEmpty())
            settings.insert("QuestionCell/questioncolor", colour);
        if (!font.isEmpty())
            settings.insert("QuestionCell/questionfont", font);
        QVERIFY(m_program->writeConfig(settings));
        ScrollAreaCellForm h;
        h.resize(500, 300);
        h.setConfigStyle(mode);
        MainQuestion single = loadGroup(groupId("single"));
        h.setQuestion(single, 0, mode);
        h.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h));
        // The question's head is seen in the question colour in the exam; in the lists and the
        // search the host's own white page shows through it, and no frame is drawn round it.
        auto *area = h.findChild<QScrollArea *>("scrollArea");
        const QImage seen = SeenColours::grab(area);
        const QColor head = seen.pixelColor(300, 10);
        const QColor expected = under == QLatin1String("through") ? QColor(Qt::white) : SeenColours::colour(under);
        QVERIFY2(SeenColours::alike(head, expected, 2), qPrintable(head.name()));
        if (under == QLatin1String("through"))
            QVERIFY(SeenColours::alike(seen.pixelColor(0, 150), Qt::white, 2));
        QCOMPARE(area->font().pointSize(), points);
        QCOMPARE(area->font().family(), QStringLiteral("微软雅黑"));
        QCOMPARE(h.questionColor(), colour.isEmpty() ? QStringLiteral("255,255,255,255") : colour);
        QCOMPARE(h.fontSize(), font.isEmpty() ? QStringLiteral("12") : font);
        QCOMPARE(h.objectName(), QStringLiteral("ScrollAreaCellForm"));
    }

    // Every press of an error button opens a further report; the exam kind 2 marks it.
    void errorReports()
    {
        ScrollAreaCellForm *h = host();
        MainQuestion single = loadGroup(groupId("single"));
        h->setQuestion(single, 0, CellMode::Practice);
        auto *cell = qobject_cast<QuestionCellForm *>(h->cell());
        cell->on_pushButton_error_clicked();
        QPointer<FeedbackDialog> first = qobject_cast<FeedbackDialog *>(h->lastErrorDialog());
        QVERIFY(first && first->isVisible());
        cell->on_pushButton_error_clicked();
        QVERIFY(h->lastErrorDialog() != first.data());
        QVERIFY(first && first->isVisible());
        QCOMPARE(ShellTestTools::topLevels<FeedbackDialog>().size(), 2);
        // The blank cell's visible error button reports too.
        MainQuestion blank = loadGroup(groupId("blank"));
        h->setQuestion(blank, 0, CellMode::Practice);
        qobject_cast<BLANKCellForm *>(h->cell())->on_pushButton_error_clicked();
        QCOMPARE(ShellTestTools::topLevels<FeedbackDialog>().size(), 3);
        // A dialog closed by the user deletes itself.
        first->close();
        Practice2Fixture::runDeferredDeletes();
        QVERIFY(!first);
    }

    // The report form opens centred over the window whose error button asked, wherever that
    // window lies (not where the window manager or the screen's middle would put it).
    void errorReportOverItsWindow_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::newRow("screen's corner") << QRect(0, 0, 700, 500);
        QTest::newRow("moved right and down") << QRect(90, 60, 700, 520);
    }
    void errorReportOverItsWindow()
    {
        QFETCH(QRect, window);
        ScrollAreaCellForm *h = host();
        h->setGeometry(window);
        QVERIFY(QTest::qWaitForWindowExposed(h));
        h->setQuestion(loadGroup(groupId("single")), 0, CellMode::Practice);
        qobject_cast<QuestionCellForm *>(h->cell())->on_pushButton_error_clicked();
        QPointer<FeedbackDialog> report = qobject_cast<FeedbackDialog *>(h->lastErrorDialog());
        QVERIFY(report && report->isVisible());
        const QPoint off = report->frameGeometry().center() - h->frameGeometry().center();
        QVERIFY2(off.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("report at %1,%2 %3x%4, window at %5,%6 %7x%8")
                                .arg(report->x()).arg(report->y()).arg(report->width()).arg(report->height())
                                .arg(h->x()).arg(h->y()).arg(h->width()).arg(h->height())));
        delete report;
    }

    // A program that set no report form: the error button opens nothing (the request is logged).
    void errorReportWithoutAForm()
    {
        ErrorReports::setOpener({});
        ScrollAreaCellForm *h = host();
        MainQuestion single = loadGroup(groupId("single"));
        h->setQuestion(single, 0, CellMode::Practice);
        qobject_cast<QuestionCellForm *>(h->cell())->on_pushButton_error_clicked();
        StudyApplication::installErrorReportForm();
        QVERIFY(!h->lastErrorDialog());
        QVERIFY(ShellTestTools::topLevels<FeedbackDialog>().isEmpty());
        // The program's form again.
        qobject_cast<QuestionCellForm *>(h->cell())->on_pushButton_error_clicked();
        QVERIFY(qobject_cast<FeedbackDialog *>(h->lastErrorDialog()));
    }

    void screenshot()
    {
        ScrollAreaCellForm *h = host();
        MainQuestion shared = loadGroup(groupId("pictures"));
        h->setQuestion(shared, 5, CellMode::Practice);
        QTRY_VERIFY_WITH_TIMEOUT(h->cell()->isVisible(), TestSupport::kWaitGuardMs);
        const QString file = Practice2Fixture::screenshot(h, QStringLiteral("practice2-onequestion.png"));
        QVERIFY(!file.isEmpty());
        QVERIFY(Practice2Fixture::colourCount(file) > 8);
    }
};

QTEST_MAIN(tst_OneQuestionHost)
#include "tst_onequestionhost.moc"
