#pragma once
// Synchronisation: the downloaded journal rows applied to the question table, the journal rows
// still to upload, and the stored synchronisation state (sysConfig "sysDataSynchronization"):
// a part of the bank (SqliteClass::sync()). Every method returns its value or what failed.

#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include "core/BankConnection.h"
#include "core/BankResult.h"

class SqliteClass;
class SyncTableState;
struct SyncRow;

// The stored synchronisation state before and after a change made by a bank operation; the
// caller's thread brings the shared copy (PublicData) along.
struct SyncStateChange
{
    QString before;
    QString after; // null: the stored state was not changed
};

class SyncStore
{
public:
    explicit SyncStore(BankConnection bank) : m_bank(bank) {}

    // Applies downloaded journal rows (SyncRow) to the question table in one
    // transaction. A row is applied only when its time is later than the question's newest
    // local time (its answer time or its newest journal row; a question without either takes
    // any row), so an older record never undoes a newer local change. progress(done, total) is
    // called at most about a hundred times; when it returns false the import is rolled back
    // (failing with "数据同步已取消"). The number of rows applied, or what failed (then nothing
    // is applied).
    BankResult<int> importSyncRecords(const QString &table, const QVector<SyncRow> &rows,
                                      const std::function<bool(int, int)> &progress = {});
    // Applies one downloaded journal row to the question table named.
    BankResult<> applySyncRecord(const QString &table, const SyncRow &row);
    // Appends the journal rows above each entry's serial (in serial order) to its rows; the
    // serial becomes the largest lsh read and the count the number of rows held.
    BankResult<> getJournalSince(QVector<SyncTableState> &entries);
    // The serial of the last uploaded journal row of the table in the stored state; none when
    // the state has no entry for the table.
    BankResult<std::optional<int>> readSyncSerial(const QString &table);
    // Lowers the table's serial in the stored state to serial; the change made (after null
    // when the stored state is not a list of tables and was left alone).
    BankResult<SyncStateChange> lowerSyncSerial(const QString &table, int serial);

private:
    BankConnection m_bank;
};
