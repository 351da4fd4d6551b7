/*
 * Makes file changes durable with POSIX calls around Qt files: syncing an open QFileDevice, a
 * path, a folder or the whole file system, and renaming a temp file over a target before syncing
 * the target's folder. A failing call puts its message in the optional error string and keeps the
 * errno in a thread-local slot, so isDiskFull(lastErrorNumber()) can tell a full disk. Each
 * successful sync reports a kind ('f' file, 'd' folder, 's' file system) and the path to an
 * observer that tests install.
 */
#include "core/DurableFile.h"

#include <QFile>
#include <QFileDevice>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFile {

namespace {
void setText(QString *error, const QString &text)
{
    // The error pointer is optional; null means the caller wants no text.
    if (error)
        *error = text;
}

// Thread-local, so each thread reads its own last failure; success never resets it.
thread_local int t_lastErrorNumber = 0;

// Keeps errno for lastErrorNumber() and gives its text.
QString lastSystemError()
{
    // errno is read first, before any other call can change it.
    t_lastErrorNumber = errno;
    return QString::fromLocal8Bit(std::strerror(t_lastErrorNumber));
}

QMutex g_observerLock;
SyncObserver g_observer;

void observe(char kind, const QString &path)
{
    QMutexLocker lock(&g_observerLock);
    if (g_observer)
        g_observer(kind, path);
}

bool syncDescriptor(int fd)
{
    int rc;
    // A sync interrupted by a signal is retried rather than reported as a failure.
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}
} // namespace

bool syncFile(QFileDevice &file, QString *error)
{
    if (!file.flush()) {
        // A failed flush sets no errno, so a ResourceError maps to ENOSPC, making
        // isDiskFull(lastErrorNumber()) agree with isDiskFull(file).
        t_lastErrorNumber = file.error() == QFileDevice::ResourceError ? ENOSPC : EIO;
        setText(error, file.errorString());
        return false;
    }
    // Qt's buffer is flushed first; the sync then pushes the kernel's data for the same
    // descriptor.
    if (!syncDescriptor(file.handle())) {
        setText(error, lastSystemError());
        return false;
    }
    observe('f', file.fileName());
    return true;
}

namespace {
// Opens path read-only with the extra flags, syncs it and tells the observer (kind 'f' or 'd').
bool syncOpened(const QString &path, int flags, char kind, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        setText(error, lastSystemError());
        return false;
    }
    const bool ok = syncDescriptor(fd);
    // The error text is taken before close(), which could overwrite errno.
    if (!ok)
        setText(error, lastSystemError());
    ::close(fd);
    if (ok)
        observe(kind, path);
    return ok;
}
} // namespace

bool syncPath(const QString &path, QString *error)
{
    return syncOpened(path, 0, 'f', error);
}

bool syncFolder(const QString &folder, QString *error)
{
    // O_DIRECTORY makes open fail when the path is not a folder.
    return syncOpened(folder, O_DIRECTORY, 'd', error);
}

bool syncFileSystem(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setText(error, lastSystemError());
        return false;
    }
    // Syncs the whole file system that holds path.
    const bool ok = ::syncfs(fd) == 0;
    if (!ok)
        setText(error, lastSystemError());
    ::close(fd);
    if (ok)
        observe('s', path);
    return ok;
}

bool replace(const QString &temp, const QString &target, QString *error)
{
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        setText(error, lastSystemError());
        return false;
    }
    // The rename only changes the folder, so the folder is synced to make the new entry durable.
    return syncFolder(QFileInfo(target).absolutePath(), error);
}

bool isDiskFull(int errorNumber)
{
    // A full quota counts as a full disk.
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

bool isDiskFull(const QFileDevice &file)
{
    return file.error() == QFileDevice::ResourceError;
}

int lastErrorNumber()
{
    return t_lastErrorNumber;
}

QString diskFullMessage(const QString &folder)
{
    return QStringLiteral("磁盘空间不足,无法写入%1").arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
}

void setSyncObserverForTesting(SyncObserver observer)
{
    QMutexLocker lock(&g_observerLock);
    g_observer = std::move(observer);
}

} // namespace DurableFile
