/*
 * Paints each chapter-list section as a 60-pixel row: last answer time, title, question total, two
 * buttons and two progress rings. It also turns pointer and key input on those buttons into open()
 * or deleteData(). One set of static geometry helpers (buttonBlockLeft, buttonRect, ringRect) is
 * shared by paint, by editorEvent's hit tests and by SectionButtons, so the drawn, clicked and
 * framed rectangles always agree. editorEvent keeps the last pointer position and the hot button,
 * which paint reads to draw that button filled. SectionButtons, attached through serveKeys,
 * numbers the buttons as parts: part = row * 2 + button.
 */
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
#include "platform/PaintedParts.h"
#include "widgets/Theme.h"

namespace {
const QColor kDarkText(91, 91, 91);
const int kButtons = 2;
const int kFrameRoom = 4; // the frame goes around the small buttons, not over their captions

// The buttons of the sections, two a row, as parts of the key rule; the framed one's row is the
// list's current row.
class SectionButtons : public PaintedParts
{
public:
    // Each model change that can move rows announces new part rectangles.
    SectionButtons(QAbstractItemView *view, QuestionCellDelegate *cells)
        : PaintedParts(view)
        , m_view(view)
        , m_cells(cells)
    {
        const auto moved = [this] { partsChanged(); };
        if (QAbstractItemModel *model = view->model()) {
            connect(model, &QAbstractItemModel::modelReset, this, moved);
            connect(model, &QAbstractItemModel::layoutChanged, this, moved);
            connect(model, &QAbstractItemModel::rowsInserted, this, moved);
            connect(model, &QAbstractItemModel::rowsRemoved, this, moved);
        }
        // The current section chosen otherwise (a click, a section opened again): the frame
        // goes to the same button of it.
        if (view->selectionModel()) {
            // The frame stays in its column. For example, with part 3 (row 1, clear) framed and
            // row 4 made current, the frame goes to part 9 (row 4, clear). With no frame (-1),
            // qMax picks the start button.
            connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
                const int part = focused();
                if (current.isValid() && (part < 0 || part / kButtons != current.row()))
                    setFocused(current.row() * kButtons + qMax(0, part) % kButtons);
                else
                    partsChanged();
            });
        }
        // The frame moved by the keys: its section becomes the current one, scrolled into view.
        connect(this, &PaintedParts::changed, this, [this] {
            const int part = focused();
            if (part < 0 || !m_view->model())
                return;
            // Part 5, for example, is row 2, button 1.
            const QModelIndex row = m_view->model()->index(part / kButtons, 0);
            if (row.isValid() && m_view->currentIndex() != row)
                m_view->setCurrentIndex(row);
        });
        followViewport(view);
    }

    int count() const override { return m_view->model() ? m_view->model()->rowCount() * kButtons : 0; }

    QRect rect(int part) const override
    {
        // Out-of-range parts, and rows the view gives no rectangle for, have an empty rectangle.
        if (part < 0 || part >= count())
            return QRect();
        const QRect cell = m_view->visualRect(m_view->model()->index(part / kButtons, 0));
        if (cell.isEmpty())
            return QRect();
        const QRect button = m_cells->buttonRect(cell, part % kButtons).adjusted(-kFrameRoom, -kFrameRoom, kFrameRoom, kFrameRoom);
        // buttonRect is in viewport coordinates. Adding the viewport's offset gives coordinates of
        // the view itself.
        return button.translated(m_view->viewport()->mapTo(m_view, QPoint(0, 0)));
    }

    QString text(int part) const override
    {
        if (part < 0 || part >= count())
            return QString();
        return part % kButtons == 0 ? QStringLiteral("开始做题") : QStringLiteral("清空记录");
    }

    void press(int part) override
    {
        if (part < 0 || part >= count())
            return;
        const QModelIndex row = m_view->model()->index(part / kButtons, 0);
        // The row is scrolled into view before the signal, so its cell is visible when the press
        // is handled.
        m_view->scrollTo(row);
        if (part % kButtons == 0)
            emit m_cells->open(row);
        else
            emit m_cells->deleteData(row);
    }

    bool tabsThrough() const override { return true; }

private:
    QAbstractItemView *m_view;
    QuestionCellDelegate *m_cells;
};
} // namespace

QuestionCellDelegate::QuestionCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_lastPos(0, 0)
    , m_buttons({QStringLiteral("开始做题"), QStringLiteral("清空记录")})
{
}

QuestionCellDelegate::~QuestionCellDelegate()
{
    // An override cursor set during a hover is not left on the application after the delegate is
    // gone.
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

// Worked example: for a cell 800 wide and 60 high starting at x 0, the block starts at 800 - 120 -
// 128 = 552. That leaves room for the total text and buttons before the two rings, which start at
// 678.
int QuestionCellDelegate::buttonBlockLeft(const QRect &cell)
{
    const int w = cell.right() - cell.left() + 1;
    const int h = cell.bottom() - cell.top() + 1;
    return cell.left() + w - 2 * h - 128;
}

QRect QuestionCellDelegate::buttonRect(const QRect &cell, int button) const
{
    const int h = cell.bottom() - cell.top() + 1;
    // With 60-pixel cells, the buttons sit 38 pixels below the cell top. The start button spans x
    // 552 to 611 and the clear button starts at 552 + 60 + 6 = 618.
    return QRect(buttonBlockLeft(cell) + (m_buttonWidth + m_spacing) * button, cell.top() + 17 + (h - 17) / 2,
                 m_buttonWidth, m_buttonHeight);
}

QRect QuestionCellDelegate::ringRect(const QRect &cell, int ring)
{
    const int w = cell.right() - cell.left() + 1;
    const int h = cell.bottom() - cell.top() + 1;
    // Ring 0 starts at 800 - 120 - 2 = 678 and ring 1 at 800 - 60 - 6 = 734 for an 800 by 60 cell.
    // Each ring is 56 by 57.
    const int x = ring == 0 ? cell.left() + w - 2 * h - 2 : cell.left() + w - h - 6;
    return QRect(x, cell.top() + 2, h - 4, h - 3);
}

QString QuestionCellDelegate::timeText(const QDateTime &time)
{
    // QLocale() is the default locale, so "ddd" gives the short day name in the program's locale.
    return time.isValid() ? QLocale().toString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")) : QString();
}

void QuestionCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ChapterRow *record = DelegateCellModel::recordAt(index);
    // Rows without a ChapterRow paint nothing at all, not even a background.
    if (!record)
        return;
    // Pen, brush and font are changed below; restore() at the end hands the painter back unchanged
    // to the view.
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
    // The title rectangle starts 10 pixels above the cell and is vertically centred, which lifts
    // the title above the time line. For an 800-wide cell it is elided to (800 - 30) / 2 + 20 =
    // 405 pixels.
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
        // m_lastPos comes from editorEvent. The button under it is drawn filled in the skin colour
        // with white text.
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
    // The line is drawn at bottom + 0.5, so the one-pixel pen covers exactly the cell's last pixel
    // row.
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
    // The event's local position is in viewport coordinates, the same as option.rect.
    m_lastPos = mouse->localPos().toPoint();
    // Override cursors stack in QApplication. Restoring before each event keeps at most one hand
    // cursor set by this delegate.
    restoreCursor();

    bool consumed = false;
    QRect hot;
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QRect button = buttonRect(option.rect, i);
        if (!button.contains(m_lastPos))
            continue;
        // Any mouse event on a button is consumed, so the view does not also select or activate
        // the row. Only the release fires a signal.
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
            // Both the old and the new hot rectangles are repainted, grown by a pixel so the
            // rounded outline's edge is included.
            view->viewport()->update(m_hotRect.adjusted(-1, -1, 1, 1));
            view->viewport()->update(hot.adjusted(-1, -1, 1, 1));
        }
        m_hotRect = hot;
    }
    return consumed;
}

void QuestionCellDelegate::serveKeys(QAbstractItemView *view)
{
    // Skipped when PaintedParts::of already finds parts for the view, so repeated calls do not
    // attach a second SectionButtons.
    if (view && !PaintedParts::of(view))
        new SectionButtons(view, this);
}

void QuestionCellDelegate::clearHover()
{
    // With the position reset and no hot rectangle, the next paint draws every button plain.
    m_lastPos = QPoint(-1, -1);
    m_hotRect = QRect();
    restoreCursor();
}

void QuestionCellDelegate::restoreCursor()
{
    // Restoring only when this delegate set a cursor avoids popping an override cursor that
    // something else pushed.
    if (!m_cursorSet)
        return;
    m_cursorSet = false;
    QApplication::restoreOverrideCursor();
}
