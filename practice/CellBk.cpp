/*
 * Pop-up of eight swatch buttons that reports the picked background. The constructor runs setupUi
 * inside FramelessDialog::setUp and connects each button's click to receiveBkButtonSLot() with the
 * button's object name. swatchOf() looks that name up in a fixed table, and the slot emits the
 * picture and colour, then closes the pop-up.
 */
#include "practice/CellBk.h"
#include "ui_CellBk.h"
#include "widgets/FramelessDialog.h"

#include <QPushButton>

CellBk::CellBk(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CellBk)
{
    // A pop-up: above its dialog, closed by Esc or a click elsewhere.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Popup, FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    // The object name is the lookup key: a button renamed in the form gets the default swatch.
    for (QPushButton *button : {ui->pushButton_bg1, ui->pushButton_bg2, ui->pushButton_bg3, ui->pushButton_bg4, ui->pushButton_bg5,
                                ui->pushButton_bg6, ui->pushButton_bg7, ui->pushButton_bg8})
        connect(button, &QPushButton::clicked, this, [this, button] { receiveBkButtonSLot(button->objectName()); });
}

CellBk::~CellBk()
{
    delete ui;
}

void CellBk::swatchOf(const QString &buttonName, QString *picture, QString *colour)
{
    static const struct {
        const char *button;
        const char *picture;
        const char *colour;
    } swatches[] = {
        {"pushButton_bg1", "bg1.png", "243,243,243,255"},   {"pushButton_bg2", "bg2.png", "229,233,243,255"},
        {"pushButton_bg3", "bg3.png", "227,225,218,255"}, {"pushButton_bg4", "bg4.png", "243,247,243,255"},
        {"pushButton_bg5", "bg5.png", "239,227,241,255"}, {"pushButton_bg6", "bg6.png", "255,255,255,255"},
        {"pushButton_bg7", "bg7.png", "241,233,217,255"}, {"pushButton_bg8", "bg8.png", "48,48,48,255"},
    };
    *picture = QStringLiteral("bg6.png");
    *colour = QStringLiteral("255,255,255,255");
    // The defaults set above remain for a name not in the table.
    for (const auto &swatch : swatches) {
        if (buttonName == QLatin1String(swatch.button)) {
            *picture = QLatin1String(swatch.picture);
            *colour = QLatin1String(swatch.colour);
            return;
        }
    }
}

void CellBk::receiveBkButtonSLot(const QString &buttonName)
{
    QString picture, colour;
    swatchOf(buttonName, &picture, &colour);
    emit sendBkData(picture, colour);
    // The signal goes out before closing, so receivers get the pick while the pop-up is still
    // open.
    close();
}

void CellBk::leaveEvent(QEvent *event)
{
    // Leaving the pop-up closes it without emitting anything.
    close();
    QWidget::leaveEvent(event);
}
