#include "widgets/ChoiceDialog.h"
#include "ui_ChoiceDialog.h"

ChoiceDialog::ChoiceDialog(QWidget *parent)
    : MessageDialog(parent)
    , ui(new Ui::ChoiceDialog)
{
    ui->setupUi(this);
    setUpForm(ui->label_title, ui->label_message, {ui->pushButton_save, ui->pushButton_cancel});
}

ChoiceDialog::~ChoiceDialog()
{
    delete ui;
}

void ChoiceDialog::on_pushButton_save_clicked()
{
    emit sendOk();
    close();
}

void ChoiceDialog::on_pushButton_cancel_clicked()
{
    close();
}

void ChoiceDialog::on_pushButton_exit_clicked()
{
    close();
}
