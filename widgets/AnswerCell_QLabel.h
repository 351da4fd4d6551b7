#pragma once
// The clickable label of an answer option row: a press followed by a release inside the label
// emits sendclick().

#include <QLabel>

class AnswerCell_QLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AnswerCell_QLabel(QWidget *parent = nullptr);

signals:
    void sendHoverOut();
    void sendHoverIn();
    void sendclick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_pressed = false;
};
