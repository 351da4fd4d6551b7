#pragma once
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

// Moves a frameless window with the mouse. Once the pointer has moved past the drag distance with the
// left button held, the window manager is asked to move the window (QWindow::startSystemMove); where
// it offers no such move, the window follows the pointer. Below the threshold nothing moves, so a
// double click stays a double click.
class WindowMove
{
public:
    explicit WindowMove(QWidget *window);

    void press(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);

    // True between the start of a move and the release of the button.
    bool isMoving() const { return m_state == Manual || m_state == System; }
    // For platforms where the system move should not be tried (and for tests).
    void setSystemMoveAllowed(bool allowed) { m_systemAllowed = allowed; }

private:
    enum State { Idle, Pressed, Manual, System };
    QPointer<QWidget> m_window;
    State m_state = Idle;
    QPoint m_pressGlobal;
    QPoint m_windowOrigin;
    bool m_systemAllowed = true;
};
