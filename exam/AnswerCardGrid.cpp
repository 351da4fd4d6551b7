/*
 * Paints one section's question buttons in a single widget and turns clicks and keys into
 * buttonClicked. Button i is entry i of both m_numbers and m_states. buttonRect derives each place
 * from the index and the widget's width, and indexAt, paintEvent and every repaint go through it.
 * AnswerCardParts gives count, rectangles and texts to PaintedParts for the keyboard frame, and it
 * is told through moved() whenever rectangles change: on adding a button and on resizing.
 */
#include "exam/AnswerCardGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "exam/LabelForm.h"
#include "platform/PaintedParts.h"

namespace {
// Pixel sizes of the layout: outer margin, gap between buttons, and the smallest button width and
// height. sizeHint and buttonRect both build on them.
const int kMargin = 3;
const int kSpacing = 3;
const int kMinWidth = 40;
const int kMinHeight = 27;
const QColor kBorder(131, 131, 131);

QColor stateColour(CardColour colour)
{
    if (colour == CardColour::Green)
        return QColor(146, 208, 80); // as on the legend after hand-in ("主观题")
    // The other colours come from LabelForm as "r,g,b,a" text; a missing part reads as 0.
    const QStringList parts = LabelForm::stateColour(int(colour)).split(QLatin1Char(','));
    return QColor(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(), parts.value(3).toInt());
}
} // namespace

// The question buttons as parts the key rule moves between and presses.
class AnswerCardParts : public PaintedParts
{
public:
    explicit AnswerCardParts(AnswerCardGrid *grid)
        : PaintedParts(grid)
        , m_grid(grid)
    {
    }

    int count() const override { return m_grid->count(); }
    QRect rect(int part) const override { return m_grid->buttonRect(part); }
    QString text(int part) const override { return m_grid->number(part); }
    // A key press on the framed button emits the same signal as a mouse click, but only for the
    // index of an existing button.
    void press(int part) override
    {
        if (part >= 0 && part < m_grid->count())
            emit m_grid->buttonClicked(part);
    }
    void moved() { partsChanged(); }

private:
    AnswerCardGrid *m_grid;
};

CardColour handedInColour(AnswerState state)
{
    switch (state) {
    case AnswerState::Right:
        return CardColour::Blue;
    case AnswerState::Wrong:
        return CardColour::Orange;
    case AnswerState::Answered:
        return CardColour::Green;
    case AnswerState::NotAnswered:
        break;
    }
    return CardColour::Grey;
}

AnswerCardGrid::AnswerCardGrid(QWidget *parent)
    : QWidget(parent)
{
    // The buttons' face: the font the single buttons had.
    QFont face(QStringLiteral("微软雅黑"));
    face.setPointSize(11);
    face.setWeight(QFont::Bold);
    setFont(face);
    // The height is fixed at the size hint, so a new row grows the widget only once updateGeometry
    // runs.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_parts = new AnswerCardParts(this);
}

QString AnswerCardGrid::shownNumber(const QString &number)
{
    // Example: "26.01" gives sub 1 and shows "26.1". "26.10" (sub 10), a number without a dot, or
    // one with a non-numeric tail stays as given.
    const int dot = number.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        bool ok = false;
        const int sub = number.mid(dot + 1).toInt(&ok, 10);
        if (ok && sub <= 9)
            return QStringLiteral("%1.%2").arg(number.left(dot)).arg(sub);
    }
    return number;
}

void AnswerCardGrid::addButton(const QString &number)
{
    m_numbers.append(shownNumber(number));
    m_states.append(CardColour::Grey);
    // Sizes 1, 6, 11… mean the new button opened a row, which changes the height in sizeHint;
    // otherwise the hint stays the same.
    if (m_numbers.size() % kColumns == 1)
        updateGeometry(); // a new row
    update(buttonRect(m_numbers.size() - 1));
    static_cast<AnswerCardParts *>(m_parts)->moved();
}

void AnswerCardGrid::setState(int index, CardColour colour)
{
    // An int cast to CardColour outside the four enumerators is refused. An unchanged colour is
    // also skipped, since it would only repaint.
    const bool named = colour == CardColour::Grey || colour == CardColour::Orange || colour == CardColour::Blue
        || colour == CardColour::Green;
    if (index < 0 || index >= m_states.size() || !named || m_states.at(index) == colour)
        return;
    m_states[index] = colour;
    update(buttonRect(index));
}

int AnswerCardGrid::buttonHeight() const
{
    // At least 27 pixels, more for a large font: a 20-pixel font height gives 28.
    return qMax(kMinHeight, fontMetrics().height() + 8);
}

int AnswerCardGrid::rowCount() const
{
    // Rounds up: 11 buttons make 3 rows, and none make 0.
    return (m_numbers.size() + kColumns - 1) / kColumns;
}

QRect AnswerCardGrid::buttonRect(int index) const
{
    if (index < 0 || index >= m_numbers.size())
        return QRect();
    // Example at width 300: free is 300-6-12=282, base 56, extra 2. Columns 0 and 1 are 57 wide at
    // x 3 and 63, and column 2 is 56 wide at 123. Too narrow for 40-pixel buttons, base stays 40
    // and the row runs past the right edge.
    const int free = width() - 2 * kMargin - (kColumns - 1) * kSpacing;
    const int column = index % kColumns;
    const int row = index / kColumns;
    // The width is shared out as a grid layout would: the first columns take the remainder.
    const int base = qMax(kMinWidth, free / kColumns);
    const int extra = free > base * kColumns ? free - base * kColumns : 0;
    const int left = kMargin + column * (base + kSpacing) + qMin(column, extra);
    const int w = base + (column < extra ? 1 : 0);
    const int h = buttonHeight();
    return QRect(left, kMargin + row * (h + kSpacing), w, h);
}

int AnswerCardGrid::indexAt(const QPoint &point) const
{
    const int h = buttonHeight();
    const int row = (point.y() - kMargin) / (h + kSpacing);
    // Integer division rounds toward zero, so a point in the top margin would otherwise give row
    // 0. The loop misses the gaps between rectangles, and an index past the last button gets an
    // empty rectangle.
    if (point.y() < kMargin || row >= rowCount())
        return -1;
    for (int column = 0; column < kColumns; ++column) {
        const int index = row * kColumns + column;
        if (buttonRect(index).contains(point))
            return index;
    }
    return -1;
}

QSize AnswerCardGrid::sizeHint() const
{
    const int rows = rowCount();
    // The width fits five minimum-width columns (218 pixels). The height is 0 with no buttons; two
    // 27-pixel rows give 6+54+3=63.
    const int height = rows == 0 ? 0 : 2 * kMargin + rows * buttonHeight() + (rows - 1) * kSpacing;
    return QSize(2 * kMargin + kColumns * kMinWidth + (kColumns - 1) * kSpacing, height);
}

QSize AnswerCardGrid::minimumSizeHint() const
{
    // Layouts may not squeeze the grid below its full height or its five minimum columns.
    return sizeHint();
}

void AnswerCardGrid::paintEvent(QPaintEvent *event)
{
    if (m_numbers.isEmpty())
        return;
    QPainter painter(this);
    const int h = buttonHeight();
    // Only the rows the event asks for.
    const int firstRow = qMax(0, (event->rect().top() - kMargin) / (h + kSpacing));
    const int lastRow = qMin(rowCount() - 1, (event->rect().bottom() - kMargin) / (h + kSpacing));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int index = row * kColumns + column;
            if (index >= m_numbers.size())
                break;
            const QRect r = buttonRect(index);
            QColor fill = stateColour(m_states.at(index));
            if (index == m_pressed)
                fill = fill.darker(115);
            painter.fillRect(r, fill);
            painter.setPen(kBorder);
            // Shrunk by one so the one-pixel pen stays inside the button's rectangle.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(r, Qt::AlignCenter, m_numbers.at(index));
        }
    }
}

bool AnswerCardGrid::event(QEvent *event)
{
    // Button rectangles depend on the width, so the parts are told on every resize.
    if (event->type() == QEvent::Resize)
        static_cast<AnswerCardParts *>(m_parts)->moved();
    // The arrows are the card's while it has the keys, also at its edges: the exam window's
    // arrows (previous and next question) do not act through it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int k = key->key();
        // Only plain arrows (keypad ones too) are claimed. Accepting the override makes Qt deliver
        // them to keyPressEvent instead of matching shortcuts, so arrows with a modifier still
        // reach shortcuts.
        if ((k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void AnswerCardGrid::keyPressEvent(QKeyEvent *event)
{
    // The key rule moves within the grid; what reaches the grid found no button that way.
    if (!(event->modifiers() & ~Qt::KeypadModifier)) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Whether a grid was found is ignored: at the first or last shown grid the key is just
            // consumed.
            moveToNextGrid(event->key() == Qt::Key_Down);
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
            event->accept();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

bool AnswerCardGrid::moveToNextGrid(bool down)
{
    // With no framed button (-1) the column is 0.
    const int column = qMax(0, m_parts->focused()) % kColumns;
    for (QWidget *w = down ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = down ? w->nextInFocusChain() : w->previousInFocusChain()) {
        auto *grid = qobject_cast<AnswerCardGrid *>(w);
        if (!grid || grid->window() != window() || !grid->isVisible() || grid->count() == 0)
            continue;
        // The first row going down, the last going up, in the same column where it has one.
        int target = down ? qMin(column, grid->count() - 1) : (grid->rowCount() - 1) * kColumns + column;
        if (target >= grid->count())
            target = grid->count() - 1;
        grid->m_parts->setFocused(target);
        grid->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

void AnswerCardGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press on a gap leaves -1 and paints nothing.
    m_pressed = indexAt(event->pos());
    if (m_pressed >= 0)
        update(buttonRect(m_pressed));
}

void AnswerCardGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = m_pressed;
    // Cleared before the repaint so the button is drawn undarkened. A release after a press on a
    // gap does nothing.
    m_pressed = -1;
    if (pressed < 0)
        return;
    update(buttonRect(pressed));
    // A click is a press and release on the same button, as with a push button. The keys go on
    // from the button clicked.
    if (indexAt(event->pos()) == pressed) {
        m_parts->setFocused(pressed);
        emit buttonClicked(pressed);
    }
}
