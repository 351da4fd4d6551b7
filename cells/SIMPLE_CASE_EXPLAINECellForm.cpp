#include "SIMPLE_CASE_EXPLAINECellForm.h"
#include "ui_SIMPLE_CASE_EXPLAINECellForm.h"

SIMPLE_CASE_EXPLAINECellForm::SIMPLE_CASE_EXPLAINECellForm(QWidget *parent)
    : TextAnswerCell(Kind::FreeText, parent)
    , ui(new Ui::SIMPLE_CASE_EXPLAINECellForm)
{
    ui->setupUi(this);
    ui->textEdit_questiontypename->setWordWrap(true);
    ui->pushButton_error->hide();
    Widgets w;
    w.id = ui->label_id;
    w.typeText = ui->textEdit_questiontypename;
    w.title = ui->textEdit_title;
    w.answer = ui->textEdit_answer;
    w.rightAnswer = ui->label_rigthanswer;
    w.prompt = ui->textEdit_prompt;
    w.showAnswer = ui->pushButton_showanswer;
    w.mark = ui->pushButton_mark;
    w.note = ui->pushButton_note;
    w.error = ui->pushButton_error;
    attachForm(w);
}

SIMPLE_CASE_EXPLAINECellForm::~SIMPLE_CASE_EXPLAINECellForm()
{
    delete ui;
}

void SIMPLE_CASE_EXPLAINECellForm::on_pushButton_error_clicked()
{
    // No error report from this cell; the button is never shown.
}
