#pragma once
// The display cell of the choice question types 1, 2, 3, 4 and 6: number, type name, group
// text, question text and one clickable row per option. It judges every click, records the
// answer in practice mode, marks rows right or wrong, shows answer and analysis, keeps the
// question's favourite and note, and reports answers and error reports to its host.
//
// Host protocol: construct without parent, connect sendState / sendChangeError, add to a
// layout, setFindText or setIsChecked, then one fill (setData or setExamData).
// Letter keys reach the cell through the page's LetterKeyRouter (pressLetter).

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "cells/AnswerRules.h"
#include "cells/CellMode.h"
#include "core/BankWriter.h"
#include "core/Kinds.h"
#include "core/Records.h"

class NoteDialog;
class QuestionAnswerCellForm;

namespace Ui {
class QuestionCellForm;
}

class QuestionCellForm : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionCellForm(QWidget *parent = nullptr);
    ~QuestionCellForm() override;

    void setFindText(const QString &keyword);
    void setIsChecked(bool on);

    // Practice or search fill (an exam is filled by setExamData; Exam here fills as practice);
    // true when the question had a stored answer. The cell keeps its own copy of what it shows.
    bool setData(int number, const MainQuestion &group, const QuestionData &question,
                 const QVector<OptionData> &options, CellMode mode);
    // Exam fill for the exam window of a kind (none given: an exam of the question bank); a
    // predicted paper keeps the error-report button.
    void setExamData(std::optional<ExamKind> examKind, const QString &numberText, int number,
                     const MainQuestion &group, const QuestionData &question, const QVector<OptionData> &options);

    // Opens the answer area (correct answer and analysis).
    void showAnswer();
    // Not answered (no row selected), wrong or right.
    AnswerState getState() const { return m_state; }

    // A letter key (Qt::Key_A for the first row ... Qt::Key_M) routed by the page: answers
    // that row as a click would. False when the cell cannot take it (no such row, or an exam
    // whose answers are shown).
    bool pressLetter(int key);
    // The option row a letter key names, null for none.
    QWidget *optionOfLetter(int key) const;
    // Whether a click or key would be taken now.
    bool acceptsAnswers() const;

    CellMode mode() const { return m_mode; }
    AnswerRules::ChoiceMode choiceMode() const { return m_choiceMode; }
    bool isAnswerShown() const { return m_answerShown; }
    int rowCount() const { return m_rows.size(); }
    QuestionAnswerCellForm *row(int index) const { return m_rows.value(index); }
    QString userAnswer() const { return m_userAnswer; }
    int questionId() const { return m_queId; }

signals:
    void sendState(int id, AnswerState state, QString answer);
    void sendChangeError(int titletype, int queid, QString quetext);

public slots:
    void receiveclicked(int row);
    void on_pushButton_mark_clicked(bool checked);
    void on_pushButton_showanswer_clicked();
    void receiveNoteButton(bool checked);
    void receiveSaveNote(QString str);
    void on_pushButton_error_clicked();

protected:
    // The options' table: Up and Down choose an option row, Return or Space answer it as a click.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    void clearRows();
    void buildRows(const QVector<OptionData> &options, bool examRule);
    void clickAnswer(int row);
    AnswerState judge();
    void restoreAnswer();
    QStringList optionNames() const;

    Ui::QuestionCellForm *ui;
    CellMode m_mode = CellMode::Practice;
    int m_index = 0;
    QList<QuestionAnswerCellForm *> m_rows;
    AnswerRules::ChoiceMode m_choiceMode = AnswerRules::ChoiceMode::Single;
    bool m_favourite = false;
    QString m_answer;
    QString m_userAnswer;
    QString m_note;
    int m_queId = 0;
    QString m_questionText;
    QString m_prompt;
    QString m_colour = QStringLiteral("85,170,0,255");
    QString m_keyword;
    AnswerState m_state = AnswerState::NotAnswered;
    bool m_showAnswerFlag = true;
    bool m_answerShown = false;
    int m_errorTitleType = 0;
    // The cell's saves in flight, each handed on in its turn when it ends.
    WriteTokens<SavedAnswer> m_answerSaves;
    WriteTokens<SavedFavourite> m_favouriteSaves;
    WriteTokens<SavedNote> m_noteSaves;
    QPointer<NoteDialog> m_noteDialog;
};
