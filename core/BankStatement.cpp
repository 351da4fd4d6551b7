/*
 * Wraps one prepared SQLite statement for as long as it is in use, holding the connection's lock
 * from construction to destruction. start() binds the values and takes the first step, next()
 * walks the rows, and end() says whether the walk finished without failure. value() and isNull()
 * read columns of the current row. A kept statement is reset for its next use when this object
 * ends, unless it was dropped. Each failure carries the statement's text and the database's
 * message and code.
 */
#include "core/BankStatement.h"

#include <QByteArray>

#include <sqlcipher/sqlite3.h>

#include "core/FairRecursiveMutex.h"

BankStatement::BankStatement(FairRecursiveMutex *lock, sqlite3_stmt *statement, Kept *kept, const QString &text)
    : m_lock(lock)
    , m_statement(statement)
    , m_kept(kept)
    , m_text(text)
{
    // The lock is held until the destructor, so other users of the lock wait between this
    // statement's steps; inUse marks a kept statement as taken meanwhile.
    m_lock->lock();
    if (m_kept)
        m_kept->inUse = true;
}

// The moved-from object loses its lock, so its destructor returns at once and neither unlocks nor
// finalizes.
BankStatement::BankStatement(BankStatement &&other) noexcept
    : m_lock(std::exchange(other.m_lock, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_kept(std::exchange(other.m_kept, nullptr))
    , m_text(std::move(other.m_text))
    , m_step(other.m_step)
    , m_rowAhead(other.m_rowAhead)
    , m_failed(std::move(other.m_failed))
{
}

BankStatement::~BankStatement()
{
    if (!m_lock)
        return; // moved from
    // A kept statement that is not dropped is reset and its bindings cleared, ready for reuse;
    // otherwise the statement is finalized and its Kept record freed here.
    if (m_kept && !m_kept->dropped) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_kept->inUse = false;
    } else {
        sqlite3_finalize(m_statement);
        delete m_kept;
    }
    m_lock->unlock();
}

BankResult<> BankStatement::start(const QVariantList &values)
{
    // Bound as the bank's driver binds them, so a value is stored as it always was.
    const int count = sqlite3_bind_parameter_count(m_statement);
    // Two "?" with three values fails here, before anything is bound or stepped.
    if (count != values.size()) {
        m_failed = BankError{QStringLiteral("%1:Parameter count mismatch").arg(m_text), -1};
        return m_failed;
    }
    for (int i = 0; i < count; ++i) {
        const QVariant &value = values.at(i);
        int bound;
        if (value.isNull()) {
            bound = sqlite3_bind_null(m_statement, i + 1);
        } else {
            switch (value.userType()) {
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                bound = sqlite3_bind_blob(m_statement, i + 1, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int:
            // A flag is stored as the integer 0 or 1.
            case QMetaType::Bool:
                bound = sqlite3_bind_int(m_statement, i + 1, value.toInt());
                break;
            // UInt goes to int64 because values above 2147483647 do not fit an int: 4000000000
            // stays positive.
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                bound = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
                bound = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
                break;
            default: {
                const QString text = value.toString();
                // The length is in bytes: a 5-character text gives 10 bytes; SQLITE_TRANSIENT
                // makes SQLite copy the local text.
                bound = sqlite3_bind_text16(m_statement, i + 1, text.utf16(), int(text.size() * sizeof(QChar)),
                                            SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (bound != SQLITE_OK) {
            m_failed = failure(bound);
            return m_failed;
        }
    }
    // The first step is taken here so that a failure shows in start's own result; a row found is
    // held back for next().
    m_step = sqlite3_step(m_statement);
    if (m_step == SQLITE_ROW) {
        m_rowAhead = true;
        return BankResult<>::success();
    }
    if (m_step == SQLITE_DONE) {
        sqlite3_reset(m_statement); // a finished statement holds no lock on the file
        return BankResult<>::success();
    }
    m_failed = failure(m_step);
    sqlite3_reset(m_statement);
    return m_failed;
}

bool BankStatement::next()
{
    // The first call hands over the row that start() already stepped to.
    if (m_rowAhead) {
        m_rowAhead = false;
        return true;
    }
    if (m_step != SQLITE_ROW)
        return false;
    m_step = sqlite3_step(m_statement);
    if (m_step == SQLITE_ROW)
        return true;
    // A step failure is kept for end() to report; the reset happens either way.
    if (m_step != SQLITE_DONE)
        m_failed = failure(m_step);
    sqlite3_reset(m_statement);
    return false;
}

BankResult<> BankStatement::end() const
{
    // SQLITE_ROW means the caller stopped before the last row, which still counts as success.
    if (m_step == SQLITE_DONE || m_step == SQLITE_ROW)
        return BankResult<>::success();
    return m_failed;
}

QVariant BankStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_NULL:
        // A NULL comes back as a null QVariant of type String.
        return QVariant(QVariant::String);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
                          sqlite3_column_bytes(m_statement, column));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }
}

bool BankStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

BankError BankStatement::failure(int code) const
{
    sqlite3 *connection = sqlite3_db_handle(m_statement);
    return BankError{QStringLiteral("%1:%2").arg(m_text, QString::fromUtf8(sqlite3_errmsg(connection))), code};
}
