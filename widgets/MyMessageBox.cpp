/*
 * A one-button message box built on MessageDialog. The constructor builds the form through
 * makeForm, registers the title, message and OK button, and makes the exit button close the box.
 * OK accepts and exit closes. setCopyText creates a read-only line edit on first use and after
 * that only changes its text, shows it or hides it.
 */
#include "widgets/MyMessageBox.h"
#include "ui_MyMessageBox.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include "widgets/FramelessDialog.h"

MyMessageBox::MyMessageBox(QWidget *parent)
    : MessageDialog(parent)
    , ui(new Ui::MyMessageBox)
{
    makeForm([this] { ui->setupUi(this); });
    // Only the OK button takes the colour from setButtonColor; the exit button is left out.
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

void MyMessageBox::setCopyText(const QString &text)
{
    // An empty text hides a field made earlier but keeps it, so a later text shows it again.
    if (text.isEmpty()) {
        if (m_copyField)
            m_copyField->hide();
        return;
    }
    if (!m_copyField) {
        m_copyField = new QLineEdit(ui->widget);
        m_copyField->setObjectName(QStringLiteral("lineEdit_copy"));
        m_copyField->setReadOnly(true);
        m_copyField->setFocusPolicy(Qt::StrongFocus);
        m_copyField->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid rgb(200,200,200);border-radius:3px;"
                                                  "padding:2px 4px;background-color:rgb(255,255,255);"
                                                  "color:rgb(60,60,60);font: 11pt \"微软雅黑\";}"));
        auto *row = new QHBoxLayout;
        row->setContentsMargins(ui->horizontalLayout_2->contentsMargins());
        row->addWidget(m_copyField);
        // The new row goes right after horizontalLayout_2 and copies its margins, so the two rows
        // line up.
        ui->verticalLayout_2->insertLayout(ui->verticalLayout_2->indexOf(ui->horizontalLayout_2) + 1, row);
        // After the message, before 确定: Tab goes from the button to the field and back.
        setTabOrder(m_copyField, ui->pushButton_save);
    }
    m_copyField->setText(text);
    // Puts the cursor at the start so a long text shows its beginning rather than its end.
    m_copyField->setCursorPosition(0);
    m_copyField->show();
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
