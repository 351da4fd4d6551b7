/*
 * Builds the explanation pop-up as a stays-on-top overlay with artwork, inside the frameless
 * setup, and closes it once the pointer leaves.
 */
#include "practice/InterpretationForm.h"
#include "ui_InterpretationForm.h"
#include "widgets/FramelessDialog.h"

InterpretationForm::InterpretationForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::InterpretationForm)
{
    FramelessDialog::setUp(this, FramelessDialog::Kind::Overlay, FramelessDialog::Option::StaysOnTop | FramelessDialog::Option::Artwork,
                           [this] { ui->setupUi(this); });
}

InterpretationForm::~InterpretationForm()
{
    delete ui;
}

void InterpretationForm::leaveEvent(QEvent *event)
{
    close();
    QWidget::leaveEvent(event);
}
