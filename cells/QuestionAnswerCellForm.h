#pragma once
// One option row of the choice cell: the right/wrong mark, the radio or check-box picture
// and the option text. A click (press and release) on the picture or the text emits
// sendclick with the row's index.

#include <QString>
#include <QWidget>

namespace Ui {
class QuestionAnswerCellForm;
}

class QuestionAnswerCellForm : public QWidget
{
    Q_OBJECT
public:
    enum Mark { NoMark = 0, WrongMark = 2, RightMark = 3 };

    explicit QuestionAnswerCellForm(QWidget *parent = nullptr);
    ~QuestionAnswerCellForm() override;

    // Keeps the option name and shows "%1.%2" (name, text) converted to rich text; returns
    // the height of the last picture of the text (0 without one).
    int setOptionText(const QString &name, const QString &text);
    // 1 selected, 0 not; the picture follows the choice mode.
    void setSelected(int selected);
    // Right and wrong are drawn only with the draw flag (else only remembered); NoMark always
    // clears the picture.
    void setMark(int mark, bool draw);
    void setIndex(int index);
    void setChoiceMode(int mode);

    int selected() const { return m_selected; }
    int mark() const { return m_mark; }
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
    int m_mark = NoMark;
    bool m_markDrawn = false;
    int m_choiceMode = 0;
    int m_look = -1; // the picture shown: radio off/on, check box off/on (0 to 3)
    QString m_optionName;
};
