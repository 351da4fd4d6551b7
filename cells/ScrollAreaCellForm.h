#pragma once
// The one-question viewer of the record lists, the search page, review by period and the exam
// window: a scroll area that shows one question group in the display cell of its type and
// relays the cell's answers to its owner (sendScrollState).
//
// The viewer shows its own copy of the group, so the caller may drop, replace or change its
// records while a question is shown. Every setQuestion / setExamQuestion replaces the cell;
// the old one is hidden and disconnected at once and deleted later, so a caller may move on
// from inside the cell's own answer signal.
//
// Letter keys A to M (a LetterKeyRouter of the viewer) answer the choice question shown.
//
// List and review pages: setConfigStyle(CellMode::Practice), then
// setQuestion(group, row, CellMode::Practice) per picked row; the search page the same with
// CellMode::Search (after setFindText). The exam window: setConfigStyle(CellMode::Exam),
// setExamKind(kind), setExamQuestion(...) on every move, getState() after each answer,
// showAnswer() once the paper is handed in.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "cells/CellMode.h"
#include "core/Kinds.h"
#include "core/Records.h"
class TextAnswerCell;

namespace Ui {
class ScrollAreaCellForm;
}

class ScrollAreaCellForm : public QWidget
{
    Q_OBJECT
public:
    explicit ScrollAreaCellForm(QWidget *parent = nullptr);
    ~ScrollAreaCellForm() override;

    // Removes the cell shown, if any.
    void clearQuestion();
    // Reads the question colour and font size from Config.ini; the look of the exam window
    // (Exam) or of the pages (Practice, Search).
    void setConfigStyle(CellMode mode);
    void setFindText(QString text);
    void setExamKind(ExamKind kind);
    // index: 0-based position in the owner's list (the cell is numbered index + 1); the mode
    // of the page: Practice (favourites, wrong answers, notes and review) or Search.
    void setQuestion(const MainQuestion &group, int index, CellMode mode);
    void setExamQuestion(const MainQuestion &group, int index, QString number, bool submitted);
    void showAnswer();
    // Not answered, wrong or right of a choice, matching or yes/no cell; of a fill-in or
    // written cell in the exam, answered (without a judgement) or not; not answered for every
    // other cell and when none is shown.
    AnswerState getState();

    // What is shown (for the owner and tests).
    QWidget *cell() const;
    int currentType() const { return m_type; }
    int currentIndex() const { return m_index; }
    bool isAnswerShown() const { return m_answerShown; }
    // The kind set by setExamKind; none before.
    std::optional<ExamKind> examKind() const { return m_examKind; }
    QString findText() const { return m_findText; }
    QString questionColor() const { return m_questionColor; }
    QString fontSize() const { return m_fontSize; }
    // The error report this viewer opened last (cells/ErrorReports.h), while it is open.
    QWidget *lastErrorDialog() const { return m_errorDialog; }

signals:
    void sendScrollState(int id, AnswerState state, QString useranswer);

public slots:
    void receiveScrollState(int id, AnswerState state, QString useranswer);
    void receiveChangeError(int type, int queid, QString queText);

private:
    enum class Use { List, Exam };
    // Builds the cell of the group's type into the layout; null for a type without a cell.
    QWidget *buildCell(Use use, CellMode mode, const QString &number, bool submitted);
    template <typename Cell>
    Cell *placeTextCell(Cell *c, int number, const MainQuestion &group, CellMode mode);
    void placeExamTextCell(TextAnswerCell *c, const QString &numberText, int number, const MainQuestion &group);
    void takeCopy(const MainQuestion &group);

    Ui::ScrollAreaCellForm *ui;
    QString m_questionColor;
    QString m_fontSize;
    int m_type = 0;
    int m_index = 0;
    bool m_answerShown = false;
    std::optional<ExamKind> m_examKind;
    QString m_findText;
    QPointer<QWidget> m_errorDialog;
    MainQuestion m_group; // the copy the cell shows
};
