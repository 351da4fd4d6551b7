#include "BLANKCellForm.h"
#include "ui_BLANKCellForm.h"

BLANKCellForm::BLANKCellForm(QWidget *parent)
    : TextAnswerCell(Kind::Blank, parent)
    , ui(new Ui::BLANKCellForm)
{
    ui->setupUi(this);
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

BLANKCellForm::~BLANKCellForm()
{
    delete ui;
}

void BLANKCellForm::on_pushButton_error_clicked()
{
    emit sendChangeError(0, questionId(), questionText());
}
