#pragma once
// CircledPaperRowCell: one row of the circled-paper list; a paper row that asks its page by sendCircledPaperRowCell.

#include "papers/PaperRowCell.h"

class CircledPaperRowCell : public PaperRowCell
{
    Q_OBJECT
public:
    explicit CircledPaperRowCell(QWidget *parent = nullptr);

signals:
    void sendCircledPaperRowCell(int id, int cateId);

protected:
    void requestOpen() override;
};
