/*
 * Only builds its form from the designer file and frees it again.
 */
#include "shell/AddNormalCell.h"
#include "ui_AddNormalCell.h"

AddNormalCell::AddNormalCell(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AddNormalCell)
{
    ui->setupUi(this);
}

AddNormalCell::~AddNormalCell()
{
    delete ui;
}
