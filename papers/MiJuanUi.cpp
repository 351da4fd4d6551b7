#include "papers/MiJuanUi.h"

#include "widgets/StandIn.h"

MiJuanUi::MiJuanUi(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("密卷"));
}

void MiJuanUi::initPaperList()
{
    // Loads once, on the first show.
    m_loaded = true;
}

void MiJuanUi::setSkinColor(QString colour)
{
    m_colour = colour;
}
