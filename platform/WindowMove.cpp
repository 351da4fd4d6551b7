/*
 * Gives a widget window mouse dragging through an event filter that the window owns. attach()
 * creates the mover as the window's child, stores the optional `where` test and installs the
 * filter; eventFilter() sends presses, moves and releases to press(), move() and release(). These
 * share one state that goes from Idle to Pressed on a left press, then to System or Manual once
 * the drag distance is passed, and back to Idle on release.
 */
#include "platform/WindowMove.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowMove::WindowMove(QWidget *window)
    : m_window(window)
{
}

WindowMove *WindowMove::attach(QWidget *window, std::function<bool(const QPoint &)> where)
{
    auto *mover = new WindowMove(window);
    // As the window's child, the mover is deleted with the window.
    mover->setParent(window);
    mover->m_where = std::move(where);
    window->installEventFilter(mover);
    return mover;
}

bool WindowMove::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Without a `where` test, any press may start a move; a press outside it resets to Idle so
        // later moves cannot carry an earlier press.
        if (!m_where || m_where(mouse->pos()))
            press(mouse);
        else
            m_state = Idle;
        break;
    }
    case QEvent::MouseMove:
        if (m_state != Idle)
            move(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        release(static_cast<QMouseEvent *>(event));
        break;
    default:
        break;
    }
    return false;  // the window still sees its events (double clicks, releases)
}

void WindowMove::press(QMouseEvent *event)
{
    if (!m_window || event->button() != Qt::LeftButton || m_window->isMaximized()) {
        m_state = Idle;
        return;
    }
    m_state = Pressed;
    m_pressGlobal = event->globalPos();
    // For top-level widgets, QWidget::move() positions the frame, so the origin is the frame's
    // corner too.
    m_windowOrigin = m_window->frameGeometry().topLeft();
}

void WindowMove::move(QMouseEvent *event)
{
    // A move with the left button no longer held ends the drag, even if the release was never
    // seen.
    if (!m_window || !(event->buttons() & Qt::LeftButton)) {
        m_state = Idle;
        return;
    }
    const QPoint delta = event->globalPos() - m_pressGlobal;
    if (m_state == Pressed) {
        // With a threshold of 10, a delta of (4,5) has a Manhattan length of 9, so the state stays
        // Pressed.
        if (delta.manhattanLength() < QApplication::startDragDistance())
            return;
        QWindow *handle = m_window->window()->windowHandle();
        if (handle && handle->startSystemMove()) {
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
