#include "reports/LearnReportWidget.h"

#include "widgets/StandIn.h"

LearnReportWidget::LearnReportWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("学习报告"));
}

void LearnReportWidget::setType(int type)
{
    m_type = type;
}

void LearnReportWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}
