#pragma once
// Chapter practice: one section page by page. The header shows the section, its number of
// questions, a ring of the questions answered so far, a running clock, "设置" (practice
// settings) and "返回"; below, one display cell per question of the page; "上一页"/"下一页"
// (or "上一题"/"下一题" for one question per page) turn the pages, and paging past the last
// question opens the section summary.
//
// A fill-in or written answer is recorded only when its "显示答案" is pressed. What is typed
// and not recorded stays with the page while it lives: a question shown again (paging back, a
// new page size) gets its typed text back; leaving the page (返回, or the summary's ways out)
// with typed answers not recorded asks first (leaveQuestion), and the user may stay.
//
// Pages are loaded by requests of the bank reader (core/BankReader.h); a request made while a
// load is under way (or its cells are still being built) is dropped. A delivered page is built,
// shown and the previous page destroyed in slices of a few milliseconds, one per turn of the
// event loop, so the window keeps answering while a long page fills. When the page is destroyed
// during a load, its request goes with it (its result never reaches any page) and its work ends
// on its own thread, not waited for. A long page that is deleted later loses its cells in slices
// before it goes.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/BankReader.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "practice/ReturnQuestionsDialog.h"
#include "widgets/MyMessageBox.h"

class ChoiceDialog;
class LetterKeyRouter;
class InterpretationForm;
class QTimer;
class QuestionConfig;
class ReturnQuestionsDialog;

namespace Ui {
class ChapterPracticePage;
}

class ChapterPracticePage : public QWidget
{
    Q_OBJECT
public:
    explicit ChapterPracticePage(QWidget *parent = nullptr);
    ~ChapterPracticePage() override;

    // Opens the section (from the chapter list or the continue-learning list) at its resume point:
    // the question whose number is the number answered so far.
    void start(const ChapterRow &section, SectionEntry entry, QString categoryName);

    // State for the hosts and tests.
    int sectionId() const { return m_sectionId; }
    // The entry as the page keeps it: LastSection for the last section of its chapter.
    SectionEntry entryKind() const { return m_entry; }
    int total() const { return m_total; }
    int answered() const { return m_answered; }
    int rightCount() const { return m_right; }
    int pageSize() const { return m_pageSize; }
    int firstNumber() const { return m_first; }
    int lastNumber() const { return m_last; }
    // A page, the section's place in its chapter or the summary's counts are being read.
    bool isLoading() const { return m_loading || m_lastSibling.isPending() || m_scoreRead.isPending(); }
    // Deleted later and losing its cells before it goes.
    bool isDismantling() const { return m_dismantling; }
    bool showAnswerFlag() const { return m_showAnswer; }
    QString questionColour() const { return m_questionColour; }
    QString fontSize() const { return m_fontSize; }
    QString pictureName() const { return m_picture; }
    QList<QWidget *> cells() const;
    ReturnQuestionsDialog *summary() const;
    QuestionConfig *configDialog() const { return m_config; }
    InterpretationForm *interpretation() const { return m_interpretation; }
    // The box of the page's messages: made with the first message (a frameless dialog with its
    // pictures, too much to make with every page in the click that opens it), null before.
    MyMessageBox *messageBox() const { return m_messageBox; }
    // Typed fill-in or written answers not recorded, on the page or on pages left.
    bool hasUnrecordedAnswers() const;
    // The question asked before the page is left with such answers (null before the first).
    ChoiceDialog *leaveQuestion() const;
    static QString leaveQuestionText();
    // Runs go once the page may be left: at once without typed, unrecorded answers (true), else
    // after the user confirms leaveQuestion (false; nothing runs when the user stays).
    bool askBeforeLeaving(std::function<void()> go);
    // What a page that replaces this one on the same section keeps (the bank was replaced or
    // synchronised under it): the typed, unrecorded answers, those of the cells shown among
    // them, and the first question shown (0-based).
    struct KeptState {
        QHash<int, QString> typedAnswers;
        int firstRow = 0;
    };
    KeptState keptState();
    // Before start(): the page opens at the kept question instead of its resume point, and the
    // typed answers come back in their cells.
    void keepState(const KeptState &state);

signals:
    // 1 back to the bank, 0 next section. The host deletes the page on it (later).
    void sendQuestionsFormCloseEvent(PracticeExit exit);

public slots:
    void receiveTimeOut();
    void receiveState(int id, AnswerState state, QString answer);
    void receiveQuestionsByCategory(QuestionRecords quelist, int index, int count);
    void receiveChangeError(int titletype, int queid, QString queText);
    void receiveReturnQuestion(PracticeExit exit);
    void receiveQuestionConfigSlot(QString bkname, QString bkcolor, QString fontsize, int count, bool ischecked);
    void on_pushButton_return_clicked();
    void on_pushButton_up_clicked();
    void on_pushButton_down_clicked();
    void on_pushButton_config_clicked();

protected:
    // A page of more cells than one slice builds is taken apart a slice per turn of the event
    // loop when it is deleted later (deleteLater), and deleted once its cells are gone.
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void loadPage(int sectionId, int first, int count);
    void receiveLoadFailure(const BankError &error);
    QWidget *buildCell(const MainQuestion &question, int number, QString numberText, int type);
    QString buttonStyle(const QString &colour) const;
    void showInterpretation();
    void showSummary();
    void openSummary(int right, int wrong);
    void setCaptions();
    void clearCells();
    // One slice of the page's work: builds and shows cells, then destroys the previous page's,
    // until the slice's time is used; the next slice follows in the next turn of the event loop.
    void buildSlice();
    void retireCells();
    void countAnswered();
    void endQuietBuild();
    // Keeps the typed, unrecorded answers of the cells shown (by question id).
    void keepTypedAnswers();
    // Leaves the page (the host is told), after asking when typed answers would be lost.
    void leave(PracticeExit exit);

    struct PendingCell {
        MainQuestion record;
        int number;
    };

    Ui::ChapterPracticePage *ui;
    int m_sectionId = 0;
    int m_total = 0;
    int m_answered = 0;
    int m_right = 0;
    SectionEntry m_entry = SectionEntry::ChapterList;
    QString m_categoryName;
    int m_pageSize = 1;
    QString m_questionColour;
    QString m_fontSize;
    QString m_picture;
    bool m_showAnswer = true;
    int m_first = 0;
    int m_keptFirstRow = -1; // the first question of a page it replaces (keepState)
    bool m_focusNewCell = false; // the keys were in a cell of the page that went
    int m_last = 0;
    int m_hours = 0;
    int m_minutes = 0;
    int m_seconds = 0;
    QString m_skinColour;
    bool m_loading = false;
    bool m_building = false;        // a delivered page whose cells are not all built yet
    bool m_countAfterBuild = false; // an answer state arrived meanwhile
    int m_builtHeight = 0;          // height of the cells built so far of the page being built
    bool m_quietBuild = false;      // the list is not repainted until the build ends
    QList<PendingCell> m_pendingCells; // loaded, their cells not built yet
    QList<QWidget *> m_retiredCells;   // the previous page's cells, hidden, deleted next
    bool m_dismantling = false;        // deleted later: the cells go first, in slices
    QTimer *m_buildTimer = nullptr;
    QTimer *m_timer = nullptr;
    QPointer<MyMessageBox> m_messageBox;
    BankRequest<QuestionPage> m_pageLoad;
    BankRequest<int> m_lastSibling;     // the last section of the chapter
    BankRequest<SectionScore> m_scoreRead; // the summary's counts
    BankRequest<SectionScore> m_doneRead;  // the answered count after an answer
    QuestionConfig *m_config = nullptr;
    InterpretationForm *m_interpretation = nullptr;
    QPointer<QWidget> m_feedback; // the last error report opened
    QPointer<ReturnQuestionsDialog> m_summary;
    QHash<int, QString> m_typedAnswers; // of questions not shown now, by question id
    QPointer<ChoiceDialog> m_leaveQuestion;
    LetterKeyRouter *m_letters = nullptr;
    std::function<void()> m_pendingLeave; // what a confirmed leaveQuestion does
};
