/*
 * Paints file rows, catches clicks on their delete button in editorEvent, and shows tooltips in
 * helpEvent. A row counts as a file row when its parent index is valid. Paint reads ValidRole and
 * PlayingRole from VideoFilesModel. The button's rectangle comes from the static deleteButtonRect,
 * which both paint and the click test use, so the drawn area and the clickable area stay the same.
 */
#include "video/VideoFilesDelegate.h"

#include "video/VideoFilesModel.h"
#include "widgets/ElidedText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

namespace {
constexpr int kLeftMargin = 2;
constexpr int kRightMargin = 4;
constexpr int kSpacing = 6;
constexpr int kButtonSize = 8;
constexpr int kNameWidth = 200;
const QColor kNameColour(214, 214, 214);
const QColor kInvalidColour(220, 60, 60);
const QColor kLitColour(210, 210, 210, 150);
const QString kInvalidText = QStringLiteral("无效的文件");

// Folder rows sit at the top level, so their parent is invalid.
bool isFileRow(const QModelIndex &index)
{
    return index.isValid() && index.parent().isValid();
}
} // namespace

VideoFilesDelegate::VideoFilesDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_font(QStringLiteral("微软雅黑"))
    , m_button(QStringLiteral(":/VideoImages/images/VideoImages/DeleteVideoFile.png"))
{
    m_font.setPointSize(10);
}

QString VideoFilesDelegate::shownText(const QModelIndex &index) const
{
    return ElidedText::elide(m_font, index.data(Qt::DisplayRole).toString(), kNameWidth);
}

QRect VideoFilesDelegate::deleteButtonRect(const QRect &row)
{
    // Example: for a row at x 0, y 100, 300 wide and 20 high, right() is 299, giving x = 299 - 4 -
    // 8 + 1 = 288 and y = 100 + 6 = 106; the 8-pixel square ends 4 pixels inside the edge.
    return QRect(row.right() - kRightMargin - kButtonSize + 1, row.top() + (row.height() - kButtonSize) / 2, kButtonSize,
                 kButtonSize);
}

void VideoFilesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!isFileRow(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // A playing row stays lit even when the pointer is elsewhere.
    const bool lit = (option.state & QStyle::State_MouseOver) || index.data(VideoFilesModel::PlayingRole).toBool();
    const bool valid = index.data(VideoFilesModel::ValidRole).toBool();
    painter->save();
    // Nothing drawn below spills outside the row.
    painter->setClipRect(option.rect);
    if (lit || (option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, Qt::black);
    painter->setFont(m_font);
    QRect content = option.rect.adjusted(kLeftMargin, 0, -kRightMargin, 0);
    if (lit) {
        painter->drawPixmap(deleteButtonRect(option.rect), m_button);
        // The text area shrinks by the button plus spacing, so the name never runs under the
        // button.
        content.setRight(content.right() - kButtonSize - kSpacing);
    }
    if (!valid) {
        const int width = QFontMetrics(m_font).horizontalAdvance(kInvalidText);
        // The mark is right-aligned in the remaining area, and the name then ends kSpacing to its
        // left.
        const QRect mark(content.right() - width + 1, content.top(), width, content.height());
        painter->setPen(lit ? kLitColour : kInvalidColour);
        painter->drawText(mark, Qt::AlignCenter, kInvalidText);
        content.setRight(mark.left() - kSpacing);
    }
    painter->setPen(lit ? kLitColour : kNameColour);
    // IntersectClip adds this clip on top of the row clip, so a long name is cut at the mark or
    // the button.
    painter->setClipRect(content, Qt::IntersectClip);
    painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter, shownText(index));
    painter->restore();
}

bool VideoFilesDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && isFileRow(index)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the button is taken; any other click goes to the base
        // class.
        if (mouse->button() == Qt::LeftButton && deleteButtonRect(option.rect).contains(mouse->pos())) {
            emit deleteRequested(QPersistentModelIndex(index));
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool VideoFilesDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && isFileRow(index)) {
        // The tooltip shows the same elided text as the row.
        QToolTip::showText(event->globalPos(), shownText(index), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
