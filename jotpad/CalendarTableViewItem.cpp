/*
 * Delegate that paints each day of the month grid from the CellData copy an item holds under
 * Qt::UserRole; an item without one is left unpainted. Font sizes and the badge scale with the
 * cell's width. The whole cell turns amber under the mouse, and a round badge in the top-right
 * corner shows the note count. The view's owner names the day that gets the focus frame through
 * setKeyCell. editorEvent refuses every event, so no cell is edited through the delegate.
 */
#include "jotpad/CalendarTableViewItem.h"

#include "platform/FocusFrame.h"

#include "jotpad/CellData.h"

#include <QPainter>

namespace jotpad {

CalendarTableViewItem::CalendarTableViewItem(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void CalendarTableViewItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const QVariant data = index.data(Qt::UserRole);
    if (data.userType() != qMetaTypeId<CellData>())
        return;
    const CellData cell = data.value<CellData>();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // The style's own focus rectangle is dropped; the program's focus frame is drawn at the end
    // instead.
    opt.state &= ~QStyle::State_HasFocus;

    const QRect r = opt.rect;
    const int w = r.width();
    const int h = r.height();
    // Sizes scale with the width: for a 120 px wide cell, s is 3, so the day number is 13 pt, the
    // lower text 12 pt and the badge 24 px across.
    const int s = w / 40;
    const bool hover = opt.state & QStyle::State_MouseOver;
    painter->fillRect(r, hover ? QColor(242, 188, 0, 255) : cell.backColor);

    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPointSize(2 * s + 7);
    painter->setFont(font);
    painter->setPen(cell.dayColor);
    painter->drawText(QRect(r.left(), r.top(), w, w / 3), Qt::AlignCenter, cell.dayText);

    font.setPointSize(2 * s + 6);
    painter->setFont(font);
    painter->setPen(cell.textColor);
    // The lower text fills the lower half, from the vertical middle down to the bottom edge.
    painter->drawText(QRect(QPoint(r.left(), r.top() + h / 2), r.bottomRight()), Qt::AlignCenter, cell.otherText);

    if (cell.noteCount > 0) {
        const int b = w / 5;
        // The badge square has a side of w/5 and sits flush with the top-right corner; the +1 is
        // needed because right() is left + width - 1.
        const QRect square(r.right() - b + 1, r.top(), b, b);
        painter->setPen(QPen(hover ? cell.badgeBorderHoverColor : cell.badgeBorderColor, 1, Qt::SolidLine,
                             Qt::RoundCap));
        painter->setBrush(hover ? cell.badgeHoverColor : cell.badgeColor);
        painter->drawEllipse(square);
        // A count of 0, or -1 from a failed store, draws no badge; counts above 9 show as "9+" in
        // a smaller font.
        const bool many = cell.noteCount > 9;
        font.setPointSize(many ? 2 * s + 4 : 2 * s + 6);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(square, Qt::AlignCenter, many ? QStringLiteral("9+") : QString::number(cell.noteCount));
    }
    // The day the keys act on, framed as the focused control is.
    // (Where the view shows the program's focus frame, also with no window active.)
    if (index.row() == m_keyRow && index.column() == m_keyColumn && option.widget
        && FocusFrame::framedControl(option.widget->window()) == option.widget) {
        FocusFrame::paint(painter, r);
    }
    // Restoring the saved state keeps this cell's pen, brush, font and render hints from carrying
    // over to the next cell painted.
    painter->restore();
}

bool CalendarTableViewItem::editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &,
                                        const QModelIndex &)
{
    return false;
}

} // namespace jotpad
