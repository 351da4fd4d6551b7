#pragma once
// Why a file or folder of the user could not be read or written, in the user's words: the one
// table of causes both programs tell (studydesk's failure sentences, widgets/FailureWords.h,
// and Jotpad's notices of its note store, jotpad/StoreNotice.h, frame these words with what
// failed and what it means). A full disk, a read-only file, another user's folder read the same
// wherever they are met.

#include <QString>

// Why a file or its folder could not be read or written, as the user can act on it. The data
// layer finds it (core/FailureCause.h for studydesk's files, jotpad/NoteResult.h for the notes).
enum class FailureCause {
    Unknown,        // no reason the file system or the database gives (told as the step that failed)
    ReadOnlyFile,   // the file is marked read-only
    ReadOnlyFolder, // the folder is marked read-only: no file can be made, renamed or removed in it
    NoPermission,   // this user may not write the file or folder (another user's)
    Unreadable,     // this user may not read the file, or not enter its folder
    ReadOnlyDisk,   // the disk that holds it is mounted read-only
    DiskFull,       // no room left on its disk
    Damaged,        // the file is damaged (pages that do not read)
    WrongKey,       // the bank does not open with the key set (a wrong key, or its first page damaged)
    Held,           // another program holds the bank's lock
    FolderInPlace,  // a folder stands where the file should be
    FileInPlace,    // a file stands where a folder on the way should be
    BrokenLink,     // a link that leads to nothing
    LinkLoop,       // links that lead in a circle
    Missing,        // not there (removed or moved away)
    FolderMissing,  // the folder is not there (removed or moved away)
    Changed,        // another program committed to the bank meanwhile: nothing was replaced
    InUse,          // another backup or restore of the same file runs
    OtherSubject,   // the package holds another subject than the bank it would repair
};

namespace CauseWords {

// What a failure without a known cause stopped (told as "<noun>“<place>”无法写入" and so on).
enum class Act { Write, Read, Open, OpenOrWrite };

// Why, for cause met at place (a file or folder, shown with the system's separators; may be
// empty), where noun is what the place is to the user ("题库文件", "便签文件", "文件夹"; for
// Held the thing another program holds: "题库", "便签文件"). No full stop at the end: the
// caller frames it.
QString why(FailureCause cause, const QString &noun, const QString &place, Act act = Act::Write);

// A full disk met writing in folder, as both programs tell it: "磁盘空间不足，无法写入“<folder>”，…".
QString diskFull(const QString &folder);

} // namespace CauseWords
