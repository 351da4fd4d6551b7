#pragma once
// The bank's connection as its stores (core/*Store.h, core/BankFiles.h) see it: the one way in
// for a store, and all a store may do with the connection. Only the connection (SqliteClass)
// makes one, and hands it to the stores it makes; a store keeps it as m_bank.
//
// How a statement runs: one way, run() (exec() when the statement gives no rows).
//   * Every statement of a store runs through run(): its values bound (never put in its text),
//     its first step taken; what comes back is the running statement (core/BankStatement.h),
//     which holds the bank's lock while it lives, or what failed. Its rows are read with next()
//     and value(), or, in a read of many rows, through the C API (handle() with the SqlText
//     helpers of core/SqliteClass_p.h), which makes no QVariant per value.
//   * The statement is kept prepared on the connection, by its text, from one run to the next
//     (run() reuses it) until the connection closes. A statement whose text is made from what a
//     bank holds (the table names of a package being merged) or from a count of values (an IN
//     list longer than a page, preparedForList()) is prepared for one use instead:
//     Prepared::ForOneUse. A PRAGMA is never kept (SQLite works its answer out when it prepares
//     it): run() prepares it for one use itself.
//   * A read that walks a whole table (the chapter counts, the record lists) runs its statement
//     a slice of rows at a time through readInSlices(), which lets the lock go between slices.
//   * Several statements that belong together run inside beginTransaction() and
//     commitTransaction() (or rollbackTransaction()); the lock is held from the begin to the end.
// Nothing else runs a statement: no QSqlQuery, no statement prepared by hand.

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

#include "core/BankResult.h"
#include "core/BankStatement.h"

class AnswerStore;
class ChapterStore;
class FairRecursiveMutex;
class QuestionStore;
class SettingStore;
class SqliteClass;
class SyncStore;
struct QuestionTypeInfo;
struct sqlite3;
struct sqlite3_stmt;

class BankConnection
{
public:
    // How a statement is prepared: kept for the next run of the same text, or for one use.
    enum class Prepared { Kept, ForOneUse };
    // A statement with an IN list of `count` values: kept up to a page of values (64).
    static Prepared preparedForList(int count) { return count <= 64 ? Prepared::Kept : Prepared::ForOneUse; }

    // The bank's lock (SqlLock takes it): recursive, waiters served in arrival order.
    FairRecursiveMutex *mutex() const;

    // Runs statement with values bound (see above): the running statement, or what failed
    // ("%1:%2", the statement and the database's words, with its result code).
    BankResult<BankStatement> run(const QString &statement, const QVariantList &values = {},
                                  Prepared prepared = Prepared::Kept) const;
    // Runs a statement that gives no rows (or whose rows nobody reads): ok, or what failed.
    BankResult<> exec(const QString &statement, const QVariantList &values = {},
                      Prepared prepared = Prepared::Kept) const;
    // Runs a statement over a table in row id order, `slice` rows at a time, and hands each row
    // to `take`; the lock is let go between slices, so a read of another thread waits for one
    // slice at most. The statement binds the last row id read and the slice ("... where rowid > ?
    // order by rowid limit ?") and gives the row id in column rowIdColumn. Ends with
    // SqliteClass::cancelledError() when `stop` (if given) says so between slices.
    BankResult<> readInSlices(const QString &statement, int rowIdColumn, int slice,
                              const std::function<bool()> &stop,
                              const std::function<void(sqlite3_stmt *)> &take) const;

    // A transaction on the connection; the lock is held from the begin until the commit or the
    // rollback. Inside a transaction of the same thread it is a savepoint.
    BankResult<> beginTransaction() const;
    BankResult<> commitTransaction() const;
    void rollbackTransaction() const;

    // Whether the open bank's tQue.queId and tCate.cateId are their tables' row ids, as found
    // once per open (ChapterStore::rowIdKeys): none until then. The caller holds the lock.
    std::optional<bool> rowIdKeys() const;
    void setRowIdKeys(bool rowIdKeys) const;

    // The question type read by loadQuestionTypes; the caller holds the lock.
    QuestionTypeInfo *typeInfoLocked(int queTypeId) const;

    // The stores a store asks in turn.
    AnswerStore answers() const;
    ChapterStore chapters() const;
    SettingStore settings() const;
    QuestionStore questions() const;
    SyncStore sync() const;

    // For the bank files and the merge: the connection's SQLite handle (null when closed), or
    // only when it is open on the file at path; the kept statements let go (so none holds a
    // read lock on the file); the connection itself, for opening, closing and telling that the
    // bank was replaced.
    sqlite3 *handle() const;
    sqlite3 *handleOn(const QString &path) const;
    void dropKeptStatements() const;
    // A column's name as it goes into a statement's text (quoted as the driver quotes it).
    QString quotedName(const QString &column) const;
    SqliteClass &bank() const { return m_bank; }

private:
    friend class SqliteClass;
    explicit BankConnection(SqliteClass &bank) : m_bank(bank) {}

    SqliteClass &m_bank;
};
