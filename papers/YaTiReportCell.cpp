#include "papers/YaTiReportCell.h"
#include "ui_YaTiReportCell.h"

YaTiReportCell::YaTiReportCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::YaTiReportCell)
{
    ui->setupUi(this);
}

YaTiReportCell::~YaTiReportCell()
{
    delete ui;
}

void YaTiReportCell::on_pushButton_LookExamQuestions_clicked()
{
    // The row is not tied to a report, so there is no paper to show.
}
