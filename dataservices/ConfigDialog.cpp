#include "dataservices/ConfigDialog.h"

#include <QPushButton>

#include "widgets/StandIn.h"

ConfigDialog::ConfigDialog(QWidget *parent)
    : QDialog(parent)
{
    StandIn::fillDialog(this, QStringLiteral("数据备份"), QStringLiteral("数据备份与恢复功能正在建设中。"));
}

void ConfigDialog::setSkinColor(QString colour)
{
    m_colour = colour;
    if (auto *close = findChild<QPushButton *>(QStringLiteral("standInClose")))
        close->setStyleSheet(StandIn::buttonStyle(colour));
}

