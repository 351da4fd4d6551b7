#pragma once
// The display cell of short-answer, essay and case questions (types 12, 14, 16). It does not
// judge: "显示答案" opens the correct answer and the analysis and, in practice mode, records a
// non-empty typed text as answered. No error report (its button stays hidden).

#include "cells/TextAnswerCell.h"

namespace Ui {
class WrittenAnswerCellForm;
}

class WrittenAnswerCellForm : public TextAnswerCell
{
    Q_OBJECT
public:
    explicit WrittenAnswerCellForm(QWidget *parent = nullptr);
    ~WrittenAnswerCellForm() override;

public slots:
    void on_pushButton_error_clicked();

private:
    Ui::WrittenAnswerCellForm *ui;
};
