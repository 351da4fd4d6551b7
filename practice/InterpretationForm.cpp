#include "practice/InterpretationForm.h"
#include "ui_InterpretationForm.h"
#include "widgets/FramelessDialog.h"

InterpretationForm::InterpretationForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::InterpretationForm)
{
    ui->setupUi(this);
    FramelessDialog::setUp(this, FramelessDialog::Kind::Overlay, FramelessDialog::Option::StaysOnTop | FramelessDialog::Option::Artwork);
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
