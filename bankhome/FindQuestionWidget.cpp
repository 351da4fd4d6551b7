#include "bankhome/FindQuestionWidget.h"

#include "widgets/StandIn.h"

FindQuestionWidget::FindQuestionWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("试题查找"));
}

void FindQuestionWidget::clearData()
{
}

void FindQuestionWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}

void FindQuestionWidget::hideCompleter()
{
}
