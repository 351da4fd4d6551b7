/*
 * A modal, on-top help dialog whose label shows the question type's description, set and read back
 * through setTypeDescription and typeDescription; OK only closes it. Its options leave out
 * DeleteOnClose, so closing does not delete it and its owner deletes it.
 */
#include "exam/HelpDialog.h"
#include "ui_HelpDialog.h"

#include <QIcon>

#include "widgets/FramelessDialog.h"

HelpDialog::HelpDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::HelpDialog)
{
    FramelessDialog::setUp(this, FramelessDialog::Kind::Dialog, FramelessDialog::Option::Modal | FramelessDialog::Option::StaysOnTop,
                           [this] { ui->setupUi(this); });
    setWindowIcon(QIcon(QStringLiteral(":/logo/images/logo/ic_icon.png")));
    // The OK button never takes the keyboard focus.
    ui->btn_confirm->setFocusPolicy(Qt::NoFocus);
}

HelpDialog::~HelpDialog()
{
    delete ui;
}

void HelpDialog::setTypeDescription(QString text)
{
    ui->label_text->setText(text);
}

QString HelpDialog::typeDescription() const
{
    return ui->label_text->text();
}

void HelpDialog::on_btn_confirm_clicked()
{
    close();
}
