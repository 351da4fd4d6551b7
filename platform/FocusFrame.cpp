#include "platform/FocusFrame.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include "platform/FocusChain.h"
#include "platform/KeyRule.h"
#include "platform/PaintedParts.h"
#include "platform/WindowManager.h"

namespace {

using FocusFrameDetail::keysOnFrom;

// The frame is three lines along the inside of the control's edge: a dark line, the orange
// line, a dark line. The orange and the dark are 9:1 apart, so whatever colour lies beside the
// frame (the page around the control, the control's own face), one of them stands 3:1 or more
// apart from it: an orange frame alone vanishes on the program's orange buttons and stands
// only 2.3:1 from a white page.
const QColor kColour(255, 140, 0);
const QColor kEdge(0, 0, 0);
const int kEdgeLine = 1;
const int kLine = 2;
const int kWidth = 2 * kEdgeLine + kLine;

void paintLines(QPainter *painter, const QRect &rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    const auto ring = [painter](const QRect &outer, int width, const QColor &colour) {
        if (outer.width() <= 2 * width || outer.height() <= 2 * width) {
            painter->fillRect(outer, colour);
            return;
        }
        painter->fillRect(QRect(outer.left(), outer.top(), outer.width(), width), colour);
        painter->fillRect(QRect(outer.left(), outer.bottom() - width + 1, outer.width(), width), colour);
        painter->fillRect(QRect(outer.left(), outer.top() + width, width, outer.height() - 2 * width), colour);
        painter->fillRect(QRect(outer.right() - width + 1, outer.top() + width, width, outer.height() - 2 * width), colour);
    };
    ring(rect, kEdgeLine, kEdge);
    ring(rect.adjusted(kEdgeLine, kEdgeLine, -kEdgeLine, -kEdgeLine), kLine, kColour);
    ring(rect.adjusted(kEdgeLine + kLine, kEdgeLine + kLine, -kEdgeLine - kLine, -kEdgeLine - kLine), kEdgeLine, kEdge);
    painter->restore();
}

// Where the frame goes on a control: around the part the keys press where it paints its own
// buttons (inside what of it is shown), else around the whole control.
QRect frameRect(const QWidget *control)
{
    const PaintedParts *parts = PaintedParts::of(control);
    const int part = parts ? parts->focused() : -1;
    if (part < 0)
        return control->rect();
    QRect shown = control->rect();
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(control))
        shown = area->viewport()->geometry();
    const QRect place = parts->rect(part) & shown;
    return place.width() > 2 * kWidth && place.height() > 2 * kWidth ? place : control->rect();
}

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
            followParts(control);
        }
        setGeometry(frameRect(control));
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget()) {
            if (event->type() == QEvent::Resize)
                setGeometry(frameRect(parentWidget()));
            else if (event->type() == QEvent::ChildAdded)
                raise(); // a part the control adds later stays under the frame
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintLines(&painter, rect());
    }

private:
    // A control that paints its own buttons: the frame moves with the part the keys press.
    void followParts(QWidget *control)
    {
        disconnect(m_parts);
        PaintedParts *parts = PaintedParts::of(control);
        if (!parts)
            return;
        m_parts = connect(parts, &PaintedParts::changed, this, [this, control] {
            if (parentWidget() == control)
                setGeometry(frameRect(control));
        });
    }

    QMetaObject::Connection m_parts;
};

bool takesFrame(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip;
}

// Gives the focus back to the opener when the panel hides while holding it (FocusFrame.h).
class FocusBack : public QObject
{
public:
    FocusBack(QWidget *panel, QWidget *opener)
        : QObject(panel)
        , m_opener(opener)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The Hide event comes before Qt moves the focus on from a hidden control.
        if (event->type() == QEvent::Hide && watched == parent() && m_opener && m_opener->isVisible()) {
            auto *panel = static_cast<QWidget *>(watched);
            QWidget *focus = panel->window()->focusWidget();
            if (focus && panel->isAncestorOf(focus))
                m_opener->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

public:
    // Whether the panel gives the keys back to its opener as it hides (the opener is shown).
    static bool givesBack(const QWidget *panel)
    {
        for (const QObject *child : panel->children()) {
            const auto *back = dynamic_cast<const FocusBack *>(child);
            if (back && back->m_opener && back->m_opener->isVisible())
                return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_opener;
};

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
                m_coming = nullptr;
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
                    takeKeysAtStart(widget);
                    takeKeys(widget);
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
            // Hidden by itself or with a panel it lies in (not with its window): outside the
            // active window Qt leaves the focus on it, and keys would reach a control that is not
            // shown; in the active window Qt moves it on, round to the window's first control
            // from the end of the chain. The keys go on from where it stands in the Tab chain
            // (keysOnFrom: a button that gives way to others keeps them in the window), unless
            // the panel gives them back to its opener, and are given up where no control takes
            // them. (The Hide event comes before Qt moves the focus.)
            if (widget->isHidden() && window->isVisible() && !FocusBack::givesBack(widget)) {
                if (QWidget *next = keysOnFrom(focus, window))
                    next->setFocus(Qt::OtherFocusReason);
                else
                    focus->clearFocus();
            }
            return false;
        }
        refresh(window);
        return false;
    }

private:
    // A window shown while the program is in front is the one the user looks at: it comes on
    // top (a window shown again stays where it lay in the stack where no window manager raises
    // it) and takes the keys. With no window of the program active the keys are the program's
    // only where no window manager runs (without one they go to the window under the pointer).
    void takeKeys(QWidget *window)
    {
        if (!takesActivation(window))
            return;
        QWidget *active = QApplication::activeWindow();
        if (active == window || (!active && !keysWithoutManager()))
            return;
        window->raise();
        window->activateWindow();
        // Its activation may come later (X11): a window it opens meanwhile came from it.
        m_keysWith = window;
        m_coming = window;
    }

public:
    // The window was brought to the front: until its activation comes, a window opened meanwhile
    // (a message over it) came from it, and gives the keys back to it.
    void comingForward(QWidget *window)
    {
        if (QApplication::activeWindow() == window)
            return;
        m_keysWith = window;
        m_coming = window;
    }

private:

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

    // No window manager gives the keys: on a bare X server they go where the program puts them.
    static bool keysWithoutManager()
    {
        return QGuiApplication::platformName() == QLatin1String("xcb") && !WindowManager::isRunning();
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
        QWidget *opener = m_coming && m_coming->isVisible() && m_coming != window ? m_coming.data() : QApplication::activeWindow();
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
    QPointer<QWidget> m_coming; // a window raised and activated, until an activation comes
    bool m_startDone = false; // the first window that takes activation was shown
    QSet<QWindow *> m_watched;
};

QPointer<Tracker> g_tracker;

QPointer<FocusFrameDetail::KeyRule> g_keyRule;

} // namespace

namespace FocusFrameDetail {

bool isFrameLine(const QWidget *widget)
{
    return qobject_cast<const FrameLine *>(widget);
}

} // namespace FocusFrameDetail

namespace FocusFrame {

void install()
{
    if (!g_tracker && qApp) {
        g_tracker = new Tracker;
        g_keyRule = new FocusFrameDetail::KeyRule;
    }
}

namespace {
// The entry of a page (setEntry): a child of the page, gone with it, that follows its control.
class PageEntry : public QObject
{
public:
    explicit PageEntry(QWidget *page) : QObject(page) { setObjectName(QStringLiteral("FocusFrame::PageEntry")); }
    QPointer<QWidget> control;

    static PageEntry *of(const QWidget *page)
    {
        // (Found by its name: a class of this file only, without a meta-object of its own.)
        return static_cast<PageEntry *>(
            page->findChild<QObject *>(QStringLiteral("FocusFrame::PageEntry"), Qt::FindDirectChildrenOnly));
    }
};
} // namespace

void setEntry(QWidget *page, QWidget *control)
{
    if (!page)
        return;
    PageEntry *entry = PageEntry::of(page);
    if (!entry)
        entry = new PageEntry(page);
    entry->control = control;
}

QWidget *focusFirstIn(QWidget *page)
{
    if (!page)
        return nullptr;
    if (const PageEntry *entry = PageEntry::of(page)) {
        QWidget *control = entry->control;
        if (control && page->isAncestorOf(control) && control->isVisible() && control->isEnabled()
            && (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::TabFocusReason);
            return control;
        }
    }
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return w;
        }
    }
    return nullptr;
}

void focusBackOnHide(QWidget *panel, QWidget *opener)
{
    if (panel && opener)
        new FocusBack(panel, opener);
}

void bringForward(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
    if (g_tracker)
        g_tracker->comingForward(window);
}

QColor colour()
{
    return kColour;
}

QColor edgeColour()
{
    return kEdge;
}

void paint(QPainter *painter, const QRect &rect)
{
    if (painter && rect.isValid())
        paintLines(painter, rect);
}

QWidget *framedControl(QWidget *window)
{
    return g_tracker && window ? g_tracker->framed(window) : nullptr;
}

}

#include "FocusFrame.moc"
