#include "reports/ReportTextCover.h"
#include "ui_ReportTextCover.h"

#include <QWheelEvent>

ReportTextCover::ReportTextCover(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ReportTextCover)
{
    ui->setupUi(this);
}

ReportTextCover::~ReportTextCover()
{
    delete ui;
}

void ReportTextCover::wheelEvent(QWheelEvent *event)
{
    // Not handled here: the event goes on to the report window.
    QWidget::wheelEvent(event);
}
