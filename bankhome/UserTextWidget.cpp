#include "bankhome/UserTextWidget.h"

#include "widgets/StandIn.h"

UserTextWidget::UserTextWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("学习笔记"));
}

void UserTextWidget::initData()
{
}

void UserTextWidget::clearData()
{
}

void UserTextWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}
