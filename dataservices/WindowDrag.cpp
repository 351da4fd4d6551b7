/*
 * Drags a window with the left button: press records the window and cursor positions, move shifts
 * the window by the cursor's screen offset since then, and release stops.
 */
#include "dataservices/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

void WindowDrag::press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_windowPos = window->pos();
    m_pressPos = event->screenPos().toPoint();
    m_dragging = true;
}

void WindowDrag::move(QWidget *window, QMouseEvent *event)
{
    if (m_dragging)
        window->move(m_windowPos + event->screenPos().toPoint() - m_pressPos);
}

void WindowDrag::release(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}
