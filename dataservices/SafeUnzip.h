#pragma once
// The one way studydesk unpacks a zip archive (subject packages, their images archives, repair
// packages). Every entry is listed and checked before anything is written: a name must stay
// inside the target folder (no absolute path, no drive, no "..", backslashes count as
// separators), links and encrypted entries are refused, and the sizes the archive declares
// must be plausible for its own size (a zip bomb is refused). Names without the archive's
// UTF-8 flag are read as GBK (what Chinese Windows zip tools write) unless they read as
// plausible UTF-8 (decodeEntryName); two entries that land on one path refuse the archive.
// Then the entries are written below the target folder; a file already there under an entry's
// name is replaced, a link there is removed rather than followed. Unless the caller takes that
// on (Sync::ByCaller), everything written is made durable before extract() returns, with one
// sync of the target's file system (not one per file), so what it reports survives a power
// cut. Any thread; nothing is shared between calls.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace SafeUnzip {

enum class Failure {
    None,
    Open,        // no such file, or not a zip archive
    Damaged,     // the archive's directory or an entry cannot be read (truncated, CRC error)
    UnsafeName,  // an entry would land outside the target folder
    Link,        // a symbolic link entry
    Encrypted,   // a password-protected entry
    TooLarge,    // declared sizes far beyond what the archive can hold
    Write,       // a file or folder could not be written
    DiskFull,    // ... because the disk is full (Result::folder says where)
    NameClash,   // two entries land on one path
    Stopped,     // the stop flag was raised
};

struct Limits {
    // The declared total may be at most ratio x the archive's size plus slack ...
    qint64 ratio = 100;
    qint64 slack = 64LL << 20;
    // ... and never more than this, nor more than this many entries.
    qint64 maxTotal = 32LL << 30;
    int maxEntries = 500000;
};

struct Result {
    Failure failure = Failure::None;
    QString detail;      // what failed, for the log
    QString folder;      // the target folder, for DiskFull
    QStringList written; // relative paths of the files written, in archive order
    qint64 bytes = 0;    // bytes written
    bool ok() const { return failure == Failure::None; }
};

// What extract() makes durable before it returns.
enum class Sync {
    Tree,     // every file and folder it wrote: one syncfs of the target's file system at the end
    ByCaller, // nothing: the caller unpacks more and then syncs all at once (syncTree)
};

// Makes everything written below folder durable (its file system synced once); false with the
// reason in why, DurableFile::lastErrorNumber() telling a full disk.
bool syncTree(const QString &folder, QString *why = nullptr);

// Progress: bytes written so far and the declared total. Called on the calling thread.
using Progress = std::function<void(qint64 done, qint64 total)>;

// An entry's name from its stored bytes. With the UTF-8 flag (bit 11 of the entry's flags),
// UTF-8. Without it, GBK (read as GB18030) unless the bytes are valid UTF-8 that reads as a
// plausible name: the UTF-8 reading wins when it has no unassigned or private-use character
// and, where it has letters between U+0080 and the CJK blocks, a CJK character too (assigned
// characters beyond the Basic Multilingual Plane, emoji and the CJK extensions, count as CJK).
// A GBK reading that is not clean (a byte that starts no character, which Qt reads as U+FFFD)
// never wins. Bytes that no reading takes whole are read character by character, a byte that
// starts no character written as "%XX": a name never holds U+FFFD.
QString decodeEntryName(const QByteArray &bytes, bool utf8Flag);

// Lists and checks the archive without writing anything.
Result check(const QString &zipPath, const Limits &limits = Limits());

// Checks, then writes every entry below targetFolder (created when missing). On a failure
// after writing began, the files written so far stay (callers unpack into a folder of their
// own and drop it).
Result extract(const QString &zipPath, const QString &targetFolder, const std::atomic<bool> *stop = nullptr,
               const Progress &progress = Progress(), const Limits &limits = Limits(), Sync sync = Sync::Tree);

// A short text for the user.
QString describe(Failure failure);
// The same, saying where the disk is full for DiskFull.
QString describe(const Result &result);

} // namespace SafeUnzip
