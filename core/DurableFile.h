#pragma once
// Making a file's content and a folder's entries survive a power cut.
//
// A file the user cannot lose is replaced by writing a temporary file beside it, syncing that
// file, renaming it over the target and syncing the folder; the target is never removed first.
// Until the folder is synced a rename (or a new file) may vanish in a power cut, and until the
// file is synced its content may come back empty.

#include <QString>

#include <functional>

class QFileDevice;

namespace DurableFile {

// Flushes an open file's buffers and syncs its content to the disk.
bool syncFile(QFileDevice &file, QString *error = nullptr);
// Opens the file at path and syncs its content to the disk.
bool syncPath(const QString &path, QString *error = nullptr);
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
// errno of this thread's last failed call above (syncFile, syncPath, syncFolder,
// syncFileSystem, replace).
int lastErrorNumber();
// What the user is told: "磁盘空间不足,无法写入<folder>".
QString diskFullMessage(const QString &folder);

// Called after each successful sync with 'f' and the file's path (empty for syncFile on a
// device without a name), 'd' and the folder's path, or 's' and the path given to
// syncFileSystem; any thread. For tests; empty to stop.
using SyncObserver = std::function<void(char kind, const QString &path)>;
void setSyncObserverForTesting(SyncObserver observer);

} // namespace DurableFile
