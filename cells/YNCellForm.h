#pragma once
// The display cell of yes/no questions (type 11): a statement judged right or wrong with two
// radio buttons built from its first two options; favourite, note and show-answer buttons of
// a practice cell. Practice (records and shows the answer), search (judges only) and exam
// modes. In exam mode, as the choice cell, it only judges and reports: nothing is shown or
// recorded until showAnswer() once the paper is handed in, which also locks the buttons.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "cells/CellMode.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "core/Records.h"

class NoteDialog;
class QRadioButton;

namespace Ui {
class YNCellForm;
}

class YNCellForm : public QWidget
{
    Q_OBJECT
public:
    explicit YNCellForm(QWidget *parent = nullptr);
    ~YNCellForm() override;

    void setFindText(const QString &text);
    void setIsChecked(bool on);
    // Practice or search fill (an exam is filled by setExamData; Exam here fills as practice).
    void setData(int number, const MainQuestion &group, CellMode mode);
    // Exam fill: the number text before the statement, no favourite, note or show-answer
    // button; a kept answer is selected and judged again.
    void setExamData(const QString &numberText, int number, const MainQuestion &group);
    // Opens the answer and analysis; in exam mode it also locks the buttons (the paper is in).
    void showAnswer();
    // Not answered, wrong or right.
    AnswerState getState() const { return m_state; }

    CellMode mode() const { return m_mode; }
    QRadioButton *optionButton(int index) const;
    bool isAnswerShown() const;
    // A letter key routed by the page (Qt::Key_A the first button shown, Qt::Key_B the second):
    // answers as a click on that button would. False when the cell cannot take it (no such
    // button, or an exam whose answers are shown).
    bool pressLetter(int key);
    // Whether a click or key would be taken now.
    bool acceptsAnswers() const;

signals:
    void sendAnswerState(int id, AnswerState state, QString answer);

public slots:
    void on_radioButton_optionA_clicked(bool checked);
    void on_radioButton_optionB_clicked(bool checked);
    void on_pushButton_showanswer_clicked();
    void on_pushButton_mark_clicked();
    void on_pushButton_error_clicked();
    void receiveNoteButton(bool checked);
    void receiveSaveNote(QString str);

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void answer(const QString &optionName);
    void showAnswerPanel();

    Ui::YNCellForm *ui;
    CellMode m_mode = CellMode::Practice;
    AnswerState m_state = AnswerState::NotAnswered;
    bool m_favourite = false;
    QString m_answer;
    QString m_userAnswer;
    QString m_note;
    int m_queId = 0;
    QString m_prompt;
    QString m_colour = QStringLiteral("85,170,0,255");
    int m_index = 0;
    QString m_nameA;
    QString m_nameB;
    QString m_keyword;
    bool m_showAnswerFlag = true;
    // The cell's saves in flight, each handed on in its turn when it ends.
    WriteTokens<SavedAnswer> m_answerSaves;
    WriteTokens<SavedFavourite> m_favouriteSaves;
    WriteTokens<SavedNote> m_noteSaves;
    QPointer<NoteDialog> m_noteDialog;
};
