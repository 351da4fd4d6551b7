#include "bankhome/HomePageWidget.h"

#include <QLayout>
#include <QPushButton>

#include "widgets/StandIn.h"

HomePageWidget::HomePageWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("题库首页"));
    m_start = new QPushButton(QStringLiteral("开始学习"), this);
    m_start->setObjectName(QStringLiteral("pushButton_startlearn"));
    m_start->setMinimumSize(140, 36);
    m_start->setStyleSheet(StandIn::buttonStyle(QString()));
    // Under the heading, above the lower stretch.
    auto *box = static_cast<QBoxLayout *>(layout());
    box->insertWidget(box->count() - 1, m_start, 0, Qt::AlignHCenter);
    connect(m_start, &QPushButton::clicked, this, &HomePageWidget::sendStartlearn);
}

int HomePageWidget::initData()
{
    return 0;
}

void HomePageWidget::closePage()
{
}

void HomePageWidget::setSkinColor(QString colour)
{
    m_colour = colour;
    m_start->setStyleSheet(StandIn::buttonStyle(colour));
}
