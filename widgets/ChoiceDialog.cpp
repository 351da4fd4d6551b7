/*
 * Confirmation dialog built on the shared message-dialog form. The constructor builds the form and
 * hands its title, message and buttons to the base. Each time the dialog is shown, showEvent picks
 * the default and focused button from m_opensOnCancel. Only OK emits sendOk before closing.
 */
#include "widgets/ChoiceDialog.h"
#include "ui_ChoiceDialog.h"

#include "widgets/FramelessDialog.h"

ChoiceDialog::ChoiceDialog(QWidget *parent)
    : MessageDialog(parent)
    , ui(new Ui::ChoiceDialog)
{
    makeForm([this] { ui->setupUi(this); });
    setUpForm(ui->label_title, ui->label_message, {ui->pushButton_save, ui->pushButton_cancel});
    FramelessDialog::closeButton(ui->pushButton_exit);
}

void ChoiceDialog::setOpensOnCancel(bool onCancel)
{
    m_opensOnCancel = onCancel;
}

void ChoiceDialog::setOkText(const QString &text)
{
    ui->pushButton_save->setText(text);
}

void ChoiceDialog::showEvent(QShowEvent *event)
{
    MessageDialog::showEvent(event);
    QPushButton *first = m_opensOnCancel ? ui->pushButton_cancel : ui->pushButton_save;
    // Exactly one of the two buttons is the default, and it is the one given the focus, so Return
    // presses what is focused.
    ui->pushButton_save->setDefault(!m_opensOnCancel);
    ui->pushButton_cancel->setDefault(m_opensOnCancel);
    first->setFocus(Qt::OtherFocusReason);
}

ChoiceDialog::~ChoiceDialog()
{
    delete ui;
}

void ChoiceDialog::on_pushButton_save_clicked()
{
    // Emitted before close() so receivers run while the dialog is still open.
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

void ChoiceDialog::askBeforeClosing(QWidget *owner, QPointer<ChoiceDialog> &question, const QString &message,
                                    const QString &buttonColour, const std::function<void()> &confirmed)
{
    // The dialog is made only while the QPointer is empty. Later calls on a living dialog only
    // recolour and show it, so the first call's message and confirmed action stay.
    if (!question) {
        question = new ChoiceDialog(owner);
        question->setOpensOnCancel(true);
        question->setTitle(QStringLiteral("提示"));
        question->setMessage(message);
        connect(question.data(), &ChoiceDialog::sendOk, owner, confirmed);
    }
    question->setButtonColor(buttonColour);
    question->show();
    question->raise();
}
