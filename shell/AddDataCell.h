#pragma once
// One tile of the tile grid: the item's picture over its name. A left press followed by the
// release (wherever the pointer is by then) sends (type, id); the frame shows while the pointer
// is over the tile. A file dropped onto the tile shows its icon and name until the page is
// filled again. The tile keeps a copy of its item.

#include <QWidget>

#include "widgets/AddDataItem.h"

namespace Ui {
class AddDataCell;
}

class AddDataCell : public QWidget
{
    Q_OBJECT
public:
    explicit AddDataCell(QWidget *parent = nullptr);
    ~AddDataCell() override;

    void setItem(const AddDataItem &item);
    const AddDataItem &item() const { return m_item; }
    int id() const { return m_id; }
    int type() const { return m_type; }

signals:
    void sendPressSignal(int type, int id);
    void sendDeleteSignal(int type, int id);

private slots:
    void on_pushButton_delete_clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Ui::AddDataCell *ui;
    AddDataItem m_item;
    bool m_hover = false;
    bool m_pressed = false;
    int m_id = -1;
    int m_type = 0;
};
