/*
 * Resolves our program file names against the running executable's folder, dropping any ".exe"
 * ending so that names such as the updater's become this desktop's file names.
 */
#include "platform/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>

namespace ProgramFiles {

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

QString programFileName(const QString &name)
{
    QString fileName = name;
    // Case-insensitive: "Tool.EXE" becomes "Tool"; a name without the ending comes back unchanged.
    if (fileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        fileName.chop(4);
    return fileName;
}

QString executablePath(const QString &baseName)
{
    return QDir(programDir()).absoluteFilePath(programFileName(baseName));
}

QString updaterFileName()
{
    return programFileName(QStringLiteral("UpdateKestra.exe"));
}

QString newUpdaterFileName()
{
    return programFileName(QStringLiteral("NewUpdateKestra.exe"));
}

}
