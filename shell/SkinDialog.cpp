/*
 * Maps preset buttons 1 to 8 onto the names in kSkins. Each click calls choose with its number,
 * which asks Theme for that skin and emits its name, colour and light colour only when Theme knows
 * it. The constructor paints each known button in its colour. While shown, the dialog filters the
 * whole application's events so that a press outside it closes it. Esc and the pointer leaving
 * also close it.
 */
#include "shell/SkinDialog.h"
#include "ui_SkinDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "widgets/Theme.h"
#include "widgets/FramelessDialog.h"

namespace {
const char *const kSkins[] = {"blue", "green", "pink", "back", "skin_5", "skin_6", "skin_7", "skin_8"};
}

QString SkinDialog::skinOfButton(int n)
{
    // Any n outside 1 to 8 gives an empty name; for example, 1 gives "blue" and 5 gives "skin_5".
    return n >= 1 && n <= 8 ? QString::fromLatin1(kSkins[n - 1]) : QString();
}

SkinDialog::SkinDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::SkinDialog)
{
    // No window type: the panel is drawn inside its parent, the main window.
    FramelessDialog::setUp(this, FramelessDialog::Kind::Panel, FramelessDialog::Option::StaysOnTop | FramelessDialog::Option::Movable | FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
    ui->pushButton_custom->hide();

    QPushButton *const buttons[] = {ui->pushButton_skinBlue, ui->pushButton_skinGreen, ui->pushButton_skinPink, ui->pushButton_skinBack,
                                    ui->pushButton_skin5, ui->pushButton_skin6, ui->pushButton_skin7, ui->pushButton_skin8};
    for (int n = 1; n <= 8; ++n) {
        const std::optional<Skin> skin = Theme::skinNamed(skinOfButton(n));
        // A name Theme does not know leaves that button as the form drew it.
        if (!skin)
            continue;
        // The stored colour string is put inside rgba( ) as it is; hovering draws a border.
        buttons[n - 1]->setStyleSheet(QStringLiteral("QPushButton{border:0px;border-image: none;background-color: rgba(%1);}"
                                                     "QPushButton:hover{border:1px solid  rgb(255, 85, 127);}")
                                          .arg(skin->color));
    }
}

SkinDialog::~SkinDialog()
{
    delete ui;
}

void SkinDialog::choose(int n)
{
    if (const std::optional<Skin> skin = Theme::skinNamed(skinOfButton(n)))
        emit sendSkinDialogColor(skin->name, skin->color, skin->light);
}

void SkinDialog::on_pushButton_skinBlue_clicked() { choose(1); }
void SkinDialog::on_pushButton_skinGreen_clicked() { choose(2); }
void SkinDialog::on_pushButton_skinPink_clicked() { choose(3); }
void SkinDialog::on_pushButton_skinBack_clicked() { choose(4); }
void SkinDialog::on_pushButton_skin5_clicked() { choose(5); }
void SkinDialog::on_pushButton_skin6_clicked() { choose(6); }
void SkinDialog::on_pushButton_skin7_clicked() { choose(7); }
void SkinDialog::on_pushButton_skin8_clicked() { choose(8); }

void SkinDialog::on_pushButton_custom_clicked()
{
    // The chooser offers the presets only; the button stays hidden.
}

void SkinDialog::showEvent(QShowEvent *event)
{
    // The filter exists only between show and hide, so presses are watched only while the panel is
    // up.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void SkinDialog::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool SkinDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere but on the chooser closes it (the press still goes where it was aimed).
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto *target = qobject_cast<QWidget *>(watched);
        const QPoint at = static_cast<QMouseEvent *>(event)->globalPos();
        // A press in another window closes the panel. So does one in the same window that falls
        // outside the panel's rectangle. Presses on the panel or its children are ignored.
        if (target && target != this && !isAncestorOf(target)
            && (target->window() != window() || !rect().contains(mapFromGlobal(at))))
            close();
    }
    return QDialog::eventFilter(watched, event);
}

void SkinDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SkinDialog::leaveEvent(QEvent *event)
{
    // Closes as soon as the pointer leaves the panel.
    close();
    QDialog::leaveEvent(event);
}
