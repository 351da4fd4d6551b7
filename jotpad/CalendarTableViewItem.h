#pragma once
#include <QStyledItemDelegate>

namespace jotpad {

// Paints one day of the month grid: day number, lower text and the note-count badge.
class CalendarTableViewItem : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CalendarTableViewItem(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // The day the keys act on: framed while its view has the focus.
    void setKeyCell(int row, int column)
    {
        m_keyRow = row;
        m_keyColumn = column;
    }

private:
    int m_keyRow = -1;
    int m_keyColumn = -1;
};

} // namespace jotpad
