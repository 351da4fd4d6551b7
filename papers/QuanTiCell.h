#pragma once
// QuanTiCell: one row of the circled-paper list; a paper row that asks its page by sendQuanTiCell.

#include "papers/YaTiCell.h"

class QuanTiCell : public YaTiCell
{
    Q_OBJECT
public:
    explicit QuanTiCell(QWidget *parent = nullptr);

signals:
    void sendQuanTiCell(int id, int cateId);

protected:
    void requestOpen() override;
};
