#include "ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>

namespace ProgramFiles {

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

QString executablePath(const QString &baseName)
{
    QString name = baseName;
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return QDir(programDir()).absoluteFilePath(name);
}

}
