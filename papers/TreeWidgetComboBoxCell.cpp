/*
 * Paints knowledge-point rows of a tree with a 考点阅读 field and, where the point has tags, a tag
 * drop-down field. Mouse and key presses on those fields become sendCheckedButton(button, index,
 * anchor). Rows carry their KnowledgePointData under kRecordRole, and recordOf reads it back to
 * decide whether a row gets the fields at all. editorEvent records the mouse point and a
 * hover/press state that paint then uses, and sets an override cursor that releaseCursor undoes.
 * serveKeys attaches a KnowledgePointParts to the view, so the current row's fields can also be
 * reached and pressed through pressField.
 */
#include "papers/TreeWidgetComboBoxCell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include "platform/PaintedParts.h"
#include "widgets/Theme.h"

namespace {

// The fields of the current row of the tree: 考点阅读, and the tag field where the knowledge
// point has tags.
class KnowledgePointParts : public PaintedParts
{
public:
    // Exposes the fields of the view's current row as parts, in the same rectangles the delegate
    // paints: one part without tags, two with tags.
    KnowledgePointParts(QAbstractItemView *view, TreeWidgetComboBoxCell *cell)
        : PaintedParts(view)
        , m_view(view)
        , m_cell(cell)
    {
        // A change of current row, data, layout or row set can move, add or remove fields, so each
        // one reports partsChanged.
        const auto moved = [this] { partsChanged(); };
        if (view->selectionModel())
            connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, moved);
        if (view->model()) {
            connect(view->model(), &QAbstractItemModel::dataChanged, this, moved);
            connect(view->model(), &QAbstractItemModel::layoutChanged, this, moved);
            connect(view->model(), &QAbstractItemModel::rowsInserted, this, moved);
            connect(view->model(), &QAbstractItemModel::rowsRemoved, this, moved);
        }
        followViewport(view);
    }

    int count() const override
    {
        const QModelIndex index = current();
        if (!index.isValid())
            return 0;
        const std::optional<KnowledgePointData> record = TreeWidgetComboBoxCell::recordOf(index);
        // current() yields an index only for rows with a record, so the record is present here; 1
        // means the reading field alone, and 2 adds the tag field.
        return record->tIds.isEmpty() ? 1 : 2;
    }

    QRect rect(int part) const override
    {
        const QRect cell = cellRect();
        if (part < 0 || part >= count() || cell.isEmpty())
            return QRect();
        const QRect field = part == 0 ? m_cell->readingRect(cell) : m_cell->dropDownRect(cell);
        // The delegate's rectangles are in viewport coordinates, and shifting by the viewport's
        // offset in the view gives view coordinates: a viewport at (1,1) moves a field at (300,5)
        // to (301,6).
        return field.translated(m_view->viewport()->mapTo(m_view, QPoint(0, 0)));
    }

    QString text(int part) const override
    {
        if (part == 0 && count() > 0)
            return QStringLiteral("考点阅读");
        // The tag part's text is the record's tagLabel, the same caption paint draws in the field.
        if (part == 1 && count() > 1)
            return TreeWidgetComboBoxCell::recordOf(current())->tagLabel;
        return QString();
    }

    void press(int part) override
    {
        if (part < 0 || part >= count())
            return;
        const QModelIndex index = current();
        // Scrolling comes first, so cellRect, and with it the anchor pressField sends, is taken on
        // the now visible row.
        m_view->scrollTo(index);
        m_cell->pressField(part == 0 ? TreeWidgetComboBoxCell::Button::Reading : TreeWidgetComboBoxCell::Button::Tags,
                           index, cellRect());
    }

    bool tabsThrough() const override { return true; }

private:
    // The current row's first-column index where it is a knowledge point (a fourth-level row).
    QModelIndex current() const
    {
        QModelIndex index = m_view->currentIndex();
        if (!index.isValid())
            return QModelIndex();
        index = index.sibling(index.row(), 0);
        // Any column maps to the first column, where the record and fields live; the row must be
        // at least two levels below the top and must carry a record.
        if (!index.parent().parent().isValid() || !TreeWidgetComboBoxCell::recordOf(index))
            return QModelIndex();
        return index;
    }

    QRect cellRect() const
    {
        const QModelIndex index = current();
        return index.isValid() ? m_view->visualRect(index) : QRect();
    }

    QAbstractItemView *m_view;
    TreeWidgetComboBoxCell *m_cell;
};

} // namespace

TreeWidgetComboBoxCell::TreeWidgetComboBoxCell(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_styleButton(new QPushButton)
{
    qRegisterMetaType<Button>(); // for receivers that take the signal by name
    // This is the only button entry: the reading field with id 0 and no icon, so paint draws it as
    // text in an outline.
    CellButtonData entry;
    entry.id = 0;
    entry.text = QStringLiteral("考点阅读");
    m_buttons.append(entry);
    // m_styleButton is a parentless button used only as the widget handed to drawControl; its
    // sheet is rebuilt from the current colour on each theme change.
    Theme::follow(this, [this] { m_styleButton->setStyleSheet(buttonStyleSheet()); });
}

TreeWidgetComboBoxCell::~TreeWidgetComboBoxCell()
{
    // Restores any override cursor still set, so the pointing hand does not outlive the delegate.
    releaseCursor();
    delete m_styleButton;
}

QColor TreeWidgetComboBoxCell::color() const
{
    return Theme::current().mainColor();
}

QString TreeWidgetComboBoxCell::buttonStyleSheet() const
{
    const QColor colour = color();
    // Builds the comma list that rgba(%1) expects: a colour (30,144,255,255) gives
    // "30,144,255,255".
    const QString c = QStringLiteral("%1,%2,%3,%4")
                          .arg(colour.red())
                          .arg(colour.green())
                          .arg(colour.blue())
                          .arg(colour.alpha());
    return QStringLiteral("QPushButton{border:1px solid rgba(%1);color:rgba(%1);}"
                          "QPushButton:hover{color:rgb(255,255,255);background-color:rgba(%1);}")
        .arg(c);
}

QRect TreeWidgetComboBoxCell::readingRect(const QRect &rect) const
{
    // Centres the field vertically: for a row with top 0, bottom 29 and m_height 20, t is (29 - 0
    // + 1 - 20) / 2 = 5.
    const int t = (rect.bottom() - rect.top() + 1 - m_height) / 2;
    // The reading field starts 2*m_width + 7*m_spacing left of the cell's right edge, to the left
    // of the tag field.
    return QRect(rect.right() - 2 * m_width - 7 * m_spacing, rect.top() + t, m_width, m_height);
}

QRect TreeWidgetComboBoxCell::dropDownRect(const QRect &rect) const
{
    const int n = m_buttons.size();
    const int t = (rect.bottom() - rect.top() + 1 - m_height) / 2;
    // x0 is measured from the cell's left edge. With one button entry, the field's left is
    // rect.right() - m_width - 19, and at m_width + 20 wide it ends exactly on the cell's right
    // edge.
    const int x0 = (rect.right() - rect.left()) - m_width * n - m_spacing * (n - 1) - 19;
    return QRect(rect.left() + x0, rect.top() + t, m_width + 20, m_height);
}

std::optional<KnowledgePointData> TreeWidgetComboBoxCell::recordOf(const QModelIndex &index)
{
    // Yields nothing when the kRecordRole data is not a KnowledgePointData, which covers invalid
    // indexes and rows without a record.
    const QVariant record = index.data(kRecordRole);
    if (record.userType() != qMetaTypeId<KnowledgePointData>())
        return std::nullopt;
    return record.value<KnowledgePointData>();
}

void TreeWidgetComboBoxCell::releaseCursor()
{
    // Override cursors stack in QApplication, so the flag makes each set cursor be restored
    // exactly once.
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    // -1 means neither hovered nor pressed, so the next paint draws the reading field plain.
    m_mouseState = -1;
}

void TreeWidgetComboBoxCell::serveKeys(QAbstractItemView *view)
{
    // A view gets one parts object only; a repeat call for a view that already has one does
    // nothing.
    if (view && !PaintedParts::of(view))
        new KnowledgePointParts(view, this);
}

void TreeWidgetComboBoxCell::pressField(Button button, const QModelIndex &index, const QRect &cell)
{
    const QRect field = button == Button::Reading ? readingRect(cell) : dropDownRect(cell);
    // The anchor is one pixel below the field's bottom-left corner, the point where the page opens
    // its tag menu.
    emit sendCheckedButton(button, index, QPoint(field.left(), field.bottom() + 1));
}

QString TreeWidgetComboBoxCell::dropDownCaption(const QFontMetrics &metrics, const QString &name, int width)
{
    const QString arrow = QStringLiteral(" ▼");
    const QString caption = name + arrow;
    // For a 100-pixel field, room is 94; when name plus " ▼" is wider, only the name is elided to
    // 94 minus the arrow's width, and the arrow is appended in both cases.
    const int room = width - 6; // a little air inside the outline
    if (metrics.horizontalAdvance(caption) <= room)
        return caption;
    return metrics.elidedText(name, Qt::ElideRight, room - metrics.horizontalAdvance(arrow)) + arrow;
}

void TreeWidgetComboBoxCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<KnowledgePointData> record = recordOf(index);
    // Rows without a record, or not at least two levels deep, are drawn as plain items.
    if (!index.parent().parent().isValid() || !record) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // save and restore keep the pens and render hint set here from reaching the next row the view
    // paints.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QBrush(QColor(91, 91, 91, 255)), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() == 0) {
        const QRect r1 = readingRect(option.rect);
        for (int i = 0; i < m_buttons.size(); ++i) {
            const CellButtonData &entry = m_buttons.at(i);
            QStyleOptionButton button;
            button.state = QStyle::State_Enabled;
            button.rect = r1;
            if (!entry.iconName.isEmpty()) {
                button.icon = QIcon(QStringLiteral("%1_off.png").arg(entry.iconName));
                button.iconSize = QSize(16, 16);
            }
            // m_mousePoint is the last point editorEvent saw, in the same viewport coordinates as
            // option.rect. A hovered or pressed field is filled with the theme colour and labelled
            // in white; otherwise it is outlined and labelled in the colour.
            if (r1.contains(m_mousePoint)) {
                if (m_mouseState == 0) {
                    button.state |= QStyle::State_MouseOver;
                    if (!entry.iconName.isEmpty())
                        button.icon = QIcon(QStringLiteral("%1_on.png").arg(entry.iconName));
                } else if (m_mouseState == 1) {
                    button.state |= QStyle::State_Sunken;
                }
                painter->fillRect(r1, color());
                painter->setPen(color());
                painter->drawRect(r1);
                painter->setPen(QColor(255, 255, 255, 255));
                painter->drawText(r1, Qt::AlignCenter, entry.text);
            } else {
                painter->setPen(color());
                painter->drawText(r1, Qt::AlignCenter, entry.text);
                painter->drawRect(r1);
            }
            // Only entries with an icon name go through the style's push-button label, which draws
            // with m_styleButton's sheet.
            if (!entry.iconName.isEmpty())
                QApplication::style()->drawControl(QStyle::CE_PushButtonLabel, &button, painter, m_styleButton);
            // The tag field appears only when the point has tag ids, matching count() of the parts
            // object.
            if (!record->tIds.isEmpty()) {
                const QRect r2 = dropDownRect(option.rect);
                painter->setPen(color());
                painter->drawText(r2, Qt::AlignCenter, dropDownCaption(painter->fontMetrics(), record->tagLabel, r2.width()));
                painter->drawRect(r2);
            }
        }
    }
    painter->restore();
}

bool TreeWidgetComboBoxCell::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    if (index.column() != 0)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseMove)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // State, point and cursor are reset on each mouse event, so moving off a field clears its
    // hover.
    m_mouseState = -1;
    m_mousePoint = mouse->localPos().toPoint();
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    Button button = Button::None;
    QPoint anchor;
    const QRect r1 = readingRect(option.rect);
    const QRect r2 = dropDownRect(option.rect);
    if (r1.contains(m_mousePoint)) {
        button = Button::Reading;
        anchor = QPoint(r1.left(), r1.bottom() + 1);
    } else if (r2.contains(m_mousePoint)) {
        button = Button::Tags;
        anchor = QPoint(r2.left(), r2.bottom() + 1);
    }
    // A release outside both fields emits Button::None with a null anchor.
    if (type == QEvent::MouseButtonRelease) {
        emit sendCheckedButton(button, index, anchor);
    } else if (type == QEvent::MouseMove) {
        // Any move over column 0 sets the pointing-hand cursor and hover state; the next mouse
        // event restores the cursor first.
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_cursorSet = true;
        m_mouseState = 0;
    } else if (type == QEvent::MouseButtonPress) {
        m_mouseState = 1;
    }
    // Every mouse event in column 0 is reported to the view as handled.
    return true;
}
