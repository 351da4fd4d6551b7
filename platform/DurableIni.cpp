#include "platform/DurableIni.h"

#include "platform/CauseWords.h"
#include "platform/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::function<void(const QString &)> &folderSyncObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

std::function<void(const QString &)> &syncedObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

// Which file is at path: a write through QSettings puts a new file there.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity &o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && changedNs == o.changedNs;
    }
};

FileIdentity identityOf(const QString &path)
{
    FileIdentity id;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    return id;
}

bool isDiskFull(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

// A rename (or a new file) lives in the folder's entries, which only a sync of the folder makes
// durable. errno is kept on failure.
bool syncFolderOf(const QString &file)
{
    const QString path = QFileInfo(file).absolutePath();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int why = errno;
    ::close(fd);
    errno = why;
    if (rc == 0 && folderSyncObserver())
        folderSyncObserver()(path);
    return rc == 0;
}

// Qt's settings writer keeps the reason of a failed write to itself: the disk counts as full
// when the file system has no room for the file as it is (the new one is about as large) and a
// block more. The blocks kept for the administrator are room only for the administrator.
bool noRoomFor(const QString &file)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &fs) != 0)
        return false;
    const qint64 blocks = qint64(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail);
    return blocks * qint64(fs.f_frsize ? fs.f_frsize : fs.f_bsize) < QFileInfo(file).size() + 4096;
}

QByteArray contentOf(const QString &path, bool *exists)
{
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

// Whether text is a whole file of Qt's INI writer for keys: it writes one line per key (line
// breaks inside values are escaped), each section under a "[section]" line (a key never starts
// with "[", which it escapes) and ends every line with a line break. A file cut short lacks its
// last line break or its last keys.
bool isWholeIni(const QByteArray &text, int keys)
{
    if (text.isEmpty())
        return keys == 0;
    if (!text.endsWith('\n'))
        return false;
    int lines = 0;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('['))
            ++lines;
    }
    return lines == keys;
}

// Puts back what the file held before a write that Qt's writer cut short: a temporary file of
// this writer's own beside it, synced, renamed over it, the folder synced; or the cut file
// removed when there was none. The live file is never removed first.
bool putBack(const QString &path, bool existed, const QByteArray &content)
{
    if (!existed)
        return QFile::remove(path) && syncFolderOf(path);
    QTemporaryFile scratch(path + QStringLiteral(".XXXXXX.part"));
    if (!scratch.open())
        return false;
    scratch.setPermissions(QFileInfo(path).permissions());
    if (scratch.write(content) != content.size() || !scratch.flush() || ::fsync(scratch.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(scratch.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    scratch.setAutoRemove(false); // it is the live file now
    return syncFolderOf(path);
}

} // namespace

namespace DurableIni {

Outcome sync(QSettings &settings, bool changed)
{
    Outcome out;
    const QString path = settings.fileName();
    const FileIdentity before = changed ? identityOf(path) : FileIdentity();
    bool existed = false;
    const QByteArray content = changed ? contentOf(path, &existed) : QByteArray();
    settings.sync();
    if (syncedObserver())
        syncedObserver()(path);
    if (settings.status() == QSettings::AccessError) {
        out.ok = false;
        out.diskFull = noRoomFor(path);
    } else if (!changed || identityOf(path) == before) {
        // Nothing was written; a file replaced meanwhile is another writer's, never judged
        // (nor put back) against what this object read.
        return out;
    } else {
        bool written = false;
        if (!isWholeIni(contentOf(path, &written), settings.allKeys().size())) {
            // A write cut short is what a full disk does.
            const bool back = putBack(path, existed, content);
            qCWarning(lcPlatform, "%s: the write was cut short; the old content is put back%s", qPrintable(path),
                      back ? "" : " (failed)");
            out.ok = false;
            out.diskFull = true;
        } else if (!syncFolderOf(path)) {
            const int why = errno;
            qCWarning(lcPlatform, "%s: folder not synced: %s", qPrintable(path), strerror(why));
            out.ok = false;
            out.diskFull = isDiskFull(why);
        }
    }
    if (!out.ok)
        qCWarning(lcPlatform, "%s: cannot write%s", qPrintable(path), out.diskFull ? " (disk full)" : "");
    return out;
}

QString failureMessage(const QString &fileName, bool diskFull)
{
    if (diskFull)
        return QStringLiteral("设置没有保存：%1。").arg(CauseWords::diskFull(QFileInfo(fileName).absolutePath()));
    return QStringLiteral("设置没有保存：%1。")
        .arg(CauseWords::why(FailureCause::Unknown, QStringLiteral("设置文件"), QFileInfo(fileName).absoluteFilePath()));
}

void setFolderSyncObserverForTesting(std::function<void(const QString &)> observer)
{
    folderSyncObserver() = std::move(observer);
}

void setSyncedObserverForTesting(std::function<void(const QString &)> observer)
{
    syncedObserver() = std::move(observer);
}

} // namespace DurableIni
