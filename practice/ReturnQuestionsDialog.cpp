/*
 * A section summary dialog: setSummary fills the text and records the section's entry, and each
 * button reports the choice through sendReturnQuestions before closing. A receiver may delete the
 * object that opened the dialog, so the dialog checks it still exists before closing itself. The
 * close cross only closes, which keeps the user on the practice page.
 */
#include "practice/ReturnQuestionsDialog.h"
#include "ui_ReturnQuestionsDialog.h"

#include <QMouseEvent>
#include <QPointer>

#include "widgets/DialogStyles.h"
#include "widgets/FramelessDialog.h"
#include "widgets/Theme.h"

ReturnQuestionsDialog::ReturnQuestionsDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ReturnQuestionsDialog)
{
    FramelessDialog::setUpModal(this, [this] { ui->setupUi(this); });
    FramelessDialog::closeButton(ui->pushButton_exit);
    Theme::follow(this, [this] { applySkin(); });
}

ReturnQuestionsDialog::~ReturnQuestionsDialog()
{
    delete ui;
}

void ReturnQuestionsDialog::setSummary(QString text, SectionEntry entry)
{
    ui->label_text->setText(text);
    m_entry = entry;
    // Only the last section relabels the button; no other entry sets the label back.
    if (entry == SectionEntry::LastSection)
        ui->pushButton_next->setText(QStringLiteral("取消"));
}

void ReturnQuestionsDialog::applySkin()
{
    const QString colour = Theme::current().color();
    const QString style = DialogStyles::textButtonStyle(colour);
    ui->pushButton_next->setStyleSheet(style);
    ui->pushButton_returnquestions->setStyleSheet(style);
}

void ReturnQuestionsDialog::on_pushButton_next_clicked()
{
    // The receiver may delete the practice page; this dialog has no parent and lives on.
    QPointer<ReturnQuestionsDialog> self(this);
    // For the last section this button only closes, without emitting.
    if (m_entry != SectionEntry::LastSection)
        emit sendReturnQuestions(PracticeExit::NextSection);
    // Closes only if the receiver has not destroyed the dialog meanwhile.
    if (self)
        close();
}

void ReturnQuestionsDialog::on_pushButton_returnquestions_clicked()
{
    QPointer<ReturnQuestionsDialog> self(this);
    emit sendReturnQuestions(PracticeExit::BackToBank);
    if (self)
        close();
}

void ReturnQuestionsDialog::on_pushButton_exit_clicked()
{
    close();
}
