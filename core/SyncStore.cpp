// Import of downloaded answer records: all rows of one download in one transaction, each row
// applied only when it is newer than what the question holds locally; the journal rows to
// upload and the stored synchronisation state.

#include "core/SyncStore.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/Kinds.h"
#include "core/Logging.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"
#include "core/SyncTableState.h"

namespace {
// Date and time of "yyyy-MM-dd hh:mm:ss" (or with "T"), and ":zzz" / ".zzz" when present and
// wanted; false when the text has another shape.
bool parseParts(const QString &text, bool needMilliseconds, QDate *date, QTime *time)
{
    // With needMilliseconds the text must be exactly 23 characters with ':' before the
    // milliseconds. Without it, 19 or more characters pass and the milliseconds are optional.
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
        // Without needMilliseconds a '.' also introduces the milliseconds. Any other separator or
        // a non-digit gives -1, which fails the strict form and otherwise becomes 0.
        ms = (c == ':' || (!needMilliseconds && c == '.')) ? SqlText::digits(text, 20, 3) : -1;
        if (ms < 0 && needMilliseconds)
            return false;
        ms = qMax(ms, 0);
    }
    // Every part must be all digits. QDate and QTime then reject out-of-range values such as day
    // 32.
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

// These codes are computed once at static initialisation and are compared with SyncRow::type in
// applySyncRecord.
const QString kJournalAnswer = journalCode(JournalKind::Answer);
const QString kJournalNote = journalCode(JournalKind::Note);
const QString kJournalFavourite = journalCode(JournalKind::Favourite);
// The sysConfig key whose value holds the JSON list of table states that readSyncSerial and
// lowerSyncSerial read and rewrite.
const QString kSyncStateKey = QStringLiteral("sysDataSynchronization");
} // namespace

namespace SyncTime {

// Accepts only the strict 23-character form, with ':' before the milliseconds.
QDateTime parse(const QString &text)
{
    QDate date;
    QTime time;
    if (!parseParts(text, true, &date, &time))
        return QDateTime();
    // Kept as the wall-clock value it is: no zone lookup.
    return QDateTime(date, time, Qt::UTC);
}

// Uses the same layout as the bank's answer times, so imported times match those written locally.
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
    // The Julian day times 86 400 000, plus the milliseconds of the day, gives one number ordered
    // by date and then time. For example, 12:00:00:001 and 12:00:00:000 of the same day differ by
    // 1.
    return d.toJulianDay() * 86400000LL + t.msecsSinceStartOfDay();
}

// Unlike the QDateTime form, this also takes 19-character texts and '.' before the milliseconds,
// so journal times and question times compare on one scale. Text that cannot be parsed gives 0,
// the same as no time.
qint64 stamp(const QString &text)
{
    QDate date;
    QTime time;
    if (!parseParts(text, false, &date, &time))
        return 0;
    return date.toJulianDay() * 86400000LL + time.msecsSinceStartOfDay();
}

} // namespace SyncTime

SyncStore SqliteClass::sync()
{
    // Each call builds a new store over a connection made from this bank.
    return SyncStore(BankConnection(*this));
}

BankResult<int> SyncStore::importSyncRecords(const QString &table, const QVector<SyncRow> &rows,
                                             const std::function<bool(int, int)> &progress)
{
    // The table name is formatted into statement texts with arg(), so a name that is not a plain
    // identifier is refused before anything runs.
    if (!SqlText::isPlainIdentifier(table))
        return BankError{QStringLiteral("importSyncRecords:%1").arg(table)};
    const int total = rows.size();
    // No rows returns 0 without opening a transaction.
    if (total == 0)
        return BankResult<int>(0);
    // From here on, every failure rolls the transaction back before returning, so a failed import
    // leaves nothing applied.
    const BankResult<> begun = m_bank.beginTransaction();
    if (!begun)
        return begun.bankError();

    // The newest journal time per question: a note or favourite changes the journal only.
    QHash<QString, qint64> journalTimes;
    {
        // max(userTime) compares the texts, and with the fixed-width time layout that order
        // matches time order. A question without journal rows is absent from the map and reads as
        // 0 below.
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select queId, max(userTime) from tQueLog group by queId"));
        if (!q) {
            m_bank.rollbackTransaction();
            return q.bankError();
        }
        while (q->next())
            journalTimes.insert(q->value(0).toString(), SyncTime::stamp(q->value(1).toString()));
        if (const BankResult<> ended = q->end(); !ended) {
            m_bank.rollbackTransaction();
            return ended.bankError();
        }
    }

    const QString select = QStringLiteral("select userTime from %1 where queId = ?").arg(table);
    // Progress is reported every step rows and at the last row. With 250 rows, step is 2 and
    // reports come at 2, 4, …, 250; fewer than 200 rows give step 1, one report per row.
    const int step = qMax(1, total / kProgressSteps);
    int count = 0;
    for (int i = 0; i < total; ++i) {
        const SyncRow &row = rows.at(i);
        const QString &queId = row.queId;
        // The local time is the larger of the newest journal time and the question's own userTime.
        // Only the first matching question row is read.
        qint64 local = journalTimes.value(queId);
        {
            BankResult<BankStatement> q = m_bank.run(select, {SqlText::text(queId)});
            if (!q) {
                m_bank.rollbackTransaction();
                return q.bankError();
            }
            if (q->next())
                local = qMax(local, SyncTime::stamp(q->value(0).toString()));
        }
        // A row older than (or as old as) the local state would undo a newer local change.
        const qint64 remote = SyncTime::stamp(row.time);
        // Equal stamps are not applied, so replaying a record that was already imported changes
        // nothing. A row with an invalid time stamps 0 and is applied only to a question with no
        // local time.
        const bool newer = local == 0 || remote > local;
        if (newer) {
            const BankResult<> applied = applySyncRecord(table, row);
            if (!applied) {
                m_bank.rollbackTransaction();
                return applied.bankError();
            }
            ++count;
        }
        // Progress runs after the row is applied. Returning false rolls back this row and all the
        // earlier ones.
        if (progress && ((i + 1) % step == 0 || i + 1 == total) && !progress(i + 1, total)) {
            m_bank.rollbackTransaction();
            return BankError{QStringLiteral("数据同步已取消")};
        }
    }
    // Only a successful commit returns the count of applied rows.
    const BankResult<> committed = m_bank.commitTransaction();
    if (!committed)
        return committed.bankError();
    return BankResult<int>(count);
}

BankResult<> SyncStore::applySyncRecord(const QString &table, const SyncRow &row)
{
    if (!SqlText::isPlainIdentifier(table))
        return BankError{QStringLiteral("applySyncRecord:%1").arg(table)};
    const QString type = row.type;
    // The time is rewritten in the bank's own layout with milliseconds. An invalid time stores an
    // empty text.
    const QString time = SqlText::timeText(row.time);
    QString statement;
    QVariantList values;
    // An answer row overwrites all five user columns, a note row only the time and the note, and a
    // favourite row only the time and the favourite. Any other type code is refused without
    // touching the bank.
    if (type == kJournalAnswer) {
        statement = QStringLiteral("update %1 set userStatus = ? ,userAnswer = ? ,userTime = ?,userNote = ?,userFav=? "
                                   "where queId = ?").arg(table);
        values = {SqlText::text(row.userStatus), SqlText::text(row.userAnswer), time,
                  SqlText::text(row.userNote), SqlText::text(row.userFav), SqlText::text(row.queId)};
    } else if (type == kJournalNote) {
        statement = QStringLiteral("update %1 set userTime = ?,userNote = ? where queId = ?").arg(table);
        values = {time, SqlText::text(row.userNote), SqlText::text(row.queId)};
    } else if (type == kJournalFavourite) {
        statement = QStringLiteral("update %1 set userTime = ?,userFav=? where queId = ?").arg(table);
        values = {time, SqlText::text(row.userFav), SqlText::text(row.queId)};
    } else {
        return BankError{QStringLiteral("没有此数据类型")};
    }
    // The lock is held only around the single update.
    SqlLock lock(&m_bank);
    return m_bank.exec(statement, values);
}

BankResult<> SyncStore::getJournalSince(QVector<SyncTableState> &entries)
{
    // Rows are read in serial order, a batch at a time, so the lock is never held for long.
    const int batch = 5000;
    for (SyncTableState &entry : entries) {
        // A table name that fails the check stops the whole read, and entries processed before it
        // stay updated.
        if (!SqlText::isPlainIdentifier(entry.tableName)) {
            const BankError error{QStringLiteral("getJournalSince:%1").arg(entry.tableName)};
            qCWarning(lcCore) << error.text;
            return error;
        }
        const QString statement =
            QStringLiteral("select a.lsh,a.queId,a.type,a.userStatus,a.userAnswer,a.userTime,b.userNote,b.userFav  "
                           "from %1 a INNER JOIN tQue b  where lsh>? and a.queId=b.queId order by a.lsh limit ?")
                .arg(entry.tableName);
        // last starts at the entry's serial and moves to each row's lsh, so the next batch
        // continues after the last row read. For example, 12000 new rows arrive as 5000, 5000 and
        // 2000, and the short batch ends the loop.
        qint64 last = entry.serial;
        int added = 0;
        for (;;) {
            int inBatch = 0;
            // Read through the C API, the texts as the driver would give them.
            BankResult<BankStatement> read = m_bank.run(statement, {last, batch});
            if (!read) {
                qCWarning(lcCore) << read.error();
                return read.bankError();
            }
            while (read->next()) {
                sqlite3_stmt *q = read->handle();
                SyncRow row;
                // lsh is read as a 64-bit number for paging and again as text for the row.
                last = sqlite3_column_int64(q, 0);
                row.lsh = SqlText::columnText(q, 0);
                row.queId = SqlText::columnText(q, 1);
                row.type = SqlText::columnText(q, 2);
                row.userStatus = SqlText::columnText(q, 3);
                row.userAnswer = SqlText::columnText(q, 4);
                // The time is parsed from the raw UTF-8 bytes, with its milliseconds kept.
                row.time = SqlText::parseTime(reinterpret_cast<const char *>(sqlite3_column_text(q, 5)),
                                              sqlite3_column_bytes(q, 5), true);
                row.userNote = SqlText::columnText(q, 6);
                row.userFav = SqlText::columnText(q, 7);
                entry.rows.append(std::move(row));
                ++inBatch;
            }
            if (const BankResult<> ended = read->end(); !ended) {
                qCWarning(lcCore) << ended.error();
                return ended.bankError();
            }
            added += inBatch;
            // A batch of exactly 5000 rows leads to one more query, which returns none and ends
            // the loop.
            if (inBatch < batch)
                break;
        }
        // rowCount counts every row the entry holds, including rows appended before this call.
        // When nothing new was read, the rows are cleared and the serial stays as it was.
        if (added > 0) {
            entry.serial = int(last);
            entry.rowCount = entry.rows.size();
        } else {
            entry.rows.clear();
        }
    }
    return BankResult<>::success();
}

BankResult<std::optional<int>> SyncStore::readSyncSerial(const QString &table)
{
    const BankResult<std::optional<SysConfigRow>> stored = m_bank.settings().sysConfig(kSyncStateKey);
    if (!stored)
        return stored.bankError();
    // A missing sysConfig row reads as an empty text, which parses to no array and so gives no
    // entry.
    const QString value = *stored ? (*stored)->value : QString();
    const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
    const QJsonArray states = document.isArray() ? document.array() : QJsonArray();
    // The first entry whose tableName matches decides the result.
    for (const QJsonValue &item : states) {
        const QJsonObject state = item.toObject();
        if (state.value(QStringLiteral("tableName")).toString() != table)
            continue;
        // The serial of the last uploaded journal row ("id", a number or a decimal text).
        const QJsonValue id = state.value(QStringLiteral("id"));
        bool ok = id.isDouble();
        // id may be a JSON number or a decimal text. Anything else reads as 0, and a negative
        // value is raised to 0.
        qint64 serial = ok ? qint64(id.toDouble()) : id.toString().toLongLong(&ok);
        if (!ok)
            serial = 0;
        return std::optional<int>(int(qMax<qint64>(0, serial)));
    }
    return std::optional<int>();
}

BankResult<SyncStateChange> SyncStore::lowerSyncSerial(const QString &table, int serial)
{
    const BankResult<std::optional<SysConfigRow>> stored = m_bank.settings().sysConfig(kSyncStateKey);
    if (!stored)
        return stored.bankError();
    const QString value = *stored ? (*stored)->value : QString();
    QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
    // A state that is not a JSON array is left unchanged, and an empty change is returned.
    if (!document.isArray())
        return SyncStateChange();
    QJsonArray states = document.array();
    for (int i = 0; i < states.size(); ++i) {
        QJsonObject state = states.at(i).toObject();
        if (state.value(QStringLiteral("tableName")).toString() != table)
            continue;
        // Every entry with this table name gets serial as its id, whatever it held before. With no
        // match, the array is still written back unchanged.
        state.insert(QStringLiteral("id"), serial);
        states.replace(i, state);
    }
    document.setArray(states);
    // The state is stored as indented JSON, and the returned pair holds the text before and after
    // the change.
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    const BankResult<> updated = m_bank.settings().updateSysConfig(kSyncStateKey, text);
    if (!updated)
        return updated.bankError();
    // The shared copy of the state follows the stored one, on the caller's thread.
    return SyncStateChange{value, text};
}
