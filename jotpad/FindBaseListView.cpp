/*
 * List view whose rows the user reorders by dragging within the same view. dragMoveEvent accepts a
 * move only near a row's top or bottom edge, and dropEvent moves the current row itself through
 * the model's moveRow. With no rows, it paints a grey placeholder text in the middle of the empty
 * viewport.
 */
#include "jotpad/FindBaseListView.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPainter>

namespace jotpad {

FindBaseListView::FindBaseListView(QWidget *parent)
    : QListView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropMode(QAbstractItemView::InternalMove);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropOverwriteMode(false);
    setSpacing(5);
    setUniformItemSizes(true);
    setIconSize(QSize(40, 40));
    setDropIndicatorShown(true);
    setAlternatingRowColors(true);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // The painter fills selected rows light grey; the style's selection look keeps to that colour.
    QPalette p = palette();
    p.setColor(QPalette::Highlight, QColor(245, 244, 244));
    p.setColor(QPalette::HighlightedText, QColor(89, 89, 89));
    setPalette(p);
}

void FindBaseListView::setEmptyText(const QString &text)
{
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}

void FindBaseListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // The placeholder shows only when a text is set and there is no model, or the model has no
    // rows.
    if (m_emptyText.isEmpty() || (model() && model()->rowCount() > 0))
        return;
    QPainter painter(viewport());
    painter.setPen(QColor(150, 150, 150));
    painter.setFont(QFont(QStringLiteral("Microsoft Yahei"), 11));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, m_emptyText);
}

void FindBaseListView::dragMoveEvent(QDragMoveEvent *event)
{
    // Refused unless a later check passes: drags from other sources, drags without a move action,
    // drags off a row or onto another parent are all turned away.
    event->ignore();
    if (event->source() != this || !(event->possibleActions() & Qt::MoveAction))
        return;
    const QModelIndex over = indexAt(event->pos());
    const QModelIndex current = currentIndex();
    if (!over.isValid() || !current.isValid() || over.parent() != current.parent())
        return;
    const QRect rect = visualRect(over);
    const int y = event->pos().y();
    // Only 2 px at each edge are accepted: for a row from y 100 to 139, y values 100, 101, 138 and
    // 139 pass.
    if (y - rect.top() <= 1 || rect.bottom() - y <= 1)
        QListView::dragMoveEvent(event);
}

void FindBaseListView::dropEvent(QDropEvent *event)
{
    const QModelIndex current = currentIndex();
    // Drops from other sources, or drops with no current row, go to the base class.
    if (event->source() != this || !current.isValid() || !model()) {
        QListView::dropEvent(event);
        return;
    }
    const QModelIndex over = indexAt(event->pos());
    // A drop below the last row appends the row.
    int row = model()->rowCount();
    if (over.isValid()) {
        const QRect rect = visualRect(over);
        // The upper half of a row inserts before it, the lower half after it: with row 2 current,
        // a drop in the lower half of row 4 gives 5, so moveRow moves row 2 to position 5.
        row = event->pos().y() - rect.top() < rect.height() / 2 ? over.row() : over.row() + 1;
    }
    // For row 2, a target of 2 or 3 would leave it where it is.
    if (row != current.row() && row != current.row() + 1)
        model()->moveRow(QModelIndex(), current.row(), QModelIndex(), row);
    // The row is moved here: the drag source must not remove it afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The drag state is ended here, because the base dropEvent is not called on this path.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}

} // namespace jotpad
