#pragma once
// A statement of the bank being run (core/BankConnection.h says when and how one runs). It is
// made by the connection with its values bound and its first step taken, holds the bank's lock
// for as long as it lives, and hands out its rows one after the other:
//
//     BankResult<BankStatement> q = m_bank.run(QStringLiteral("select cateId, cateName from tCate where faId = ?"), {faId});
//     if (!q)
//         return q.bankError();           // the prepare, the binding or the first step failed
//     while (q->next())
//         list.append({q->value(0).toInt(), q->value(1).toString()});
//     if (const BankResult<> read = q->end(); !read)
//         return read.bankError();        // a later step failed: the rows read are not all
//
// Values come as the bank's driver hands them over: an integer as a qlonglong, a real as a
// double, a text as a QString, a blob as a QByteArray, NULL as a null QString. A hot read takes
// its columns through the C API instead (handle() with the SqlText helpers), without a QVariant
// per value.
//
// When it goes, a kept statement is reset (it holds no read lock and keeps no values) and one
// prepared for one use is finalized; then the lock is let go. It is moved, never copied, and
// used on the thread that made it.

#include <QString>
#include <QVariant>

#include "core/BankResult.h"

class FairRecursiveMutex;
struct sqlite3_stmt;

class BankStatement
{
public:
    BankStatement(BankStatement &&other) noexcept;
    BankStatement &operator=(BankStatement &&other) = delete;
    BankStatement(const BankStatement &) = delete;
    BankStatement &operator=(const BankStatement &) = delete;
    ~BankStatement();

    // Moves to the next row (the first call to the row the run stepped to): false at the end
    // of the rows, or when a step failed (end() then says what failed).
    bool next();
    // After next() said false: ok when the rows ended, else the failure of the step.
    BankResult<> end() const;

    // A column of the current row, as the driver hands it over.
    QVariant value(int column) const;
    bool isNull(int column) const;
    // The statement itself, for reading the current row's columns through the C API.
    sqlite3_stmt *handle() const { return m_statement; }

private:
    friend class SqliteClass;
    // Kept by the connection between runs; in use while a BankStatement runs it.
    struct Kept {
        sqlite3_stmt *statement = nullptr;
        bool inUse = false;
        bool dropped = false; // the connection let go of it while in use: finalized here
    };
    BankStatement(FairRecursiveMutex *lock, sqlite3_stmt *statement, Kept *kept, const QString &text);
    // Binds the values and takes the first step: ok, or what failed.
    BankResult<> start(const QVariantList &values);
    BankError failure(int code) const;

    FairRecursiveMutex *m_lock;
    sqlite3_stmt *m_statement;
    Kept *m_kept;  // null: prepared for this one use
    QString m_text;
    int m_step = 0; // the result of the last step
    bool m_rowAhead = false; // the first row is stepped to, next() has not handed it out yet
    BankError m_failed;
};
