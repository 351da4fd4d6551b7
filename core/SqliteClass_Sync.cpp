// Import of downloaded answer records: all rows of one download in one transaction, each row
// applied only when it is newer than what the question holds locally.

#include "core/SqliteClass.h"

#include <QHash>
#include <QSqlQuery>

#include "core/SqliteClass_p.h"
#include "core/SyncTableState.h"

namespace {
// Date and time of "yyyy-MM-dd hh:mm:ss" (or with "T"), and ":zzz" / ".zzz" when present and
// wanted; false when the text has another shape.
bool parseParts(const QString &text, bool needMilliseconds, QDate *date, QTime *time)
{
    if (text.size() < 19 || (needMilliseconds && text.size() != 23))
        return false;
    const ushort sep[] = {'-', '-', ' ', ':', ':'};
    const int sepPos[] = {4, 7, 10, 13, 16};
    for (int i = 0; i < 5; ++i) {
        const ushort c = text.at(sepPos[i]).unicode();
        if (c != sep[i] && !(i == 2 && c == 'T'))
            return false;
    }
    int ms = 0;
    if (text.size() >= 23) {
        const ushort c = text.at(19).unicode();
        ms = (c == ':' || (!needMilliseconds && c == '.')) ? SqlText::digits(text, 20, 3) : -1;
        if (ms < 0 && needMilliseconds)
            return false;
        ms = qMax(ms, 0);
    }
    const int parts[] = {SqlText::digits(text, 0, 4), SqlText::digits(text, 5, 2), SqlText::digits(text, 8, 2),
                         SqlText::digits(text, 11, 2), SqlText::digits(text, 14, 2), SqlText::digits(text, 17, 2)};
    for (int p : parts) {
        if (p < 0)
            return false;
    }
    *date = QDate(parts[0], parts[1], parts[2]);
    *time = QTime(parts[3], parts[4], parts[5], ms);
    return date->isValid() && time->isValid();
}

// How often the progress is reported over an import (at most).
constexpr int kProgressSteps = 100;
} // namespace

namespace SyncTime {

QDateTime parse(const QString &text)
{
    QDate date;
    QTime time;
    if (!parseParts(text, true, &date, &time))
        return QDateTime();
    // Kept as the wall-clock value it is: no zone lookup.
    return QDateTime(date, time, Qt::UTC);
}

QString format(const QDateTime &time)
{
    return SqlText::timeText(time);
}

qint64 stamp(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    if (!d.isValid() || !t.isValid())
        return 0;
    return d.toJulianDay() * 86400000LL + t.msecsSinceStartOfDay();
}

qint64 stamp(const QString &text)
{
    QDate date;
    QTime time;
    if (!parseParts(text, false, &date, &time))
        return 0;
    return date.toJulianDay() * 86400000LL + time.msecsSinceStartOfDay();
}

} // namespace SyncTime

int SqliteClass::importSyncRecords(const QString &table, const QVector<SyncRow> &rows,
                                   const std::function<bool(int, int)> &progress, int *applied)
{
    if (applied)
        *applied = 0;
    if (!SqlText::isPlainIdentifier(table)) {
        setLastErrorText(QStringLiteral("importSyncRecords:%1").arg(table));
        return -1;
    }
    const int total = rows.size();
    if (total == 0)
        return 0;
    if (!beginTransaction())
        return -1;

    // The newest journal time per question: a note or favourite changes the journal only.
    QHash<QString, qint64> journalTimes;
    {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q, QStringLiteral("select queId, max(userTime) from tQueLog group by queId"))) {
            q.finish();
            rollbackTransaction();
            return -1;
        }
        while (q.next())
            journalTimes.insert(q.value(0).toString(), SyncTime::stamp(q.value(1).toString()));
    }

    const QString select = QStringLiteral("select userTime from %1 where queId = ?").arg(table);
    const int step = qMax(1, total / kProgressSteps);
    int count = 0;
    for (int i = 0; i < total; ++i) {
        const SyncRow &row = rows.at(i);
        const QString &queId = row.queId;
        qint64 local = journalTimes.value(queId);
        {
            QSqlQuery *q = runCached(select, {SqlText::text(queId)}).valueOr(nullptr);
            if (!q) {
                rollbackTransaction();
                return -1;
            }
            SqlText::Finish finish(q);
            if (q->next())
                local = qMax(local, SyncTime::stamp(q->value(0).toString()));
        }
        // A row older than (or as old as) the local state would undo a newer local change.
        const qint64 remote = SyncTime::stamp(row.time);
        const bool newer = local == 0 || remote > local;
        if (newer) {
            if (applySyncRecord(table, row) < 0) {
                rollbackTransaction();
                return -1;
            }
            ++count;
        }
        if (progress && ((i + 1) % step == 0 || i + 1 == total) && !progress(i + 1, total)) {
            rollbackTransaction();
            setLastErrorText(QStringLiteral("数据同步已取消"));
            return -1;
        }
    }
    if (!commitTransaction())
        return -1;
    if (applied)
        *applied = count;
    return 0;
}
