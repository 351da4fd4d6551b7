/*
 * Builds the designer form of a calendar cell and frees it on destruction.
 */
#include "papers/CalendarCell.h"
#include "ui_CalendarCell.h"

CalendarCell::CalendarCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CalendarCell)
{
    ui->setupUi(this);
}

CalendarCell::~CalendarCell()
{
    delete ui;
}
