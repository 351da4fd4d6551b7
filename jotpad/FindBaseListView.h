#pragma once
#include <QListView>

namespace jotpad {

// The note list: rows can be moved by drag and drop within the list, dropped only at the upper or lower
// edge of another row. Every row is as high as the others (the delegate's row height), so a list of
// any length is laid out without asking each row its size.
class FindBaseListView : public QListView
{
    Q_OBJECT
public:
    explicit FindBaseListView(QWidget *parent = nullptr);

protected:
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace jotpad
