/*
 * Sets up a frameless modal dialog from its designer form, with the form's single button closing
 * it.
 */
#include "papers/MyTxtBook.h"
#include "ui_MyTxtBook.h"

#include "widgets/FramelessDialog.h"

MyTxtBook::MyTxtBook(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MyTxtBook)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton);
}

MyTxtBook::~MyTxtBook()
{
    delete ui;
}

void MyTxtBook::on_pushButton_clicked()
{
    close();
}
