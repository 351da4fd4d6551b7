#pragma once
#include <QListView>
#include <QString>

namespace jotpad {

// The note list: rows can be moved by drag and drop within the list, dropped only at the upper or lower
// edge of another row. Every row is as high as the others (the delegate's row height), so a list of
// any length is laid out without asking each row its size.
class FindBaseListView : public QListView
{
    Q_OBJECT
public:
    explicit FindBaseListView(QWidget *parent = nullptr);

    // A text shown in the middle of the list while it has no rows (the note book's "正在搜索…"
    // while a search runs); none when empty.
    void setEmptyText(const QString &text);

protected:
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_emptyText;
};

} // namespace jotpad
