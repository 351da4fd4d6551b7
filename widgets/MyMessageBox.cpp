#include "widgets/MyMessageBox.h"
#include "ui_MyMessageBox.h"

#include "widgets/FramelessDialog.h"

MyMessageBox::MyMessageBox(QWidget *parent)
    : MessageDialog(parent)
    , ui(new Ui::MyMessageBox)
{
    makeForm([this] { ui->setupUi(this); });
    setUpForm(ui->label_title, ui->label_message, {ui->pushButton_save});
    FramelessDialog::closeButton(ui->pushButton_exit);
}

MyMessageBox::~MyMessageBox()
{
    delete ui;
}

void MyMessageBox::setMessageSelectable(bool selectable)
{
    ui->label_message->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                          : Qt::NoTextInteraction);
}

void MyMessageBox::on_pushButton_save_clicked()
{
    // Acknowledged: the result says so to whoever waits for the box.
    accept();
}

void MyMessageBox::on_pushButton_exit_clicked()
{
    close();
}
