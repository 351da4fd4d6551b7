#include "shell/ModuleKit.h"

#include "platform/ModuleLibrary.h"
#include "shell/Logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace {
QString &folderSetting()
{
    static QString folder;
    return folder;
}
} // namespace

QString ModuleKit::folder()
{
    return folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting();
}

void ModuleKit::setFolder(const QString &folder)
{
    folderSetting() = folder;
}

QString ModuleKit::fileName()
{
    return QStringLiteral("libstudymodulekit.so");
}

QString ModuleKit::failureMessage(const QString &reason)
{
    return QStringLiteral("功能模块无法加载：%1").arg(reason);
}

ModuleKit *ModuleKit::get(QString *reason)
{
    static ModuleKit *kit = nullptr;
    if (kit)
        return kit;
    QString why;
    QFunctionPointer entry = ModuleLibrary::loaded(MODULE_KIT_ENTRY);
    if (!entry) {
        const QString file = QDir(folder()).filePath(fileName());
        entry = ModuleLibrary::resolve(file, MODULE_KIT_ENTRY, &why);
        if (!entry)
            qCWarning(lcShell) << "module library not loaded:" << file << why;
    }
    if (entry) {
        kit = reinterpret_cast<ModuleKitEntry>(entry)();
        kit->installErrorReportForm();
    }
    if (reason)
        *reason = why;
    return kit;
}
