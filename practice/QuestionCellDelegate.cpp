#include "practice/QuestionCellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "practice/DelegateCellModel.h"
#include "practice/DelegateRoundProgressBar.h"
#include "core/Records.h"
#include "widgets/ElidedText.h"
#include "platform/FocusFrame.h"
#include "widgets/Theme.h"

namespace {
const QColor kDarkText(91, 91, 91);
} // namespace

QuestionCellDelegate::QuestionCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_lastPos(0, 0)
    , m_buttons({QStringLiteral("开始做题"), QStringLiteral("清空记录")})
{
}

QuestionCellDelegate::~QuestionCellDelegate()
{
    restoreCursor();
}

QColor QuestionCellDelegate::ringColor() const
{
    return Theme::current().mainColor();
}

void QuestionCellDelegate::setButtonColor(const QColor &colour)
{
    m_lineColor = colour;
}

QSize QuestionCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), 60);
}

int QuestionCellDelegate::buttonBlockLeft(const QRect &cell)
{
    const int w = cell.right() - cell.left() + 1;
    const int h = cell.bottom() - cell.top() + 1;
    return cell.left() + w - 2 * h - 128;
}

QRect QuestionCellDelegate::buttonRect(const QRect &cell, int button) const
{
    const int h = cell.bottom() - cell.top() + 1;
    return QRect(buttonBlockLeft(cell) + (m_buttonWidth + m_spacing) * button, cell.top() + 17 + (h - 17) / 2,
                 m_buttonWidth, m_buttonHeight);
}

QRect QuestionCellDelegate::ringRect(const QRect &cell, int ring)
{
    const int w = cell.right() - cell.left() + 1;
    const int h = cell.bottom() - cell.top() + 1;
    const int x = ring == 0 ? cell.left() + w - 2 * h - 2 : cell.left() + w - h - 6;
    return QRect(x, cell.top() + 2, h - 4, h - 3);
}

QString QuestionCellDelegate::timeText(const QDateTime &time)
{
    return time.isValid() ? QLocale().toString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")) : QString();
}

void QuestionCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ChapterRow *record = DelegateCellModel::recordAt(index);
    if (!record)
        return;
    painter->save();
    const QRect cell = option.rect;
    const int left = cell.left();
    const int top = cell.top();
    const int right = cell.right();
    const int bottom = cell.bottom();
    const int w = right - left + 1;
    const int h = bottom - top + 1;

    // Background.
    const bool lit = (option.state & QStyle::State_Selected) || (option.state & QStyle::State_MouseOver);
    painter->fillRect(cell, lit ? QColor(245, 244, 244) : QColor(255, 255, 255));

    // Last answer time (the short day name in the program's locale).
    painter->setPen(kDarkText);
    painter->setFont(QFont(QStringLiteral("Microsoft Yahei"), 9));
    const QString when = timeText(record->lastAnswer);
    painter->drawText(QRect(QPoint(left + 15, top + 35), QPoint(right - 15, bottom)), Qt::AlignLeft | Qt::AlignVCenter,
                      when);

    // Title.
    const QFont titleFont(QStringLiteral("Microsoft Yahei"), 12);
    painter->setFont(titleFont);
    painter->drawText(QRect(QPoint(left + 15, top - 10), QPoint(right - 15, bottom)), Qt::AlignLeft | Qt::AlignVCenter,
                      ElidedText::elide(titleFont, record->name, (w - 30) / 2 + 20));

    // Total.
    const int x0 = buttonBlockLeft(cell);
    painter->setFont(QFont(QStringLiteral("Microsoft Yahei"), 11));
    painter->drawText(QRect(x0, top + (h - 17) / 2 - 10, 120, 17), Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("总题数：%1 题").arg(record->questions));

    // Buttons.
    painter->setFont(QFont(QStringLiteral("Microsoft Yahei"), 10));
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QRect button = buttonRect(cell, i);
        if (button.contains(m_lastPos)) {
            painter->setPen(ringColor());
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(button, 5, 5, Qt::RelativeSize);
            painter->fillRect(button, ringColor());
            painter->setPen(QColor(255, 255, 255));
            painter->drawText(button, Qt::AlignCenter, m_buttons.at(i));
        } else {
            painter->setPen(kDarkText);
            painter->drawText(button, Qt::AlignCenter, m_buttons.at(i));
            painter->setPen(QColor(138, 138, 138));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(button, 5, 5, Qt::RelativeSize);
        }
    }

    // The button the keys press, in the current cell of the list that has the focus.
    // (Where the list shows the program's focus frame, also with no window active.)
    const auto *list = qobject_cast<const QAbstractItemView *>(option.widget);
    if (list && list->currentIndex() == index && FocusFrame::framedControl(list->window()) == list) {
        FocusFrame::paint(painter, buttonRect(cell, m_keyButton).adjusted(-4, -4, 4, 4));
    }

    // Rings: answered and right, each against the total.
    DelegateRoundProgressBar answered;
    answered.setGeometry(ringRect(cell, 0), QString::number(record->answered), QString::number(record->questions));
    answered.setRingColor(ringColor());
    answered.draw(painter);
    DelegateRoundProgressBar right_;
    right_.setGeometry(ringRect(cell, 1), QString::number(record->right), QString::number(record->questions));
    right_.setRingColor(ringColor());
    right_.draw(painter);

    // Line.
    painter->setPen(QPen(m_lineColor, 1));
    painter->drawLine(QPointF(left, bottom + 0.5), QPointF(right + 1, bottom + 0.5));
    painter->restore();
}

bool QuestionCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseMove)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    m_lastPos = mouse->localPos().toPoint();
    restoreCursor();

    bool consumed = false;
    QRect hot;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QRect button = buttonRect(option.rect, i);
        if (!button.contains(m_lastPos))
            continue;
        consumed = true;
        hot = button;
        if (type == QEvent::MouseButtonRelease) {
            if (i == 0)
                emit open(index);
            else
                emit deleteData(index);
        } else if (type == QEvent::MouseMove) {
            QApplication::setOverrideCursor(Qt::PointingHandCursor);
            m_cursorSet = true;
        }
    }

    // A button that turned hot or cold is repainted at once.
    if (hot != m_hotRect) {
        if (auto *view = qobject_cast<const QAbstractItemView *>(option.widget)) {
            view->viewport()->update(m_hotRect.adjusted(-1, -1, 1, 1));
            view->viewport()->update(hot.adjusted(-1, -1, 1, 1));
        }
        m_hotRect = hot;
    }
    return consumed;
}

void QuestionCellDelegate::clearHover()
{
    m_lastPos = QPoint(-1, -1);
    m_hotRect = QRect();
    restoreCursor();
}

void QuestionCellDelegate::restoreCursor()
{
    if (!m_cursorSet)
        return;
    m_cursorSet = false;
    QApplication::restoreOverrideCursor();
}
