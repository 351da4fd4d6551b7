/*
 * Paints each chapter-tree row from the NavNode that NavModel::nodeAt gives for its index, and
 * draws nothing for an index without one. Row height depends on the node level. nameRow computes
 * the font, rectangle and elided name once, so paint and helpEvent agree on whether a name was
 * cut. The skin colours set by the owning widget give the selected background and the count
 * colour.
 */
#include "practice/NavDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolTip>

#include "practice/NavModel.h"

namespace {
// Top-level rows and hovered chapters use kLightGrey, other rows kWhite, and kSeparator draws the
// line under a group.
const QColor kLightGrey(245, 244, 244);
const QColor kWhite(255, 255, 255);
const QColor kNameText(58, 58, 58);
const QColor kSeparator(220, 220, 220);
} // namespace

NavDelegate::NavDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void NavDelegate::setBackColor(const QColor &colour)
{
    m_countColor = colour;
}

void NavDelegate::setSelectColor(const QColor &colour)
{
    m_selectColor = colour;
}

// Example: 1000 gives "999+", 42 gives "42".
QString NavDelegate::badgeText(int count)
{
    return count > 999 ? QStringLiteral("999+") : QStringLiteral("%1").arg(count);
}

QSize NavDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const NavNode *node = NavModel::nodeAt(index);
    // Chapter rows (level 2) are 30 px high; top-level rows, and indexes with no node, are 35.
    return QSize(50, node && node->level == 2 ? 30 : 35);
}

NavDelegate::NameRow NavDelegate::nameRow(const NavNode *node, const QRect &r, const QString &name)
{
    const bool topLevel = node->level == 1;
    NameRow row;
    row.font = QFont(QStringLiteral("Microsoft YaHei"), topLevel ? 12 : 11);
    // Top-level names start 25 px in, past the group icon at x 7 to 18; chapter names start 45 px
    // in; the same inset is kept off the right edge.
    const int inset = topLevel ? 25 : 45;
    row.rect = QRect(QPoint(r.left() + inset, r.top()), QPoint(r.right() - inset, r.bottom()));
    // A long name ends in an ellipsis before the count instead of running under it.
    int room = row.rect.width();
    // With a badge the name must end 54 px before the row's right edge, left of the badge at right
    // - 50. Example: row 0 to 259, inset 45: rect 45 to 214, width 170, room min(170, 259 - 54 -
    // 45 = 160) = 160.
    if (!topLevel && node->count >= 1)
        room = qMin(room, r.right() - 54 - row.rect.left());
    row.shown = QFontMetrics(row.font).elidedText(name, Qt::ElideRight, room);
    return row;
}

bool NavDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                            const QModelIndex &index)
{
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const NavNode *node = NavModel::nodeAt(index);
    const QString name = index.data(Qt::DisplayRole).toString();
    // A name cut in its row is told whole in the tool tip; a whole one needs none.
    if (!node || nameRow(node, option.rect, name).shown == name) {
        QToolTip::hideText();
        return true;
    }
    // Plain text turned into rich text lets a long name wrap in the tip; option.rect hides the tip
    // once the pointer leaves the row.
    QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(name, Qt::WhiteSpaceNormal), view, option.rect);
    return true;
}

void NavDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const NavNode *node = NavModel::nodeAt(index);
    if (!node)
        return;
    // save and restore bracket the pen, font and antialiasing changes, so the view gets its
    // painter back unchanged.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const int left = r.left();
    const int top = r.top();
    const int right = r.right();
    const int bottom = r.bottom();
    const int mid = (top + bottom) / 2;
    const bool topLevel = node->level == 1;

    // Background.
    QColor background = kWhite;
    // Top-level rows are light grey in every state; a chapter row takes the select colour when
    // selected, light grey under the pointer, otherwise white.
    if (topLevel)
        background = kLightGrey;
    else if (option.state & QStyle::State_Selected)
        background = m_selectColor;
    else if (option.state & QStyle::State_MouseOver)
        background = kLightGrey;
    painter->fillRect(r, background);

    // Group icon.
    if (topLevel && !node->children.isEmpty()) {
        const QString icon = node->collapsed ? QStringLiteral(":/VideoImages/images/VideoImages/TreeItemIcon.png")
                                             : QStringLiteral(":/VideoImages/images/VideoImages/TreeItemIconOpen.png");
        // The icon sits at x 7 whatever r.left is, 11 px tall and centred on the row through mid -
        // 5.
        painter->drawPixmap(QRect(7, mid - 5, 11, 11), QPixmap(icon));
    }

    // Name.
    painter->setPen(kNameText);
    const NameRow name = nameRow(node, r, index.data(Qt::DisplayRole).toString());
    painter->setFont(name.font);
    painter->drawText(name.rect, Qt::AlignLeft | Qt::AlignVCenter, name.shown);

    // Separator.
    if (topLevel || node->closesGroup) {
        painter->setPen(QPen(kSeparator, 0));
        // The line sits half a pixel below the bottom, so the cosmetic one-pixel pen covers
        // exactly that pixel row with antialiasing on; right + 1 reaches the rect's far edge.
        painter->drawLine(QPointF(left, bottom + 0.5), QPointF(right + 1, bottom + 0.5));
    }

    // Count.
    if (node->count >= 1) {
        if (topLevel) {
            painter->setPen(m_countColor);
            painter->setFont(QFont(QStringLiteral("Microsoft Yahei"), 11));
            // The "%1项" box starts at right - left - 44, which for a row starting at x 0 is 44 px
            // before the right edge.
            painter->drawText(QRect(QPoint(right - left - 44, top), QPoint(right, bottom)), Qt::AlignLeft | Qt::AlignVCenter,
                              QStringLiteral("%1项").arg(node->count));
        } else {
            const bool selected = option.state & QStyle::State_Selected;
            QPainterPath badge;
            badge.addRoundedRect(QRectF(right - 50, mid - 7, 36, 15), 7, 7);
            // A selected chapter inverts the badge, a white pill with count-coloured text, so it
            // stands out on the select background; otherwise the pill is count-coloured with white
            // text.
            painter->fillPath(badge, selected ? kWhite : m_countColor);
            painter->setPen(selected ? m_countColor : kWhite);
            painter->setFont(QFont(QStringLiteral("Microsoft Yahei"), 9));
            painter->drawText(QRect(QPoint(right - 50, mid - 7), QPoint(right - 15, mid + 7)), Qt::AlignCenter,
                              badgeText(node->count));
        }
    }
    painter->restore();
}
