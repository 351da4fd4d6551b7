#pragma once
// The settings table sysConfig and the user's records in ConfigTable (the exam date, learning
// records): a part of the bank (SqliteClass::settings()). Every method returns its value or
// what failed ("%1:%2": the statement and the driver's error, with the database's result code).

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "core/BankConnection.h"
#include "core/BankResult.h"
#include "core/Kinds.h"
#include "core/Records.h"

class SqliteClass;

// One sysConfig row: its value and its memo.
struct SysConfigRow
{
    QString value;
    QString memo;
};

// What a learning record keeps of its exam: its report's HTML (V3) and its counts (V4,
// "total/right/not done/typed", the last missing in older records).
struct LearningRecordReport
{
    QString report;
    QString counts;
};

class SettingStore
{
public:
    explicit SettingStore(BankConnection bank) : m_bank(bank) {}

    // The sysConfig entries that are the user's, not the package's: the synchronisation state
    // and the search page's history. A repair keeps them (the merge and the rescue alike).
    static const QStringList &userConfigKeys();

    // The key's row (the last one when there are several); none when the key is absent.
    BankResult<std::optional<SysConfigRow>> sysConfig(const QString &key);
    // Updates the key's row (nothing when the key is absent).
    BankResult<> updateSysConfig(const QString &key, const QString &value);
    // Updates the key's row, or inserts one when the key is absent.
    BankResult<> setSysConfig(const QString &key, const QString &value);
    // The exam date the user set ("yyyy-MM-dd", V1 of the ConfigTable row "ExamTime"; the last
    // such row wins); none when none is set.
    BankResult<std::optional<QString>> examDate();
    // Stores the exam date: the row "ExamTime" is updated (V2..V4 emptied, V5 "0") or, when
    // absent, inserted (V5 empty).
    BankResult<> saveExamDate(const QString &date);
    // A learning record's report (V3) and counts (V4), by its key; both empty when there is
    // no such record.
    BankResult<LearningRecordReport> learningRecordReport(const QString &key);
    BankResult<> deleteConfigRecord(const QString &key);
    // Saves a learning record (its kind, stored as its module code, its report's HTML and its
    // counts "total/right/not done") under a new key (the time) and the next serial.
    BankResult<> saveLearningRecord(const LearningRecord &record);
    // The learning records of an exam kind, newest first: key, savedAt and kind.
    BankResult<QVector<LearningRecord>> learningRecordsOfKind(ExamKind kind);

private:
    BankConnection m_bank;
};
