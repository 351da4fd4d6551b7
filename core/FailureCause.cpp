#include "core/FailureCause.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/BankResult.h"

namespace FailureCauses {

namespace {
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString shown(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Why a file or folder that exists (st, its own state) refuses this user: a read-only disk, a
// read-only mark (the owner's own file without its write permission, or one nobody may write),
// else another user's permission.
FileFailure denied(int errorNumber, const QString &path, const struct stat &st)
{
    const bool folder = S_ISDIR(st.st_mode);
    if (errorNumber == EROFS)
        return {FailureCause::ReadOnlyDisk, shown(path)};
    if (errorNumber != EACCES && errorNumber != EPERM)
        return {FailureCause::Unknown, shown(path)};
    // A file system mounted read-only refuses a file marked read-only with EACCES before it
    // says it is read-only itself: no mark taken off helps there.
    struct statvfs disk;
    if (::statvfs(encoded(path).constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY))
        return {FailureCause::ReadOnlyDisk, shown(path)};
    const bool markedReadOnly = st.st_uid == ::geteuid() ? (st.st_mode & S_IWUSR) == 0 : (st.st_mode & 0222) == 0;
    if (markedReadOnly)
        return {folder ? FailureCause::ReadOnlyFolder : FailureCause::ReadOnlyFile, shown(path)};
    return {FailureCause::NoPermission, shown(path)};
}

// The nearest folder above path (path itself when it is one) that this user may not enter, else
// an empty text.
QString closedFolderAbove(const QString &path)
{
    QString closed;
    QString at = QFileInfo(path).absoluteFilePath();
    for (;;) {
        const QString up = QFileInfo(at).absolutePath();
        struct stat st;
        if (::stat(encoded(up).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && ::faccessat(AT_FDCWD, encoded(up).constData(), X_OK, AT_EACCESS) != 0)
            closed = up; // the highest such folder wins: it is the one to open
        if (up == at || up.isEmpty() || up == QLatin1String("/"))
            break;
        at = up;
    }
    return closed;
}

// Where ENOTDIR was met on the way to path: the file that stands where a folder of the way
// should be (path itself when it is a file asked for as a folder), else an empty text.
QString fileOnTheWay(const QString &path)
{
    QString at = QFileInfo(path).absoluteFilePath();
    QString found;
    for (;;) {
        struct stat st;
        if (::stat(encoded(at).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            found = at; // below a file nothing can be looked at: there is one at most
        const QString up = QFileInfo(at).absolutePath();
        if (up == at || up.isEmpty())
            break;
        at = up;
    }
    return found;
}

// A link at path (lstat said so): where it leads to nothing or in a circle.
FileFailure ofLink(const QString &path)
{
    struct stat st;
    if (::stat(encoded(path).constData(), &st) == 0)
        return {};
    if (errno == ELOOP)
        return {FailureCause::LinkLoop, shown(path)};
    if (errno == ENOENT || errno == ENOTDIR)
        return {FailureCause::BrokenLink, shown(path)};
    return {};
}
} // namespace

QVector<FailureCause> all()
{
    QVector<FailureCause> causes;
    for (int c = int(FailureCause::Unknown); c <= int(FailureCause::OtherSubject); ++c)
        causes << FailureCause(c);
    return causes;
}

QString name(FailureCause cause)
{
    static const char *const names[] = {"Unknown",      "ReadOnlyFile", "ReadOnlyFolder", "NoPermission", "Unreadable",
                                        "ReadOnlyDisk", "DiskFull",     "Damaged",        "WrongKey",     "Held",
                                        "FolderInPlace", "FileInPlace", "BrokenLink",  "LinkLoop",       "Missing",      "FolderMissing",
                                        "Changed",      "InUse",        "OtherSubject"};
    const int at = int(cause);
    return at >= 0 && at < int(sizeof(names) / sizeof(names[0])) ? QString::fromLatin1(names[at]) : QString();
}

FileFailure ofFolderWrite(const QString &folder)
{
    const QByteArray name = encoded(folder);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        if (errno == EACCES) {
            const QString closed = closedFolderAbove(folder);
            return {FailureCause::Unreadable, shown(closed.isEmpty() ? folder : closed)};
        }
        if (errno == ELOOP)
            return {FailureCause::LinkLoop, shown(folder)};
        if (errno == ENOTDIR) {
            const QString file = fileOnTheWay(folder);
            if (!file.isEmpty())
                return {FailureCause::FileInPlace, shown(file)};
        }
        struct stat ls;
        if (::lstat(name.constData(), &ls) == 0 && S_ISLNK(ls.st_mode))
            return {FailureCause::BrokenLink, shown(folder)};
        return {FailureCause::FolderMissing, shown(folder)};
    }
    if (!S_ISDIR(st.st_mode))
        return {FailureCause::FileInPlace, shown(folder)};
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return denied(errno, folder, st);
    return {};
}

namespace {

// What lies at path, a link followed (st). A broken or looping link, or a folder in the file's
// place, is the cause itself (placed); false where nothing is there (errno tells why).
bool lookAt(const QString &path, const QByteArray &name, struct stat *st, FileFailure *placed)
{
    if (::lstat(name.constData(), st) != 0)
        return false;
    if (S_ISLNK(st->st_mode)) {
        *placed = ofLink(path);
        if (placed->isKnown())
            return true;
        ::stat(name.constData(), st);
    }
    if (S_ISDIR(st->st_mode))
        *placed = {FailureCause::FolderInPlace, shown(path)};
    return true;
}

} // namespace

FileFailure ofWrite(const QString &path)
{
    const QByteArray name = encoded(path);
    struct stat st;
    FileFailure placed;
    if (lookAt(path, name, &st, &placed)) {
        if (placed.isKnown())
            return placed;
        if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
            const FileFailure file = denied(errno, path, st);
            if (file.isKnown())
                return file;
        }
    }
    // The file may be written (or is not there yet, or cannot be looked at): its folder takes the journal, the scratch
    // copy and the rename.
    return ofFolderWrite(folderOf(path));
}

FileFailure ofRead(const QString &path)
{
    const QByteArray name = encoded(path);
    struct stat st;
    FileFailure placed;
    if (!lookAt(path, name, &st, &placed)) {
        if (errno == EACCES) {
            const QString closed = closedFolderAbove(path);
            return {FailureCause::Unreadable, shown(closed.isEmpty() ? folderOf(path) : closed)};
        }
        if (errno == ENOTDIR) {
            const QString file = fileOnTheWay(path);
            if (!file.isEmpty())
                return {FailureCause::FileInPlace, shown(file)};
        }
        return {FailureCause::Missing, shown(path)};
    }
    if (placed.isKnown())
        return placed;
    if (::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0 && errno == EACCES)
        return {FailureCause::Unreadable, shown(path)};
    return {};
}

FileFailure ofRemove(const QString &path)
{
    struct stat top;
    if (::lstat(encoded(path).constData(), &top) != 0)
        return {};
    // The folder that holds it takes the removal of its name.
    const FileFailure holder = ofFolderWrite(folderOf(path));
    if (holder.isKnown() || !S_ISDIR(top.st_mode))
        return holder;
    // Every folder inside must give up what it holds: one of this user's own is made writable
    // as it is removed; another user's must be open to this user already. Links are not
    // followed (removing one leaves what it leads to).
    QStringList folders{shown(path)};
    for (int i = 0; i < folders.size(); ++i) {
        const QString folder = folders.at(i);
        const QByteArray name = encoded(folder);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0)
            continue;
        const bool own = st.st_uid == ::geteuid();
        if (!own && ::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0)
            return denied(errno, folder, st);
        if (::faccessat(AT_FDCWD, name.constData(), R_OK | X_OK, AT_EACCESS) != 0) {
            if (own)
                continue; // made readable as it is removed; what it holds cannot be looked at now
            return {FailureCause::Unreadable, shown(folder)};
        }
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo &entry : entries)
            folders << entry.absoluteFilePath();
    }
    return {};
}

FileFailure ofErrorNumber(int errorNumber, const QString &path)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return {FailureCause::DiskFull, shown(path)};
    case EROFS:
        return {FailureCause::ReadOnlyDisk, shown(path)};
    case EISDIR:
        return {FailureCause::FolderInPlace, shown(path)};
    case ELOOP:
        return {FailureCause::LinkLoop, shown(path)};
    case ENOENT:
        return {FailureCause::Missing, shown(path)};
    case ENOTDIR: {
        const QString file = fileOnTheWay(path);
        return file.isEmpty() ? FileFailure{FailureCause::Unknown, shown(path)} : FileFailure{FailureCause::FileInPlace, shown(file)};
    }
    case EACCES:
    case EPERM: {
        struct stat st;
        if (::stat(encoded(path).constData(), &st) == 0) {
            const FileFailure refused = denied(errorNumber, path, st);
            // A file that this user may write was refused by its folder (a new name in it).
            if (!S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, encoded(path).constData(), W_OK, AT_EACCESS) == 0)
                return ofFolderWrite(folderOf(path));
            return refused;
        }
        const FileFailure folder = ofFolderWrite(folderOf(path));
        return folder.isKnown() ? folder : FileFailure{FailureCause::NoPermission, shown(path)};
    }
    default:
        return {FailureCause::Unknown, shown(path)};
    }
}

FileFailure ofBankError(const BankError &error, const QString &bankFile)
{
    const QString folder = folderOf(bankFile);
    switch (error.kind()) {
    case BankError::Kind::ReadOnly: {
        const FileFailure found = ofWrite(bankFile);
        // The database said the file cannot be written, whatever the file system says now (a
        // connection opened read-only stays so).
        return found.isKnown() ? found : FileFailure{FailureCause::ReadOnlyFile, shown(bankFile)};
    }
    case BankError::Kind::CannotOpen: {
        // On a write: the journal beside the bank could not be made.
        const FileFailure found = ofFolderWrite(folder);
        if (found.isKnown())
            return found;
        const FileFailure file = ofWrite(bankFile);
        return file.isKnown() ? file : FileFailure{FailureCause::Unknown, shown(folder)};
    }
    case BankError::Kind::DiskFull:
        return {FailureCause::DiskFull, shown(folder)};
    case BankError::Kind::Busy:
        return {FailureCause::Held, shown(bankFile)};
    case BankError::Kind::Damaged:
        return {FailureCause::Damaged, shown(bankFile)};
    case BankError::Kind::Other:
        break;
    }
    const FileFailure read = ofRead(bankFile);
    return read.isKnown() ? read : FileFailure{FailureCause::Unknown, shown(bankFile)};
}

} // namespace FailureCauses
