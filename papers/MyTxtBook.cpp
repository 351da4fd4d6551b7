#include "papers/MyTxtBook.h"
#include "ui_MyTxtBook.h"

#include "platform/WindowMove.h"
#include "widgets/FramelessLook.h"

MyTxtBook::MyTxtBook(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MyTxtBook)
{
    ui->setupUi(this);
    FramelessLook::apply(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    setModal(true);
    WindowMove::attach(this);
}

MyTxtBook::~MyTxtBook()
{
    delete ui;
}

void MyTxtBook::on_pushButton_clicked()
{
    close();
}
