// The settings table sysConfig and the user's records in ConfigTable (exam date, learning records).

#include "core/SettingStore.h"

#include <QDebug>
#include <QSqlQuery>

#include "core/Logging.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

SettingStore SqliteClass::settings()
{
    return SettingStore(*this);
}

BankResult<std::optional<SysConfigRow>> SettingStore::sysConfig(const QString &key)
{
    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    const BankResult<> read =
        m_bank.runQuery(q, QStringLiteral("select value,memo from sysConfig  where key=?"), {SqlText::text(key)});
    if (!read)
        return read.bankError();
    std::optional<SysConfigRow> row;
    while (q.next())
        row = SysConfigRow{q.value(0).toString(), q.value(1).toString()};
    return row;
}

BankResult<> SettingStore::updateSysConfig(const QString &key, const QString &value)
{
    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    return m_bank.runQuery(q, QStringLiteral("update sysConfig set value=? where key = ?"),
                           {SqlText::text(value), SqlText::text(key)});
}

BankResult<> SettingStore::setSysConfig(const QString &key, const QString &value)
{
    // One row per key: the key's row is updated when there is one (whatever its value),
    // and a row is inserted only when the key is absent.
    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    const BankResult<> counted =
        m_bank.runQuery(q, QStringLiteral("select count(*) from sysConfig where key =? "), {SqlText::text(key)});
    if (!counted)
        return counted;
    const bool present = q.next() && q.value(0).toInt() > 0;
    q.finish();
    if (present)
        return m_bank.runQuery(q, QStringLiteral("update sysConfig set value=? where key = ?"),
                               {SqlText::text(value), SqlText::text(key)});
    return m_bank.runQuery(q, QStringLiteral("insert into sysConfig (key,value) values(?,?)"),
                           {SqlText::text(key), SqlText::text(value)});
}

BankResult<> SettingStore::saveExamDate(const QString &date)
{
    static const QString key = QStringLiteral("ExamTime");
    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    const BankResult<> read = m_bank.runQuery(q, QStringLiteral("select Key from ConfigTable where Key=?"), {SqlText::text(key)});
    if (!read)
        return read;
    QString found;
    while (q.next())
        found = q.value(0).toString();
    q.finish();
    const QString none = QStringLiteral("");
    if (!found.isEmpty())
        return m_bank.runQuery(q, QStringLiteral("Update ConfigTable set V1 = ?,V2 = ? ,V3 = ? ,V4 = ? ,V5 = ? where Key=?"),
                               {SqlText::text(date), none, none, none, QStringLiteral("0"), SqlText::text(key)});
    return m_bank.runQuery(q, QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4,V5) values(?, ?, ?, ?, ?,?)"),
                           {SqlText::text(key), SqlText::text(date), none, none, none, none});
}

BankResult<std::optional<QString>> SettingStore::examDate()
{
    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    const BankResult<> read =
        m_bank.runQuery(q, QStringLiteral("select * from ConfigTable where Key=?"), {QStringLiteral("ExamTime")});
    if (!read)
        return read.bankError();
    std::optional<QString> date;
    while (q.next())
        date = q.value(1).toString(); // an earlier row of the same key: the last row wins
    return date;
}

BankResult<LearningRecordReport> SettingStore::learningRecordReport(const QString &key)
{
    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    const BankResult<> read =
        m_bank.runQuery(q, QStringLiteral("select V3,V4 from ConfigTable where Key=?"), {SqlText::text(key)});
    if (!read)
        return read.bankError();
    LearningRecordReport report;
    while (q.next()) {
        report.report = q.value(0).toString();
        report.counts = q.value(1).toString();
    }
    return report;
}

BankResult<> SettingStore::deleteConfigRecord(const QString &key)
{
    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    return m_bank.runQuery(q, QStringLiteral("delete from ConfigTable  where Key=?"), {SqlText::text(key)});
}

BankResult<> SettingStore::saveLearningRecord(const LearningRecord &record)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString key = now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    // Serials compare as numbers (10 follows 9); rows without a serial do not count.
    const QString maxSql =
        QStringLiteral("select Max(cast(V5 as integer)) from ConfigTable where V5 is not null and V5 != ''");
    qCDebug(lcCore) << "mysql:" << maxSql;
    if (!q.exec(maxSql)) {
        const BankError error = SqliteClass::queryError(QStringLiteral("InsertExamTable:"), q);
        qCWarning(lcCore) << error.text;
        return error;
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
        for (const QVariant &v : QVariantList{key, date, QString::number(toStored(record.kind)), SqlText::text(record.report),
                                              SqlText::text(record.counts), QString::number(serial)})
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        const BankError error = SqliteClass::queryError(QStringLiteral("InsertExamTable:"), q);
        qCWarning(lcCore) << "[ERROR:]" << error.text;
        return error;
    }
    return BankResult<>::success();
}

BankResult<QVector<LearningRecord>> SettingStore::learningRecordsOfKind(ExamKind kind)
{
    SqlLock lock(&m_bank);
    QSqlQuery q(m_bank.database());
    const BankResult<> read =
        m_bank.runQuery(q, QStringLiteral("select Key,V2,V1 from ConfigTable where V5>'0' and V2=? ORDER BY V1 desc"),
                        {QString::number(toStored(kind))});
    if (!read)
        return read.bankError();
    QVector<LearningRecord> list;
    while (q.next()) {
        LearningRecord record;
        record.key = q.value(0).toString();
        record.kind = kind;
        record.savedAt = SqlText::parseTime(q.value(2));
        list.append(record);
    }
    return list;
}
