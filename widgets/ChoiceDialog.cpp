#include "widgets/ChoiceDialog.h"
#include "ui_ChoiceDialog.h"

#include <QMouseEvent>

#include "widgets/DialogStyles.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessLook.h"

ChoiceDialog::ChoiceDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ChoiceDialog)
{
    ui->setupUi(this);
    WindowMove::attach(this);
    FramelessLook::apply(this);
    // A dialog window even when a page is its parent (without the type it would be drawn inside the page).
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    ui->label_message->setWordWrap(true);
}

ChoiceDialog::~ChoiceDialog()
{
    delete ui;
}

void ChoiceDialog::setButtonColor(const QString &color)
{
    if (color.isEmpty())
        return;
    const QString sheet = DialogStyles::textButtonStyle(color);
    ui->pushButton_save->setStyleSheet(sheet);
    ui->pushButton_save_2->setStyleSheet(sheet);
}

void ChoiceDialog::setTitle(const QString &title)
{
    ui->label_title->setText(title);
}

void ChoiceDialog::setMessage(const QString &message)
{
    ui->label_message->setText(message);
}

void ChoiceDialog::on_pushButton_save_clicked()
{
    emit sendOk();
    close();
}

void ChoiceDialog::on_pushButton_save_2_clicked()
{
    close();
}

void ChoiceDialog::on_pushButton_exit_clicked()
{
    close();
}
