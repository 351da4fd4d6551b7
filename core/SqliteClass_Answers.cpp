// The user's state of a question (answer, note, favourite), its journal, the bulk work on
// that state (downloaded records, upload reading, clearing, re-grading) and the user record.

#include "core/SqliteClass.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlRecord>

#include "core/Account.h"
#include "core/DataDelivery.h"
#include "core/Kinds.h"
#include "core/Logging.h"
#include "core/SqliteClass_p.h"
#include "core/SyncTableState.h"

namespace {
// Journal type codes; applySyncRecord picks which columns a downloaded row sets by comparing its
// type text with these.
const QString kJournalAnswer = journalCode(JournalKind::Answer);
const QString kJournalNote = journalCode(JournalKind::Note);
const QString kJournalFavourite = journalCode(JournalKind::Favourite);
// Key of the system setting whose value is a JSON array of objects, each with a "tableName" and an
// "id" holding that table's last uploaded journal serial.
const QString kSyncStateKey = QStringLiteral("sysDataSynchronization");
const QString kJournalTable = QStringLiteral("tQueLog");
} // namespace

// Runs the journal insert and then the update in one transaction under the lock. Both land or
// neither does: if either statement fails, the transaction is rolled back. Returns 0 only when the
// commit succeeds, otherwise -1, including when the transaction cannot begin.
int SqliteClass::writeWithJournal(const QString &update, const QVariantList &updateValues,
                                  const QString &journal, const QVariantList &journalValues)
{
    SqlLock lock(this);
    if (!beginTransaction())
        return -1;
    bool ok = false;
    // A failing cached run yields null, so the update is never tried after a failed journal
    // insert; finish ends each statement's active result before the commit.
    if (QSqlQuery *q = runCached(journal, journalValues).valueOr(nullptr)) {
        q->finish();
        if (QSqlQuery *u = runCached(update, updateValues).valueOr(nullptr)) {
            u->finish();
            ok = true;
        }
    }
    if (!ok) {
        rollbackTransaction();
        return -1;
    }
    return commitTransaction() ? 0 : -1;
}

// The state is stored as the text of its stored number, and the answer in its storedAnswer form.
// The tQue row and its journal row share one timestamp. type is written to the journal as given,
// so the caller picks the journal code.
BankResult<> SqliteClass::saveAnswer(int queId, const QString &answer, AnswerState state, const QString &type)
{
    const QString status = QString::number(toStored(state));
    const QString stored = SqlText::storedAnswer(answer);
    const QString now = SqlText::nowText();
    return resultOf(writeWithJournal(
        QStringLiteral("update tQue set userStatus = ? ,userAnswer = ? ,userTime = ? where queId=?"),
        {SqlText::text(status), SqlText::text(stored), now, queId},
        QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userTime)  values(?, ?, ?, ?, ?)"),
        {queId, SqlText::text(type), SqlText::text(status), SqlText::text(stored), now}));
}

BankResult<> SqliteClass::saveAnswer(int queId, QString &answer, AnswerState state, const QString &type)
{
    // This form hands the stored form back in the caller's text.
    answer = SqlText::storedAnswer(answer);
    // The cast selects the const overload; on a non-const QString this call would otherwise
    // resolve to this same function and recurse forever. The const form applies storedAnswer once
    // more, to text already in stored form.
    return saveAnswer(queId, static_cast<const QString &>(answer), state, type);
}

BankResult<> SqliteClass::saveNote(int queId, const QString &note)
{
    const QString now = SqlText::nowText();
    return resultOf(writeWithJournal(
        QStringLiteral("update tQue set userNote=? where queId=?"), {SqlText::text(note), queId},
        QStringLiteral("insert into tQueLog (queId, type, userNote, userTime)  values(?, ?, ?, ?)"),
        {queId, kJournalNote, SqlText::text(note), now}));
}

// Leaves note untouched and still returns 0 when no row has this queId. A NULL note becomes an
// empty string. Returns -1 only when the query fails.
int SqliteClass::getNote(int queId, QString &note)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select userNote from tQue where queId=?"), {queId}))
        return -1;
    while (q.next())
        note = q.isNull(0) ? QStringLiteral("") : q.value(0).toString();
    return 0;
}

BankResult<> SqliteClass::saveFavourite(int queId, bool favourite)
{
    const QString now = SqlText::nowText();
    // The flag is stored as the text "1" or "0", the same in tQue and in the journal row.
    const QString value = favourite ? QStringLiteral("1") : QStringLiteral("0");
    return resultOf(writeWithJournal(
        QStringLiteral("update tQue set userFav=? where queId=?"), {value, queId},
        QStringLiteral("insert into tQueLog (queId, type, userFav, userTime)  values(?, ?, ?, ?)"),
        {queId, kJournalFavourite, value, now}));
}

// Applies one downloaded journal row to table. The table name is spliced into the SQL, since a
// table name cannot be a bound parameter, so it must first pass isPlainIdentifier. Answer rows set
// all five user columns; note and favourite rows set only their own column and the time.
int SqliteClass::applySyncRecord(const QString &table, const SyncRow &row)
{
    if (!SqlText::isPlainIdentifier(table)) {
        setLastErrorText(QStringLiteral("applySyncRecord:%1").arg(table));
        return -1;
    }
    const QString type = row.type;
    const QString time = SqlText::timeText(row.time);
    QString statement;
    QVariantList values;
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
        setLastErrorText(QStringLiteral("没有此数据类型"));
        return -1;
    }
    // The lock is taken only for the write itself; building the statement needs no database
    // access.
    SqlLock lock(this);
    QSqlQuery q(database());
    return runQuery(q, statement, values) ? 0 : -1;
}

// For each entry, appends to entry->rows the journal rows with a serial above entry->serial,
// oldest first. Each row is joined with the question's current note and favourite from tQue. Null
// entries are skipped. A table name that is not a plain identifier stops the whole call with -1,
// leaving entries already handled changed.
int SqliteClass::getJournalSince(QList<SyncTableState *> &entries)
{
    // Rows are read in serial order, a batch at a time, so the lock is never held for long.
    const int batch = 5000;
    for (SyncTableState *entry : entries) {
        if (!entry)
            continue;
        if (!SqlText::isPlainIdentifier(entry->tableName)) {
            setLastErrorText(QStringLiteral("getJournalSince:%1").arg(entry->tableName));
            qCWarning(lcCore) << lastErrorText();
            return -1;
        }
        const QString statement =
            QStringLiteral("select a.lsh,a.queId,a.type,a.userStatus,a.userAnswer,a.userTime,b.userNote,b.userFav  "
                           "from %1 a INNER JOIN tQue b  where lsh>? and a.queId=b.queId order by a.lsh limit ?")
                .arg(entry->tableName);
        // last follows the serial of the newest row read, so each batch continues after it.
        qint64 last = entry->serial;
        int added = 0;
        for (;;) {
            int inBatch = 0;
            // The lock's scope is one iteration, so it is released between batches.
            SqlLock lock(this);
            QSqlQuery q(database());
            q.setForwardOnly(true);
            if (!runQuery(q, statement, {last, batch})) {
                qCWarning(lcCore) << lastErrorText();
                return -1;
            }
            while (q.next()) {
                SyncRow row;
                last = q.value(0).toLongLong();
                row.lsh = q.value(0).toString();
                row.queId = q.value(1).toString();
                row.type = q.value(2).toString();
                row.userStatus = q.value(3).toString();
                row.userAnswer = q.value(4).toString();
                row.time = SqlText::parseTime(q.value(5), true);
                row.userNote = q.value(6).toString();
                row.userFav = q.value(7).toString();
                entry->rows.append(std::move(row));
                ++inBatch;
            }
            added += inBatch;
            // Only a short batch ends the loop: 12000 rows are read as 5000, 5000 and 2000. An
            // exact 10000 costs one more query that returns nothing.
            if (inBatch < batch)
                break;
        }
        // rowCount counts every row in entry->rows, including any held before the call. With no
        // new rows, the list is emptied and serial is left as it was.
        if (added > 0) {
            entry->serial = int(last);
            entry->rowCount = entry->rows.size();
        } else {
            entry->rows.clear();
        }
    }
    return 0;
}

// Reads the category's group ids under the lock, then runs one update per group that resets only
// the chosen columns. Cancelling at any point undoes the groups already cleared.
int SqliteClass::clearCategoryRecords(const RecordsToClear &what, int cateId, DataDelivery *delivery)
{
    QList<int> groups;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        if (!runQuery(q, QStringLiteral("SELECT cateListId from tCateList WHERE cateId = ? "), {cateId}))
            return -1;
        while (q.next())
            groups << q.value(0).toInt();
    }

    const bool answers = what.answers;
    const bool favourites = what.favourites;
    const bool notes = what.notes;
    QStringList assignments;
    if (answers)
        assignments << QStringLiteral("userStatus = '0' , userAnswer = NULL , userTime = NULL");
    if (favourites)
        assignments << QStringLiteral("userFav ='0'");
    if (notes)
        assignments << QStringLiteral("userNote =NULL");
    // No choice gives "update tQue set  where ...", which fails like the choice-less head would.
    const QString statement =
        QStringLiteral("update tQue set %1 where cateListId=?").arg(assignments.join(QStringLiteral(" , ")));

    // The section is cleared as a whole or not at all: one transaction over its groups.
    const int total = groups.size();
    // An empty category returns 0 before the statement is ever run, even with nothing chosen.
    if (total == 0)
        return 0;
    if (!beginTransaction())
        return -1;
    for (int i = 0; i < total; ++i) {
        // Cancellation is checked before each group, so a cancel rolls back every group cleared so
        // far.
        if (delivery && delivery->isCancelled()) {
            rollbackTransaction();
            return cancelled();
        }
        {
            QSqlQuery q(database());
            if (!runQuery(q, statement, {groups.at(i)})) {
                q.finish();
                rollbackTransaction();
                return -1;
            }
        }
        // Progress is reported after each group: with three groups, (3,1), (3,2) and (3,3).
        if (delivery)
            delivery->deliverClearProgress(total, i + 1);
    }
    return commitTransaction() ? 0 : -1;
}

// Returns the stored serial of table's first entry in the sync setting. It gives 0 when the
// setting is not an array or holds no entry for table, and then *found stays false. Returns -1
// only when the setting cannot be read.
int SqliteClass::readSyncSerial(const QString &table, bool *found)
{
    if (found)
        *found = false;
    QString value, memo;
    if (getSysConfig(kSyncStateKey, value, memo) < 0)
        return -1;
    const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
    const QJsonArray states = document.isArray() ? document.array() : QJsonArray();
    for (const QJsonValue &item : states) {
        const QJsonObject state = item.toObject();
        if (state.value(QStringLiteral("tableName")).toString() != table)
            continue;
        // The serial of the last uploaded journal row ("id", a number or a decimal text).
        const QJsonValue id = state.value(QStringLiteral("id"));
        // A JSON number is truncated, and text is parsed as a decimal: "42" gives 42, while "4x"
        // and values of other types give 0.
        bool ok = id.isDouble();
        qint64 serial = ok ? qint64(id.toDouble()) : id.toString().toLongLong(&ok);
        if (!ok)
            serial = 0;
        if (found)
            *found = true;
        // A negative serial is stored as 0, and the result is narrowed to int.
        return int(qMax<qint64>(0, serial));
    }
    return 0;
}

// Sets "id" to serial on every entry for table and writes the array back as indented JSON. change
// must not be null. An array with no such entry is still rewritten.
int SqliteClass::lowerSyncSerial(const QString &table, int serial, SyncStateChange *change)
{
    QString value, memo;
    if (getSysConfig(kSyncStateKey, value, memo) < 0)
        return -1;
    QJsonDocument document = QJsonDocument::fromJson(value.toUtf8());
    // A setting that is not an array is left as it is, and change is not filled.
    if (!document.isArray())
        return 0;
    QJsonArray states = document.array();
    for (int i = 0; i < states.size(); ++i) {
        QJsonObject state = states.at(i).toObject();
        if (state.value(QStringLiteral("tableName")).toString() != table)
            continue;
        state.insert(QStringLiteral("id"), serial);
        states.replace(i, state);
    }
    document.setArray(states);
    const QString text = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    if (!updateSysConfig(kSyncStateKey, text).ok())
        return -1;
    // The shared copy of the state follows the stored one, on the caller's thread.
    change->before = value;
    change->after = text;
    return 0;
}

int SqliteClass::regradeAnswers(SyncStateChange *syncState)
{
    SyncStateChange change;
    // 1. The journal keeps what has not been uploaded yet: only rows at or below the stored
    //    serial go, and never the newest row, so the serial numbering cannot start again
    //    below the serial.
    const int serial = readSyncSerial(kJournalTable);
    if (serial < 0)
        return -1;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        // With serial 40 and lsh 1 to 50, rows 1 to 40 go. With serial 60 and a largest lsh of 50,
        // rows 1 to 49 go and row 50 stays.
        if (!runQuery(q, QStringLiteral("delete  from tQueLog where lsh <= ? and lsh < (select max(lsh) from tQueLog)"),
                      {serial}))
            return -1;
        if (!runQuery(q, QStringLiteral("select max(lsh) from tQueLog")))
            return -1;
        // An empty journal gives 0, so any positive stored serial is set to 0 below.
        const qint64 largest = q.next() ? q.value(0).toLongLong() : 0;
        q.finish();
        // Only a stored serial above the largest remaining lsh is rewritten: in the example, 60
        // becomes 50.
        if (serial > largest && lowerSyncSerial(kJournalTable, int(largest), &change) < 0)
            return -1;
    }
    // Stored now (unless a transaction of the caller is rolled back).
    if (syncState)
        *syncState = change;

    // 2. The stored answers that equal the right answer once blanks are dropped.
    QList<int> right;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        q.setForwardOnly(true);
        // userAnswer!='' also leaves out NULL answers, since a comparison with NULL is never true.
        if (!runQuery(q, QStringLiteral("select queId,answer,userAnswer,userStatus from tQue "
                                        "where IsDel!=1 and userAnswer!='' ")))
            return -1;
        while (q.next()) {
            QString answer = q.value(1).toString();
            QString given = q.value(2).toString();
            answer.remove(QLatin1Char(' '));
            given.remove(QLatin1Char(' '));
            // Only spaces are dropped before comparing, so "A B" matches "AB", while a difference
            // in case or order does not.
            if (answer == given)
                right << q.value(0).toInt();
        }
    }

    // 3. One transaction for all updates; a failing one is logged and the others go on.
    SqlLock lock(this);
    if (!beginTransaction())
        return -1;
    // A failed update does not stop the loop. The commit still keeps every update that succeeded,
    // and the call then returns -1.
    bool allOk = true;
    {
        QSqlQuery q(database());
        const QString statement = QStringLiteral("update tQue set userStatus = '3' where queId = ? ");
        if (!q.prepare(statement)) {
            setQueryError(statement, q);
            allOk = false;
        } else {
            for (int queId : right) {
                q.bindValue(0, queId);
                if (!q.exec()) {
                    setQueryError(statement, q);
                    qCWarning(lcCore) << lastErrorText();
                    allOk = false;
                }
            }
        }
    }
    if (!commitTransaction())
        return -1;
    return allOk ? 0 : -1;
}

// Reads every sysRegInfo row by column position (1, 6 and 7), so it depends on that table's column
// order.
int SqliteClass::loadUserData(QVector<UserRecord> &list)
{
    QVector<UserRecord> loaded;
    {
        SqlLock lock(this);
        QSqlQuery q(database());
        if (!runQuery(q, QStringLiteral("select * from sysRegInfo ")))
            return -1;
        while (q.next()) {
            UserRecord user;
            user.recordKey = q.value(1).toString();
            user.phone = q.value(6).toString();  // userTel
            user.idCard = q.value(7).toString(); // userIDCard
            loaded << user;
        }
    }
    // The last row read supplies the current account's mobile number and id card.
    if (!loaded.isEmpty()) {
        Account::current().setMobile(loaded.last().phone);
        Account::current().setIdCard(loaded.last().idCard);
    }
    // The rows are appended; the caller's list is not cleared, and it stays unchanged when the
    // query fails.
    list += loaded;
    return 0;
}

// A null list gives -1 without touching the database.
int SqliteClass::loadUserData(QVector<UserRecord> *list)
{
    if (!list)
        return -1;
    return loadUserData(*list);
}

BankResult<> SqliteClass::updateUserPhone(const QString &phone, const QString &key)
{
    SqlLock lock(this);
    // The record key is the second column of sysRegInfo, whatever the bank calls it.
    const QSqlRecord columns = database().record(QStringLiteral("sysRegInfo"));
    if (columns.count() < 2) {
        setLastErrorText(QStringLiteral("update sysRegInfo:no record-key column"));
        return resultOf(-1);
    }
    // The second column's name is quoted by the driver before it is spliced into the SQL. A
    // missing table yields an empty record and fails the count check above.
    const QString keyColumn = database().driver()->escapeIdentifier(columns.fieldName(1), QSqlDriver::FieldName);
    QSqlQuery q(database());
    return runWrite(q, QStringLiteral("update sysRegInfo set userTel = ? where %1 = ?").arg(keyColumn),
                    {SqlText::text(phone), SqlText::text(key)});
}
