#include "platform/WindowMove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowMove::WindowMove(QWidget *window)
    : m_window(window)
{
}

void WindowMove::press(QMouseEvent *event)
{
    if (!m_window || event->button() != Qt::LeftButton || m_window->isMaximized()) {
        m_state = Idle;
        return;
    }
    m_state = Pressed;
    m_pressGlobal = event->globalPos();
    m_windowOrigin = m_window->frameGeometry().topLeft();
}

void WindowMove::move(QMouseEvent *event)
{
    if (!m_window || !(event->buttons() & Qt::LeftButton)) {
        m_state = Idle;
        return;
    }
    const QPoint delta = event->globalPos() - m_pressGlobal;
    if (m_state == Pressed) {
        if (delta.manhattanLength() < QApplication::startDragDistance())
            return;
        QWindow *handle = m_window->window()->windowHandle();
        if (m_systemAllowed && handle && handle->startSystemMove()) {
            m_state = System;  // the window manager follows the pointer until the release
            return;
        }
        m_state = Manual;
    }
    if (m_state == Manual)
        m_window->move(m_windowOrigin + delta);
}

void WindowMove::release(QMouseEvent *)
{
    m_state = Idle;
}
