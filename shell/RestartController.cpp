#include "shell/RestartController.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "platform/ProcessLauncher.h"
#include "platform/SingleInstance.h"
#include "shell/Logging.h"

RestartController::RestartController(QObject *parent)
    : QObject(parent)
{
}

bool RestartController::restart()
{
    // The new instance gets the arguments this one got (without the program path).
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // The new copy waits until this one has ended and let go of the bank.
    if (m_instance)
        m_instance->handOver();
    if (!ProcessLauncher::instance()->startDetached(QCoreApplication::applicationFilePath(), arguments, QDir::currentPath())) {
        if (m_instance)
            m_instance->cancelHandOver();
        qCWarning(lcShell) << "restart failed:" << QCoreApplication::applicationFilePath();
        emit failed(QStringLiteral("程序重新启动失败，请关闭后手动启动程序。"));
        return false;
    }
    QCoreApplication::exit(0);
    return true;
}

bool RestartController::switchBank(const QString &folder)
{
    PublicData *data = PublicData::getPublicData();
    data->setConfigValue(ConfigKeys::RemoveType, QStringLiteral("0"));
    data->setConfigValue(ConfigKeys::DBPath, folder);
    data->dbPath = folder;
    return restart();
}
