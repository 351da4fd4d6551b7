#pragma once
// Making a file's content and a folder's entries survive a power cut, and telling a full disk.
//
// A file the user cannot lose is replaced by writing a temporary file beside it, syncing that
// file, renaming it over the target and syncing the folder; the target is never removed first.
// Until the folder is synced a rename (or a new file) may vanish in a power cut, and until the
// file is synced its content may come back empty.
//
// A disk that fills up in the middle of a write takes what fits and returns the shorter count
// without an error number (QFile then reports no error at all); only the next write fails with
// ENOSPC. The writes of files the user cannot lose (backups, restores, the repair's copies,
// unpacked packages, downloads, copied pictures) go through write() and flush() below, which try
// the rest again to learn the reason, so a full disk is told as one wherever it happens.

#include <QString>

#include <functional>

class QFile;
class QFileDevice;

namespace DurableFile {

// Writes all size bytes of data to file. A write cut short is tried again for the rest; when it
// still fails, lastErrorNumber() says why: ENOSPC when the disk is full (the file reports
// ResourceError, or the reason is unknown and the file's file system has no room for the rest),
// else the reason or EIO. False on failure, with error set.
bool write(QFileDevice &file, const char *data, qint64 size, QString *error = nullptr);
bool write(QFileDevice &file, const QByteArray &data, QString *error = nullptr);

// Writes out what the file still buffers; a flush cut short is tried again and classified as
// write() does.
bool flush(QFileDevice &file, QString *error = nullptr);
// Flushes an open file's buffers (flush()) and syncs its content to the disk.
bool syncFile(QFileDevice &file, QString *error = nullptr);
// Syncs a folder's entries (renames, new and removed files in it) to the disk.
bool syncFolder(const QString &folder, QString *error = nullptr);
// Syncs the whole file system that holds path (syncfs): the content of every file written on it
// and every folder entry made on it so far, in one flush rather than one per file. For a tree
// of many new files (an unpacked package) before it is moved into place.
bool syncFileSystem(const QString &path, QString *error = nullptr);
// Renames temp over target in one step and syncs the target's folder. temp must already be
// synced. When the rename fails the target is as it was; when only the folder sync fails the
// rename has happened but may not survive a power cut. Either way error holds the reason.
bool replace(const QString &temp, const QString &target, QString *error = nullptr);

// A full disk, told the same way wherever a write fails for want of space.
// True for ENOSPC and EDQUOT.
bool isDiskFull(int errorNumber);
// True when the file's last failure was a full disk (Qt reports ENOSPC as ResourceError).
bool isDiskFull(const QFileDevice &file);
// True when the file system holding path (a file or folder; the nearest existing folder above
// it when it does not exist) has less than bytes of room left for this process (statvfs).
bool hasNoRoomFor(const QString &path, qint64 bytes);
// For a write that failed without an error number (a Qt class that keeps it to itself): records
// ENOSPC as this thread's lastErrorNumber() and returns true when hasNoRoomFor(path, bytes).
bool noteIfFull(const QString &path, qint64 bytes);
// errno of this thread's last failed call above (write, flush, syncFile, syncFolder,
// syncFileSystem, replace, noteIfFull, ScratchFile).
int lastErrorNumber();
// What the user is told (platform/CauseWords.h): "磁盘空间不足，无法写入“<folder>”，…".
QString diskFullMessage(const QString &folder);

// A folder or file that this process may not write, told the same way wherever it is met.
// True for EACCES and EPERM (no permission) and EROFS (a read-only file system).
bool isNotWritable(int errorNumber);
// What the user is told for such an error number (platform/CauseWords.h): "没有写入“<folder>”的
// 权限，…" (EACCES, EPERM), or "“<folder>”所在的磁盘是只读的，无法写入" (EROFS).
QString notWritableMessage(const QString &folder, int errorNumber);
// Whether this process may make and write files in folder: 0 when it may, else the reason
// access(2) gives (EACCES, EROFS, ENOENT...).
int writeAccessError(const QString &folder);
// What the user is told of a folder in which a file could not be made for a reason not known
// at the time (the database does not say): notWritableMessage where the folder may not be
// written now, else "文件夹“<folder>”无法写入".
QString folderWriteMessage(const QString &folder);

// The temporary file "<target><suffix>" beside target, owned by one writer at a time: it is
// opened under an exclusive lock (flock, honoured by every process), so a second writer of the
// same target waits until the first has renamed its file into place or given up, and is refused
// when that takes longer than it may wait. A file left by a writer that died is taken over.
// The file is removed when the object goes, unless it was renamed into place.
class ScratchFile
{
public:
    enum Outcome { Done, Busy, Failed };

    ScratchFile(const QString &target, const QString &suffix);
    ~ScratchFile();
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    // Takes the file, empty, waiting at most waitMs for another writer. Busy when that writer
    // still holds it, Failed (error set, lastErrorNumber() kept) when it cannot be made.
    Outcome open(int waitMs, QString *error = nullptr);
    QString path() const { return m_path; }
    // Open for writing once open() is Done.
    QFile &file();
    // Flushes the file and syncs it to the disk (write nothing more after it).
    bool sync(QString *error = nullptr);
    // Syncs the file unless sync() did, renames it over target and syncs the folder
    // (replace()); the lock is held until then. Once renamed, the file's descriptors are
    // closed at once (a later close would drop the locks a database connection of this process
    // takes on the file meanwhile).
    bool commit(QString *error = nullptr);

private:
    QString m_target;
    QString m_path;
    QFile *m_file = nullptr;
    int m_lockFd = -1;   // holds the lock
    bool m_synced = false;
    bool m_owned = false; // the file at path is this writer's, removed when it goes
};

// Called after each successful sync with 'f' and the file's path (empty for syncFile on a
// device without a name), 'd' and the folder's path, or 's' and the path given to
// syncFileSystem; any thread. For tests; empty to stop.
using SyncObserver = std::function<void(char kind, const QString &path)>;
void setSyncObserverForTesting(SyncObserver observer);

} // namespace DurableFile
