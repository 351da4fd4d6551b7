#pragma once
// Small helpers shared by the statement files of SqliteClass (not for the pages).

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <sqlcipher/sqlite3.h>

namespace SqlText {

// The time text of answers and journal rows: "yyyy-MM-dd hh:mm:ss:zzz", local time.
QString timeText(const QDateTime &when);
inline QString nowText() { return timeText(QDateTime::currentDateTime()); }

// Reads a stored time text ("yyyy-MM-dd hh:mm:ss" with or without ":zzz") to the second:
// the date from the first ten characters, the time of day from "hh:mm:ss". Anything that
// does not have that shape gives a null date-time.
// Answer times are read to the second; journal rows keep their milliseconds (keepMsec), so a
// row sent to the synchronisation carries the time it was written with.
QDateTime parseTime(const QString &text, bool keepMsec = false);
QDateTime parseTime(const QVariant &value, bool keepMsec = false);
// Reads the n digits of text from position pos on (the caller checks the length); -1 when any
// is not a digit.
int digits(const QString &text, int pos, int n);

// The stored form of an answer: ' -> ", < -> ＜, > -> ＞.
QString storedAnswer(const QString &answer);

// A bound text that is never SQL NULL (a null QString binds as NULL).
inline QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// Pattern for "LIKE ? ESCAPE '\'" that finds the keyword literally anywhere in the text.
QString containsPattern(const QString &keyword);

// True for a plain SQL identifier (letters, digits, underscore; not starting with a digit).
bool isPlainIdentifier(const QString &name);

// Finishes a kept (cached) query when the scope ends, so its statement is reset.
class Finish
{
public:
    explicit Finish(QSqlQuery *query) : m_query(query) {}
    ~Finish()
    {
        if (m_query)
            m_query->finish();
    }
    Finish(const Finish &) = delete;
    Finish &operator=(const Finish &) = delete;

private:
    QSqlQuery *m_query;
};

// Resets a kept C API statement (SqliteClass::rawCached) when the scope ends, so it holds no
// read lock and keeps no bound values.
class RawReset
{
public:
    explicit RawReset(sqlite3_stmt *statement) : m_statement(statement) {}
    ~RawReset()
    {
        if (m_statement) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    RawReset(const RawReset &) = delete;
    RawReset &operator=(const RawReset &) = delete;

private:
    sqlite3_stmt *m_statement;
};

// A text column of the current row as the driver reads it: UTF-8 decoded by Qt, a null
// string for SQL NULL.
inline QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// An integer column as QVariant::toInt reads the driver's value (stored text or number).
inline int columnInt(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT)
        return sqlite3_column_int(statement, column);
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    // The stored states and flags are a digit or two: read at once; anything else as Qt reads it.
    if (size > 0 && size <= 9) {
        int value = 0;
        int i = 0;
        for (; i < size && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
            value = value * 10 + (bytes[i] - '0');
        if (i == size)
            return value;
    }
    return QString::fromUtf8(bytes, size).toInt();
}

} // namespace SqlText
