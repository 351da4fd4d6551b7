#include "platform/ModuleLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

QFunctionPointer ModuleLibrary::resolve(const QString &path, const char *entry, QString *reason)
{
    QString why;
    QFunctionPointer function = nullptr;
    if (!QFileInfo(path).isFile()) {
        why = QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(path));
    } else {
        // The QLibrary object may go: without unload() the module stays loaded.
        QLibrary library(path);
        if (!library.load()) {
            why = library.errorString();
        } else {
            function = library.resolve(entry);
            // The loader has no message of its own for a missing entry.
            if (!function)
                why = QStringLiteral("文件 %1 中找不到入口 %2").arg(QDir::toNativeSeparators(path), QString::fromLatin1(entry));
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
