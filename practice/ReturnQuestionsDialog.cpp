#include "practice/ReturnQuestionsDialog.h"
#include "ui_ReturnQuestionsDialog.h"

#include <QMouseEvent>
#include <QPointer>

#include "widgets/DialogStyles.h"
#include "widgets/FramelessDialog.h"

ReturnQuestionsDialog::ReturnQuestionsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ReturnQuestionsDialog)
{
    ui->setupUi(this);
    FramelessDialog::setUpModal(this);
}

ReturnQuestionsDialog::~ReturnQuestionsDialog()
{
    delete ui;
}

void ReturnQuestionsDialog::setSummary(QString text, int kind)
{
    ui->label_text->setText(text);
    m_kind = kind;
    if (kind == 1)
        ui->pushButton_next->setText(QStringLiteral("取消"));
}

void ReturnQuestionsDialog::setSkinColor(QString colour)
{
    const QString style = DialogStyles::textButtonStyle(colour);
    ui->pushButton_next->setStyleSheet(style);
    ui->pushButton_returnquestions->setStyleSheet(style);
}

void ReturnQuestionsDialog::on_pushButton_next_clicked()
{
    // The receiver may delete the practice page; this dialog has no parent and lives on.
    QPointer<ReturnQuestionsDialog> self(this);
    if (m_kind == 0 || m_kind == 2)
        emit sendReturnQuestions(0);
    if (self)
        close();
}

void ReturnQuestionsDialog::on_pushButton_returnquestions_clicked()
{
    QPointer<ReturnQuestionsDialog> self(this);
    emit sendReturnQuestions(1);
    if (self)
        close();
}

void ReturnQuestionsDialog::on_pushButton_exit_clicked()
{
    close();
}
