#include "papers/TreeWidgetComboBoxCell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include "widgets/Theme.h"

TreeWidgetComboBoxCell::TreeWidgetComboBoxCell(QObject *parent)
    : QStyledItemDelegate(parent)
    , m_styleButton(new QPushButton)
{
    qRegisterMetaType<Button>(); // for receivers that take the signal by name
    CellButtonData entry;
    entry.id = 0;
    entry.text = QStringLiteral("考点阅读");
    m_buttons.append(entry);
    Theme::follow(this, [this] { m_styleButton->setStyleSheet(buttonStyleSheet()); });
}

TreeWidgetComboBoxCell::~TreeWidgetComboBoxCell()
{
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
    const int t = (rect.bottom() - rect.top() + 1 - m_height) / 2;
    return QRect(rect.right() - 2 * m_width - 7 * m_spacing, rect.top() + t, m_width, m_height);
}

QRect TreeWidgetComboBoxCell::dropDownRect(const QRect &rect) const
{
    const int n = m_buttons.size();
    const int t = (rect.bottom() - rect.top() + 1 - m_height) / 2;
    const int x0 = (rect.right() - rect.left()) - m_width * n - m_spacing * (n - 1) - 19;
    return QRect(rect.left() + x0, rect.top() + t, m_width + 20, m_height);
}

std::optional<KnowledgePointData> TreeWidgetComboBoxCell::recordOf(const QModelIndex &index)
{
    const QVariant record = index.data(kRecordRole);
    if (record.userType() != qMetaTypeId<KnowledgePointData>())
        return std::nullopt;
    return record.value<KnowledgePointData>();
}

void TreeWidgetComboBoxCell::releaseCursor()
{
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    m_mouseState = -1;
}

QString TreeWidgetComboBoxCell::dropDownCaption(const QFontMetrics &metrics, const QString &name, int width)
{
    const QString arrow = QStringLiteral(" ▼");
    const QString caption = name + arrow;
    const int room = width - 6; // a little air inside the outline
    if (metrics.horizontalAdvance(caption) <= room)
        return caption;
    return metrics.elidedText(name, Qt::ElideRight, room - metrics.horizontalAdvance(arrow)) + arrow;
}

void TreeWidgetComboBoxCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<KnowledgePointData> record = recordOf(index);
    if (!index.parent().parent().isValid() || !record) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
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
            if (!entry.iconName.isEmpty())
                QApplication::style()->drawControl(QStyle::CE_PushButtonLabel, &button, painter, m_styleButton);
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
    if (type == QEvent::MouseButtonRelease) {
        emit sendCheckedButton(button, index, anchor);
    } else if (type == QEvent::MouseMove) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_cursorSet = true;
        m_mouseState = 0;
    } else if (type == QEvent::MouseButtonPress) {
        m_mouseState = 1;
    }
    return true;
}
