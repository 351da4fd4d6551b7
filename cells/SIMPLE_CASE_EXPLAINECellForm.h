#pragma once
// The display cell of short-answer, essay and case questions (types 12, 14, 16). It does not
// judge: "显示答案" opens the correct answer and the analysis and, in practice mode, records a
// non-empty typed text as answered. No error report (its button stays hidden).

#include "cells/TextAnswerCell.h"

namespace Ui {
class SIMPLE_CASE_EXPLAINECellForm;
}

class SIMPLE_CASE_EXPLAINECellForm : public TextAnswerCell
{
    Q_OBJECT
public:
    explicit SIMPLE_CASE_EXPLAINECellForm(QWidget *parent = nullptr);
    ~SIMPLE_CASE_EXPLAINECellForm() override;

public slots:
    void on_pushButton_error_clicked();

private:
    Ui::SIMPLE_CASE_EXPLAINECellForm *ui;
};
