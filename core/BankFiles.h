#pragma once
// The bank's files as files (a part of the bank, SqliteClass::files()): proving that a file is a
// bank that opens with the key, keeping banks in the rollback journal, and copying a bank so
// that the file copied to is never half written (backup, restore, the repair, package installs).
//
// A step on a bank file ends with a BankFileOutcome: what it came to (BankFileResult), the
// user's words of a failure and, for a copy, the state of the bank copied. Whether the disk was
// full, or the folder may not be written, travels in it too (DiskFull, NotWritable), never in
// anything left behind on the thread.

#include <QByteArray>
#include <QString>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/FailureCause.h"

class SqliteClass;
struct sqlite3;

// One committed state of a bank file: its size and first bytes as stored, read under the
// bank's lock, with the bank in the rollback journal and no -wal beside it. Every commit in
// the rollback journal rewrites the first page (its change counter; SQLCipher encrypts the
// page afresh each time), and a commit in WAL mode needs the switch to WAL first (which
// rewrites it too); a -wal with frames beside the bank at the second look refuses the
// comparison. So two states are equal only when no commit came between them.
struct BankState {
    qint64 size = -1;
    QByteArray head;
    bool isValid() const { return size >= 0; }
    bool operator==(const BankState &o) const { return size == o.size && head == o.head; }
    bool operator!=(const BankState &o) const { return !(*this == o); }
};

// What a step on a bank file came to.
enum class BankFileResult {
    Done,
    Failed,   // a file step failed (the outcome's error says which)
    Damaged,  // the copy (or the file) does not pass the integrity check
    Busy,     // another program holds the bank's lock beyond the wait
    DiskFull, // the disk is full (the error names the folder)
    NotWritable, // the folder (or a file) may not be written: no permission, or a read-only
                 // disk (the error says which, and names the folder)
    Changed,  // the live bank was changed (a commit) after the state the caller worked from:
              // nothing was replaced
    InUse,    // another backup or restore writes the same file beyond the wait
    Missing,  // a file of the copy, or its folder, is gone (removed or moved away meanwhile):
              // the error is missingText() of it
};

// The outcome of a step on a bank file: what it came to, what failed in the data layer's words
// for the log (empty when Done), for a copy the state of the bank that was copied, and why it
// failed as the user can act on it: the cause and the file or folder it was met on, where the
// step found one (widgets/FailureWords.h words it; Unknown: the result says what it was).
struct [[nodiscard]] BankFileOutcome
{
    BankFileResult result = BankFileResult::Failed;
    QString error;
    BankState copied;
    FailureCause cause = FailureCause::Unknown;
    QString place;
    // A restore: where the bank it replaced was kept (empty when none was).
    QString keptAside;

    bool ok() const { return result == BankFileResult::Done; }
    explicit operator bool() const { return ok(); }
    static BankFileOutcome done(const BankState &copied = {})
    {
        BankFileOutcome outcome;
        outcome.result = BankFileResult::Done;
        outcome.copied = copied;
        return outcome;
    }
    static BankFileOutcome failed(BankFileResult result, const QString &error, const FileFailure &why = {})
    {
        BankFileOutcome outcome;
        outcome.result = result;
        outcome.error = error;
        outcome.cause = why.cause;
        outcome.place = why.place;
        return outcome;
    }
};

class BankFiles
{
public:
    explicit BankFiles(BankConnection bank) : m_bank(bank) {}

    // What the user is told of a file that is not there: the folder that should hold it when
    // that is gone, else the file ("文件夹[<folder>]不存在（被删除或移走）").
    static QString missingText(const QString &path);
    // SQLite keeps WAL mode in the file itself, so one tool that switched a bank to it would put
    // every later connection in WAL mode, with commits in a "-wal" file beside the bank that
    // a copy of the bank file alone does not hold. Every bank this program opens (its own, a
    // scratch copy, a backup, a package) is therefore put back in the rollback journal: on a
    // connection open (and keyed) on it, schema ("main", or an attached name the code chose)
    // is read, and when it is in WAL mode, checkpointed and switched to journal_mode=DELETE
    // (which removes the -wal). The switch needs the file to itself: another program's
    // connection is waited for as long as waitMs. Done, Busy (another program holds the bank
    // past the wait), Damaged (the file does not read as a bank with the key) or Failed; the
    // error says why, in words for the user.
    static BankFileOutcome rollbackJournal(sqlite3 *connection, const char *schema, const QString &path, int waitMs);
    // Whether path is a bank that opens with key: it is read on a short-lived read-only
    // connection of its own (the program's connection is not touched). Any thread. The failure
    // says why in words for the user.
    static BankResult<> probeBankFile(const QString &path, const QString &key);
    // True when the file at path may be a bank (a file, not empty; a bank cut short in the
    // middle of a page too): one that does not open with the configured key may be a bank
    // whose first page is damaged (the key check cannot tell that from a wrong key) and is
    // offered the repair.
    static bool mayBeDamagedBank(const QString &path);
    // probeBankFile, and the file passes PRAGMA integrity_check opened with key. Any thread.
    static BankResult<> checkBankFile(const QString &path, const QString &key);
    // The value of a sysConfig key in the bank file at path, read as probeBankFile reads (its
    // own read-only connection, any thread; slow: the key is derived). A failure when the file
    // is no bank that opens with key or has no such row (BankFiles_Probe.cpp).
    static BankResult<QString> bankSettingOf(const QString &path, const QString &key, const QString &setting);
    // Copies a file to target through "<target>.part" beside it (written, synced, renamed into
    // place; another copy to the same target is waited for as long as bankLockWaitMs()), so
    // target is either the old file or the whole copy. Done, DiskFull (the error names the
    // folder of target) or Failed; target as it was unless Done.
    static BankFileOutcome copyFileReplacing(const QString &from, const QString &target);
    // copyFileReplacing for a bank: the copy is made through SQLite (the bank put in the
    // rollback journal first, then read under its read lock), never from the bytes of a file
    // whose latest commits may lie in a -wal beside it. Target stays as it was unless Done.
    static BankFileOutcome copyBankReplacing(const QString &from, const QString &target);
    // How long backupBank and restoreBank wait for the bank's lock held by another program,
    // and for another backup or restore of the same file.
    static const int BankLockWaitMs = 5000;
    static int bankLockWaitMs();
    // Sets that wait (negative: BankLockWaitMs again). For the tests that wait for a refusal.
    static void setBankLockWaitForTesting(int ms);
    // Copies the bank of the data folder to target through "<target>.part" (one backup per
    // target at a time: a second one waits for the first, then is refused with InUse): the
    // bank is put in the rollback journal (rollbackJournal; Busy when another program keeps it
    // in WAL mode), then its bytes are read under its read lock (no statement of this program
    // runs, and no other program commits, while they are read), and the copy must pass
    // checkBankFile before it replaces target (Missing when the scratch file or its folder
    // went away meanwhile). The outcome's copied is the state of the bank that was copied;
    // target stays as it was unless Done.
    BankFileOutcome backupBank(const QString &target);
    // Puts a copy of backup in place of the bank of the data folder: the copy is made beside
    // the live bank ("DarezedAD.db.restore", one restore at a time as for backups), read from
    // backup as backupBank reads the bank (Missing when backup or the copy went away), and must
    // pass checkBankFile (else Damaged); then, holding the bank's write lock (else Busy after
    // bankLockWaitMs()), the live bank must still be in the state expected, with no -wal of
    // frames beside it (else Changed: a commit made meanwhile is never thrown away), the
    // connection is closed, the copy renamed
    // over the live file and the bank reopened, and the connection's bankReplaced is emitted.
    // expected is the state the caller's copy was made from (the repair's scratch copy);
    // without it, the state of the live bank when the restore begins. Without expected and
    // with keepReplacedAt, the live bank is first copied there byte for byte (through
    // "<keepReplacedAt>.part", a damaged bank too), in the state the replacement stands for:
    // the outcome's keptAside names it once Done; the copy goes again when the restore fails.
    // On failure the live bank is unchanged (and open again once the connection was closed).
    BankFileOutcome restoreBank(const QString &backup, const BankState *expected = nullptr,
                                const QString &keepReplacedAt = QString());
    // The name a copy of bank kept aside gets beside it: "DarezedAD-<label>-<yyyyMMdd-hhmmss>.db",
    // with "-2", "-3"... when that name is taken.
    static QString asideName(const QString &bank, const QString &label);
    // Copies the bank file at path to target byte for byte, a damaged bank too, through
    // "<target>.part" as copyFileReplacing does, under a read lock of the bank (as SQLite takes
    // one where the bank's schema can be read, so a journal left by a writer that died is
    // rolled back first; else on the file alone), so no commit lands while it is read. The
    // outcome's copied is the state copied; never Damaged; target as it was unless Done.
    static BankFileOutcome copyBankAsIs(const QString &path, const QString &target);

private:
    BankConnection m_bank;
};
