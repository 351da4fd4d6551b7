#include "cells/WrittenAnswerCellForm.h"
#include "ui_WrittenAnswerCellForm.h"

WrittenAnswerCellForm::WrittenAnswerCellForm(QWidget *parent)
    : TextAnswerCell(Kind::FreeText, parent)
    , ui(new Ui::WrittenAnswerCellForm)
{
    ui->setupUi(this);
    ui->textEdit_questiontypename->setWordWrap(true);
    ui->pushButton_error->hide();
    attachForm(widgetsOf(ui));
}

WrittenAnswerCellForm::~WrittenAnswerCellForm()
{
    delete ui;
}

void WrittenAnswerCellForm::on_pushButton_error_clicked()
{
    // No error report from this cell; the button is never shown.
}
