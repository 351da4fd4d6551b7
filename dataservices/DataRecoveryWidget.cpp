#include "dataservices/DataRecoveryWidget.h"

#include <QPushButton>

#include "widgets/StandIn.h"

DataRecoveryWidget::DataRecoveryWidget(QWidget *parent)
    : QDialog(parent)
{
    StandIn::fillDialog(this, QStringLiteral("数据修复"), QStringLiteral("数据修复功能正在建设中。"));
}

void DataRecoveryWidget::setSkinColor(QString colour)
{
    m_colour = colour;
    if (auto *close = findChild<QPushButton *>(QStringLiteral("standInClose")))
        close->setStyleSheet(StandIn::buttonStyle(colour));
}

void DataRecoveryWidget::init(bool isstart)
{
    m_start = isstart;
}
