#pragma once
// Dragging a frameless window with the left mouse button: the owner forwards its press, move
// and release events.

#include <QPoint>

class QMouseEvent;
class QWidget;

class WindowDrag
{
public:
    void press(QWidget *window, QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event);
    void release(QMouseEvent *event);

private:
    QPoint m_windowPos;
    QPoint m_pressPos;
    bool m_dragging = false;
};
