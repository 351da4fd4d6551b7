#include "platform/ModuleLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QFunctionPointer ModuleLibrary::resolve(const QString &path, const char *entry, QString *reason)
{
    QString why;
    QFunctionPointer function = nullptr;
    if (!QFileInfo(path).isFile()) {
        why = QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(path));
    } else {
        // The QLibrary object may go: without unload() the module stays loaded.
        QLibrary library(path);
        function = library.resolve(entry);
        if (!function)
            why = library.errorString();
    }
    if (reason)
        *reason = why;
    return function;
}
