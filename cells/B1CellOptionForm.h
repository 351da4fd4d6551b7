#pragma once
// One sub-question row of the matching cell: its text, the drop-down list of option letters,
// its answer area and its own show-answer, favourite, note and error-report buttons. It
// judges, records (practice mode) and reports its own sub-question.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "cells/CellMode.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "core/Records.h"

class NoteDialog;
class QComboBox;

namespace Ui {
class B1CellOptionForm;
}

class B1CellOptionForm : public QWidget
{
    Q_OBJECT
public:
    explicit B1CellOptionForm(QWidget *parent = nullptr);
    ~B1CellOptionForm() override;

    // Appends the option letters after the placeholder and keeps the show-answer flag.
    void setOptions(const QStringList &letters, bool showAnswerFlag);
    void setFindText(const QString &keyword);
    // The row's fill (as B1CellForm::setData).
    void setData(std::optional<ExamKind> examKind, const QString &numberText, int number, const QuestionData &question,
                 CellMode mode);
    // Opens the answer area; in exam mode it also locks the drop-down list (the paper is in).
    void showAnswer();

    // Picks the option of this letter (Qt::Key_A for the first letter of the list ...) as the
    // drop-down list would; false when the list has no such letter or is locked.
    bool pressLetter(int key);
    bool acceptsAnswers() const;

    AnswerState state() const { return m_state; }
    int questionId() const { return m_queId; }
    bool isAnswerShown() const;
    QComboBox *answerBox() const;

signals:
    void sendAnswerState(int id, AnswerState state, QString answer);
    void sendChangeError(int titletype, int queid, QString quetext);

public slots:
    void on_pushButton_showanswer_clicked();
    void on_pushButton_mark_clicked();
    void on_pushButton_error_clicked();
    void receiveNoteButton(bool checked);
    void receiveSaveNote(QString str);
    void receiveIndexChange(QString answer);

private slots:
    void receiveIndexChanged(int index);

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    Ui::B1CellOptionForm *ui;
    int m_queId = 0;
    QString m_answer;
    QString m_prompt;
    QString m_questionText;
    QString m_note;
    bool m_favourite = false;
    int m_number = 0;
    CellMode m_mode = CellMode::Practice;
    int m_errorFlag = 0;
    AnswerState m_state = AnswerState::NotAnswered;
    bool m_showAnswerFlag = true;
    bool m_restoring = false;
    QString m_keyword;
    QString m_colour = QStringLiteral("85,170,0,255");
    // The cell's saves in flight, each handed on in its turn when it ends.
    WriteTokens<SavedAnswer> m_answerSaves;
    WriteTokens<SavedFavourite> m_favouriteSaves;
    WriteTokens<SavedNote> m_noteSaves;
    QPointer<NoteDialog> m_noteDialog;
};
