#pragma once
// The repair of a damaged bank: a bank that fails its integrity check cannot be copied and
// merged as a healthy one is, so the user's own records that can still be read are carried
// into a fresh bank of the subject's package instead.
//
// The records carried are those a repair keeps of a healthy bank (MergeStore.cpp): the
// user's columns of the question tables (answers, their state and time, notes, favourites), the
// answer journal (tQueLog, with its serials), the learning records and the exam date
// (ConfigTable), the registered user (sysRegInfo) and the user's own settings of sysConfig (the
// synchronisation state, the search history). They are read row by row in rowid order on a
// read-only connection of their own; where a page cannot be read, the rows it holds are
// skipped and reading goes on from the first row after it that can be read. The damaged file
// itself is first copied aside beside the bank and never removed.

#include <QString>

#include "core/BankFiles.h"

namespace BankRescue {

struct Outcome {
    BankFileResult result = BankFileResult::Failed;
    qint64 rescued = 0;    // the user's records carried into the new bank, from any source:
    qint64 fromBank = 0;   //   as the damaged bank gave them
    qint64 fromJournal = 0; //  the questions whose answer, note or favourite its journal gave
    qint64 fromBackup = 0; //   as the user's backup held them
    bool someLost = false; // some records could not be read (or be written) and are lost
    bool schemaUnreadable = false; // nothing of the bank could be read, not even its tables
    QString keptAt;        // the copy of the damaged bank, once it was made
    BankState state; // the state of the bank the copy was taken from
    QString error;         // what failed, for the log (result not Done)
    FileFailure why;       // why it failed, as the user can act on it (result not Done)
};

// The name the damaged copy of bank gets beside it: "DarezedAD-damaged-<yyyyMMdd-hhmmss>.db",
// with "-2", "-3"... when that name is taken.
QString asideName(const QString &bank);

// Copies the damaged bank aside (asideName), then writes target: a copy of the package's bank
// with every record of the user that can be read from the damaged one, and of what it does not
// give (a question's row that does not read, a table of the user's that does not read whole)
// what its journal (tQueLog: the last answer, note and favourite of a question) and the user's
// backup at backup (when given, readable and of the package's subject) still hold; what the
// damaged bank gave is never overridden, and a later answer of the backup is not replaced by an
// older one of the journal. Neither the bank nor the backup is changed; target is a scratch file
// the caller puts in place (BankFiles::restoreBank with the outcome's state). Any thread; uses
// connections of its own, never the program's.
Outcome rescue(const QString &bank, const QString &packageBank, const QString &target,
               const QString &backup = QString());

// Whether the bank at bank belongs to the subject of the package's bank, decided by the first
// source that tells it:
//   1. the bank's subject code (sysConfig "sysKeMu"), else its subject ISN ("sysTypeISN"),
//      against the package's, where both say it;
//   2. where the bank's settings do not read, those of the user's backup at backup (if given);
//   3. the bank's folder "installnew_<code>" (where the catalogue installed it) against the
//      package's code;
//   4. the questions the user kept (answered, favourites, notes): fewer than half of their ids
//      in the package, or, where their texts read, fewer than half with the package's text of
//      the same id, is another subject.
// Unknown when it belongs (or nothing tells), OtherSubject (the bank) when it does not. Where
// the user's questions read but only their ids could be compared, *undecided is set (when
// given): the caller asks the user before anything is replaced. Every file is read on a read-only connection of its own.
// Any thread.
FileFailure checkSubject(const QString &bank, const QString &packageBank, const QString &backup = QString(),
                         bool *undecided = nullptr);

// The title of the subject the bank at bank keeps (the note of its sysConfig "sysTypeISN"),
// empty where it does not say it or cannot be read. Any thread; a read-only connection of its
// own.
QString subjectTitle(const QString &bank);

// What the user is told of a rescue that was Done: how many records were rescued and from
// where, whether some were lost, and where the damaged bank was kept.
QString describe(const Outcome &outcome);

} // namespace BankRescue
