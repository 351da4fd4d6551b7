#include "platform/FocusFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include "platform/WindowManager.h"

namespace {

const QColor kColour(255, 140, 0);
const int kLine = 2;

// The frame: a child laid over the whole control, drawn last. A class of its own (with its own
// meta-object), so a style sheet rule for plain QWidgets never gives it a background.
class FrameLine : public QWidget
{
    Q_OBJECT
public:
    FrameLine()
    {
        setObjectName(QStringLiteral("sd_focusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoChildEventsForParent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void follow(QWidget *control)
    {
        if (parentWidget() != control) {
            if (parentWidget())
                parentWidget()->removeEventFilter(this);
            setParent(control);
            control->installEventFilter(this);
        }
        setGeometry(control->rect());
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget()) {
            if (event->type() == QEvent::Resize)
                setGeometry(parentWidget()->rect());
            else if (event->type() == QEvent::ChildAdded)
                raise(); // a part the control adds later stays under the frame
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QPen(kColour, kLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(kLine / 2.0, kLine / 2.0, -kLine / 2.0, -kLine / 2.0));
    }
};

bool takesFrame(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip;
}

class Tracker : public QObject
{
public:
    Tracker()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { refreshAll(); });
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { refreshAll(); });
        refreshAll();
    }

    QWidget *framed(QWidget *window) const
    {
        const QPointer<FrameLine> line = m_lines.value(window);
        return line && line->isVisible() ? line->parentWidget() : nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate
            && type != QEvent::WindowDeactivate)
            return false;
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (qobject_cast<FrameLine *>(widget))
            return false;
        if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) {
            if (type == QEvent::WindowActivate && widget->isWindow()) {
                if (widget->isVisible())
                    m_keysWith = widget;
                else
                    giveLateKeysBack(widget);
            }
            refreshAll();
            return false;
        }
        if (widget->isWindow()) {
            if (type == QEvent::Show) {
                if (!event->spontaneous()) {
                    noteOpener(widget);
                    takeKeys(widget);
                    takeKeysAtStart(widget);
                }
                refresh(widget);
            } else if (!event->spontaneous()) {
                giveKeysBack(widget);
            }
            return false;
        }
        QWidget *window = widget->window();
        QWidget *focus = window->focusWidget();
        if (!focus || (focus != widget && !widget->isAncestorOf(focus)))
            return false;
        if (type == QEvent::Hide) {
            // Hidden by itself (not with its window): outside the active window Qt leaves the
            // focus on it, and keys would reach a control that is not shown.
            if (widget->isHidden() && window->isVisible() && !window->isActiveWindow())
                focus->clearFocus();
            return false;
        }
        refresh(window);
        return false;
    }

private:
    // A window opened while the program is in front is the one the user looks at.
    static void takeKeys(QWidget *window)
    {
        if (!takesActivation(window))
            return;
        QWidget *active = QApplication::activeWindow();
        if (active && active != window)
            window->activateWindow();
    }

    // The program's first window takes the keys where no window manager gives them: on a bare X
    // server the keys would go to whatever window lies under the pointer, and without an active
    // window the program's shortcuts (letters, arrows, Return of a page) would not work at all.
    void takeKeysAtStart(QWidget *window)
    {
        if (m_startDone || !takesActivation(window))
            return;
        m_startDone = true;
        if (QApplication::activeWindow() || QGuiApplication::platformName() != QLatin1String("xcb") || WindowManager::isRunning())
            return;
        window->activateWindow();
    }

    static bool takesActivation(const QWidget *window)
    {
        const Qt::WindowType type = window->windowType();
        return (type == Qt::Window || type == Qt::Dialog) && !window->testAttribute(Qt::WA_ShowWithoutActivating)
            && !(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    }

    // The window a window came from: the one with the keys when it opened, else its parent's.
    // A window that closed just before (its deactivation, or the activation of the window it
    // gave the keys back to, still on the way) is not it: the keys were going on to that window.
    void noteOpener(QWidget *window)
    {
        if (!takesActivation(window))
            return;
        QWidget *opener = QApplication::activeWindow();
        if (!opener || !opener->isVisible())
            opener = m_keysWith && m_keysWith->isVisible() ? m_keysWith.data() : nullptr;
        if (!opener || opener == window)
            opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (opener == window)
            opener = nullptr;
        if (!m_openers.contains(window))
            connect(window, &QObject::destroyed, this, [this, window] {
                m_openers.remove(window);
                m_closedBeforeActive.remove(window);
            });
        m_openers.insert(window, opener);
        m_closedBeforeActive.remove(window);
        m_lastShown = window;
    }

    // A window that had the keys closes: the window it came from takes them back. A window
    // manager does that; without one the input focus would fall to the root window, where
    // no key reaches the program. Nothing is taken from another program in front, nor from a
    // window the program opened after this one.
    void giveKeysBack(QWidget *window)
    {
        const QPointer<QWidget> opener = m_openers.take(window);
        // A window opened from this one and still up came, through it, from its opener: its keys
        // go back there when it closes in turn.
        for (auto it = m_openers.begin(); it != m_openers.end(); ++it) {
            if (it.value() == window)
                it.value() = opener;
        }
        if (!opener || !opener->isVisible() || opener->isMinimized() || !takesActivation(opener))
            return;
        if (m_lastShown && m_lastShown != window && m_lastShown != opener && m_lastShown->isVisible())
            return;
        QWidget *active = QApplication::activeWindow();
        const bool hadKeys = active == window || (!active && !WindowManager::isRunning());
        if (!hadKeys) {
            if (active != opener || WindowManager::isRunning())
                return;
            // Its activation may still be on its way (a window that closes as soon as it is
            // shown): when it comes, the keys go back as well. Or the opener counts as active
            // while the X focus went to this window (asked for while a modal one was up): the
            // focus would fall to the root window as this one goes, so the opener asks for it.
            m_closedBeforeActive.insert(window, opener);
        }
        opener->raise();
        opener->activateWindow();
        m_keysWith = opener;
    }

    // The activation of a window arrived after the window had closed: without a window
    // manager the keys would stay with a window that is not shown.
    void giveLateKeysBack(QWidget *window)
    {
        const QPointer<QWidget> opener = m_closedBeforeActive.take(window);
        if (!opener || !opener->isVisible() || opener->isMinimized() || !takesActivation(opener))
            return;
        opener->raise();
        opener->activateWindow();
        m_keysWith = opener;
    }

    // Follows the focus of the window's QWindow (also set while the window is not active).
    void watch(QWidget *window)
    {
        QWindow *handle = window->windowHandle();
        if (!handle || m_watched.contains(handle))
            return;
        m_watched.insert(handle);
        const QPointer<QWidget> guarded(window);
        connect(handle, &QWindow::focusObjectChanged, this, [this, guarded](QObject *now) {
            if (!guarded)
                return;
            // A cleared focus may come from a control being destroyed: the frame only hides.
            if (!now || now == guarded.data()) {
                if (const QPointer<FrameLine> line = m_lines.value(guarded.data()))
                    line->hide();
                return;
            }
            refresh(guarded.data());
        });
        connect(handle, &QObject::destroyed, this, [this, handle] { m_watched.remove(handle); });
    }

    void refresh(QWidget *window)
    {
        if (!takesFrame(window))
            return;
        if (!m_lines.contains(window)) {
            m_lines.insert(window, nullptr);
            connect(window, &QObject::destroyed, this, [this, window] { m_lines.remove(window); });
        }
        watch(window);
        QPointer<FrameLine> &line = m_lines[window];
        QWidget *focus = window->focusWidget();
        // With no window of the program active, the keys may still come (no window manager:
        // to the window under the pointer), or go to another program (a window manager gave
        // it the focus): the frame shows only where they may come.
        const bool keysHere = window->isActiveWindow() || (!QApplication::activeWindow() && !WindowManager::isRunning());
        const bool shown = keysHere && focus && focus != window && window->isVisible() && focus->isVisible()
            && focus->width() > 2 * kLine && focus->height() > 2 * kLine;
        if (!shown) {
            if (line)
                line->hide();
            return;
        }
        if (!line)
            line = new FrameLine;
        line->follow(focus);
    }

    void refreshAll()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->isVisible() || m_lines.value(window))
                refresh(window);
        }
    }

    QHash<QWidget *, QPointer<FrameLine>> m_lines;
    QHash<QWidget *, QPointer<QWidget>> m_openers;
    QHash<QWidget *, QPointer<QWidget>> m_closedBeforeActive; // closed while their activation was on its way
    QPointer<QWidget> m_lastShown;
    QPointer<QWidget> m_keysWith; // the window that has the keys, or that they were given back to
    bool m_startDone = false; // the first window that takes activation was shown
    QSet<QWindow *> m_watched;
};

QPointer<Tracker> g_tracker;

// Return and Enter click the button that has the focus, as Space does. A shortcut of the window
// on Return (a page's default action) does not take the key from the framed button: the key goes
// to what is framed.
class ReturnPresses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            key->accept(); // the key press comes to the button
            return true;
        }
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

QPointer<ReturnPresses> g_returnPresses;

} // namespace

namespace FocusFrame {

void install()
{
    if (!g_tracker && qApp)
        g_tracker = new Tracker;
}

bool isInstalled()
{
    return g_tracker;
}

QWidget *focusFirstIn(QWidget *page)
{
    if (!page)
        return nullptr;
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return w;
        }
    }
    return nullptr;
}

void pressOnReturn(QAbstractButton *button)
{
    if (!g_returnPresses)
        g_returnPresses = new ReturnPresses(qApp);
    button->installEventFilter(g_returnPresses);
}

QColor colour()
{
    return kColour;
}

QWidget *framedControl(QWidget *window)
{
    return g_tracker && window ? g_tracker->framed(window) : nullptr;
}

}

#include "FocusFrame.moc"
