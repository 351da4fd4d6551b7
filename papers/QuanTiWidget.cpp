#include "papers/QuanTiWidget.h"

#include "widgets/StandIn.h"

QuanTiWidget::QuanTiWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("圈题"));
}

void QuanTiWidget::initTabButtons(QString colour)
{
    m_colour = colour;
}

void QuanTiWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}
