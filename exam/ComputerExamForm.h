#pragma once
// ComputerExamForm: the one exam window, in the look of the national computer-based exam
// (candidate band, one question at a time, button bar, clock and progress strip, answer card).
// Every exam kind runs in it:
//
//   ExamKind (core/Kinds.h)  opener                        paper (core/BankReader.h)
//   ComputerExam        startComputerExam(level, kind)           randomPaper(Main)
//   SimulatedRoom   startSimulatedExam(sections)         simulatedPaper
//   PredictedPaper  startPaperExam(paperId, kind)        fixedPaper(Predicted)
//   SecretPaper     startSecretPaperExam(paperId, kind)  fixedPaper(Secret)
//   VideoComputerExam   startComputerExam(level, kind)           randomPaper(Video)
//   TestSite        startTestSiteExam(tagId, kind)       tagPaper
//   CircledPaper    startPaperExam(paperId, kind)        fixedPaper(Predicted)
//
// Opening (every module): ComputerExamForm::openWindow(refusalBox) refuses a second
// window with "不能同时打开两个考试窗口." in the module's own message box, bringing the open one
// to the front (refuseSecond), and returns null;
// otherwise it returns a new shown window (no parent, deletes itself on close), on which the
// module calls the opener of its kind once.
//
// The paper is drawn by a request of the bank reader; the questions are numbered on the answer
// card as they arrive. Answers stay in memory (the cells run in exam mode). Moves, the submit question
// and the score follow the exam's rules (exam/ExamRules.h: no return to an earlier section, a
// section is left only when complete and confirmed, multiple-choice and case-analysis
// restrictions). At submit, or when the time is up, the paper
// is scored once, the card shows the results, the score dialog opens and the exam's report
// (exam/ExamReport.h, no window) is saved as one learning record with the exam kind as its
// module code. Closing the window with
// answers before submission asks first (quitDialog); they would be lost.
//
// The window is frameless: its band holds the minimise, maximise and close buttons and moves
// it; Esc is the close button's key. It opens centred in the screen's room and at most that
// size (platform/ScreenRoom.h); the question and the answer card scroll.
//
// Its parts lie in files of their own:
// - ComputerExamForm.cpp: the window (one at a time), its band and buttons, the quit question;
// - ComputerExamFormOpening.cpp: the openers, the paper's sections and questions arriving;
// - ComputerExamFormMoves.cpp: moving between the questions, as the rules answer;
// - ComputerExamFormAnswers.cpp: the answers written into the window's records, and their count;
// - ComputerExamFormHandIn.cpp: the clock, the submit question and the score.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

#include "core/BankReader.h"
#include "core/ExamSectionData.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "exam/ExamNumbering.h"
#include "exam/ExamRules.h"
#include "exam/HelpDialog.h"
#include "exam/QuestionTypeTipDialogs.h"
#include "widgets/MyMessageBox.h"

class DesktopCalculator;
class ComputerExamCell;
class QTimer;
class ScrollAreaCellForm;
class ExamReport;
class WaitingForm;

namespace Ui {
class ComputerExamForm;
}

class ComputerExamForm : public QWidget
{
    Q_OBJECT
public:
    explicit ComputerExamForm(QWidget *parent = nullptr);
    ~ComputerExamForm() override;

    // The opening protocol of every module: while an exam window is open, shows the refusal
    // in refusalBox (created on first need, no parent, kept by the module) and returns null;
    // otherwise creates, shows and colours a new window.
    static ComputerExamForm *openWindow(QPointer<MyMessageBox> &refusalBox);
    static QString refusalText();
    // The refusal of a second window: the open one comes to the front (it may lie behind
    // another window) and refusalBox tells why no second one opens.
    static void refuseSecond(QPointer<MyMessageBox> &refusalBox, const QString &colour);


    // Openers: each is called once, right after construction.
    void startComputerExam(int level, ExamKind kind);
    void startSimulatedExam(const QVector<ExamSectionData> &sections);
    void startPaperExam(int paperId, ExamKind kind);
    void startSecretPaperExam(int paperId, ExamKind kind);
    void startTestSiteExam(int tagId, ExamKind kind);

    // Builds the card for a paper of these sections (kept by the window) without loading
    // anything: the questions then arrive through receiveComputerExamQuestion, and paperDrawn
    // ends the paper. The openers use it before they ask the bank reader for the paper.
    void openSections(ExamKind kind, int level, QVector<ExamSectionData> sections);

    // The sections of a computer-based paper of the level (count, type, title, description),
    // titled from the rows of the bank's type table.
    static QVector<ExamSectionData> computerExamSections(int level, const QVector<ExamTypeRow> &types);
    // The paper order of the sections of a fixed paper: case types towards the end.
    static void moveCaseTypesBack(QVector<ExamSectionData> &sections);
    static QString windowTitleOf(ExamKind kind);
    // "hh:mm:ss" of a number of seconds.
    static QString clockText(int seconds);

    // What the window shows (for its owner and tests).
    ExamKind examKind() const { return m_kind; }
    int paperLevel() const { return m_level; }
    bool isLoading() const { return m_loading; }
    int sectionCount() const { return m_sections.size(); }
    // A copy of a section with its records as they stand (an empty section when there is none).
    ExamSectionData section(int index) const { return m_sections.value(index); }
    ComputerExamCell *cell(int index) const { return m_cells.value(index); }
    int currentSection() const { return m_rules.section(); }
    int currentQuestion() const { return m_rules.question(); }
    QString currentNumber() const { return m_numberText; }
    int furthestSection() const { return m_rules.furthest(); }
    bool isSubmitted() const { return m_rules.isSubmitted(); }
    const ExamRules &rules() const { return m_rules; }
    int answeredCount() const { return m_answered; }
    int totalCount() const { return m_total; }
    int timeLimit() const { return m_limit; }
    int remainingSeconds() const { return m_remaining; }
    bool isClockRunning() const;
    QString timeText() const;
    QString questionCountText() const;
    int scoreCount() const { return m_scoreCount; }
    ScrollAreaCellForm *viewer() const;
    DesktopCalculator *calculator() const { return m_calculator; }
    QuestionTypeTipDialog *paperDialog() const { return m_paperDialog; }
    ExamTipDialog *nextSectionDialog() const { return m_nextDialog; }
    ExamTipDialog *submitDialog() const { return m_submitDialog; }
    ExamTipDialog *scoreDialog() const { return m_scoreDialog; }
    // The question asked when the window is closed with answers before submission.
    ExamTipDialog *quitDialog() const { return m_quitDialog; }
    static QString quitQuestionText();
    // What the user is told when the paper could not be read at all, or only in part (with its
    // cause; empty where a damaged bank was offered the repair).
    static QString paperNotReadText(const BankError &error);
    static QString paperReadInPartText(QWidget *page, const BankError &error);
    HelpDialog *helpDialog() const { return m_help; }
    MyMessageBox *emptyPaperBox() const { return m_emptyBox; }

public slots:
    // One list of drawn questions of a type, added to the section of the type.
    void receiveComputerExamQuestion(int type, QuestionRecords list);
    // The paper is drawn whole: the exam starts (or the empty paper is told).
    void paperDrawn();
    void receiveState(int id, AnswerState state, QString answer);
    void receiveComputerExam(int type, int id, QString number);
    void receiveNextSignal(int index);
    void receiveDialog3(int index);
    void receiveTimeOut();

    void on_btn_last_clicked();
    void on_btn_next_clicked();
    void on_btn_submit_clicked();
    void on_pushButton_calculator_clicked();
    void on_pushButton_help_clicked();
    // The window buttons; the close button (and Esc) closes as the window's close does.
    void on_btn_min_clicked();
    void on_btn_max_clicked();
    void on_btn_close_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The paper's drawing ended, whole or (failure) early: the sections without questions go
    // and the exam starts with what was drawn, or the empty paper is told.
    void openPaper(const BankError *failure);
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void beginOpening(ExamKind kind);
    // The paper's request: its questions go to the card as they are drawn.
    void loadPaper(BankRequest<int, DrawnQuestions> paper);
    // The sections of the opened paper as the reader draws them.
    QVector<PaperSection> paperSections() const;
    // A paper of fixed groups (a paper, a secret paper, a tag): every group of each of its types.
    // Its sections (one per type) are read first.
    void openFixedPaper(ExamKind kind, ExamPaperOf of, int id,
                        std::function<BankRequest<int, DrawnQuestions>(const QList<int> &types)> draw);
    // A section of a computer-based paper: so many of a type, titled with the type's name.
    struct ComputerExamRow {
        int count;
        int type;
        const char *format;
    };
    static QList<ComputerExamRow> computerExamRows(int level);
    // Does what the rules answered to a request.
    void apply(const ExamRules::Move &move);
    void askNextSection(int index);
    void showRuleMessage(const QString &text);
    void showQuestion(int section, int id, const QString &number);
    void keepBarAfterQuestion();
    void score();
    void updateQuestionCount();
    // The question at a place of the paper, or null; not to be kept.
    const QuestionData *recordAt(int section, int id) const;
    // Writes the user's answer into the window's own record of the question.
    void writeAnswer(int section, int id, const QString &answer, AnswerState state);

    Ui::ComputerExamForm *ui;
    QString m_colour;

    // The paper: every section opened, and once loaded those with questions. The window owns
    // them and their records; the rules (m_rules) read them here.
    QVector<ExamSectionData> m_sections;
    QList<ComputerExamCell *> m_allCells;
    QList<ComputerExamCell *> m_cells;

    ExamKind m_kind = ExamKind::ComputerExam;
    int m_level = 0;
    QString m_numberText;
    int m_answered = 0;
    int m_total = 0;
    ExamRules m_rules;
    bool m_loading = false;
    int m_scoreCount = 0;

    int m_limit = 7200;
    int m_remaining = 0;
    int m_elapsed = 0;

    ExamNumbering m_numbering;

    BankRequest<int, DrawnQuestions> m_paper;
    // What an opener reads before the paper: the type table's rows (computer-based paper), the
    // types present (simulated exam), the sections of a fixed paper.
    BankRequest<QVector<ExamTypeRow>> m_types;
    BankRequest<QList<int>> m_present;
    BankRequest<QVector<ExamSectionData>> m_fixedSections;
    WaitingForm *m_waiting = nullptr;
    QTimer *m_timer = nullptr;
    ExamReport *m_report = nullptr;
    DesktopCalculator *m_calculator = nullptr;
    QPointer<HelpDialog> m_help;
    QPointer<MyMessageBox> m_emptyBox;
    QPointer<MyMessageBox> m_submittedBox;
    QPointer<QuestionTypeTipDialog> m_paperDialog;
    QPointer<ExamTipDialog> m_nextDialog;
    QPointer<ExamTipDialog> m_submitDialog;
    QPointer<ExamTipDialog> m_scoreDialog;
    QPointer<ExamTipDialog> m_ruleDialog;
    QPointer<ExamTipDialog> m_quitDialog;
    bool m_quitConfirmed = false;
};
