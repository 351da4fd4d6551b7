#include "bankhome/CollectionWidget.h"

#include "widgets/StandIn.h"

CollectionWidget::CollectionWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("我的收藏"));
}

void CollectionWidget::initData()
{
}

void CollectionWidget::clearData()
{
}

void CollectionWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}
