#pragma once
// Small helpers shared by the statement files of SqliteClass (not for the pages).

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QVariant>

#include <sqlcipher/sqlite3.h>

#include "core/BankStatement.h"
#include "core/Records.h"

namespace SqlText {

// A stored value as SQLite orders it ascending (binary collation): NULL, then numbers, then
// text and then blobs byte by byte (text as UTF-8). The first 24 bytes are packed into three
// words, so two answer times ("yyyy-MM-dd hh:mm:ss:zzz") compare without touching their strings.
struct StoredOrder {
    int rank = 0; // 0 null, 1 number, 2 text, 3 blob
    int size = 0; // bytes
    double number = 0;
    quint64 word[3] = {0, 0, 0};
    QByteArray bytes; // only when longer than the words

    static StoredOrder of(const QVariant &value)
    {
        StoredOrder key;
        if (value.isNull())
            return key;
        switch (value.userType()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            key.rank = 1;
            key.number = value.toDouble();
            return key;
        case QMetaType::QByteArray:
            key.rank = 3;
            key.pack(value.toByteArray());
            return key;
        default:
            break;
        }
        key.rank = 2;
        const QString text = value.toString();
        bool ascii = text.size() <= 24;
        for (int i = 0; ascii && i < text.size(); ++i)
            ascii = text.at(i).unicode() < 0x80;
        if (ascii) {
            key.size = text.size();
            for (int i = 0; i < text.size(); ++i)
                key.word[i / 8] |= quint64(text.at(i).unicode()) << (56 - 8 * (i % 8));
        } else {
            key.pack(text.toUtf8());
        }
        return key;
    }

    // The column of the current row of a statement read through the C API, by its storage
    // class (before the column is read as text).
    static StoredOrder ofColumn(sqlite3_stmt *statement, int column)
    {
        StoredOrder key;
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            return key;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            key.rank = 1;
            key.number = sqlite3_column_double(statement, column);
            return key;
        case SQLITE_BLOB: {
            key.rank = 3;
            const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, column));
            key.pack(data, sqlite3_column_bytes(statement, column));
            return key;
        }
        default:
            break;
        }
        key.rank = 2;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        key.pack(text, sqlite3_column_bytes(statement, column));
        return key;
    }

    void pack(const QByteArray &data)
    {
        size = data.size();
        for (int i = 0; i < qMin(size, 24); ++i)
            word[i / 8] |= quint64(uchar(data.at(i))) << (56 - 8 * (i % 8));
        if (size > 24)
            bytes = data;
    }

    void pack(const char *data, int length)
    {
        size = data ? length : 0;
        for (int i = 0; i < qMin(size, 24); ++i)
            word[i / 8] |= quint64(uchar(data[i])) << (56 - 8 * (i % 8));
        if (size > 24)
            bytes = QByteArray(data, size);
    }

    bool operator<(const StoredOrder &other) const
    {
        if (rank != other.rank)
            return rank < other.rank;
        if (rank == 0)
            return false;
        if (rank == 1)
            return number < other.number;
        for (int i = 0; i < 3; ++i) {
            if (word[i] != other.word[i])
                return word[i] < other.word[i];
        }
        if (size > 24 && other.size > 24)
            return bytes < other.bytes; // the same first 24 bytes
        return size < other.size;
    }
};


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
// The same over a stored text as UTF-8 (a column read through the C API; null: a null date-time).
QDateTime parseTime(const char *utf8, int size, bool keepMsec = false);
// A question of group groupId from the ten columns "queId, queText, answer, IsDel, userNote,
// userStatus, userAnswer, userTime, userFav, prompt" of the row, as stored.
void readQuestionColumns(QuestionData &question, const BankStatement &q, int groupId);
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

// A text column of the current row as the driver reads it: UTF-8 decoded by Qt, a null
// string for SQL NULL.
inline QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// A column as the driver hands it over: integer, real, text, blob or null.
inline QVariant columnValue(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    default:
        return columnText(statement, column);
    }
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
