#pragma once
// The display cell of fill-in-the-blank questions (type 10). It does not judge: "显示答案"
// opens the correct words and the analysis and records a non-empty typed text as answered,
// in practice and in search mode. Its "纠错" button reports the question like the choice cell.

#include "cells/TextAnswerCell.h"

namespace Ui {
class BLANKCellForm;
}

class BLANKCellForm : public TextAnswerCell
{
    Q_OBJECT
public:
    explicit BLANKCellForm(QWidget *parent = nullptr);
    ~BLANKCellForm() override;

signals:
    // (0, question id, question text as loaded).
    void sendChangeError(int titletype, int queid, QString quetext);

public slots:
    void on_pushButton_error_clicked();

private:
    Ui::BLANKCellForm *ui;
};
