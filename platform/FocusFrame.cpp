#include "platform/FocusFrame.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QHeaderView>
#include <QLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <iterator>
#include <utility>

#include "platform/PaintedParts.h"
#include "platform/WindowManager.h"

namespace {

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

// Wholly clipped away by the widgets it lies in (or of no size): nothing of it is seen in its
// window, although it counts as shown.
bool outOfRoom(const QWidget *widget)
{
    QRect seen = widget->rect();
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        seen = seen.translated(w->pos()) & w->parentWidget()->rect();
        if (seen.isEmpty())
            return true;
    }
    return seen.isEmpty();
}

// Seen whole in its window: clipped by none of the widgets it lies in.
bool seenWhole(const QWidget *widget)
{
    QRect seen = widget->rect();
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget())
        seen = seen.translated(w->pos()) & w->parentWidget()->rect();
    return seen.size() == widget->size();
}

// A control of the window the keys can go on to: shown, in sight, enabled, reached by Tab. (While
// a panel hides, the controls in it still count as visible until it has told them: not hidden
// in anything up to the window.)
bool takesKeysOn(const QWidget *w, const QWidget *window)
{
    return w->window() == window && w != window && w->isVisible() && w->isVisibleTo(window) && w->isEnabled()
        && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !outOfRoom(w);
}

// Where the keys go from a place in the window's Tab chain that can no longer hold them (its
// control hidden, deleted or moved out of sight): the first control after it that takes them, up
// to the end of the chain; where none does, the nearest before it (a place at the end of the
// chain does not send the keys round to the window's first control, a title bar's button). From
// the window itself: the first control of the chain. Null where no control takes them.
QWidget *keysOnFrom(QWidget *from, QWidget *window)
{
    for (QWidget *w = from->nextInFocusChain(); w && w != window && w != from; w = w->nextInFocusChain()) {
        if (takesKeysOn(w, window))
            return w;
    }
    if (from == window)
        return nullptr;
    QWidget *w = from;
    do {
        if (takesKeysOn(w, window))
            return w;
        w = w->previousInFocusChain();
    } while (w && w != window && w != from);
    return nullptr;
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

const char *const kKeyInstead = "sd_keyInstead";
const char *const kRowsOpenOnReturn = "sd_rowsOpenOnReturn";
const char *const kScrollStop = "sd_scrollStop"; // a scroll area's own focus policy
const char *const kPolicyBefore = "sd_policyBeforeTab"; // the focus policy a view had before the rule gave it Tab
const char *const kKeysWhenEnabled = "sd_keysWhenEnabled"; // disabled with the keys, which found no other control

// A view whose rows cannot be chosen and whose cells show widgets of their own (the tiles of a
// grid, the count fields of a table) is a frame for those controls, which take the keys. One
// that shows rows of its own, whether they can be chosen or not, is a list like any other.
bool holdsCellControls(const QAbstractItemView *view)
{
    if (view->selectionMode() != QAbstractItemView::NoSelection)
        return false;
    for (const QObject *child : view->viewport()->children()) {
        const auto *cell = qobject_cast<const QWidget *>(child);
        if (cell && !cell->isHidden() && !qobject_cast<const QRubberBand *>(cell) && !qobject_cast<const FrameLine *>(cell))
            return true;
    }
    return false;
}

// A part of a composite control (the line edit of a spin or choice box, a tab bar's scroll
// buttons): the composite control is the one that takes the keys.
bool isPart(const QWidget *widget)
{
    for (const QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) || qobject_cast<const QTabBar *>(p))
            return true;
    }
    return false;
}

// A widget the mouse cannot use (a caption drawn as a button, clicks going through it to what
// lies under it) is no control.
bool letsTheMouseThrough(const QWidget *widget)
{
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
            return true;
    }
    return false;
}

bool isTextBox(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// A text box where Tab types a tab: a multi-line one not set to change focus on Tab.
bool typesTabs(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    return false;
}

// The keys go to the focus widget of a window; the event travels on to its parents when it is
// not taken, and the rule acts where it starts only.
bool isKeyTarget(const QWidget *widget)
{
    return widget->window()->focusWidget() == widget;
}

// Widgets gathered during one turn of the event loop and handled once each in the next, when
// what the turn does with them is done (a page laid out step by step, cells added one by one):
// each is handled once, however often it was asked for; one deleted meanwhile is skipped.
template <typename W>
class NextTurn
{
public:
    NextTurn(QObject *context, std::function<void(W *)> handle)
        : m_context(context)
        , m_handle(std::move(handle))
    {
    }

    void add(W *widget)
    {
        if (m_waiting.contains(widget))
            return;
        m_waiting << widget;
        if (m_waiting.size() == 1)
            QTimer::singleShot(0, m_context, [this] {
                const QList<QPointer<W>> widgets = std::exchange(m_waiting, {});
                for (const QPointer<W> &widget : widgets) {
                    if (widget)
                        m_handle(widget);
                }
            });
    }

private:
    QObject *m_context;
    std::function<void(W *)> m_handle;
    QList<QPointer<W>> m_waiting;
};

// The rule for every control (FocusFrame.h): Tab reaches it, Return presses a button and opens
// a list's row, text boxes are left by Ctrl+Tab and Shift+Tab, the focus is scrolled into view.
class KeyRule : public QObject
{
public:
    KeyRule()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (now) {
                noteKeys(now);
                enterParts(now);
                scrollIntoView(now);
            } else if (old) {
                keysLost(old);
            }
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::Show) {
            if (watched->isWidgetType()) {
                follow(static_cast<QWidget *>(watched));
                if (type == QEvent::Show)
                    watchFocus(static_cast<QWidget *>(watched));
            }
            return false;
        }
        if (type == QEvent::ChildAdded || type == QEvent::ChildRemoved) {
            cellsChanged(watched);
            if (type == QEvent::ChildRemoved && watched->isWidgetType())
                childGone(static_cast<QWidget *>(watched));
            return false;
        }
        if (type == QEvent::Move || type == QEvent::Resize) {
            // A scroll area sets its viewport's geometry again as its scroll bars come and go,
            // with a move to where it stood: nothing moved.
            const bool stayed = type == QEvent::Move && static_cast<QMoveEvent *>(event)->pos() == static_cast<QMoveEvent *>(event)->oldPos();
            if (watched->isWidgetType() && !stayed)
                placeChanged(static_cast<QWidget *>(watched), type);
            return false;
        }
        if (type == QEvent::KeyRelease) {
            m_returnIn = nullptr;
            m_tabbing = 0;
            return false;
        }
        if (type == QEvent::EnabledChange) {
            if (watched->isWidgetType())
                keysBackWhenEnabled(static_cast<QWidget *>(watched));
            return false;
        }
        if (type == QEvent::FocusIn) {
            if (watched->isWidgetType())
                enteredBy(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        if (type == QEvent::KeyPress) {
            m_returnIn = nullptr;
            m_tabbing = 0;
        }
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isKeyTarget(widget))
            return false;
        noteTab(key);
        if (PaintedParts *parts = PaintedParts::of(widget)) {
            if (partsKey(widget, parts, key))
                return true;
        }
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier)
            return returnPressed(widget, key);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(modifiers & Qt::AltModifier) && isTextBox(widget))
            return tabInTextBox(widget, key);
        return false;
    }

private:
    // A control the mouse can use takes Tab (without a click moving the focus where none did);
    // a list, tree or table leaves Tab to the window and opens its row on Return.
    void follow(QWidget *widget)
    {
        if (auto *area = qobject_cast<QScrollArea *>(widget))
            stopWhileScrolling(area);
        if (!FocusFrame::isKeyControl(widget) || widget->property(kKeyInstead).isValid())
            return;
        const Qt::FocusPolicy policy = widget->focusPolicy();
        if (!(policy & Qt::TabFocus)) {
            if (qobject_cast<QAbstractItemView *>(widget) && !widget->property(kPolicyBefore).isValid())
                widget->setProperty(kPolicyBefore, int(policy));
            widget->setFocusPolicy(policy == Qt::ClickFocus ? Qt::StrongFocus : Qt::TabFocus);
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            view->setTabKeyNavigation(false);
            if (!view->property(kRowsOpenOnReturn).toBool()) {
                view->setProperty(kRowsOpenOnReturn, true);
                connect(view, &QAbstractItemView::activated, this, [this, view](const QModelIndex &index) { rowActivated(view, index); });
            }
        }
    }

    // A scroll area (a frame for a page of controls or text, not a control itself) is a stop of
    // Tab only while it can scroll, where the arrows and Page Up and Down move what it shows;
    // else the stop would do nothing with the keys, and Tab goes on to the controls in it.
    void stopWhileScrolling(QScrollArea *area)
    {
        if (area->property(kScrollStop).isValid())
            return;
        const Qt::FocusPolicy own = area->focusPolicy();
        area->setProperty(kScrollStop, int(own));
        if (own == Qt::NoFocus)
            return; // never a stop
        const QPointer<QScrollArea> guarded(area);
        const auto follow = [guarded, own] {
            if (!guarded)
                return;
            const bool scrolls = guarded->verticalScrollBar()->maximum() > guarded->verticalScrollBar()->minimum()
                || guarded->horizontalScrollBar()->maximum() > guarded->horizontalScrollBar()->minimum();
            guarded->setFocusPolicy(scrolls ? own : Qt::NoFocus);
        };
        connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, area, follow);
        connect(area->horizontalScrollBar(), &QScrollBar::rangeChanged, area, follow);
        follow();
    }

    // Tab or Shift+Tab on its way to the window, which moves the focus before the key is
    // released: a control that paints its own buttons and is reached by it starts on its first
    // part, or on its last when reached backwards.
    void noteTab(const QKeyEvent *key)
    {
        if (key->type() != QEvent::KeyPress)
            return;
        if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
            m_tabbing = -1;
        else if (key->key() == Qt::Key_Tab)
            m_tabbing = 1;
    }

    // The focus of a window that is not active moves without focus events (no window manager):
    // its QWindow tells it.
    void watchFocus(QWidget *widget)
    {
        if (!widget->isWindow())
            return;
        QWindow *handle = widget->windowHandle();
        if (!handle || m_focusWatched.contains(handle))
            return;
        m_focusWatched.insert(handle);
        const QPointer<QWidget> window(widget);
        connect(handle, &QWindow::focusObjectChanged, this, [this, window](QObject *now) {
            if (now && now->isWidgetType() && now != window.data()) {
                noteKeys(static_cast<QWidget *>(now));
                enterParts(static_cast<QWidget *>(now));
                scrollIntoView(static_cast<QWidget *>(now));
            } else if (window) {
                keysLostIn(window);
            }
        });
        connect(handle, &QObject::destroyed, this, [this, handle] { m_focusWatched.remove(handle); });
    }

    // Where the keys of each window stand (in the active window, and in one that is not active,
    // whose focus moves without focus events): the control they went to last, the Tab chain
    // before it as it was then (to find its place once it is deleted) and whether any of it was
    // in sight.
    void noteKeys(QWidget *now)
    {
        if (now->isWindow())
            return;
        QWidget *window = now->window();
        if (m_standing.size() > 64) {
            for (auto it = m_standing.begin(); it != m_standing.end();)
                it = it->window ? std::next(it) : m_standing.erase(it);
        }
        Standing &standing = m_standing[window];
        standing.window = window;
        if (standing.control != now)
            standing.previous = standing.control;
        standing.control = now;
        standing.raw = now;
        standing.inRoom = false; // until looked at
        standing.whole = false;
        standing.before.clear();
        for (QWidget *w = now->previousInFocusChain(); w && w != window && w != now; w = w->previousInFocusChain())
            standing.before << w;
        // Whether it is in sight is seen once what the turn does with it is done (a panel that
        // takes the keys as it starts to slide in from out of sight).
        checkRoomLater(window);
    }

    // The focus of a window was cleared: by the control's deletion (looked at in the next turn),
    // or on purpose (the control lives on).
    void keysLost(const QWidget *control)
    {
        for (auto it = m_standing.cbegin(); it != m_standing.cend(); ++it) {
            if (it->raw == control && it->window) {
                keysLostIn(it->window);
                return;
            }
        }
    }

    // A child left the widget: where it was deleted with the keys, the keys go on.
    void childGone(QWidget *parent)
    {
        QWidget *window = parent->window();
        const auto it = m_standing.constFind(window);
        if (it != m_standing.cend() && !it->control && !window->focusWidget())
            keysLostIn(window);
    }

    void keysLostIn(QWidget *window)
    {
        if (m_standing.contains(window))
            m_keysLost.add(window);
    }

    // The control with the keys was deleted (with a page it lay in, say): Qt leaves the window
    // with no focus, so no frame shows and the keys act on nothing (Tab would start again at
    // the window's first control). They go on from the place it stood in the Tab chain, unless
    // the page gave them to another control meanwhile; a control whose keys were given up on
    // purpose (it lives on) gives nothing on.
    void keysOnFromDeleted(QWidget *window)
    {
        const auto it = m_standing.find(window);
        if (it == m_standing.end() || window->focusWidget())
            return;
        if (it->control || !window->isVisible()) {
            m_standing.erase(it);
            return;
        }
        QSet<const QWidget *> chain;
        for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
            chain.insert(w);
        // Its place: after the nearest control before it that is still in the chain.
        QWidget *from = window;
        for (const QWidget *w : qAsConst(it->before)) {
            if (chain.contains(w)) {
                from = const_cast<QWidget *>(w);
                break;
            }
        }
        m_standing.erase(it);
        if (QWidget *next = keysOnFrom(from, window))
            next->setFocus(Qt::OtherFocusReason);
    }

    // The control with the keys, or a widget it lies in, moved or changed size. Once it is moved
    // wholly out of sight by a move of its own (clipped away by the widgets it lies in: a column
    // slid out, a page scrolled past it) after it was seen in sight with the keys, they go on as
    // from a hidden control. What a layout does (one of many steps as it lays a page out, a cell
    // that grows) is only looked at once it is done, in the next turn: a page laid out anew keeps
    // the keys where it put them, and where it laid the control out of the part of a scroll area
    // that is shown (an answer shown above it), the area scrolls to it, as to a control that
    // takes the keys.
    void placeChanged(QWidget *widget, QEvent::Type type)
    {
        QWidget *window = widget->window();
        QWidget *focus = window->focusWidget();
        if (!focus || (focus != widget && !widget->isAncestorOf(focus)) || !m_standing.contains(window))
            return;
        if (type == QEvent::Move && !laidOut(widget)) {
            checkRoom(window, true);
        } else {
            checkRoomLater(window);
        }
    }

    void checkRoomLater(QWidget *window)
    {
        m_roomChecks.add(window);
    }

    // Placed by a layout of its parent (in it or in a layout nested in it).
    static bool laidOut(const QWidget *widget)
    {
        if (widget->isWindow() || !widget->parentWidget() || !widget->parentWidget()->layout())
            return widget->isWindow();
        const std::function<bool(const QLayout *)> holds = [&](const QLayout *layout) {
            for (int i = 0; i < layout->count(); ++i) {
                QLayoutItem *item = layout->itemAt(i);
                if (item->widget() == widget || (item->layout() && holds(item->layout())))
                    return true;
            }
            return false;
        };
        return holds(widget->parentWidget()->layout());
    }

    void checkRoom(QWidget *window, bool passOn)
    {
        QWidget *focus = window->focusWidget();
        const auto it = m_standing.find(window);
        if (!focus || it == m_standing.end() || it->control != focus || !window->isVisible())
            return;
        if (!focus->isVisible()) {
            // Given the keys while hidden (a stacked page shown again gives them back to the
            // control that had them there, though it went with a part of the page meanwhile):
            // they go on from its place, as from a control hidden with them.
            if (QWidget *next = keysOnFrom(focus, window))
                next->setFocus(Qt::OtherFocusReason);
            else
                focus->clearFocus();
            return;
        }
        const bool inRoom = !outOfRoom(focus);
        const bool whole = seenWhole(focus);
        const bool was = std::exchange(it->inRoom, inRoom);
        const bool wasWhole = std::exchange(it->whole, whole);
        if (!passOn) {
            // Laid out of sight, or out of being seen whole where it was: each scroll area it
            // lies in shows it.
            if ((was && !inRoom) || (wasWhole && !whole)) {
                scrollIntoView(focus);
                // The scroll moved the page: the control is looked at again where it stands now.
                const auto again = m_standing.find(window);
                if (again != m_standing.end() && again->control == focus) {
                    again->inRoom = !outOfRoom(focus);
                    again->whole = seenWhole(focus);
                }
            }
            return;
        }
        if (!was || inRoom)
            return;
        if (QWidget *next = keysOnFrom(focus, window))
            next->setFocus(Qt::OtherFocusReason);
        else
            focus->clearFocus();
    }

    // A control disabled while it has the keys (a button whose work is running) hands them on
    // along the Tab chain; where no other control of its window takes them, Qt leaves the window
    // with no focus at all, so once the control is enabled again no frame shows, Space reaches
    // nothing and the keys act on no control. The control takes them back when it is enabled
    // again, unless they went to another control of the window meanwhile. Where Qt passed them on
    // to a control that is disabled in its turn (the other button of the same work) and leaves
    // the window with none, the first of them, the one the user had them on, takes them back.
    void keysBackWhenEnabled(QWidget *widget)
    {
        QWidget *window = widget->window();
        if (widget == window)
            return;
        if (!widget->isEnabled()) {
            const Standing standing = m_standing.value(window);
            if (window->focusWidget()) {
                // Qt passed the keys on from it (its focus moved before this event).
                const QPointer<QWidget> first = m_disabledWithKeys.value(window);
                if (standing.previous == widget && standing.control == window->focusWidget() && (!first || first->isEnabled()))
                    m_disabledWithKeys.insert(window, widget);
                return;
            }
            if (standing.control != widget)
                return;
            const QPointer<QWidget> first = m_disabledWithKeys.take(window);
            QWidget *claimant = first && !first->isEnabled() && first->window() == window ? first.data() : widget;
            claimant->setProperty(kKeysWhenEnabled, true);
            return;
        }
        if (m_disabledWithKeys.value(window) == widget)
            m_disabledWithKeys.remove(window);
        if (!widget->property(kKeysWhenEnabled).isValid())
            return;
        widget->setProperty(kKeysWhenEnabled, QVariant());
        if (window->focusWidget() || !widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
            return;
        widget->setFocus(Qt::OtherFocusReason);
    }

    // The focus given as Tab or Shift+Tab would give it (a page that puts the keys on its first
    // control): a control going through its parts starts on its first or last part.
    void enteredBy(QWidget *widget, Qt::FocusReason reason)
    {
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return;
        PaintedParts *parts = PaintedParts::of(widget);
        if (!parts || !parts->tabsThrough())
            return;
        parts->setFocused(reason == Qt::TabFocusReason ? 0 : parts->count() - 1);
        scrollPartIntoView(widget, parts);
    }

    void enterParts(QWidget *now)
    {
        PaintedParts *parts = PaintedParts::of(now);
        if (!parts || m_tabbing == 0)
            return;
        const int tabbing = std::exchange(m_tabbing, 0);
        if (parts->tabsThrough())
            parts->setFocused(tabbing > 0 ? 0 : parts->count() - 1);
        scrollPartIntoView(now, parts);
    }

    // The keys of a control that paints its own buttons (PaintedParts.h): the arrows move
    // between its parts, Tab too where it goes through them, and Return, Enter and Space press
    // the part. A key with no part to go to is the control's (a list's row moves).
    bool partsKey(QWidget *widget, PaintedParts *parts, QKeyEvent *key)
    {
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const int focused = parts->focused();
        if (focused < 0)
            return false;
        const int k = key->key();
        int target = -1;
        if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && modifiers == Qt::NoModifier) {
            if (key->type() == QEvent::KeyPress && !key->isAutoRepeat())
                parts->press(focused);
            key->accept();
            return true;
        }
        if ((k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down) && modifiers == Qt::NoModifier) {
            target = partToward(parts, focused, k);
        } else if (parts->tabsThrough() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool backwards = k == Qt::Key_Backtab || (k == Qt::Key_Tab && (modifiers & Qt::ShiftModifier));
            if (backwards)
                target = focused - 1;
            else if (k == Qt::Key_Tab)
                target = focused + 1 < parts->count() ? focused + 1 : -1;
        }
        if (target < 0)
            return false;
        key->accept();
        if (key->type() == QEvent::KeyPress) {
            m_tabbing = 0;
            parts->setFocused(target);
            scrollPartIntoView(widget, parts);
        }
        return true;
    }

    // The nearest part the arrow points to: Left and Right the one before or after in reading
    // order on the same line, Up and Down the nearest on the lines above or below.
    static int partToward(const PaintedParts *parts, int from, int key)
    {
        const QRect here = parts->rect(from);
        const QPoint centre = here.center();
        int best = -1;
        qint64 bestScore = 0;
        for (int i = 0; i < parts->count(); ++i) {
            if (i == from)
                continue;
            const QRect there = parts->rect(i);
            if (there.isEmpty())
                continue;
            const QPoint c = there.center();
            const bool sameLine = c.y() >= here.top() && c.y() <= here.bottom();
            qint64 along = 0;
            qint64 across = 0;
            switch (key) {
            case Qt::Key_Left:
                if (!sameLine || c.x() >= centre.x())
                    continue;
                along = centre.x() - c.x();
                break;
            case Qt::Key_Right:
                if (!sameLine || c.x() <= centre.x())
                    continue;
                along = c.x() - centre.x();
                break;
            case Qt::Key_Up:
                if (c.y() >= here.top())
                    continue;
                along = centre.y() - c.y();
                across = qAbs(c.x() - centre.x());
                break;
            default:
                if (c.y() <= here.bottom())
                    continue;
                along = c.y() - centre.y();
                across = qAbs(c.x() - centre.x());
                break;
            }
            const qint64 score = along * along + 16 * across * across;
            if (best < 0 || score < bestScore) {
                best = i;
                bestScore = score;
            }
        }
        return best;
    }

    static void scrollPartIntoView(QWidget *widget, const PaintedParts *parts)
    {
        const int part = parts->focused();
        if (part < 0)
            return;
        const QRect place = parts->rect(part);
        for (QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(p)) {
                if (area->widget() && area->widget()->isAncestorOf(widget))
                    showInArea(area, widget, place);
            }
        }
    }

    // A cell widget came to or left the viewport of a view whose rows cannot be chosen: once the
    // view has laid it out, the view is a frame for its cells' controls (and gives Tab back) or a
    // list (and takes Tab).
    void cellsChanged(QObject *watched)
    {
        if (!watched->isWidgetType())
            return;
        auto *view = qobject_cast<QAbstractItemView *>(static_cast<QWidget *>(watched)->parentWidget());
        if (!view || view->viewport() != watched || view->selectionMode() != QAbstractItemView::NoSelection)
            return;
        m_cellsChanged.add(view);
    }

    void reconsider(QAbstractItemView *view)
    {
        if (FocusFrame::isKeyControl(view)) {
            follow(view);
            return;
        }
        const QVariant before = view->property(kPolicyBefore);
        if (before.isValid()) {
            view->setProperty(kPolicyBefore, QVariant());
            view->setFocusPolicy(Qt::FocusPolicy(before.toInt()));
        }
    }

    bool returnPressed(QWidget *widget, QKeyEvent *key)
    {
        if (auto *framed = qobject_cast<QAbstractButton *>(widget)) {
            if (!framed->isEnabled() || !framed->isVisible())
                return false;
            QAbstractButton *button = buttonForReturn(framed);
            if (key->type() == QEvent::ShortcutOverride) {
                key->accept(); // the key press comes to the button, not to a shortcut on Return
                return true;
            }
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        // A view that does not take Return itself activates its current row (its activated
        // signal, on the way): that is then opened as a double click opens it.
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            if (key->type() == QEvent::KeyPress)
                m_returnIn = view;
        }
        return false;
    }

    // Return presses the framed push button; on a radio or check box (which Space presses) it
    // presses the default button of the dialog or panel it lies in, as a dialog does, where there
    // is one, else the framed box. The nearest holder with one is the box's; in a window that is
    // no dialog, the window itself holds only the buttons laid directly in it (a panel's default
    // button drawn over a page is not the default of a box elsewhere in the window).
    static QAbstractButton *buttonForReturn(QAbstractButton *framed)
    {
        if (qobject_cast<QPushButton *>(framed) || qobject_cast<QToolButton *>(framed))
            return framed;
        for (QWidget *holder = framed->parentWidget(); holder; holder = holder->parentWidget()) {
            const bool plainWindow = holder->isWindow() && !qobject_cast<QDialog *>(holder);
            const QList<QPushButton *> buttons =
                holder->findChildren<QPushButton *>(QString(), plainWindow ? Qt::FindDirectChildrenOnly : Qt::FindChildrenRecursively);
            for (QPushButton *button : buttons) {
                if (button->isDefault() && button->window() == framed->window() && button->isVisible() && button->isEnabled())
                    return button;
            }
            if (holder->isWindow())
                break;
        }
        return framed;
    }

    void rowActivated(QAbstractItemView *view, const QModelIndex &index)
    {
        if (m_returnIn != view || !index.isValid())
            return;
        m_returnIn = nullptr;
        // What a double click of the mouse gives the pages that listen to the view.
        emit view->clicked(index);
        emit view->doubleClicked(index);
    }

    // Ctrl+Tab leaves a text box forwards; Shift+Tab (with Ctrl or without) backwards; Tab leaves
    // a box where it types no tab. The window moves the focus, as on Tab anywhere else.
    bool tabInTextBox(QWidget *box, QKeyEvent *key)
    {
        const bool backwards = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        const bool control = key->modifiers() & Qt::ControlModifier;
        if (!control && !backwards && typesTabs(box))
            return false; // a tab typed
        if (!control && !typesTabs(box))
            return false; // Qt moves the focus out of a box that types no tab
        if (key->type() == QEvent::ShortcutOverride) {
            key->accept();
            return true;
        }
        QKeyEvent tab(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(box->window(), &tab);
        return true;
    }

    // Each scroll area the control lies in, from the innermost out, shows it; a list, tree or
    // table that holds it as a cell's widget scrolls to that cell.
    static void scrollIntoView(QWidget *widget)
    {
        for (QWidget *p = widget->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
            if (auto *view = qobject_cast<QAbstractItemView *>(p)) {
                if (view->viewport()->isAncestorOf(widget)) {
                    const QModelIndex index = view->indexAt(widget->mapTo(view->viewport(), widget->rect().center()));
                    if (index.isValid())
                        view->scrollTo(index);
                }
            } else if (auto *area = qobject_cast<QScrollArea *>(p)) {
                if (area->widget() && area->widget()->isAncestorOf(widget))
                    showInArea(area, widget, shownPlace(widget));
            }
        }
    }

    // What of a control is to be seen when it takes the focus: the part the keys press where it
    // paints its own buttons, else all of it.
    static QRect shownPlace(const QWidget *widget)
    {
        const PaintedParts *parts = PaintedParts::of(widget);
        const int part = parts ? parts->focused() : -1;
        const QRect place = part >= 0 ? parts->rect(part) : QRect();
        return place.isEmpty() ? widget->rect() : place;
    }

    // The whole control where it fits (QScrollArea::ensureWidgetVisible shows only a list's
    // current row or a text box's cursor), else its beginning.
    static void showInArea(QScrollArea *area, QWidget *widget)
    {
        showInArea(area, widget, widget->rect());
    }

    // The part of widget at rect (in its coordinates).
    static void showInArea(QScrollArea *area, QWidget *widget, const QRect &rect)
    {
        const int margin = 10;
        const QRect place(widget->mapTo(area->widget(), rect.topLeft()), rect.size());
        const QRect shown(-area->widget()->pos(), area->viewport()->size());
        if (shown.contains(place))
            return;
        const auto follow = [margin](QScrollBar *bar, int start, int length, int shownStart, int shownLength) {
            if (length + 2 * margin > shownLength || start < shownStart)
                bar->setValue(start - margin);
            else if (start + length > shownStart + shownLength)
                bar->setValue(start + length + margin - shownLength);
        };
        follow(area->horizontalScrollBar(), place.left(), place.width(), shown.left(), shown.width());
        follow(area->verticalScrollBar(), place.top(), place.height(), shown.top(), shown.height());
    }

    QPointer<QAbstractItemView> m_returnIn; // a view Return was pressed in, until the key is handled
    int m_tabbing = 0; // 1 while Tab, -1 while Shift+Tab moves the focus, until the key is released
    QSet<QWindow *> m_focusWatched;
    // Views whose cell widgets changed, looked at in the next turn.
    NextTurn<QAbstractItemView> m_cellsChanged{this, [this](QAbstractItemView *view) { reconsider(view); }};
    struct Standing {
        QPointer<QWidget> window;
        QPointer<QWidget> control; // the control the keys went to last
        QPointer<QWidget> previous; // the one they were on before it
        const QWidget *raw = nullptr; // the same, once it is deleted (compared, never used)
        QVector<const QWidget *> before; // the window's Tab chain before it, nearest first (compared only)
        bool inRoom = false; // some of it was in sight when last looked at
        bool whole = false; // all of it was in sight when last looked at
    };
    QHash<const QWidget *, Standing> m_standing; // window -> where its keys stand
    // window -> the control disabled with its keys that Qt passed them on from, while it stays disabled
    QHash<const QWidget *, QPointer<QWidget>> m_disabledWithKeys;
    // Windows whose focus was cleared, looked at in the next turn.
    NextTurn<QWidget> m_keysLost{this, [this](QWidget *window) { keysOnFromDeleted(window); }};
    // Windows whose focus moved with a layout, looked at in the next turn.
    NextTurn<QWidget> m_roomChecks{this, [this](QWidget *window) { checkRoom(window, false); }};
};

QPointer<KeyRule> g_keyRule;

} // namespace

namespace FocusFrame {

void install()
{
    if (!g_tracker && qApp) {
        g_tracker = new Tracker;
        g_keyRule = new KeyRule;
    }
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

bool isKeyControl(const QWidget *widget)
{
    if (!widget || widget->isWindow() || qobject_cast<const FrameLine *>(widget))
        return false;
    const Qt::WindowType type = widget->window()->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip)
        return false;
    if (qobject_cast<const QScrollBar *>(widget) || qobject_cast<const QHeaderView *>(widget) || isPart(widget))
        return false;
    if (letsTheMouseThrough(widget))
        return false;
    if (PaintedParts::of(widget))
        return true;
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget))
        return !holdsCellControls(view);
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QAbstractItemView *>(widget) || isTextBox(widget)
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSlider *>(widget)
        || qobject_cast<const QTabBar *>(widget);
}

void keyInstead(QWidget *control, const QString &key)
{
    control->setProperty(kKeyInstead, key);
    const QString tip = control->toolTip();
    if (!tip.contains(key))
        control->setToolTip(tip.isEmpty() ? key : QStringLiteral("%1（%2）").arg(tip, key));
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
