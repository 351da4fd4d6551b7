#pragma once
#include <QListView>
#include <QStandardItemModel>

namespace jotpad {

// The note list: rows can be moved by drag and drop within the list, dropped only at the upper or lower
// edge of another row.
class FindBaseListView : public QListView
{
    Q_OBJECT
public:
    explicit FindBaseListView(QWidget *parent = nullptr);

protected:
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// One column of notes whose rows can be moved; emits rowsReordered after a move.
class NoteListModel : public QStandardItemModel
{
    Q_OBJECT
public:
    using QStandardItemModel::QStandardItemModel;
    bool moveRows(const QModelIndex &sourceParent, int sourceRow, int count, const QModelIndex &destinationParent,
                  int destinationChild) override;

signals:
    void rowsReordered();
};

} // namespace jotpad
