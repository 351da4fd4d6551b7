#pragma once
// YaTiWidget: the predicted-paper page (押题). Papers of the bank table ytCate, restricted to one
// professional-title category on banks that need it; they open in the exam window as
// ExamKind::PredictedPaper, and the report tab lists the learning records of that kind.

#include "papers/PaperPage.h"

class YaTiWidget : public PaperPage
{
    Q_OBJECT
public:
    explicit YaTiWidget(QWidget *parent = nullptr);
    static Kind kind();
};
