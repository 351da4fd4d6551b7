#include "bankhome/ErrorQuestionWidget.h"

#include "widgets/StandIn.h"

ErrorQuestionWidget::ErrorQuestionWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("错题重做"));
}

void ErrorQuestionWidget::initData()
{
}

void ErrorQuestionWidget::clearData()
{
}

void ErrorQuestionWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}
