#include "shell/ModuleKit.h"

#include "platform/ModuleLibrary.h"
#include "shell/Logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QThread>

#include <atomic>
#include <memory>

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
    struct Result {
        QFunctionPointer entry = nullptr;
        QString reason;
        // Set by the job once the fields above are written, read first by the GUI thread: the
        // order of the hand-over, which Qt's event queue keeps under locks the race checker
        // does not see.
        std::atomic<bool> written{false};
    };
    auto result = std::make_shared<Result>();
    // The loader maps and relocates the library and the layers it links there; the kit itself is
    // made on the GUI thread. The result travels in the job, read once the thread has finished.
    QThread *thread = QThread::create([file, result] {
        result->entry = loadEntry(file, &result->reason);
        result->written.store(true, std::memory_order_release);
    });
    QObject::connect(thread, &QThread::finished, context, [file, result, done = std::move(done)] {
        result->written.load(std::memory_order_acquire); // (true: finished comes after the job's end)
        ModuleKit *kit = takeEntry(result->entry, file, result->reason);
        done(kit, kit ? QString() : result->reason);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
