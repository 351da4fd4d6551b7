/*
 * Seek slider whose mouse handlers pass to QWidget rather than QSlider, so QSlider's own dragging
 * and paging never run. A left press sets the value at the pointer, a drag follows the pointer,
 * and each is reported by its own signal. m_pressed links a release to an earlier press.
 */
#include "video/CusSlider.h"

#include <QMouseEvent>
#include <QtMath>

CusSlider::CusSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
}

int CusSlider::valueAt(const QMouseEvent *event) const
{
    const int x = qRound(event->localPos().x());
    const int w = qMax(1, width());
    // For a width of 500 and a range of 0..1000, x = 125 gives 250. Past the ends the result
    // leaves the range (x = -50 gives -100). setValue clamps it, but the signals carry it as
    // computed.
    return int(minimum() + double(maximum() - minimum()) * x / w);
}

void CusSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        m_pressed = true;
        const int v = valueAt(event);
        m_lastMove = v;
        // Press and move report only when the value actually changes.
        if (v != sliderPosition()) {
            setValue(v);
            emit sendCusSliderPress(v);
        }
    }
    QWidget::mousePressEvent(event);
}

void CusSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && isEnabled()) {
        const int v = valueAt(event);
        m_lastMove = v;
        if (v != sliderPosition()) {
            setValue(v);
            emit sendCusSliderMove(v);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void CusSlider::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressed = m_pressed;
    m_pressed = false;
    releaseMouse();
    // Where the user let go (a release without a press before it: where the slider stands).
    if (pressed && isEnabled()) {
        m_lastMove = valueAt(event);
        setValue(m_lastMove);
    }
    // A release is always reported, even without a press before it.
    emit sendCusSliderRelease(pressed ? m_lastMove : sliderPosition());
    QWidget::mouseReleaseEvent(event);
}
