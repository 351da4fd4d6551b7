#pragma once
// QuanTiWidget: the circled-paper page (圈题). Papers of the bank table ytCate (proType 9 under a
// title category, which it shares with the predicted-paper page); they open in the exam window
// as ExamKind::CircledPaper, and the report tab lists the learning records of that kind.

#include "papers/PaperPage.h"

class QuanTiWidget : public PaperPage
{
    Q_OBJECT
public:
    explicit QuanTiWidget(QWidget *parent = nullptr);
    static Kind kind();

    // Opens the paper tab.
    void clickPaperTab();

protected:
    YaTiCell *createRow() override;
    YtRadioExamForm *createChoiceForm() override;
};
