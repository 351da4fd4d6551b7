/*
 * Shared base of the message dialogs. The subclass passes its setupUi to makeForm, then hands its
 * title and message labels and its text buttons to setUpForm. The setters and message() read the
 * stored pointers afterwards, so setUpForm must have run before any of them is called.
 */
#include "widgets/MessageDialog.h"

#include <QLabel>
#include <QPushButton>

#include "widgets/DialogStyles.h"
#include "widgets/FramelessDialog.h"

MessageDialog::MessageDialog(QWidget *parent)
    : QDialog(parent)
{
}

void MessageDialog::makeForm(const std::function<void()> &setupUi)
{
    FramelessDialog::setUp(this, FramelessDialog::Kind::Dialog,
                           FramelessDialog::Option::Modal | FramelessDialog::Option::StaysOnTop
                               | FramelessDialog::Option::Movable | FramelessDialog::Option::Artwork,
                           setupUi);
}

void MessageDialog::setUpForm(QLabel *title, QLabel *message, const QList<QPushButton *> &textButtons)
{
    m_title = title;
    m_message = message;
    m_textButtons = textButtons;
    m_message->setWordWrap(true);
}

void MessageDialog::setTitle(const QString &title)
{
    m_title->setText(title);
}

void MessageDialog::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString MessageDialog::message() const
{
    return m_message->text();
}

void MessageDialog::setButtonColor(const QString &color)
{
    if (color.isEmpty())
        return;
    // One sheet built from the skin colour is given to every text button passed to setUpForm.
    const QString sheet = DialogStyles::textButtonStyle(color);
    for (QPushButton *button : qAsConst(m_textButtons))
        button->setStyleSheet(sheet);
}
