#include "reports/ViewReport2.h"
#include "ui_ViewReport2.h"

#include <QWheelEvent>

ViewReport2::ViewReport2(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ViewReport2)
{
    ui->setupUi(this);
}

ViewReport2::~ViewReport2()
{
    delete ui;
}

void ViewReport2::wheelEvent(QWheelEvent *event)
{
    // Not handled here: the event goes on to the report window.
    QWidget::wheelEvent(event);
}
