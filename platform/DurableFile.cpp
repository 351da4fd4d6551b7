#include "platform/DurableFile.h"

#include "platform/CauseWords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <mutex>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DurableFile {

namespace {
void setText(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

thread_local int t_lastErrorNumber = 0;

// Keeps errno for lastErrorNumber() and gives its text.
QString lastSystemError()
{
    t_lastErrorNumber = errno;
    return QString::fromLocal8Bit(std::strerror(t_lastErrorNumber)); // for the log
}

// The tests' observer of syncs. A sync takes the lock only while an observer is set: a lock
// taken by every sync of every thread would order all of their work for the race checker
// (tools/run-tsan.sh) and hide the races in it. The flag is read relaxed for that reason too; a
// test sets its observer before it starts the work it watches, which orders the two.
std::mutex g_observerLock;
SyncObserver g_observer; // guarded by g_observerLock
std::atomic<bool> g_observed{false};

void observe(char kind, const QString &path)
{
    if (!g_observed.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(g_observerLock);
    if (g_observer)
        g_observer(kind, path);
}

bool syncDescriptor(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The reason of a failed write of file that left bytes unwritten: a full disk when the file
// says so, or says nothing and its file system has no room for them.
void classifyWriteFailure(const QFileDevice &file, qint64 bytes)
{
    if (isDiskFull(file))
        t_lastErrorNumber = ENOSPC;
    else if (!noteIfFull(file.fileName(), qMax<qint64>(1, bytes)))
        t_lastErrorNumber = EIO;
}

QString failureText(const QFileDevice &file)
{
    if (isDiskFull(t_lastErrorNumber))
        return QString::fromLocal8Bit(std::strerror(ENOSPC)); // for the log
    return file.errorString(); // for the log
}
} // namespace

bool write(QFileDevice &file, const char *data, qint64 size, QString *error)
{
    qint64 done = 0;
    while (done < size) {
        // A count short of the rest (the disk filled up on the way) is followed by another
        // try, which writes more or fails with the reason.
        const qint64 n = file.write(data + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done == size)
        return true;
    classifyWriteFailure(file, size - done);
    setText(error, failureText(file));
    return false;
}

bool write(QFileDevice &file, const QByteArray &data, QString *error)
{
    return write(file, data.constData(), data.size(), error);
}

bool flush(QFileDevice &file, QString *error)
{
    // A flush cut short keeps the rest buffered: the second flush writes it or learns why not.
    if (!file.flush() && !file.flush()) {
        classifyWriteFailure(file, file.bytesToWrite());
        setText(error, failureText(file));
        return false;
    }
    return true;
}

bool syncFile(QFileDevice &file, QString *error)
{
    if (!flush(file, error))
        return false;
    if (!syncDescriptor(file.handle())) {
        setText(error, lastSystemError()); // for the log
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
        setText(error, lastSystemError()); // for the log
        return false;
    }
    const bool ok = syncDescriptor(fd);
    if (!ok)
        setText(error, lastSystemError()); // for the log
    ::close(fd);
    if (ok)
        observe(kind, path);
    return ok;
}
} // namespace

bool syncFolder(const QString &folder, QString *error)
{
    return syncOpened(folder, O_DIRECTORY, 'd', error);
}

bool syncFileSystem(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setText(error, lastSystemError()); // for the log
        return false;
    }
    const bool ok = ::syncfs(fd) == 0;
    if (!ok)
        setText(error, lastSystemError()); // for the log
    ::close(fd);
    if (ok)
        observe('s', path);
    return ok;
}

bool replace(const QString &temp, const QString &target, QString *error)
{
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        setText(error, lastSystemError()); // for the log
        return false;
    }
    return syncFolder(QFileInfo(target).absolutePath(), error);
}

bool isDiskFull(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

bool isDiskFull(const QFileDevice &file)
{
    return file.error() == QFileDevice::ResourceError;
}

bool hasNoRoomFor(const QString &path, qint64 bytes)
{
    QString existing = QFileInfo(path).absoluteFilePath();
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    struct statvfs fs;
    if (existing.isEmpty() || ::statvfs(QFile::encodeName(existing).constData(), &fs) != 0)
        return false;
    // The blocks kept for the administrator are room only for the administrator.
    const qint64 blocks = qint64(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail);
    const qint64 room = blocks * qint64(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    return room < bytes;
}

bool noteIfFull(const QString &path, qint64 bytes)
{
    if (!hasNoRoomFor(path, bytes))
        return false;
    t_lastErrorNumber = ENOSPC;
    return true;
}

int lastErrorNumber()
{
    return t_lastErrorNumber;
}

QString diskFullMessage(const QString &folder)
{
    return CauseWords::diskFull(QFileInfo(folder).absoluteFilePath());
}

bool isNotWritable(int errorNumber)
{
    return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS;
}

QString notWritableMessage(const QString &folder, int errorNumber)
{
    const QString shown = QFileInfo(folder).absoluteFilePath();
    return CauseWords::why(errorNumber == EROFS ? FailureCause::ReadOnlyDisk : FailureCause::NoPermission,
                           QStringLiteral("文件夹"), shown);
}

QString folderWriteMessage(const QString &folder)
{
    const int why = writeAccessError(folder);
    if (isNotWritable(why))
        return notWritableMessage(folder, why);
    return CauseWords::why(FailureCause::Unknown, QStringLiteral("文件夹"), QFileInfo(folder).absoluteFilePath());
}

int writeAccessError(const QString &folder)
{
    // As this process is (its effective user), not as the user who started it.
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return 0;
    return errno;
}

// --- ScratchFile -----------------------------------------------------------------------------

ScratchFile::ScratchFile(const QString &target, const QString &suffix)
    : m_target(target)
    , m_path(target + suffix)
{
}

ScratchFile::~ScratchFile()
{
    // Removed while still locked, so the next writer never takes a file on its way out.
    if (m_owned)
        QFile::remove(m_path);
    delete m_file;
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QFile &ScratchFile::file()
{
    Q_ASSERT(m_file);
    return *m_file;
}

ScratchFile::Outcome ScratchFile::open(int waitMs, QString *error)
{
    const QByteArray name = QFile::encodeName(m_path);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            setText(error, QStringLiteral("创建[%1]失败:%2").arg(m_path, lastSystemError())); // for the log
            return Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            if (why != EWOULDBLOCK && why != EINTR) {
                errno = why;
                setText(error, QStringLiteral("锁定[%1]失败:%2").arg(m_path, lastSystemError())); // for the log
                return Failed;
            }
            if (waited.elapsed() >= waitMs) {
                setText(error, QStringLiteral("[%1]正被另一个备份或还原使用").arg(m_path));
                return Busy;
            }
            QThread::msleep(20);
            continue;
        }
        // The writer before may have renamed (or removed) the file it held: the lock taken is
        // then on a file that no longer has this name, and the name is tried again.
        struct stat held;
        struct stat named;
        if (::fstat(fd, &held) != 0 || ::stat(name.constData(), &named) != 0 || held.st_dev != named.st_dev
            || held.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        // The lock lives as long as this descriptor; the file is written through one of its own.
        m_lockFd = fd;
        m_owned = true;
        if (::ftruncate(fd, 0) != 0) {
            setText(error, QStringLiteral("写入[%1]失败:%2").arg(m_path, lastSystemError())); // for the log
            return Failed;
        }
        m_file = new QFile(m_path);
        if (!m_file->open(QIODevice::ReadWrite)) {
            t_lastErrorNumber = EIO;
            setText(error, QStringLiteral("创建[%1]失败:%2").arg(m_path, m_file->errorString())); // for the log
            return Failed;
        }
        return Done;
    }
}

bool ScratchFile::sync(QString *error)
{
    if (!m_file || !m_file->isOpen()) {
        t_lastErrorNumber = EBADF;
        setText(error, QStringLiteral("[%1]没有打开").arg(m_path));
        return false;
    }
    QString why;
    if (!syncFile(*m_file, &why)) {
        setText(error, QStringLiteral("写入[%1]失败:%2").arg(m_path, why));
        return false;
    }
    m_synced = true;
    return true;
}

bool ScratchFile::commit(QString *error)
{
    if (!m_synced && !sync(error))
        return false;
    QString why;
    const bool ok = replace(m_path, m_target, &why);
    if (!ok)
        setText(error, QStringLiteral("替换[%1]失败:%2").arg(m_target, why));
    if (ok || !QFileInfo::exists(m_path)) {
        // Renamed (when only its folder's sync failed too): the file is the target now. Its
        // descriptors go at once: closing one later would drop the locks that a database
        // connection of this process takes on the file meanwhile.
        m_owned = false;
        delete m_file;
        m_file = nullptr;
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return ok;
}

void setSyncObserverForTesting(SyncObserver observer)
{
    std::lock_guard<std::mutex> lock(g_observerLock);
    g_observer = std::move(observer);
    g_observed.store(bool(g_observer), std::memory_order_relaxed);
}

} // namespace DurableFile
