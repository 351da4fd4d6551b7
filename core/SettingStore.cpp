// The settings table sysConfig and the user's records in ConfigTable (exam date, learning records).

#include "core/SettingStore.h"

#include <QDebug>

#include "core/Logging.h"
#include "core/SqliteClass.h"
#include "core/SqliteClass_p.h"

// Each call makes a new store over a BankConnection of this SqliteClass; every method below locks
// it with SqlLock before running its statements.
SettingStore SqliteClass::settings()
{
    return SettingStore(BankConnection(*this));
}

const QStringList &SettingStore::userConfigKeys()
{
    // Built on the first call; the reference stays valid for the rest of the program.
    static const QStringList keys = {QStringLiteral("sysDataSynchronization"), QStringLiteral("FindTextTagList")};
    return keys;
}

// An absent key gives an empty optional, not an error; when several rows share the key, the last
// one read is returned.
BankResult<std::optional<SysConfigRow>> SettingStore::sysConfig(const QString &key)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select value,memo from sysConfig  where key=?"), {SqlText::text(key)});
    if (!q)
        return q.bankError();
    std::optional<SysConfigRow> row;
    while (q->next())
        row = SysConfigRow{q->value(0).toString(), q->value(1).toString()};
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return row;
}

// Only updates: for a key without a row, no row changes and nothing is inserted; setSysConfig
// covers that case.
BankResult<> SettingStore::updateSysConfig(const QString &key, const QString &value)
{
    SqlLock lock(&m_bank);
    return m_bank.exec(QStringLiteral("update sysConfig set value=? where key = ?"),
                           {SqlText::text(value), SqlText::text(key)});
}

BankResult<> SettingStore::setSysConfig(const QString &key, const QString &value)
{
    // One row per key: the key's row is updated when there is one (whatever its value),
    // and a row is inserted only when the key is absent.
    SqlLock lock(&m_bank);
    bool present = false;
    {
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select count(*) from sysConfig where key =? "), {SqlText::text(key)});
        if (!q)
            return q.bankError();
        // A missing count row and a zero count both leave present false, so the key is inserted.
        present = q->next() && q->value(0).toInt() > 0;
    }
    if (present)
        return m_bank.exec(QStringLiteral("update sysConfig set value=? where key = ?"),
                           {SqlText::text(value), SqlText::text(key)});
    return m_bank.exec(QStringLiteral("insert into sysConfig (key,value) values(?,?)"),
                       {SqlText::text(key), SqlText::text(value)});
}

// V5 of the ExamTime row is "0" after an update and "" after an insert; neither compares greater
// than '0' as text, so learningRecordsOfKind never lists this row, while Max(cast(V5 as integer))
// in saveLearningRecord skips it only when V5 is empty.
BankResult<> SettingStore::saveExamDate(const QString &date)
{
    static const QString key = QStringLiteral("ExamTime");
    SqlLock lock(&m_bank);
    QString found;
    {
        BankResult<BankStatement> q = m_bank.run(QStringLiteral("select Key from ConfigTable where Key=?"), {SqlText::text(key)});
        if (!q)
            return q.bankError();
        while (q->next())
            found = q->value(0).toString();
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    const QString none = QStringLiteral("");
    if (!found.isEmpty())
        return m_bank.exec(QStringLiteral("Update ConfigTable set V1 = ?,V2 = ? ,V3 = ? ,V4 = ? ,V5 = ? where Key=?"),
                           {SqlText::text(date), none, none, none, QStringLiteral("0"), SqlText::text(key)});
    return m_bank.exec(QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4,V5) values(?, ?, ?, ?, ?,?)"),
                       {SqlText::text(key), SqlText::text(date), none, none, none, none});
}

// Reads the second column of the ExamTime row as the date; no row gives an empty optional.
BankResult<std::optional<QString>> SettingStore::examDate()
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select * from ConfigTable where Key=?"), {QStringLiteral("ExamTime")});
    if (!q)
        return q.bankError();
    std::optional<QString> date;
    while (q->next())
        date = q->value(1).toString(); // an earlier row of the same key: the last row wins
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return date;
}

// An unknown key gives a report with both texts empty, not an error.
BankResult<LearningRecordReport> SettingStore::learningRecordReport(const QString &key)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select V3,V4 from ConfigTable where Key=?"), {SqlText::text(key)});
    if (!q)
        return q.bankError();
    LearningRecordReport report;
    while (q->next()) {
        report.report = q->value(0).toString();
        report.counts = q->value(1).toString();
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return report;
}

// Deletes every row with this key, so the ExamTime key clears the exam date too.
BankResult<> SettingStore::deleteConfigRecord(const QString &key)
{
    SqlLock lock(&m_bank);
    return m_bank.exec(QStringLiteral("delete from ConfigTable  where Key=?"), {SqlText::text(key)});
}

BankResult<> SettingStore::saveLearningRecord(const LearningRecord &record)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The key is the local time to the millisecond, so two saves in the same millisecond share a
    // key.
    const QString key = now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    SqlLock lock(&m_bank);
    // Serials compare as numbers (10 follows 9); rows without a serial do not count.
    const QString maxSql =
        QStringLiteral("select Max(cast(V5 as integer)) from ConfigTable where V5 is not null and V5 != ''");
    qCDebug(lcCore) << "mysql:" << maxSql;
    // A failure of either statement is told as the save's ("InsertExamTable::" and the
    // database's words).
    const auto saveFailed = [](const QString &statement, const BankError &error) {
        // Keeps the database's words by dropping the first statement.size()+1 characters of the
        // error text: the statement and the one character after it.
        return BankError{QStringLiteral("InsertExamTable::") + error.text.mid(statement.size() + 1), error.code};
    };
    QString largest;
    {
        BankResult<BankStatement> q = m_bank.run(maxSql);
        if (!q) {
            const BankError error = saveFailed(maxSql, q.bankError());
            qCWarning(lcCore) << error.text;
            return error;
        }
        if (q->next())
            largest = q->value(0).toString();
    }
    // Max over no rows gives NULL, read as an empty string, so the first record gets serial 2; if
    // the only serial is "0" the next is 1; with 9 and 10 stored, Max is 10 and the new serial is
    // 11.
    if (largest.isEmpty())
        largest = QStringLiteral("1");
    qCDebug(lcCore) << "ExamStrId2:" << largest;
    // toLongLong gives 0 for text that is not a number, which yields serial 1.
    const qint64 serial = largest.toLongLong() + 1;

    const QString insert =
        QStringLiteral("insert into ConfigTable (Key, V1, V2, V3,V4,V5) values(?, ?, ?, ?,?,?)");
    // The report is stored exactly as given.
    const BankResult<> inserted =
        m_bank.exec(insert, {key, date, QString::number(toStored(record.kind)), SqlText::text(record.report),
                             SqlText::text(record.counts), QString::number(serial)});
    if (!inserted) {
        const BankError error = saveFailed(insert, inserted.bankError());
        qCWarning(lcCore) << "[ERROR:]" << error.text;
        return error;
    }
    return inserted;
}

// V5>'0' compares text, so serials like "10" pass while "0" and "" do not; V1 stored as
// "yyyy-MM-dd hh:mm:ss" sorts newest first as text. Only key, kind and savedAt are filled; the
// report and counts come from learningRecordReport(key).
BankResult<QVector<LearningRecord>> SettingStore::learningRecordsOfKind(ExamKind kind)
{
    SqlLock lock(&m_bank);
    BankResult<BankStatement> q = m_bank.run(QStringLiteral("select Key,V2,V1 from ConfigTable where V5>'0' and V2=? ORDER BY V1 desc"),
                        {QString::number(toStored(kind))});
    if (!q)
        return q.bankError();
    QVector<LearningRecord> list;
    while (q->next()) {
        LearningRecord record;
        record.key = q->value(0).toString();
        record.kind = kind;
        record.savedAt = SqlText::parseTime(q->value(2));
        list.append(record);
    }
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return list;
}
