// The settings table sysConfig and the user's records in ConfigTable (exam date, learning records).

#include "core/SqliteClass.h"

#include <QDebug>
#include <QSqlQuery>

#include "core/Logging.h"
#include "core/SqliteClass_p.h"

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
    QString v = value ? *value : QString();
    QString m = memo ? *memo : QString();
    const int result = getSysConfig(key, v, m);
    if (value)
        *value = v;
    if (memo)
        *memo = m;
    return result;
}

int SqliteClass::updateSysConfig(const QString &key, const QString &value)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    return runQuery(q, QStringLiteral("update sysConfig set value=? where key = ?"),
                    {SqlText::text(value), SqlText::text(key)})
               ? 0
               : -1;
}

int SqliteClass::setSysConfig(const QString &key, const QString &value)
{
    // One row per key: the key's row is updated when there is one (whatever its value),
    // and a row is inserted only when the key is absent.
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select count(*) from sysConfig where key =? "), {SqlText::text(key)}))
        return -1;
    const bool present = q.next() && q.value(0).toInt() > 0;
    q.finish();
    if (present)
        return runQuery(q, QStringLiteral("update sysConfig set value=? where key = ?"),
                        {SqlText::text(value), SqlText::text(key)})
                   ? 0
                   : -1;
    return runQuery(q, QStringLiteral("insert into sysConfig (key,value) values(?,?)"),
                    {SqlText::text(key), SqlText::text(value)})
               ? 0
               : -1;
}

int SqliteClass::saveConfigRecord(const QString &key, SqliteData *record)
{
    if (!record) {
        setLastErrorText(QStringLiteral("saveConfigRecord:no record"));
        return -1;
    }
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select Key from ConfigTable where Key=?"), {SqlText::text(key)}))
        return -1;
    QString found;
    while (q.next())
        found = q.value(0).toString();
    q.finish();
    if (!found.isEmpty()) {
        return runQuery(q,
                        QStringLiteral("Update ConfigTable set V1 = ?,V2 = ? ,V3 = ? ,V4 = ? ,V5 = ? where Key=?"),
                        {SqlText::text(record->text[0]), SqlText::text(record->text[1]),
                         SqlText::text(record->text[2]), SqlText::text(record->text[3]), QStringLiteral("0"),
                         SqlText::text(key)})
                   ? 0
                   : -1;
    }
    return runQuery(q, QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4,V5) values(?, ?, ?, ?, ?,?)"),
                    {SqlText::text(key), SqlText::text(record->text[0]), SqlText::text(record->text[1]),
                     SqlText::text(record->text[2]), SqlText::text(record->text[3]),
                     SqlText::text(record->text[4])})
               ? 0
               : -1;
}

int SqliteClass::getConfigRecord(const QString &key, SqliteData *&record)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select * from ConfigTable where Key=?"), {SqlText::text(key)}))
        return -1;
    SqliteData *last = nullptr;
    while (q.next()) {
        delete last; // an earlier row of the same key: the last row wins
        last = new SqliteData;
        for (int i = 0; i < 5; ++i)
            last->text[i] = q.value(i + 1).toString();
    }
    if (last)
        record = last;
    return 0;
}

int SqliteClass::getConfigRecord(const QString &key, SqliteData **record)
{
    if (!record) {
        setLastErrorText(QStringLiteral("getConfigRecord:no record"));
        return -1;
    }
    return getConfigRecord(key, *record);
}

int SqliteClass::getConfigRecordV3V4(const QString &key, QString &report, QString &counts)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select V3,V4 from ConfigTable where Key=?"), {SqlText::text(key)}))
        return -1;
    while (q.next()) {
        report = q.value(0).toString();
        counts = q.value(1).toString();
    }
    return 0;
}

int SqliteClass::deleteConfigRecord(const QString &key)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    return runQuery(q, QStringLiteral("delete from ConfigTable  where Key=?"), {SqlText::text(key)}) ? 0 : -1;
}

BankResult SqliteClass::InsertExamTable(ExamKind kind, const QString &report, const QString &counts)
{
    const QDateTime now = QDateTime::currentDateTime();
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
        qCDebug(lcCore) << lastErrorText();
        return resultOf(-1);
    }
    QString largest = q.next() ? q.value(0).toString() : QString();
    q.finish();
    if (largest.isEmpty())
        largest = QStringLiteral("1");
    qCDebug(lcCore) << "ExamStrId2:" << largest;
    const qint64 serial = largest.toLongLong() + 1;

    const QString insert =
        QStringLiteral("insert into ConfigTable (Key, V1, V2, V3,V4,V5) values(?, ?, ?, ?,?,?)");
    bool ok = q.prepare(insert);
    if (ok) {
        // The report is stored exactly as given.
        for (const QVariant &v : QVariantList{key, date, QString::number(toStored(kind)), SqlText::text(report),
                                              SqlText::text(counts), QString::number(serial)})
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        setQueryError(QStringLiteral("InsertExamTable:"), q);
        qCDebug(lcCore) << "[ERROR:]" << lastErrorText();
        return resultOf(-1);
    }
    return BankResult::success();
}

int SqliteClass::getConfigRecordsOfKind(QList<SqliteData *> &list, ExamKind kind)
{
    SqlLock lock(this);
    QSqlQuery q(database());
    if (!runQuery(q, QStringLiteral("select Key,V2,V1 from ConfigTable where V5>'0' and V2=? ORDER BY V1 desc"),
                  {QString::number(toStored(kind))}))
        return -1;
    while (q.next()) {
        auto *record = new SqliteData;
        record->time = SqlText::parseTime(q.value(2));
        record->text[0] = q.value(0).toString();
        record->text[2] = q.value(1).toString();
        list.append(record);
    }
    return 0;
}
