// Text helpers of the statement files: time texts, the stored answer form, LIKE patterns.

#include "core/SqliteClass_p.h"


namespace SqlText {

namespace {
// Writes value as two ASCII digits into out[0] and out[1], so value must be 0..99; 7 gives "07".
inline void put2(QChar *out, int value)
{
    out[0] = QLatin1Char(char('0' + value / 10));
    out[1] = QLatin1Char(char('0' + value % 10));
}
} // namespace

// For example, digits("12:34", 3, 2) returns 34, while digits("1a", 0, 2) returns -1 at the 'a'.
// pos + n must not pass the end of text.
int digits(const QString &text, int pos, int n)
{
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const ushort c = text.at(pos + i).unicode();
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

QString timeText(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // An invalid date or time gives an empty text rather than a partial one.
    if (!d.isValid() || !t.isValid())
        return QStringLiteral("");
    // Built by hand: this runs for every saved answer and every journal row.
    QString out(23, QLatin1Char('0'));
    QChar *p = out.data();
    // Only years 0..9999 fit in four digits. Any other year goes through QDateTime::toString with
    // the same pattern.
    const int year = d.year();
    if (year < 0 || year > 9999)
        return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    // The year is written as two pairs: 987 gives put2(9) → "09" and put2(87) → "87", so "0987".
    put2(p, year / 100);
    put2(p + 2, year % 100);
    p[4] = QLatin1Char('-');
    put2(p + 5, d.month());
    p[7] = QLatin1Char('-');
    put2(p + 8, d.day());
    p[10] = QLatin1Char(' ');
    put2(p + 11, t.hour());
    p[13] = QLatin1Char(':');
    put2(p + 14, t.minute());
    p[16] = QLatin1Char(':');
    put2(p + 17, t.second());
    p[19] = QLatin1Char(':');
    // Milliseconds take three places: 45 gives '0' and then put2(45), so "045".
    const int ms = t.msec();
    p[20] = QLatin1Char(char('0' + ms / 100));
    put2(p + 21, ms % 100);
    return out;
}

namespace {
// parseTime over a text given by its length and its characters (UTF-16 units or UTF-8 bytes:
// every character it accepts is ASCII, so both read the same times).
template <class At>
QDateTime parseTimeOf(int size, At at, bool keepMsec)
{
    // Nineteen characters is the shortest shape accepted, "yyyy-MM-dd hh:mm:ss".
    if (size < 19)
        return QDateTime();
    const auto number = [&at](int pos, int n) {
        int value = 0;
        for (int i = 0; i < n; ++i) {
            const ushort c = at(pos + i);
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const ushort sep[] = {'-', '-', ' ', ':', ':'};
    const int sepPos[] = {4, 7, 10, 13, 16};
    for (int i = 0; i < 5; ++i) {
        const ushort c = at(sepPos[i]);
        // Position 10 also accepts 'T', so texts with a 'T' between the date and the time read the
        // same.
        if (c != sep[i] && !(i == 2 && c == 'T'))
            return QDateTime();
    }
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    // A number reads -1 as soon as one of its characters is not a digit, and that rejects the
    // whole text.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return QDateTime();
    const QDate date(year, month, day);
    int msec = 0;
    // Milliseconds are read only when asked for, when the text holds at least 23 characters and
    // when ':' or '.' follows the seconds. Non-digits there give 0 rather than a failure.
    if (keepMsec && size >= 23 && (at(19) == ':' || at(19) == '.'))
        msec = qMax(0, number(20, 3));
    const QTime time(hour, minute, second, msec);
    // QDate and QTime do the range checks, so month 13 or hour 24 gives a null date-time.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}
} // namespace

QDateTime parseTime(const QString &text, bool keepMsec)
{
    return parseTimeOf(text.size(), [&text](int i) { return text.at(i).unicode(); }, keepMsec);
}

QDateTime parseTime(const char *utf8, int size, bool keepMsec)
{
    if (!utf8)
        return QDateTime();
    // Each byte is widened as unsigned, so a byte of 0x80 or above never passes a digit or
    // separator test. size is taken as given.
    return parseTimeOf(size, [utf8](int i) { return ushort(uchar(utf8[i])); }, keepMsec);
}

QDateTime parseTime(const QVariant &value, bool keepMsec)
{
    // A null variant gives a null date-time. Any other value is read through its text.
    if (value.isNull())
        return QDateTime();
    return parseTime(value.toString(), keepMsec);
}

QString storedAnswer(const QString &answer)
{
    QString stored = answer;
    // Each replacement swaps one UTF-16 unit for one, so the stored text keeps the length of the
    // answer.
    stored.replace(QLatin1Char('\''), QLatin1Char('"'));
    stored.replace(QLatin1Char('<'), QChar(0xFF1C));
    stored.replace(QLatin1Char('>'), QChar(0xFF1E));
    return stored;
}

QString containsPattern(const QString &keyword)
{
    QString pattern;
    pattern.reserve(keyword.size() + 8);
    pattern += QLatin1Char('%');
    // The backslash is the ESCAPE character, so '%', '_' and '\' are escaped before use: "5%_a"
    // becomes "%5\%\_a%".
    for (const QChar c : keyword) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

bool isPlainIdentifier(const QString &name)
{
    // Names are capped at 128 characters and may use only ASCII letters, digits and '_'. Callers
    // format the table name into statement texts with arg().
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const ushort c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Column indexes follow the select order. isDel and userFav are true for any nonzero value, and
// userTime is read to the second, which drops the milliseconds.
void readQuestionColumns(QuestionData &question, const BankStatement &q, int groupId)
{
    question.queId = q.value(0).toInt();
    question.cateListId = groupId;
    question.queText = q.value(1).toString();
    question.answer = q.value(2).toString();
    question.isDel = q.value(3).toInt() != 0;
    question.userNote = q.value(4).toString();
    question.userStatus = answerStateFromStored(q.value(5).toInt());
    question.userAnswer = q.value(6).toString();
    question.userTime = parseTime(q.value(7));
    question.userFav = q.value(8).toInt() != 0;
    question.prompt = q.value(9).toString();
}

} // namespace SqlText
