#pragma once
// What the two free-text cells share (fill-in-the-blank and short answer/case): the question
// with the type's explanation and the group text, a text box for the user's answer, and a
// "显示答案" button that opens the correct answer and the analysis and records a non-empty
// answer as answered but not judged. Favourite and note as in every cell.
//
// In the exam window (setExamData) the cell belongs to the exam: it shows the paper's number,
// no "显示答案", favourite or note button, and writes nothing anywhere. The question's id means
// something only with the table it came from (a paper's own table, say), so nothing of the
// bank's record of that id is touched. What is typed is reported as it is typed
// (sendAnswerState: answered without a judgement, or not answered when only blanks are left)
// and the exam window keeps it; the correct answer shows only after showAnswer(), once the
// paper is handed in, which also locks the box.
//
// Keys: Tab leaves the one-line box of a fill-in question (Shift+Tab goes back); in the
// multi-line box of a written answer Tab types a tab, Ctrl+Tab leaves it (the usual way out of
// a multi-line text box) and Shift+Tab (or Ctrl+Shift+Tab) goes back.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "cells/CellMode.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "core/Records.h"

class NoteDialog;
class QLabel;
class QPushButton;
class QEvent;
class QTextEdit;

class TextAnswerCell : public QWidget
{
    Q_OBJECT
public:
    void setFindText(const QString &keyword);
    // Search, or practice for any other mode (the exam fills through setExamData).
    void setData(int number, const MainQuestion &group, CellMode mode);
    // Exam fill: the paper's number text before the question, the kept answer in the box; the
    // error report only on a predicted paper (as the choice cell), never of a written answer.
    void setExamData(std::optional<ExamKind> examKind, const QString &numberText, int number, const MainQuestion &group);
    // Opens the correct answer and the analysis without recording; in the exam it also locks
    // the box (the paper is in).
    void showAnswer();
    // Exam: answered without a judgement when the box holds more than blanks, else not
    // answered. Elsewhere: not answered (the cell never judges).
    AnswerState getState() const;

    CellMode mode() const { return m_mode; }
    bool isSearchMode() const { return m_mode == CellMode::Search; }
    bool isAnswerShown() const;
    QTextEdit *answerBox() const { return m_w.answer; }
    int questionId() const { return m_queId; }

    // Practice: what the box holds, and whether it holds a typed answer that is not recorded
    // (more than blanks, and not the answer last recorded or loaded). restoreTypedAnswer puts
    // such a text back into a new cell of the same question.
    QString typedAnswer() const;
    bool hasUnrecordedAnswer() const;
    void restoreTypedAnswer(const QString &text);

signals:
    void sendAnswerState(int id, AnswerState state, QString answer);

public slots:
    void on_pushButton_showanswer_clicked();
    void on_pushButton_mark_clicked();
    void receiveNoteButton(bool checked);
    void receiveSaveNote(QString str);

protected:
    enum class Kind { Blank, FreeText };
    // The form's widgets the shared code works on.
    struct Widgets {
        QLabel *id = nullptr;
        QLabel *typeText = nullptr;
        QLabel *title = nullptr;
        QTextEdit *answer = nullptr;
        QLabel *rightAnswer = nullptr;
        QLabel *prompt = nullptr;
        QPushButton *showAnswer = nullptr;
        QPushButton *mark = nullptr;
        QPushButton *note = nullptr;
        QPushButton *error = nullptr;
    };

    // The widgets of a form that names them as the text cells' forms do.
    template <typename Form>
    static Widgets widgetsOf(Form *ui)
    {
        Widgets w;
        w.id = ui->label_id;
        w.typeText = ui->textEdit_questiontypename;
        w.title = ui->textEdit_title;
        w.answer = ui->textEdit_answer;
        w.rightAnswer = ui->label_rightAnswer;
        w.prompt = ui->textEdit_prompt;
        w.showAnswer = ui->pushButton_showanswer;
        w.mark = ui->pushButton_mark;
        w.note = ui->pushButton_note;
        w.error = ui->pushButton_error;
        return w;
    }

    TextAnswerCell(Kind kind, QWidget *parent);
    ~TextAnswerCell() override;
    // Called by the subclass right after its form is built.
    void attachForm(const Widgets &widgets);

    QString questionText() const { return m_questionText; }

private:
    // Paints the skin of the theme (followed from attachForm on).
    void applySkin();
    void reportTyping();

    Kind m_kind;
    Widgets m_w;
    CellMode m_mode = CellMode::Practice;
    bool m_reportsTyping = false;
    QString m_recorded; // the answer recorded (or loaded as recorded) for this question
    int m_index = 0;
    int m_queId = 0;
    QString m_questionText;
    QString m_answer;
    QString m_prompt;
    QString m_note;
    bool m_favourite = false;
    QString m_colour = QStringLiteral("85,170,0,255");
    QString m_keyword;
    // The cell's saves in flight, each handed on in its turn when it ends.
    WriteTokens<SavedAnswer> m_answerSaves;
    WriteTokens<SavedFavourite> m_favouriteSaves;
    WriteTokens<SavedNote> m_noteSaves;
    QPointer<NoteDialog> m_noteDialog;
};
