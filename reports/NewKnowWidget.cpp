#include "reports/NewKnowWidget.h"

#include "widgets/StandIn.h"

NewKnowWidget::NewKnowWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("温故知新"));
}

void NewKnowWidget::initData()
{
}

void NewKnowWidget::clearData()
{
}

void NewKnowWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}
