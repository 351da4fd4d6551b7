#include "core/DurableFile.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFile {

namespace {
void setText(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString lastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool syncDescriptor(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}
} // namespace

bool syncFile(QFileDevice &file, QString *error)
{
    if (!file.flush()) {
        setText(error, file.errorString());
        return false;
    }
    if (!syncDescriptor(file.handle())) {
        setText(error, lastSystemError());
        return false;
    }
    return true;
}

bool syncPath(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setText(error, lastSystemError());
        return false;
    }
    const bool ok = syncDescriptor(fd);
    if (!ok)
        setText(error, lastSystemError());
    ::close(fd);
    return ok;
}

bool syncFolder(const QString &folder, QString *error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        setText(error, lastSystemError());
        return false;
    }
    const bool ok = syncDescriptor(fd);
    if (!ok)
        setText(error, lastSystemError());
    ::close(fd);
    return ok;
}

bool replace(const QString &temp, const QString &target, QString *error)
{
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        setText(error, lastSystemError());
        return false;
    }
    return syncFolder(QFileInfo(target).absolutePath(), error);
}

} // namespace DurableFile
