#include "platform/KeyRule.h"

#include <QKeyEvent>
#include <QRect>
#include <QScrollArea>
#include <QWidget>

#include "platform/PaintedParts.h"

namespace FocusFrameDetail {

// Tab or Shift+Tab on its way to the window, which moves the focus before the key is
// released: a control that paints its own buttons and is reached by it starts on its first
// part, or on its last when reached backwards.
void KeyRule::noteTab(const QKeyEvent *key)
{
    if (key->type() != QEvent::KeyPress)
        return;
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
        m_tabbing = -1;
    else if (key->key() == Qt::Key_Tab)
        m_tabbing = 1;
}

// The focus given as Tab or Shift+Tab would give it (a page that puts the keys on its first
// control): a control going through its parts starts on its first or last part.
void KeyRule::enteredBy(QWidget *widget, Qt::FocusReason reason)
{
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    PaintedParts *parts = PaintedParts::of(widget);
    if (!parts || !parts->tabsThrough())
        return;
    parts->setFocused(reason == Qt::TabFocusReason ? 0 : parts->count() - 1);
    scrollPartIntoView(widget, parts);
}

void KeyRule::enterParts(QWidget *now)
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
bool KeyRule::partsKey(QWidget *widget, PaintedParts *parts, QKeyEvent *key)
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
int KeyRule::partToward(const PaintedParts *parts, int from, int key)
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

void KeyRule::scrollPartIntoView(QWidget *widget, const PaintedParts *parts)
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

} // namespace FocusFrameDetail
