/*
 * Builds the confirmation dialog: the constructor sets up the frameless window, fills in the
 * question and the action's caption, and styles both buttons and the mark in the theme colour. The
 * action button emits confirmed() and then accepts, while cancel, close and Esc only reject.
 * Because WA_DeleteOnClose is set, the dialog is deleted once it closes, and the destructor frees
 * the form. Each time the dialog is shown, cancel becomes the only default button, so Return never
 * confirms.
 */
#include "jotpad/NoteQuestion.h"
#include "ui_NoteQuestion.h"

#include "jotpad/JotpadState.h"
#include "platform/FocusFrame.h"
#include "platform/FramelessLook.h"
#include "platform/FramelessWindow.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"

namespace jotpad {

NoteQuestion::NoteQuestion(const QString &question, const QString &action, QWidget *parent)
    : QDialog(parent), ui(new Ui::NoteQuestion)
{
    // The flags, then the artwork's rule in the window's sheet, then the form.
    FramelessWindow::setUp(this, FramelessWindow::Type::Dialog, FramelessWindow::Hint::StaysOnTop, [this] {
        FramelessLook::prepare(this);
        ui->setupUi(this);
    });
    FramelessLook::apply(this);
    WindowMove::attach(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Where its owner puts it (over the window), but never past the screen's room.
    ScreenRoom::keepInside(this, ScreenRoom::AsPlaced);

    ui->label_message->setText(question);
    ui->pushButton_action->setText(action);
    // Falls back to a fixed colour when the theme colour is unset or invalid.
    const QColor colour = JotpadState::instance()->themeColor.isValid() ? JotpadState::instance()->themeColor
                                                                        : QColor(0, 159, 168);
    // Hover shows the same colour lightened by 15 percent (lighter(115)).
    const QString buttons = QStringLiteral("QPushButton{border-image: none;border-radius:5px;font: 14pt \"微软雅黑\";"
                                           "color: rgb(255, 255, 255);background-color: %1;}"
                                           "QPushButton:hover{background-color: %2;}")
                                .arg(colour.name(), colour.lighter(115).name());
    ui->pushButton_action->setStyleSheet(buttons);
    ui->pushButton_cancel->setStyleSheet(buttons);
    ui->label_mark->setStyleSheet(QStringLiteral("border-image:none;background-color:%1;").arg(colour.name()));

    ui->pushButton_close->setToolTip(QStringLiteral("关闭"));
    FocusFrame::keyInstead(ui->pushButton_close, QStringLiteral("Esc"));
    connect(ui->pushButton_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // confirmed() is emitted before accept() closes the dialog.
    connect(ui->pushButton_action, &QPushButton::clicked, this, [this] {
        emit confirmed();
        accept();
    });
}

NoteQuestion::~NoteQuestion()
{
    delete ui;
}

QString NoteQuestion::message() const
{
    return ui->label_message->text();
}

void NoteQuestion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time it is shown: Return keeps what the user has.
    ui->pushButton_action->setDefault(false);
    ui->pushButton_cancel->setDefault(true);
    ui->pushButton_cancel->setFocus(Qt::OtherFocusReason);
}

} // namespace jotpad
