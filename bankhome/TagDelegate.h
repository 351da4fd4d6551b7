#pragma once
// Paints the rows of the search results: a light fill under the mouse and for the selected
// row, the chapter name in the first column as plain text, and the question text of the
// second column as rich text (the keyword marked in red). The tool tip of a hit shows the
// question text as plain text (from the item's tool-tip data).

#include <QStyledItemDelegate>

class TagDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TagDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};
