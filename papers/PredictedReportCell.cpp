#include "papers/PredictedReportCell.h"
#include "ui_PredictedReportCell.h"

PredictedReportCell::PredictedReportCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PredictedReportCell)
{
    ui->setupUi(this);
}

PredictedReportCell::~PredictedReportCell()
{
    delete ui;
}

void PredictedReportCell::on_pushButton_LookExamQuestions_clicked()
{
    // The row is not tied to a report, so there is no paper to show.
}
