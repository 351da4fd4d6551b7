#include "dataservices/DataSynchronizationDialog.h"

#include <QPushButton>
#include <QTimer>

#include "widgets/StandIn.h"

DataSynchronizationDialog::DataSynchronizationDialog(QWidget *parent)
    : QDialog(parent)
{
    StandIn::fillDialog(this, QStringLiteral("数据同步"), QStringLiteral("数据同步功能正在建设中。"));
    if (auto *close = findChild<QPushButton *>(QStringLiteral("standInClose"))) {
        close->disconnect(this);
        connect(close, &QPushButton::clicked, this, [this] { emit sendDataSychronizationType(1); });
    }
}

void DataSynchronizationDialog::setAutoStart(bool autoStart)
{
    if (autoStart)
        QTimer::singleShot(0, this, [this] { emit sendDataSychronizationType(1); });
}

void DataSynchronizationDialog::setSkinColor(QString colour)
{
    m_colour = colour;
    if (auto *close = findChild<QPushButton *>(QStringLiteral("standInClose")))
        close->setStyleSheet(StandIn::buttonStyle(colour));
}
