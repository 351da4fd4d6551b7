/*
 * Shows a given text unchanged, as plain text, in a dialog.
 */
#include "reports/ToHtmlDialog.h"
#include "ui_ToHtmlDialog.h"

ToHtmlDialog::ToHtmlDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ToHtmlDialog)
{
    ui->setupUi(this);
    // Callers may create it with new and never delete it.
    setAttribute(Qt::WA_DeleteOnClose);
}

ToHtmlDialog::~ToHtmlDialog()
{
    delete ui;
}

void ToHtmlDialog::setText(QString text)
{
    ui->plainTextEdit->setPlainText(text);
}
