#pragma once
// The question buttons of one answer-card section, painted by one widget: five to a row, each
// showing its question's number on the colour of its state (0 grey, 1 orange, 2 blue), a
// click on one reported with its index. A paper of several hundred questions costs one widget
// per section instead of one per question, so the exam window opens and closes without
// keeping the user waiting.

#include <QString>
#include <QVector>
#include <QWidget>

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
    // 0, 1 or 2; any other value (or index) is ignored.
    void setState(int index, int state);
    int state(int index) const { return m_states.value(index); }
    // Where button index is drawn (an empty rectangle when there is no such button).
    QRect buttonRect(int index) const;
    // The button at a point, -1 when none.
    int indexAt(const QPoint &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void buttonClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int buttonHeight() const;
    int rowCount() const;

    QVector<QString> m_numbers;
    QVector<int> m_states;
    int m_pressed = -1;
};
