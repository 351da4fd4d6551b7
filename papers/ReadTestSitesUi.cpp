#include "papers/ReadTestSitesUi.h"

#include "widgets/StandIn.h"

ReadTestSitesUi::ReadTestSitesUi(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("考点阅读"));
}

void ReadTestSitesUi::setSkinColor(QString colour)
{
    m_colour = colour;
}
