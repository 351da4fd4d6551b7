/*
 * Builds the font-size pop-up inside the frameless setup, wires the three size buttons to
 * receiveButtonSLot by object name, and closes the pop-up on a pick or once the pointer leaves it.
 */
#include "practice/FontBk.h"
#include "ui_FontBk.h"
#include "widgets/FramelessDialog.h"

#include <QPushButton>

FontBk::FontBk(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FontBk)
{
    // A pop-up: above its dialog, closed by Esc or a click elsewhere.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Popup, FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    // The lambda captures the button and reads its object name at click time, so pushButton_small
    // is sent as "10".
    for (QPushButton *button : {ui->pushButton_large, ui->pushButton_medium, ui->pushButton_small})
        connect(button, &QPushButton::clicked, this, [this, button] { receiveButtonSLot(button->objectName()); });
}

FontBk::~FontBk()
{
    delete ui;
}

QString FontBk::sizeOf(const QString &buttonName)
{
    if (buttonName == QLatin1String("pushButton_large"))
        return QStringLiteral("14");
    if (buttonName == QLatin1String("pushButton_small"))
        return QStringLiteral("10");
    return QStringLiteral("12");
}

void FontBk::receiveButtonSLot(const QString &buttonName)
{
    const QString size = sizeOf(buttonName);
    // Hides the pop-up before sending, so it is already gone when receivers act on the size.
    close();
    emit sendFontData(size);
}

void FontBk::leaveEvent(QEvent *event)
{
    close();
    QWidget::leaveEvent(event);
}
