#include "platform/KeyRule.h"

#include <QLayout>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <iterator>

#include "platform/FocusChain.h"

namespace {

const char *const kKeysWhenEnabled = "sd_keysWhenEnabled"; // disabled with the keys, which found no other control

} // namespace

namespace FocusFrameDetail {

// The focus of a window that is not active moves without focus events (no window manager):
// its QWindow tells it.
void KeyRule::watchFocus(QWidget *widget)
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
void KeyRule::noteKeys(QWidget *now)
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
void KeyRule::keysLost(const QWidget *control)
{
    for (auto it = m_standing.cbegin(); it != m_standing.cend(); ++it) {
        if (it->raw == control && it->window) {
            keysLostIn(it->window);
            return;
        }
    }
}

// A child left the widget: where it was deleted with the keys, the keys go on.
void KeyRule::childGone(QWidget *parent)
{
    QWidget *window = parent->window();
    const auto it = m_standing.constFind(window);
    if (it != m_standing.cend() && !it->control && !window->focusWidget())
        keysLostIn(window);
}

void KeyRule::keysLostIn(QWidget *window)
{
    if (m_standing.contains(window))
        m_keysLost.add(window);
}

// The control with the keys was deleted (with a page it lay in, say): Qt leaves the window
// with no focus, so no frame shows and the keys act on nothing (Tab would start again at
// the window's first control). They go on from the place it stood in the Tab chain, unless
// the page gave them to another control meanwhile; a control whose keys were given up on
// purpose (it lives on) gives nothing on.
void KeyRule::keysOnFromDeleted(QWidget *window)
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
void KeyRule::placeChanged(QWidget *widget, QEvent::Type type)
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

void KeyRule::checkRoomLater(QWidget *window)
{
    m_roomChecks.add(window);
}

// Placed by a layout of its parent (in it or in a layout nested in it).
bool KeyRule::laidOut(const QWidget *widget)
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

void KeyRule::checkRoom(QWidget *window, bool passOn)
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
void KeyRule::keysBackWhenEnabled(QWidget *widget)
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

} // namespace FocusFrameDetail
