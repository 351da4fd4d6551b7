#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QMouseEvent;
class QWidget;

// Moves a frameless window with the mouse. Once the pointer has moved past the drag distance with the
// left button held, the window manager is asked to move the window (QWindow::startSystemMove); where
// it offers no such move, the window follows the pointer. Below the threshold nothing moves, so a
// double click stays a double click.
//
// Every frameless window moves this one way: attach() watches the window's own mouse events
// (those its child widgets leave to it), so the window needs no mouse handlers of its own.
class WindowMove : public QObject
{
public:
    explicit WindowMove(QWidget *window);

    // Makes the window movable by presses on itself (and on children that ignore the mouse).
    // `where` may restrict the presses that start a move to a part of the window (its title
    // bar, say; the point is in window coordinates). The returned object belongs to the window.
    static WindowMove *attach(QWidget *window, std::function<bool(const QPoint &)> where = {});

    void press(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);


protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum State { Idle, Pressed, Manual, System };
    std::function<bool(const QPoint &)> m_where;
    QPointer<QWidget> m_window;
    State m_state = Idle;
    QPoint m_pressGlobal;
    QPoint m_windowOrigin;
};
