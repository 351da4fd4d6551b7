// Import of downloaded answer records: all rows of one download in one transaction, each row
// applied only when it is newer than what the question holds locally.

#include "core/SqliteClass.h"

#include <QHash>
#include <QSqlQuery>

#include "core/SqliteClass_p.h"

namespace {
// A stored time text with its milliseconds ("yyyy-MM-dd hh:mm:ss:zzz"), or to the second.
QDateTime parseStamp(const QString &text)
{
    if (text.size() == 23) {
        const QDateTime exact = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
        if (exact.isValid())
            return exact;
    }
    return SqlText::parseTime(text);
}

// How often the progress is reported over an import (at most).
constexpr int kProgressSteps = 100;
} // namespace

int SqliteClass::importSyncRecords(const QString &table, const QList<SqliteData *> &rows,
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
    QHash<QString, QDateTime> journalTimes;
    {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!runQuery(q, QStringLiteral("select queId, max(userTime) from tQueLog group by queId"))) {
            q.finish();
            rollbackTransaction();
            return -1;
        }
        while (q.next())
            journalTimes.insert(q.value(0).toString(), parseStamp(q.value(1).toString()));
    }

    const QString select = QStringLiteral("select userTime from %1 where queId = ?").arg(table);
    const int step = qMax(1, total / kProgressSteps);
    int count = 0;
    for (int i = 0; i < total; ++i) {
        SqliteData *row = rows.at(i);
        const QString queId = row ? row->text[1] : QString();
        QDateTime local = journalTimes.value(queId);
        {
            QSqlQuery *q = runCached(select, {SqlText::text(queId)});
            if (!q) {
                rollbackTransaction();
                return -1;
            }
            SqlText::Finish finish(q);
            if (q->next()) {
                const QDateTime answered = parseStamp(q->value(0).toString());
                if (answered.isValid() && (!local.isValid() || answered > local))
                    local = answered;
            }
        }
        // A row older than (or as old as) the local state would undo a newer local change.
        const bool newer = !local.isValid() || (row && row->time.isValid() && row->time > local);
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
