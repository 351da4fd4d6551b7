#pragma once
// Small helpers shared by the statement files of SqliteClass (not for the pages).

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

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
// Reads n digits at text[pos] (the caller checks the length); -1 when any is not a digit.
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

// The image-tag pattern of question texts (one instance per thread).
const QRegularExpression &imageTagExpression();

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

} // namespace SqlText
