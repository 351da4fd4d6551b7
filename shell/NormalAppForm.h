#pragma once
// Stand-in of the tile grid until the more-functions page is built: one button per item, in
// rows of the given width; a press goes to the host page's receiveCellPress(int type, int id).
// The grid owns the items it is given.

#include <QList>
#include <QString>
#include <QWidget>

class AddDataItem;
class QGridLayout;
class QLabel;

class NormalAppForm : public QWidget
{
    Q_OBJECT
public:
    explicit NormalAppForm(QWidget *parent = nullptr);
    ~NormalAppForm() override;

    int setData(QString title, QString picPath, QList<AddDataItem *> items, int perRow, int hide);

public slots:
    void receiveCellDelete(int type, int id);

private:
    QLabel *m_title = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<AddDataItem *> m_items;
};
