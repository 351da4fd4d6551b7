#pragma once
// What the two free-text cells share (fill-in-the-blank and short answer/case): the question
// with the type's explanation and the group text, a text box for the user's answer, and a
// "显示答案" button that opens the correct answer and the analysis and records a non-empty
// answer as answered but not judged. Favourite and note as in every cell.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "cells/CellMode.h"
#include "core/Kinds.h"

class MainQuestion;
class NoteDialog;
class QLabel;
class QPushButton;
class QTextEdit;

class TextAnswerCell : public QWidget
{
    Q_OBJECT
public:
    void setColor(const QString &colour);
    void setFindText(const QString &keyword);
    // Search, or practice for any other mode.
    void setData(int number, MainQuestion *group, CellMode mode);

    // From now on every change of the typed answer is reported (sendAnswerState: answered with
    // a text, not answered when only blanks are left) without recording anything: the exam
    // window keeps the answer and counts the question as answered.
    void reportTypedAnswers();

    bool isSearchMode() const { return m_search; }
    bool isAnswerShown() const;
    QTextEdit *answerBox() const { return m_w.answer; }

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

    int questionId() const { return m_queId; }
    QString questionText() const { return m_questionText; }

private:
    Kind m_kind;
    Widgets m_w;
    bool m_search = false;
    bool m_reportsTyping = false;
    int m_index = 0;
    int m_queId = 0;
    QString m_questionText;
    QString m_answer;
    QString m_prompt;
    QString m_note;
    bool m_favourite = false;
    QString m_colour = QStringLiteral("85,170,0,255");
    QString m_keyword;
    QPointer<NoteDialog> m_noteDialog;
};
