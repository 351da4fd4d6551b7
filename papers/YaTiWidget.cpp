#include "papers/YaTiWidget.h"

#include "widgets/StandIn.h"

YaTiWidget::YaTiWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("押题"));
}

void YaTiWidget::initTabButtons(QString colour)
{
    m_colour = colour;
}

void YaTiWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}
