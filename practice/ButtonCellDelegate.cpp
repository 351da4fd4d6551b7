/*
 * Draws each row of a view and handles the mouse over the button that column 0 shows at its right.
 * paint() fills the background by selection and hover, draws the elided name and a line under the
 * row, then the button. editorEvent() stores the pointer position in m_lastPos, which paint()
 * reads to fill the button while the pointer is over it. Both use buttonRect(), so the area that
 * is hit and the area that is drawn stay the same.
 */
#include "practice/ButtonCellDelegate.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/ElidedText.h"
#include "widgets/Theme.h"

ButtonCellDelegate::ButtonCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QColor ButtonCellDelegate::color() const
{
    return Theme::current().mainColor();
}

void ButtonCellDelegate::setButtonColor(const QColor &colour)
{
    m_buttonColor = colour;
}

QRect ButtonCellDelegate::buttonRect(const QRect &row)
{
    // Row right 599, top 0, height 40 gives x 495, y 7, size 85×25, so the button ends at 579, 20
    // pixels from the row's edge.
    return QRect(row.right() - 104, row.top() + (row.height() - 25) / 2, 85, 25);
}

void ButtonCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QColor textColor = color();
    const QRect r = option.rect;
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, m_buttonColor);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(245, 244, 244));
    else
        painter->fillRect(r, QColor(255, 255, 255));

    painter->setPen(QPen(QColor(91, 91, 91), 0));
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPointSize(11);
    painter->setFont(font);
    // The 150 pixels taken off the width keep a long name from running under the button; the text
    // box is also inset 25 pixels on each side.
    const QString name = ElidedText::elide(font, index.data(Qt::DisplayRole).toString(), r.width() - 150);
    painter->drawText(QRect(QPoint(r.left() + 25, r.top()), QPoint(r.right() - 25, r.bottom())),
                      Qt::AlignLeft | Qt::AlignVCenter, name);

    painter->setPen(QPen(m_buttonColor, 0));
    // A cosmetic pen at half a pixel below the bottom falls in the row's last pixel row.
    painter->drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right() + 1, r.bottom() + 0.5));

    if (index.column() == 0) {
        const QRect button = buttonRect(r);
        // The hot look depends on m_lastPos, which editorEvent() refreshes; the button changes
        // only when the view repaints the row.
        if (button.contains(m_lastPos)) {
            painter->fillRect(button, textColor);
            painter->setPen(QPen(textColor, 0));
            painter->drawRect(button);
            painter->setPen(QColor(255, 255, 255));
            painter->drawText(button, Qt::AlignCenter, m_caption);
        } else {
            painter->setPen(QPen(textColor, 0));
            painter->drawText(button, Qt::AlignCenter, m_caption);
            painter->drawRect(button);
        }
    }
    painter->restore();
}

bool ButtonCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    Q_UNUSED(model)
    if (index.column() != 0)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
        && type != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // The position is stored before the hit test, so leaving the button also clears its hot look
    // at the next paint.
    m_lastPos = mouse->localPos().toPoint();
    // The hand shows over the button only; it is the view's own cursor, so it never stays
    // behind when the pointer leaves the table.
    auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    QWidget *viewport = view ? view->viewport() : nullptr;
    // The cursor is reset on every mouse event and set again only on a move over the button.
    if (viewport)
        viewport->unsetCursor();
    if (!buttonRect(option.rect).contains(m_lastPos))
        return false;
    // A press or double click on the button is consumed without emitting; only the release opens.
    if (type == QEvent::MouseButtonRelease)
        emit open(index);
    else if (type == QEvent::MouseMove && viewport)
        viewport->setCursor(Qt::PointingHandCursor);
    return true;
}
