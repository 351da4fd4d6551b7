/*
 * Sets up the blank cell's form on the text-answer base and reports its error button with type 0.
 */
#include "cells/BLANKCellForm.h"
#include "ui_BLANKCellForm.h"

BLANKCellForm::BLANKCellForm(QWidget *parent)
    : TextAnswerCell(Kind::Blank, parent)
    , ui(new Ui::BLANKCellForm)
{
    ui->setupUi(this);
    attachForm(widgetsOf(ui));
}

BLANKCellForm::~BLANKCellForm()
{
    delete ui;
}

void BLANKCellForm::on_pushButton_error_clicked()
{
    emit sendChangeError(0, questionId(), questionText());
}
