/*
 * Reads and sets a file's owner read and write bits. isNormal needs both bits; setNormal adds them
 * to the file's other permissions.
 */
#include "platform/FileAttributes.h"

#include <QFile>
#include <QFileInfo>

namespace FileAttributes {

bool isNormal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    return (info.permissions() & owner) == owner;
}

bool setNormal(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    return file.setPermissions(file.permissions() | QFile::ReadOwner | QFile::WriteOwner);
}

}
