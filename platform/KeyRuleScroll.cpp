#include "platform/KeyRule.h"

#include <QAbstractItemView>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include "platform/PaintedParts.h"

namespace FocusFrameDetail {

// Each scroll area the control lies in, from the innermost out, shows it; a list, tree or
// table that holds it as a cell's widget scrolls to that cell.
void KeyRule::scrollIntoView(QWidget *widget)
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
QRect KeyRule::shownPlace(const QWidget *widget)
{
    const PaintedParts *parts = PaintedParts::of(widget);
    const int part = parts ? parts->focused() : -1;
    const QRect place = part >= 0 ? parts->rect(part) : QRect();
    return place.isEmpty() ? widget->rect() : place;
}

// The part of widget at rect (in its coordinates) where it fits (QScrollArea::ensureWidgetVisible
// shows only a list's current row or a text box's cursor), else its beginning.
void KeyRule::showInArea(QScrollArea *area, QWidget *widget, const QRect &rect)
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

} // namespace FocusFrameDetail
