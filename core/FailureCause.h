#pragma once
// Why a file of the user (the bank, a backup, a package, Config.ini) or its folder could not be
// read or written, as the user can act on it: the cause and the place it was met (the file or
// the folder). The data layer finds it where a step fails, from the error number or the
// database's result code and a look at the file system at that moment; what the user is told
// of it is worded in the one table of causes (platform/CauseWords.h) framed by the failure's
// step (widgets/FailureWords.h), never here.
//
// A read-only file and a file of another user are both refused with EACCES; so is any file of a
// file system mounted read-only, which is told as a read-only disk whatever the file's mode (a
// mark taken off there would not be taken). The others are told apart by the file's owner and
// mode: the owner's own file whose write permission is off, or a
// file nobody may write, is a read-only file (the user can take the mark off); a file another
// user may write but this one may not is a permission of another user's. Folders the same way.

#include <QMetaType>
#include <QString>
#include <QVector>

#include "platform/CauseWords.h"

struct BankError;


// A failure's cause and place (a file or folder path; empty where the cause names none).
struct FileFailure {
    FailureCause cause = FailureCause::Unknown;
    QString place;
    bool isKnown() const { return cause != FailureCause::Unknown; }
};

namespace FailureCauses {

// Every cause, in the order above (for the table of what the user can be told).
QVector<FailureCause> all();
// The cause's name as the enum writes it ("ReadOnlyFile"), for logs and tests.
QString name(FailureCause cause);

// Why path (a file, which may not exist yet) cannot be written now: the file itself (a link that
// leads nowhere or in a circle, a folder in its place, read-only, another user's, a read-only
// disk), else its folder (missing, read-only, another user's, a read-only disk). Unknown when
// both may be written. Looks at the file system with this process's effective user.
FileFailure ofWrite(const QString &path);
// Why files cannot be made in folder now (missing, a file in its place or in the place of a
// folder on its way, read-only, another user's, a read-only disk, or not to be entered, the
// outermost closed folder named); Unknown when they can.
FileFailure ofFolderWrite(const QString &folder);
// Why what stands at path (a file, a link, or a folder with everything in it) cannot be
// removed now: a folder inside it that this user may not enter, read or write and cannot make
// so (another user's), the first such folder from the top named (the one to open first), else
// the folder that holds path. Unknown when it can be removed or nothing is there.
FileFailure ofRemove(const QString &path);
// Why the file at path cannot be read now: a folder on the way that may not be entered, missing,
// a link that leads nowhere or in a circle, a folder in its place, a file this user may not
// read. Unknown when it can be read.
FileFailure ofRead(const QString &path);
// The cause of an error number met on path (a file, or the folder a file was to be made in):
// ENOSPC and EDQUOT a full disk, EROFS a read-only disk, EACCES and EPERM read-only or another
// user's (by the owner and mode of path; a read-only disk where the file system is mounted
// read-only), EISDIR a folder in its place, ELOOP a loop, ENOENT missing, ENOTDIR the file that
// stands where a folder on the way should be; Unknown for any other.
FileFailure ofErrorNumber(int errorNumber, const QString &path);
// The cause of a failure of the bank's database (BankError::kind decides, the file system says
// the rest): ReadOnly the bank file (read-only, another user's, a read-only disk); CannotOpen
// its folder, which takes no journal; DiskFull; Busy held; Damaged. Other: what the file system
// says of reading the bank, else Unknown. bankFile is the bank's file.
FileFailure ofBankError(const BankError &error, const QString &bankFile);

} // namespace FailureCauses

Q_DECLARE_METATYPE(FailureCause)
