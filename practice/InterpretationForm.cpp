#include "practice/InterpretationForm.h"
#include "ui_InterpretationForm.h"
#include "widgets/FramelessLook.h"

InterpretationForm::InterpretationForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::InterpretationForm)
{
    ui->setupUi(this);
    FramelessLook::apply(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                   | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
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
