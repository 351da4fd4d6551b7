/*
 * Hands every call to the SqliteClass the connection was made with: statement runs, sliced reads,
 * transactions, the lock and the stores all go through it, and some members are read directly. It
 * adds only the mapping of Prepared to a flag, the dropping of exec's running statement, and the
 * open checks of handle() and handleOn().
 */
#include "core/BankConnection.h"


#include <QSqlDriver>

#include "core/AnswerStore.h"
#include "core/ChapterStore.h"
#include "core/KSQLiteCipherDriver.h"
#include "core/QuestionStore.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"
#include "core/SyncStore.h"

FairRecursiveMutex *BankConnection::mutex() const
{
    return m_bank.mutex();
}

BankResult<BankStatement> BankConnection::run(const QString &statement, const QVariantList &values,
                                              Prepared prepared) const
{
    // The kept-or-one-use choice reaches the bank as a flag that is true only for Prepared::Kept.
    return m_bank.runStatement(statement, values, prepared == Prepared::Kept);
}

BankResult<> BankConnection::exec(const QString &statement, const QVariantList &values, Prepared prepared) const
{
    // The running statement is a local dropped on return, so the lock it holds is let go before
    // exec() returns; only a failure is passed on.
    const BankResult<BankStatement> ran = m_bank.runStatement(statement, values, prepared == Prepared::Kept);
    if (!ran)
        return ran.bankError();
    return BankResult<>::success();
}

BankResult<> BankConnection::readInSlices(const QString &statement, int rowIdColumn, int slice,
                                          const std::function<bool()> &stop,
                                          const std::function<void(sqlite3_stmt *)> &take) const
{
    return m_bank.readInSlices(statement, rowIdColumn, slice, stop, take);
}

BankResult<> BankConnection::beginTransaction() const
{
    return m_bank.beginTransaction();
}

BankResult<> BankConnection::commitTransaction() const
{
    return m_bank.commitTransaction();
}

void BankConnection::rollbackTransaction() const
{
    m_bank.rollbackTransaction();
}

std::optional<bool> BankConnection::rowIdKeys() const
{
    return m_bank.m_rowIdKeys;
}

void BankConnection::setRowIdKeys(bool rowIdKeys) const
{
    // Written through the reference, so a const connection still records the finding on the bank.
    m_bank.m_rowIdKeys = rowIdKeys;
}

QuestionTypeInfo *BankConnection::typeInfoLocked(int queTypeId) const
{
    return m_bank.typeInfoLocked(queTypeId);
}

AnswerStore BankConnection::answers() const
{
    return m_bank.answers();
}

ChapterStore BankConnection::chapters() const
{
    return m_bank.chapters();
}

SettingStore BankConnection::settings() const
{
    return m_bank.settings();
}

QuestionStore BankConnection::questions() const
{
    return m_bank.questions();
}

SyncStore BankConnection::sync() const
{
    return m_bank.sync();
}

sqlite3 *BankConnection::handle() const
{
    return m_bank.m_db.isOpen() ? m_bank.m_driver->connection() : nullptr;
}

sqlite3 *BankConnection::handleOn(const QString &path) const
{
    // The path is compared as text with the open database's name, so another spelling of the same
    // file gives null.
    return m_bank.m_db.isOpen() && m_bank.m_db.databaseName() == path ? m_bank.m_driver->connection() : nullptr;
}

void BankConnection::dropKeptStatements() const
{
    m_bank.clearStatementCache();
}

QString BankConnection::quotedName(const QString &column) const
{
    return m_bank.m_db.driver()->escapeIdentifier(column, QSqlDriver::FieldName);
}
