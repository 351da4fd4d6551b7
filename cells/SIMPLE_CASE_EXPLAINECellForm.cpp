#include "cells/SIMPLE_CASE_EXPLAINECellForm.h"
#include "ui_SIMPLE_CASE_EXPLAINECellForm.h"

SIMPLE_CASE_EXPLAINECellForm::SIMPLE_CASE_EXPLAINECellForm(QWidget *parent)
    : TextAnswerCell(Kind::FreeText, parent)
    , ui(new Ui::SIMPLE_CASE_EXPLAINECellForm)
{
    ui->setupUi(this);
    ui->textEdit_questiontypename->setWordWrap(true);
    ui->pushButton_error->hide();
    attachForm(widgetsOf(ui));
}

SIMPLE_CASE_EXPLAINECellForm::~SIMPLE_CASE_EXPLAINECellForm()
{
    delete ui;
}

void SIMPLE_CASE_EXPLAINECellForm::on_pushButton_error_clicked()
{
    // No error report from this cell; the button is never shown.
}
