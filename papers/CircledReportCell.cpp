#include "papers/CircledReportCell.h"
#include "ui_CircledReportCell.h"

CircledReportCell::CircledReportCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CircledReportCell)
{
    ui->setupUi(this);
}

CircledReportCell::~CircledReportCell()
{
    delete ui;
}

void CircledReportCell::on_pushButton_LookExamQuestions_clicked()
{
    // The row is not tied to a report, so there is no paper to show.
}
