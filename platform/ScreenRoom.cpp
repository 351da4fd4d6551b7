#include "platform/ScreenRoom.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QScreen>
#include <QWidget>

namespace ScreenRoom {

namespace {
QRect g_override;
// How long after a show the window manager's frame is waited for.
constexpr qint64 kFramingMs = 1500;

QScreen *screenOf(const QWidget *window)
{
    if (window->isVisible() && window->screen())
        return window->screen();
    if (const QWidget *parent = window->parentWidget())
        return parent->window()->screen();
    if (QScreen *under = QGuiApplication::screenAt(window->geometry().center()))
        return under;
    return QGuiApplication::primaryScreen();
}

// The window system's frame around the window (none before the window manager has framed it).
QMargins frameOf(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Gives the window (with its frame) at most the room's size, and either centres it in the room
// or moves it, no further than needed, so that it lies inside (its top left corner first).
void place(QWidget *window, const QRect &room, bool centred)
{
    if (room.isEmpty())
        return;
    const QMargins frame = frameOf(window);
    const QRect inner = room.marginsRemoved(frame);
    const QSize size = fittedSize(window->size(), window->minimumSize(), QRect(QPoint(), inner.size()));
    if (size != window->size())
        window->resize(size);
    const QSize outer = size.grownBy(frame);
    QPoint at = window->pos(); // of the frame
    if (centred) {
        at = QPoint(room.x() + (room.width() - outer.width()) / 2, room.y() + (room.height() - outer.height()) / 2);
    } else {
        at.setX(qMin(at.x(), room.x() + room.width() - outer.width()));
        at.setY(qMin(at.y(), room.y() + room.height() - outer.height()));
    }
    at.setX(qMax(room.left(), at.x()));
    at.setY(qMax(room.top(), at.y()));
    if (at != window->pos())
        window->move(at);
}

// Acts on the window's shows (those the program asks for, not the window system's), and again
// once a window manager has put its frame around it, which has to fit too.
class Keeper : public QObject
{
public:
    Keeper(QWidget *window, Placement placement)
        : QObject(window)
        , m_window(window)
        , m_placement(placement)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || !m_window->isWindow()
            || (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return false;
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            m_centring = m_placement == Centre && !m_shown;
            place(m_window, available(m_window), m_centring);
            m_shown = true;
            if (!(m_window->windowFlags() & Qt::FramelessWindowHint))
                m_framing.start();
        } else if (m_framing.isValid()
                   && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Paint)) {
            // The window manager frames the window after it is shown, and the geometry it
            // reports may lag behind what was asked: for a while after the show, a window that
            // has its frame and does not fit is placed again.
            if (m_framing.elapsed() > kFramingMs) {
                m_framing.invalidate();
                return false;
            }
            const QRect room = available(m_window);
            if (!frameOf(m_window).isNull() && !room.contains(m_window->frameGeometry()))
                place(m_window, room, m_centring);
        } else if (event->type() == QEvent::Hide) {
            m_framing.invalidate();
        }
        return false;
    }

private:
    QWidget *m_window;
    Placement m_placement;
    bool m_shown = false;
    bool m_centring = false;
    QElapsedTimer m_framing; // running while a window manager's frame may still come
};
} // namespace

QRect available(const QWidget *window)
{
    if (!g_override.isEmpty())
        return g_override;
    QScreen *screen = window ? screenOf(window) : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize fittedSize(const QSize &size, const QSize &minimum, const QRect &room)
{
    if (room.isEmpty())
        return size;
    return size.boundedTo(room.size()).expandedTo(minimum);
}

void centre(QWidget *window)
{
    place(window, available(window), true);
}

void keepInside(QWidget *window, Placement placement)
{
    new Keeper(window, placement);
}

void overrideForTests(const QRect &room)
{
    g_override = room;
}

void pullBackInside(QWidget *window, const QSize &oldSize)
{
    if (!window->isVisible() || window->isMaximized() || window->isFullScreen() || !oldSize.isValid())
        return;
    if (window->width() <= oldSize.width() && window->height() <= oldSize.height())
        return;
    const QRect room = available(window);
    if (room.isEmpty())
        return;
    const QRect frame = window->frameGeometry();
    QPoint to = window->pos();
    if (window->width() > oldSize.width() && frame.right() > room.right())
        to.rx() = qMax(room.left(), to.x() - (frame.right() - room.right()));
    if (window->height() > oldSize.height() && frame.bottom() > room.bottom())
        to.ry() = qMax(room.top(), to.y() - (frame.bottom() - room.bottom()));
    if (to != window->pos())
        window->move(to);
}

} // namespace ScreenRoom
