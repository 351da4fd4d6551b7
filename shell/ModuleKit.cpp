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

namespace {
ModuleKit *&theKit()
{
    static ModuleKit *kit = nullptr;
    return kit;
}

// The library's entry point: the one the process has, else the file's (loaded; any thread).
QFunctionPointer loadEntry(const QString &file, QString *reason)
{
    if (QFunctionPointer entry = ModuleLibrary::loaded(MODULE_KIT_ENTRY))
        return entry;
    return ModuleLibrary::resolve(file, MODULE_KIT_ENTRY, reason);
}

// On the GUI thread: the kit of the entry point, made once.
ModuleKit *takeEntry(QFunctionPointer entry, const QString &file, const QString &reason)
{
    if (theKit())
        return theKit();
    if (!entry) {
        qCWarning(lcShell) << "module library not loaded:" << file << reason;
        return nullptr;
    }
    theKit() = reinterpret_cast<ModuleKitEntry>(entry)();
    theKit()->installErrorReportForm();
    return theKit();
}
} // namespace

ModuleKit *ModuleKit::loaded()
{
    // A program that links the library has it from the start.
    if (!theKit())
        if (QFunctionPointer entry = ModuleLibrary::loaded(MODULE_KIT_ENTRY))
            takeEntry(entry, fileName(), QString());
    return theKit();
}

ModuleKit *ModuleKit::get(QString *reason)
{
    QString why;
    const QString file = QDir(folder()).filePath(fileName());
    ModuleKit *kit = theKit() ? theKit() : takeEntry(loadEntry(file, &why), file, why);
    if (reason)
        *reason = why;
    return kit;
}

void ModuleKit::load(QObject *context, std::function<void(ModuleKit *kit, const QString &reason)> done)
{
    if (loaded()) {
        done(theKit(), QString());
        return;
    }
    const QString file = QDir(folder()).filePath(fileName());
    // The loader maps and relocates the library and the layers it links on a thread; the kit
    // itself is made here, on the GUI thread.
    ModuleLibrary::load(file, MODULE_KIT_ENTRY, context, [file, done = std::move(done)](QFunctionPointer entry, const QString &reason) {
        ModuleKit *kit = takeEntry(entry, file, reason);
        done(kit, kit ? QString() : reason);
    });
}
