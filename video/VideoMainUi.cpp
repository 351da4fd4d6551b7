#include "video/VideoMainUi.h"

#include "widgets/StandIn.h"

VideoMainUi::VideoMainUi(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("视频课程"));
}

void VideoMainUi::initTabButtons(QString colour)
{
    m_colour = colour;
}

void VideoMainUi::setSkinColor(QString colour)
{
    m_colour = colour;
}
