#pragma once
// One option row of the choice cell: the right/wrong mark, the radio or check-box picture
// and the option text. A click (press and release) on the picture or the text emits
// sendclick with the row's index.

#include <QString>
#include <QWidget>

#include "cells/AnswerRules.h"

namespace Ui {
class QuestionAnswerCellForm;
}

class QuestionAnswerCellForm : public QWidget
{
    Q_OBJECT
public:
    explicit QuestionAnswerCellForm(QWidget *parent = nullptr);
    ~QuestionAnswerCellForm() override;

    // Keeps the option name and shows "%1.%2" (name, text) converted to rich text; returns
    // the height of the last picture of the text (0 without one).
    int setOptionText(const QString &name, const QString &text);
    // 1 selected, 0 not; the picture follows the choice mode.
    void setSelected(int selected);
    // The mark of the row: right and wrong are drawn only with the draw flag (else only
    // remembered); not answered always clears the picture.
    void setMark(AnswerState mark, bool draw);
    void setIndex(int index);
    void setChoiceMode(AnswerRules::ChoiceMode mode);

    int selected() const { return m_selected; }
    AnswerState mark() const { return m_mark; }
    int index() const { return m_index; }
    QString optionName() const { return m_optionName; }
    // The text shown (rich text), for tests and tooltips.
    QString shownText() const;
    // Whether a mark picture is on the row at the moment.
    bool markDrawn() const { return m_markDrawn; }

signals:
    void sendclick(int index);

private:
    void updateIcon();

    Ui::QuestionAnswerCellForm *ui;
    int m_selected = 0;
    int m_index = 0;
    AnswerState m_mark = AnswerState::NotAnswered;
    bool m_markDrawn = false;
    AnswerRules::ChoiceMode m_choiceMode = AnswerRules::ChoiceMode::Single;
    int m_look = -1; // the picture shown: radio off/on, check box off/on (0 to 3)
    QString m_optionName;
};
