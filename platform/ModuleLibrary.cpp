#include "platform/ModuleLibrary.h"

#include "platform/Logging.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>

#include <atomic>
#include <memory>

#include <dlfcn.h>

QFunctionPointer ModuleLibrary::resolve(const QString &path, const char *entry, QString *reason)
{
    QString why;
    QFunctionPointer function = nullptr;
    if (!QFileInfo(path).isFile()) {
        why = QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(path));
    } else {
        // The QLibrary object may go: without unload() the module stays loaded.
        // The loader's own message (English, with the system's file names) goes to the log; the
        // user reads what it means in the program's words.
        QLibrary library(path);
        if (!library.load()) {
            qCWarning(lcPlatform).noquote() << "module not loaded:" << path << library.errorString();
            why = QStringLiteral("文件 %1 无法载入，它已损坏或缺少它所需的系统组件，请重新安装本程序")
                      .arg(QDir::toNativeSeparators(path));
        } else {
            function = library.resolve(entry);
            if (!function) {
                qCWarning(lcPlatform).noquote() << "module without its entry:" << path << entry;
                why = QStringLiteral("文件 %1 与本程序的版本不符，请重新安装本程序").arg(QDir::toNativeSeparators(path));
            }
        }
    }
    if (reason)
        *reason = why;
    return function;
}

QFunctionPointer ModuleLibrary::loaded(const char *entry)
{
    return reinterpret_cast<QFunctionPointer>(dlsym(RTLD_DEFAULT, entry));
}

void ModuleLibrary::load(const QString &path, const char *entry, QObject *context,
                         std::function<void(QFunctionPointer entry, const QString &reason)> done)
{
    struct Result {
        QFunctionPointer entry = nullptr;
        QString reason;
        // Set by the job once the fields above are written, read first by the receiving thread:
        // the order of the hand-over, which Qt's event queue keeps under locks the race checker
        // does not see.
        std::atomic<bool> written{false};
    };
    auto result = std::make_shared<Result>();
    const QByteArray name(entry);
    // The result travels in the job, read once the thread has finished.
    QThread *thread = QThread::create([path, name, result] {
        result->entry = loaded(name.constData());
        if (!result->entry)
            result->entry = resolve(path, name.constData(), &result->reason);
        result->written.store(true, std::memory_order_release);
    });
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] {
        result->written.load(std::memory_order_acquire); // (true: finished comes after the job's end)
        done(result->entry, result->reason);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
