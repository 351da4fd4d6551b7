// The settings table sysConfig and the user's records in ConfigTable (exam date, learning records).

#include "core/SqliteClass.h"

#include <QDebug>
#include <QSqlQuery>

#include "core/Logging.h"
#include "core/SqliteClass_p.h"

// An absent key still returns 0 and leaves value and memo as they were; if several rows share the
// key, the last one read wins.
int SqliteClass::getSysConfig(const QString &key, QString &value, QString &memo)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select value,memo from sysConfig  where key=?"), {SqlText::text(key)}))
        return -1;
    while (q.next()) {
        value = q.value(0).toString();
        memo = q.value(1).toString();
    }
    return 0;
}

int SqliteClass::getSysConfig(const QString &key, QString *value, QString *memo)
{
    // Current values are passed in so that an absent key leaves them unchanged, as the reference
    // overload does; either pointer may be null.
    QString v = value ? *value : QString();
    QString m = memo ? *memo : QString();
    const int result = getSysConfig(key, v, m);
    if (value)
        *value = v;
    if (memo)
        *memo = m;
    return result;
}

// Changes only a row that already exists; unlike setSysConfig it never inserts, so an absent key
// stays absent.
BankResult<> SqliteClass::updateSysConfig(const QString &key, const QString &value)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    return runWrite(q, QStringLiteral("update sysConfig set value=? where key = ?"),
                    {SqlText::text(value), SqlText::text(key)});
}

BankResult<> SqliteClass::setSysConfig(const QString &key, const QString &value)
{
    // One row per key: the key's row is updated when there is one (whatever its value),
    // and a row is inserted only when the key is absent.
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select count(*) from sysConfig where key =? "), {SqlText::text(key)}))
        return resultOf(-1);
    const bool present = q.next() && q.value(0).toInt() > 0;
    // The count query is finished before q is reused for the write.
    q.finish();
    if (present)
        return runWrite(q, QStringLiteral("update sysConfig set value=? where key = ?"),
                        {SqlText::text(value), SqlText::text(key)});
    return runWrite(q, QStringLiteral("insert into sysConfig (key,value) values(?,?)"),
                    {SqlText::text(key), SqlText::text(value)});
}

// ExamTime lives in ConfigTable, not sysConfig. Updating sets V5 to "0" and inserting leaves it
// empty; neither passes getConfigRecordsOfKind's V5>'0', so the exam date never shows as a
// learning record, though InsertExamTable's max does count a "0".
BankResult<> SqliteClass::saveExamDate(const QString &date)
{
    static const QString key = QStringLiteral("ExamTime");
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select Key from ConfigTable where Key=?"), {SqlText::text(key)}))
        return resultOf(-1);
    QString found;
    while (q.next())
        found = q.value(0).toString();
    q.finish();
    const QString none = QStringLiteral("");
    if (!found.isEmpty())
        return runWrite(q, QStringLiteral("Update ConfigTable set V1 = ?,V2 = ? ,V3 = ? ,V4 = ? ,V5 = ? where Key=?"),
                        {SqlText::text(date), none, none, none, QStringLiteral("0"), SqlText::text(key)});
    return runWrite(q, QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4,V5) values(?, ?, ?, ?, ?,?)"),
                    {SqlText::text(key), SqlText::text(date), none, none, none, none});
}

int SqliteClass::getExamDate(std::optional<QString> &date)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    // The date is read by position as the second column of select *, so the table's column order
    // matters; with no row, date stays empty.
    if (!runQuery(q, QStringLiteral("select * from ConfigTable where Key=?"), {QStringLiteral("ExamTime")}))
        return -1;
    date.reset();
    while (q.next())
        date = q.value(1).toString(); // an earlier row of the same key: the last row wins
    return 0;
}

int SqliteClass::getConfigRecordV3V4(const QString &key, QString &report, QString &counts)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select V3,V4 from ConfigTable where Key=?"), {SqlText::text(key)}))
        return -1;
    // Last matching row wins; with no row, report and counts keep what the caller passed.
    while (q.next()) {
        report = q.value(0).toString();
        counts = q.value(1).toString();
    }
    return 0;
}

BankResult<> SqliteClass::deleteConfigRecord(const QString &key)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    return runWrite(q, QStringLiteral("delete from ConfigTable  where Key=?"), {SqlText::text(key)});
}

BankResult<> SqliteClass::InsertExamTable(const LearningRecord &record)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The key is the save time down to the millisecond, and date is the same moment to the second,
    // stored in V1.
    const QString key = now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    SqlLock lock(this);
    QSqlQuery q(database());
    // Serials compare as numbers (10 follows 9); rows without a serial do not count.
    const QString maxSql =
        QStringLiteral("select Max(cast(V5 as integer)) from ConfigTable where V5 is not null and V5 != ''");
    qCDebug(lcCore) << "mysql:" << maxSql;
    if (!q.exec(maxSql)) {
        setQueryError(QStringLiteral("InsertExamTable:"), q);
        qCWarning(lcCore) << lastErrorText();
        return resultOf(-1);
    }
    // max over no qualifying rows is null, read as an empty string and replaced by "1", so the
    // first serial is 2; e.g. serials "9" and "10" give 10 and then 11, and an ExamTime row alone
    // with V5 "0" gives 1.
    QString largest = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (largest.isEmpty())
        largest = QStringLiteral("1");
    qCDebug(lcCore) << "ExamStrId2:" << largest;
    const qint64 serial = largest.toLongLong() + 1;

    const QString insert =
        QStringLiteral("insert into ConfigTable (Key, V1, V2, V3,V4,V5) values(?, ?, ?, ?,?,?)");
    // V2 holds the kind as its stored number, V3 the report, V4 the counts and V5 the new serial.
    bool ok = q.prepare(insert);
    if (ok) {
        // The report is stored exactly as given.
        for (const QVariant &v : QVariantList{key, date, QString::number(toStored(record.kind)), SqlText::text(record.report),
                                              SqlText::text(record.counts), QString::number(serial)})
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        setQueryError(QStringLiteral("InsertExamTable:"), q);
        qCWarning(lcCore) << "[ERROR:]" << lastErrorText();
        return resultOf(-1);
    }
    return BankResult<>::success();
}

int SqliteClass::getConfigRecordsOfKind(QVector<LearningRecord> &list, ExamKind kind)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    // V5>'0' compares text, so rows with an empty or "0" serial drop out; V1 is yyyy-MM-dd
    // hh:mm:ss text, so descending order puts the newest first.
    if (!runQuery(q, QStringLiteral("select Key,V2,V1 from ConfigTable where V5>'0' and V2=? ORDER BY V1 desc"),
                  {QString::number(toStored(kind))}))
        return -1;
    // list is appended to, not cleared; report and counts are not read here.
    while (q.next()) {
        LearningRecord record;
        record.key = q.value(0).toString();
        record.kind = kind;
        record.savedAt = SqlText::parseTime(q.value(2));
        list.append(record);
    }
    return 0;
}
