#include "platform/FocusChain.h"

#include <QRect>
#include <QWidget>

namespace FocusFrameDetail {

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

} // namespace FocusFrameDetail
