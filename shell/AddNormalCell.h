#pragma once
// The grid's "add" tile: a picture button over "添加". The grid keeps one without showing it.

#include <QWidget>

namespace Ui {
class AddNormalCell;
}

class AddNormalCell : public QWidget
{
    Q_OBJECT
public:
    explicit AddNormalCell(QWidget *parent = nullptr);
    ~AddNormalCell() override;

private:
    Ui::AddNormalCell *ui;
};
