#include "bankhome/ExamOutlineWidget.h"

#include <QLayout>
#include <QPushButton>

#include "widgets/StandIn.h"

ExamOutlineWidget::ExamOutlineWidget(QWidget *parent)
    : QWidget(parent)
{
    StandIn::fillPage(this, QStringLiteral("考试指南"));
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    back->setObjectName(QStringLiteral("pushButton_return"));
    layout()->addWidget(back);
    connect(back, &QPushButton::clicked, this, [this] { emit sendReturnId(0, -1); });
}

void ExamOutlineWidget::setSkinColor(QString colour)
{
    m_colour = colour;
}

void ExamOutlineWidget::initData()
{
}
