#include "widgets/MyMessageBox.h"
#include "ui_MyMessageBox.h"

#include <QMouseEvent>

#include "widgets/DialogStyles.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessLook.h"

MyMessageBox::MyMessageBox(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::MyMessageBox)
{
    ui->setupUi(this);
    WindowMove::attach(this);
    FramelessLook::apply(this);
    // A dialog window even when a page is its parent (without the type it would be drawn inside the page).
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    ui->label_message->setWordWrap(true);
}

MyMessageBox::~MyMessageBox()
{
    delete ui;
}

void MyMessageBox::setButtonColor(const QString &color)
{
    ui->pushButton_save->setStyleSheet(DialogStyles::textButtonStyle(color));
}

void MyMessageBox::setTitle(const QString &title)
{
    ui->label_title->setText(title);
}

void MyMessageBox::setMessage(const QString &message)
{
    ui->label_message->setText(message);
}

void MyMessageBox::setMessageSelectable(bool selectable)
{
    ui->label_message->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                          : Qt::NoTextInteraction);
}

QString MyMessageBox::message() const
{
    return ui->label_message->text();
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
