/*
 * Builds the designer form of the month calendar frame and frees it on destruction.
 */
#include "papers/MyCalendarWidget.h"
#include "ui_MyCalendarWidget.h"

MyCalendarWidget::MyCalendarWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MyCalendarWidget)
{
    ui->setupUi(this);
}

MyCalendarWidget::~MyCalendarWidget()
{
    delete ui;
}
