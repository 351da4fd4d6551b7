/*
 * Builds the 模拟考场 page through StandIn::fillPage and only stores the skin colour it is given.
 */
#include "exam/SimulatedExaminatinWidget.h"

#include "widgets/StandIn.h"

SimulatedExaminatinWidget::SimulatedExaminatinWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("模拟考场"));
}

void SimulatedExaminatinWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}
