#include "papers/QuanTiReportCell.h"
#include "ui_QuanTiReportCell.h"

QuanTiReportCell::QuanTiReportCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QuanTiReportCell)
{
    ui->setupUi(this);
}

QuanTiReportCell::~QuanTiReportCell()
{
    delete ui;
}

void QuanTiReportCell::on_pushButton_LookExamQuestions_clicked()
{
    // The row is not tied to a report, so there is no paper to show.
}
