#pragma once
// The question buttons of one answer-card section, painted by one widget: five to a row, each
// showing its question's number on its colour, a click on one reported with its index. A paper of several hundred questions costs one widget
// per section instead of one per question, so the exam window opens and closes without
// keeping the user waiting.
//
// The buttons are parts for the key rule (platform/PaintedParts.h): Tab reaches the grid, the
// arrows move the frame from button to button (Up and Down on to the section above or below at
// the grid's edge), and Return or Space press the framed button as a click does.

#include <QMetaType>
#include <QString>
#include <QVector>
#include <QWidget>

#include "core/Kinds.h"

class PaintedParts;

// The colour of a question's button. Before the paper is handed in: grey not answered, orange
// the question on screen, blue answered; after: grey not answered, orange wrong, blue right,
// green answered but judged by no one (a typed answer: the score counts it apart, as 主观题).
// (Grey, orange and blue are the states of LabelForm, the single button.)
enum class CardColour { Grey = 0, Orange = 1, Blue = 2, Green = 3 };
Q_DECLARE_METATYPE(CardColour)

// The colour of a question's button after hand-in, by the state the score gives it: Right blue,
// Wrong orange, NotAnswered grey, Answered (a typed answer, not judged) green.
CardColour handedInColour(AnswerState state);

class AnswerCardGrid : public QWidget
{
    Q_OBJECT
public:
    explicit AnswerCardGrid(QWidget *parent = nullptr);

    static constexpr int kColumns = 5;

    // The number a button shows: a sub-number of one digit written with two ("26.01") shows
    // as "26.1".
    static QString shownNumber(const QString &number);

    void addButton(const QString &number);
    int count() const { return m_numbers.size(); }
    QString number(int index) const { return m_numbers.value(index); }
    // A colour no enumerator names (or an index of no button) is ignored.
    void setState(int index, CardColour colour);
    CardColour state(int index) const { return m_states.value(index); }
    // Where button index is drawn (an empty rectangle when there is no such button).
    QRect buttonRect(int index) const;
    // The button at a point, -1 when none.
    int indexAt(const QPoint &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void buttonClicked(int index);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int buttonHeight() const;
    int rowCount() const;

    // Up or Down past the grid's edge: the grid of the next or previous section that is shown
    // takes the keys, on its button nearest the column.
    bool moveToNextGrid(bool down);

    QVector<QString> m_numbers;
    QVector<CardColour> m_states;
    int m_pressed = -1;
    PaintedParts *m_parts = nullptr;
};
