/*
 * Builds the introduction page from its designer form and frees that form when destroyed.
 */
#include "video/VideoHomePageUi.h"

#include "ui_VideoHomePageUi.h"

VideoHomePageUi::VideoHomePageUi(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VideoHomePageUi)
{
    ui->setupUi(this);
}

VideoHomePageUi::~VideoHomePageUi()
{
    delete ui;
}
