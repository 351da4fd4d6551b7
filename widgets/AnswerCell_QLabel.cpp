#include "widgets/AnswerCell_QLabel.h"

#include <QMouseEvent>

AnswerCell_QLabel::AnswerCell_QLabel(QWidget *parent)
    : QLabel(parent)
{
}

void AnswerCell_QLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    // The plain widget's handling lets the option row see the press too.
    QWidget::mousePressEvent(event);
}

void AnswerCell_QLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressed && rect().contains(event->localPos().toPoint()))
        emit sendclick();
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void AnswerCell_QLabel::leaveEvent(QEvent *event)
{
    m_pressed = false;
    QWidget::leaveEvent(event);
}
