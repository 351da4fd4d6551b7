/*
 * Implements a Qt SQL driver over SQLCipher's SQLite. The driver opens the file, keys it, and
 * registers every result it creates, so close() can finalize their statements first. Each result
 * prepares one statement, binds values by position, and steps it once in exec(). It keeps that
 * first row aside, so column info, isSelect and any write are settled before the first fetch. The
 * cached base class stores rows row-major in one flat vector and serves Qt's navigation calls from
 * it; a forward-only result keeps only the current row. Texts and blobs that leave the cache or
 * the bindings are dropped through releaseHere.
 */
#include "core/KSQLiteCipherDriver.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <sqlcipher/sqlite3.h>

Q_DECLARE_OPAQUE_POINTER(sqlite3 *)
Q_DECLARE_METATYPE(sqlite3 *)
Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt *)
Q_DECLARE_METATYPE(sqlite3_stmt *)

namespace {

QString resultText(const char *text)
{
    return QCoreApplication::translate("QSQLiteResult", text);
}

// Reads the connection's last error message as UTF-16; a null handle gives an empty text.
QString databaseMessage(sqlite3 *access)
{
    if (!access)
        return QString();
    return QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(access)));
}

// Each error carries the SQLite result code as its native code, in decimal, next to the
// connection's message.
QSqlError makeError(sqlite3 *access, const QString &description, QSqlError::ErrorType type,
                    int errorCode)
{
    return QSqlError(description, databaseMessage(access), type, QString::number(errorCode));
}

// Field type of a column from its declared type (lower case).
QVariant::Type typeFromDeclared(const QString &declared)
{
    // Only exact names match: "INTEGER" and "int" give Int, while "bigint" or "varchar(20)" fall
    // through to String. Any type starting with "numeric", such as "NUMERIC(10,2)", gives Double.
    const QString t = declared.toLower();
    if (t == QLatin1String("integer") || t == QLatin1String("int"))
        return QVariant::Int;
    if (t == QLatin1String("double") || t == QLatin1String("float") || t == QLatin1String("real")
        || t.startsWith(QLatin1String("numeric")))
        return QVariant::Double;
    if (t == QLatin1String("blob"))
        return QVariant::ByteArray;
    return QVariant::String;
}

// Quotes a name that is not empty and not already quoted at either end. Inner quotes are doubled,
// then each dot splits the parts, so main.t becomes "main"."t" and a"b becomes "a""b". A name that
// starts or ends with a quote comes back unchanged.
QString escapeName(const QString &identifier)
{
    QString res = identifier;
    if (!identifier.isEmpty() && !identifier.startsWith(QLatin1Char('"'))
        && !identifier.endsWith(QLatin1Char('"'))) {
        res.replace(QLatin1Char('"'), QLatin1String("\"\""));
        res.prepend(QLatin1Char('"')).append(QLatin1Char('"'));
        res.replace(QLatin1Char('.'), QLatin1String("\".\""));
    }
    return res;
}

QSqlIndex tableInfo(QSqlQuery &q, const QString &tableName, bool onlyPrimaryKey)
{
    QString schema;
    QString table = tableName;
    const int dot = tableName.indexOf(QLatin1Char('.'));
    if (dot > -1) {
        schema = tableName.left(dot + 1);
        table = tableName.mid(dot + 1);
    }
    q.exec(QLatin1String("PRAGMA ") + schema + QLatin1String("table_info (") + escapeName(table)
           + QLatin1Char(')'));
    QSqlIndex index;
    while (q.next()) {
        const bool primaryKey = q.value(5).toInt() != 0;
        if (onlyPrimaryKey && !primaryKey)
            continue;
        const QString declared = q.value(2).toString().toLower();
        QSqlField field(q.value(1).toString(), typeFromDeclared(declared), tableName);
        // An INTEGER primary key is an alias of the rowid, which SQLite fills itself, so it is
        // marked as an auto value.
        if (primaryKey && declared == QLatin1String("integer"))
            field.setAutoValue(true);
        field.setRequired(q.value(3).toInt() != 0);
        field.setDefaultValue(q.value(4));
        index.append(field);
    }
    return index;
}

// The texts and blobs of the rows read and of the values bound are often shared with copies
// another thread holds (the bank reader hands its rows to the GUI thread; the writer binds a
// page's text and hands it back in its result), and that thread may let go of its copy first.
// Qt counts a shared block's references in its own code, which the race checker does not see
// (the second pass of tools/run-tsan.sh sees only the block's free there): when Qt drops the
// last reference on this thread, the checker sees the free without the count that orders it
// after the other thread's last use, and reports a race that is none. So the result drops the
// references it holds in its own code, where the checker sees the count: a value about to be
// replaced or cleared hands its text or blob to a local that goes here (a move and the one
// atomic decrement Qt would have made).
void releaseHere(QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString: {
        const QString last = std::move(*static_cast<QString *>(value.data()));
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray last = std::move(*static_cast<QByteArray *>(value.data()));
        break;
    }
    default:
        break;
    }
}

void releaseAllHere(QVector<QVariant> &values)
{
    for (QVariant &value : values)
        releaseHere(value);
    values.clear();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Row cache

KSqliteCipherCachedResult::KSqliteCipherCachedResult(const QSqlDriver *driver)
    : QSqlResult(driver)
{
}

KSqliteCipherCachedResult::~KSqliteCipherCachedResult()
{
    // Rows still cached are dropped through releaseHere, as any replaced value is.
    releaseAllHere(m_cache);
}

// Called from setupColumns on the first step of each run. The forward-only choice is fixed here,
// so it cannot change the cache layout in the middle of a run.
void KSqliteCipherCachedResult::init(int columnCount)
{
    clearValues();
    m_colCount = columnCount;
    m_forwardOnly = isForwardOnly();
}

// Rewinds the cursor and marks the cache empty without freeing its slots, so the next run refills
// the same vector.
void KSqliteCipherCachedResult::clearValues()
{
    setAt(QSql::BeforeFirstRow);
    m_rowCacheEnd = 0;
    m_atEnd = false;
}

// Unlike clearValues, this frees the cached values and deactivates the result. It runs when the
// statement goes or when the precision policy changes.
void KSqliteCipherCachedResult::cleanup()
{
    setAt(QSql::BeforeFirstRow);
    setActive(false);
    releaseAllHere(m_cache);
    m_rowCacheEnd = 0;
    m_colCount = 0;
    m_forwardOnly = false;
    m_atEnd = false;
}

int KSqliteCipherCachedResult::cachedRows() const
{
    // Rows held is filled slots divided by columns; with 3 columns and 30 filled slots, that is 10
    // rows.
    return m_colCount > 0 ? m_rowCacheEnd / m_colCount : 0;
}

// Steps one row into the cache. A forward-only result overwrites slots 0 to colCount-1 and only
// counts the position up. Otherwise each row is appended at slot row*colCount. At the end m_atEnd
// is set, so no further step is tried.
bool KSqliteCipherCachedResult::cacheNext()
{
    if (m_atEnd || m_colCount <= 0)
        return false;

    if (m_forwardOnly) {
        if (m_cache.size() != m_colCount)
            m_cache.resize(m_colCount);
        if (!gotoNext(m_cache, 0)) {
            m_atEnd = true;
            setAt(QSql::AfterLastRow);
            return false;
        }
        m_rowCacheEnd = m_colCount;
        setAt(at() < 0 ? 0 : at() + 1);
        return true;
    }

    const int start = m_rowCacheEnd;
    if (start + m_colCount > m_cache.size()) {
        const int size = m_cache.size();
        // The first resize holds 128 rows, and later ones double, by at most 10000 slots at a
        // time. With 4 columns the sizes run 512, 1024, … 8192, 16384, then 26384.
        int grown = size == 0 ? 128 * m_colCount : qMin(size * 2, size + 10000);
        // The vector still grows by at least one row, even when 10000 slots are fewer than one
        // row's columns.
        if (grown < start + m_colCount)
            grown = start + m_colCount;
        m_cache.resize(grown);
    }
    if (!gotoNext(m_cache, start)) {
        m_atEnd = true;
        setAt(QSql::AfterLastRow);
        return false;
    }
    m_rowCacheEnd = start + m_colCount;
    // This is the row just filled: a row starting at slot 20 with 4 columns is row 5.
    setAt(start / m_colCount);
    return true;
}

// A forward-only result can move only ahead, stepping one row at a time, and it refuses a row
// behind the cursor or past the end. A scrollable result reaches a cached row by moving the cursor
// alone, and a later row by stepping until the cache holds it.
bool KSqliteCipherCachedResult::fetch(int i)
{
    if (!isActive() || i < 0)
        return false;
    if (at() == i)
        return true;
    if (m_forwardOnly) {
        if (at() > i || at() == QSql::AfterLastRow)
            return false;
        while (at() < i) {
            if (!cacheNext())
                return false;
        }
        return true;
    }
    if (i < cachedRows()) {
        setAt(i);
        return true;
    }
    while (cachedRows() <= i) {
        if (!cacheNext())
            return false;
    }
    setAt(i);
    return true;
}

bool KSqliteCipherCachedResult::fetchNext()
{
    if (at() == QSql::AfterLastRow)
        return false;
    if (m_forwardOnly)
        return cacheNext();
    // A row already cached, as after fetchPrevious, is reused instead of stepping again.
    const int next = at() + 1;
    if (next < cachedRows()) {
        setAt(next);
        return true;
    }
    return cacheNext();
}

bool KSqliteCipherCachedResult::fetchPrevious()
{
    // At row 0 this asks for -1, which fetch refuses.
    return fetch(at() - 1);
}

bool KSqliteCipherCachedResult::fetchFirst()
{
    return fetch(0);
}

bool KSqliteCipherCachedResult::fetchLast()
{
    if (!isActive())
        return false;
    // A failing step sets AfterLastRow, so the position is remembered before each step. Once the
    // end has been reached, a second call fails.
    if (m_forwardOnly) {
        if (m_atEnd)
            return false;
        int last = at();
        while (cacheNext())
            last = at();
        if (last < 0)
            return false;
        setAt(last); // the single-row cache still holds the last row
        return true;
    }
    // Steps to the end; the last cached row is the answer, and there is none when the query gave
    // no rows.
    while (!m_atEnd && cacheNext()) {
    }
    if (cachedRows() == 0)
        return false;
    setAt(cachedRows() - 1);
    return true;
}

QVariant KSqliteCipherCachedResult::data(int i)
{
    // A forward-only row sits in slots 0 to colCount-1, and any other at at()*colCount + i. A
    // column out of range, a cursor before the first row or after the last, or a slot not yet
    // filled gives an invalid value.
    if (i < 0 || i >= m_colCount || at() < 0)
        return QVariant();
    const int index = m_forwardOnly ? i : at() * m_colCount + i;
    if (index >= m_rowCacheEnd)
        return QVariant();
    return m_cache.at(index);
}

bool KSqliteCipherCachedResult::isNull(int i)
{
    // Out-of-range columns and positions count as null, matching data().
    if (i < 0 || i >= m_colCount || at() < 0)
        return true;
    const int index = m_forwardOnly ? i : at() * m_colCount + i;
    if (index >= m_rowCacheEnd)
        return true;
    return m_cache.at(index).isNull();
}

void KSqliteCipherCachedResult::setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy policy)
{
    QSqlResult::setNumericalPrecisionPolicy(policy);
    // The cache is dropped and the result deactivated, so the query must run again to read rows
    // under the new policy.
    cleanup();
}

// ---------------------------------------------------------------------------------------
// Result

KSQLiteCipherResult::KSQLiteCipherResult(const KSQLiteCipherDriver *driver)
    : KSqliteCipherCachedResult(driver)
{
    // The result registers itself so the driver's close() can finalize its statement before the
    // connection goes.
    m_access = driver->m_access;
    driver->addResult(this);
}

KSQLiteCipherResult::~KSQLiteCipherResult()
{
    // The result leaves the driver's list before its statement is finalized, so close() no longer
    // reaches it.
    if (const KSQLiteCipherDriver *drv = cipherDriver())
        drv->removeResult(this);
    cleanupStatement();
    // Qt's copies of the values bound go before the result's own (m_boundTexts, m_boundBlobs).
    releaseAllHere(boundValues());
}

const KSQLiteCipherDriver *KSQLiteCipherResult::cipherDriver() const
{
    return static_cast<const KSQLiteCipherDriver *>(driver());
}

QVariant KSQLiteCipherResult::handle() const
{
    return QVariant::fromValue(m_stmt);
}

void KSQLiteCipherResult::finalize()
{
    // A second call does nothing, since the pointer is cleared. The driver's close() calls this on
    // every registered result.
    if (!m_stmt)
        return;
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

void KSQLiteCipherResult::cleanupStatement()
{
    // Drops everything from the last statement: the statement, the columns, the first row kept
    // aside, the flags and the cache.
    finalize();
    m_recordInfo.clear();
    releaseAllHere(m_firstRow);
    m_skippedStatus = false;
    m_skipRow = false;
    m_done = false;
    setSelect(false);
    cleanup();
}

bool KSQLiteCipherResult::prepare(const QString &query)
{
    const KSQLiteCipherDriver *drv = cipherDriver();
    // Fails without setting an error when the driver is closed or its open failed.
    if (!drv || !drv->isOpen() || drv->isOpenError())
        return false;

    cleanupStatement();
    // The handle is taken afresh: the connection may have been closed and opened again
    // since this result was made.
    m_access = drv->m_access;

    const void *tail = nullptr;
    // The byte length also counts the terminating null that ends the UTF-16 text.
    const int res = sqlite3_prepare16_v2(m_access, query.constData(),
                                         int((query.size() + 1) * sizeof(QChar)), &m_stmt, &tail);
    if (res != SQLITE_OK) {
        setLastError(makeError(m_access, resultText("Unable to execute statement"),
                               QSqlError::StatementError, res));
        finalize();
        return false;
    }
    // tail points past the first statement. Anything there but whitespace, as in "SELECT 1; SELECT
    // 2", fails the prepare with SQLITE_MISUSE as its code.
    if (tail) {
        const QString rest = QString(reinterpret_cast<const QChar *>(tail)).trimmed();
        if (!rest.isEmpty()) {
            setLastError(makeError(m_access, resultText("Unable to execute multiple statements at a time"),
                                   QSqlError::StatementError, SQLITE_MISUSE));
            finalize();
            return false;
        }
    }
    return true;
}

bool KSQLiteCipherResult::exec()
{
    const QVector<QVariant> values = boundValues();

    m_skippedStatus = false;
    m_skipRow = false;
    m_done = false;
    m_recordInfo.clear();
    releaseAllHere(m_firstRow);
    clearValues();
    setLastError(QSqlError());

    if (!m_stmt) {
        setLastError(QSqlError(resultText("Unable to execute statement"), QLatin1String("No query"),
                               QSqlError::StatementError));
        return false;
    }

    // Resetting lets a statement prepared once run again. A failed reset finalizes the statement,
    // so prepare() must run before the next exec().
    int res = sqlite3_reset(m_stmt);
    if (res != SQLITE_OK) {
        setLastError(makeError(m_access, resultText("Unable to reset statement"),
                               QSqlError::StatementError, res));
        finalize();
        return false;
    }

    // The texts and blobs of the last run go now (Qt has let go of its copies, or holds them
    // still when they are bound again).
    m_boundTexts.clear();
    m_boundBlobs.clear();
    const int paramCount = sqlite3_bind_parameter_count(m_stmt);
    // The count must match exactly. A mismatch fails without finalizing, so the statement can run
    // again once the right values are bound.
    if (paramCount != values.count()) {
        setLastError(QSqlError(resultText("Parameter count mismatch"), QString(),
                               QSqlError::StatementError));
        return false;
    }
    for (int i = 0; i < paramCount; ++i) {
        const QVariant &value = values.at(i);
        if (value.isNull()) {
            res = sqlite3_bind_null(m_stmt, i + 1);
        } else {
            switch (value.userType()) {
            case QMetaType::QByteArray: {
                // With SQLITE_TRANSIENT SQLite takes its own copy; the QByteArray kept in
                // m_boundBlobs holds Qt's reference until the next run or the result's end.
                const QByteArray ba = *static_cast<const QByteArray *>(value.constData());
                m_boundBlobs.push_back(ba);
                res = sqlite3_bind_blob(m_stmt, i + 1, ba.constData(), ba.size(), SQLITE_TRANSIENT);
                break;
            }
            // A Bool binds as 0 or 1. A UInt goes through int64, so a value above INT_MAX keeps
            // its value.
            case QMetaType::Int:
            case QMetaType::Bool:
                res = sqlite3_bind_int(m_stmt, i + 1, value.toInt());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                res = sqlite3_bind_int64(m_stmt, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
                res = sqlite3_bind_double(m_stmt, i + 1, value.toDouble());
                break;
            // Any other type is bound as its QVariant::toString() text; only a real QString is
            // kept in m_boundTexts.
            default: {
                const QString text = value.toString();
                if (value.userType() == QMetaType::QString)
                    m_boundTexts.push_back(text);
                res = sqlite3_bind_text16(m_stmt, i + 1, text.utf16(),
                                          int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (res != SQLITE_OK) {
            setLastError(makeError(m_access, resultText("Unable to bind parameters"),
                                   QSqlError::StatementError, res));
            finalize();
            return false;
        }
    }

    // The first step runs here, so a write completes now. For a query, the first row waits in
    // m_firstRow with m_skipRow set, and the first fetch takes it instead of stepping. isSelect is
    // true whenever the statement has columns, even when no row came.
    m_skippedStatus = stepRow(m_firstRow, 0, true);
    // A failed step leaves the result inactive and returns false with that step's error.
    if (lastError().isValid()) {
        setSelect(false);
        setActive(false);
        return false;
    }
    setSelect(!m_recordInfo.isEmpty());
    setActive(true);
    m_skipRow = m_skippedStatus;
    return true;
}

bool KSQLiteCipherResult::reset(const QString &query)
{
    // Qt's one-shot path runs prepare and then exec.
    if (!prepare(query))
        return false;
    return exec();
}

// Builds the record once per run. A declared column type decides the field type. An expression
// without one, such as count(*), takes its type from the first row's storage class, and stays
// Invalid when no row came. The storage class, or -1 with no row, becomes the field's sqlType.
// Quotes are removed from column names.
void KSQLiteCipherResult::setupColumns(bool emptyResultSet)
{
    const int count = sqlite3_column_count(m_stmt);
    // A statement with no columns, such as an INSERT, leaves the record empty, and so the result
    // is not a select.
    if (count <= 0)
        return;
    init(count);
    for (int i = 0; i < count; ++i) {
        const QString name =
            QString(reinterpret_cast<const QChar *>(sqlite3_column_name16(m_stmt, i))).remove(QLatin1Char('"'));
        const QString declared =
            QString(reinterpret_cast<const QChar *>(sqlite3_column_decltype16(m_stmt, i)));
        const int storage = emptyResultSet ? -1 : sqlite3_column_type(m_stmt, i);
        QVariant::Type type = QVariant::Invalid;
        if (!declared.isEmpty()) {
            type = typeFromDeclared(declared);
        } else {
            switch (storage) {
            case SQLITE_INTEGER: type = QVariant::Int; break;
            case SQLITE_FLOAT: type = QVariant::Double; break;
            case SQLITE_BLOB: type = QVariant::ByteArray; break;
            case SQLITE_TEXT: type = QVariant::String; break;
            default: break;
            }
        }
        QSqlField field(name, type);
        field.setSqlType(storage);
        m_recordInfo.append(field);
    }
}

// Fills one row into values, starting at slot index. With m_skipRow set, it copies the row exec()
// fetched ahead and clears the flag, so that row is handed out once. The first row also sets up
// the columns, and with initialFetch it sizes m_firstRow to them.
bool KSQLiteCipherResult::stepRow(QVector<QVariant> &values, int index, bool initialFetch)
{
    if (m_skipRow) {
        // The first row was fetched ahead by exec().
        m_skipRow = false;
        // The copy stops at the shorter of the kept row and the room left in values.
        for (int i = 0; i < m_firstRow.count() && index + i < values.size(); ++i) {
            releaseHere(values[index + i]);
            values[index + i] = m_firstRow.at(i);
        }
        return true;
    }
    if (!m_stmt) {
        setLastError(QSqlError(resultText("Unable to fetch row"), QLatin1String("No query"),
                               QSqlError::ConnectionError));
        setAt(QSql::AfterLastRow);
        return false;
    }
    // After SQLITE_DONE no further step is made until exec() runs again.
    if (m_done)
        return false;

    int res = sqlite3_step(m_stmt);
    switch (res) {
    case SQLITE_ROW: {
        if (m_recordInfo.isEmpty())
            setupColumns(false);
        const int count = m_recordInfo.count();
        if (initialFetch) {
            releaseAllHere(m_firstRow);
            m_firstRow.resize(count);
        }
        if (index < 0)
            return true;
        for (int i = 0; i < count; ++i) {
            QVariant &slot = values[index + i];
            releaseHere(slot);
            switch (sqlite3_column_type(m_stmt, i)) {
            case SQLITE_BLOB:
                slot = QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)),
                                  sqlite3_column_bytes(m_stmt, i));
                break;
            case SQLITE_INTEGER:
                // Integers are read as 64-bit, whatever the declared type.
                slot = qint64(sqlite3_column_int64(m_stmt, i));
                break;
            case SQLITE_FLOAT:
                // Under a low-precision policy, SQLite truncates a floating value to an integer,
                // so 2.7 gives 2.
                switch (numericalPrecisionPolicy()) {
                case QSql::LowPrecisionInt32:
                    slot = qint32(sqlite3_column_int(m_stmt, i));
                    break;
                case QSql::LowPrecisionInt64:
                    slot = qint64(sqlite3_column_int64(m_stmt, i));
                    break;
                default:
                    slot = sqlite3_column_double(m_stmt, i);
                    break;
                }
                break;
            case SQLITE_NULL:
                // A NULL column gives a null QVariant of type String.
                slot = QVariant(QVariant::String);
                break;
            default:
                // The banks are stored in UTF-8: Qt's decoder is quicker than SQLite's
                // conversion to UTF-16, and no second copy is kept in the statement.
                slot = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                         sqlite3_column_bytes(m_stmt, i));
                break;
            }
        }
        return true;
    }
    case SQLITE_DONE:
        if (m_recordInfo.isEmpty())
            setupColumns(true);
        m_done = true;
        setAt(QSql::AfterLastRow);
        sqlite3_reset(m_stmt); // a finished statement holds no lock on the file
        return false;
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT:
        // The code reported is the one sqlite3_reset returns for the failed step.
        res = sqlite3_reset(m_stmt);
        setLastError(makeError(m_access, resultText("Unable to fetch row"),
                               QSqlError::ConnectionError, res));
        setAt(QSql::AfterLastRow);
        return false;
    default:
        setLastError(makeError(m_access, resultText("Unable to fetch row"),
                               QSqlError::ConnectionError, res));
        sqlite3_reset(m_stmt);
        setAt(QSql::AfterLastRow);
        return false;
    }
}

bool KSQLiteCipherResult::gotoNext(QVector<QVariant> &values, int index)
{
    return stepRow(values, index, false);
}

int KSQLiteCipherResult::size()
{
    // The row count is not known before stepping to the end, and QuerySize is not offered.
    return -1;
}

int KSQLiteCipherResult::numRowsAffected()
{
    // sqlite3_changes counts the last INSERT, UPDATE or DELETE finished on the connection, so the
    // number is this result's only when it ran that statement last.
    return m_access ? sqlite3_changes(m_access) : 0;
}

QVariant KSQLiteCipherResult::lastInsertId() const
{
    if (isActive() && m_access) {
        // The rowid is connection-wide. A 0, given when no row was inserted, becomes an invalid
        // value.
        const qint64 id = sqlite3_last_insert_rowid(m_access);
        if (id != 0)
            return id;
    }
    return QVariant();
}

QSqlRecord KSQLiteCipherResult::record() const
{
    // Columns are returned only for an active statement that has them; otherwise the record is
    // empty.
    if (!isActive() || !isSelect())
        return QSqlRecord();
    return m_recordInfo;
}

void KSQLiteCipherResult::virtual_hook(int id, void *data)
{
    QSqlResult::virtual_hook(id, data);
}

void KSQLiteCipherResult::detachFromResultSet()
{
    // Resetting ends the read but keeps the statement prepared and its values bound, so it can run
    // again.
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

// ---------------------------------------------------------------------------------------
// Driver

KSQLiteCipherDriver::KSQLiteCipherDriver(QObject *parent)
    : QSqlDriver(parent)
{
    // The function-static initializer runs once per process, whichever driver is made first.
    static const bool registered = [] {
        qRegisterMetaType<sqlite3 *>("sqlite3*");
        qRegisterMetaType<sqlite3_stmt *>("sqlite3_stmt*");
        return true;
    }();
    Q_UNUSED(registered);
}

KSQLiteCipherDriver::~KSQLiteCipherDriver()
{
    close();
}

void KSQLiteCipherDriver::addResult(KSQLiteCipherResult *result) const
{
    // The mutex guards m_results, which close() walks.
    std::lock_guard<std::mutex> lock(m_resultsLock);
    m_results.append(result);
}

void KSQLiteCipherDriver::removeResult(KSQLiteCipherResult *result) const
{
    std::lock_guard<std::mutex> lock(m_resultsLock);
    m_results.removeOne(result);
}

bool KSQLiteCipherDriver::hasFeature(DriverFeature feature) const
{
    // Tells Qt what it may rely on: no query size, so size() gives -1; positional placeholders
    // only; one statement per prepare.
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case SimpleLocking:
    case LowPrecisionNumbers:
    case FinishQuery:
        return true;
    case QuerySize:
    case NamedPlaceholders:
    case BatchOperations:
    case EventNotifications:
    case MultipleResultSets:
    case CancelQuery:
        return false;
    }
    return false;
}

bool KSQLiteCipherDriver::open(const QString &db, const QString &user, const QString &password,
                               const QString &host, int port, const QString &connOpts)
{
    Q_UNUSED(user);
    Q_UNUSED(host);
    Q_UNUSED(port);

    // Opening a driver that is already open closes it first, finalizing every result's statement.
    if (isOpen())
        close();
    // An empty path fails without setting an error.
    if (db.isEmpty())
        return false;

    int timeout = 5000;
    bool readOnly = false;
    bool sharedCache = false;
    QString options = connOpts;
    // Spaces are removed and the parts split at ';'. So "QSQLITE_BUSY_TIMEOUT = 2000;
    // QSQLITE_OPEN_READONLY" gives a 2000 ms timeout on a read-only open. A timeout that is not a
    // number keeps 5000, and other options are ignored.
    options.remove(QLatin1Char(' '));
    const QStringList parts = options.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        static const QLatin1String busyKey("QSQLITE_BUSY_TIMEOUT=");
        if (part.startsWith(busyKey)) {
            bool ok = false;
            const int value = part.mid(busyKey.size()).toInt(&ok);
            if (ok)
                timeout = value;
        } else if (part == QLatin1String("QSQLITE_OPEN_READONLY")) {
            readOnly = true;
        } else if (part == QLatin1String("QSQLITE_ENABLE_SHARED_CACHE")) {
            sharedCache = true;
        }
    }

    // sqlite3_enable_shared_cache applies to the whole process and is set on every open. An open
    // without the option therefore turns it off for connections opened later.
    sqlite3_enable_shared_cache(sharedCache);
    // Without the read-only option, the file is created when it is missing.
    const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int res = sqlite3_open_v2(db.toUtf8().constData(), &m_access, flags, nullptr);
    if (res != SQLITE_OK) {
        setLastError(QSqlError(tr("Error opening database"), databaseMessage(m_access),
                               QSqlError::ConnectionError, QStringLiteral("-1")));
        // SQLite may hand back a handle even when the open fails; its message is read above, then
        // the handle is closed here.
        if (m_access) {
            sqlite3_close(m_access);
            m_access = nullptr;
        }
        setOpenError(true);
        return false;
    }

    sqlite3_busy_timeout(m_access, timeout);
    setOpen(true);
    setOpenError(false);
    // Only a non-empty password is passed to sqlite3_key, as its UTF-8 bytes.
    if (!password.isEmpty()) {
        const QByteArray key = password.toUtf8();
        sqlite3_key(m_access, key.constData(), key.size());
    }
    return true;
}

void KSQLiteCipherDriver::close()
{
    if (!isOpen())
        return;
    {
        // Each result's statement is finalized first, under the lock, because sqlite3_close
        // refuses a connection that still has open statements. The results stay registered and
        // take the new handle at their next prepare().
        std::lock_guard<std::mutex> lock(m_resultsLock);
        for (KSQLiteCipherResult *result : qAsConst(m_results))
            result->finalize();
    }
    const int res = sqlite3_close(m_access);
    // A failed close becomes the driver's last error; the handle is dropped either way.
    if (res != SQLITE_OK)
        setLastError(makeError(m_access, tr("Error closing database"), QSqlError::ConnectionError, res));
    m_access = nullptr;
    setOpen(false);
    setOpenError(false);
}

QSqlResult *KSQLiteCipherDriver::createResult() const
{
    return new KSQLiteCipherResult(this);
}

// Runs BEGIN, COMMIT or ROLLBACK through a fresh result. On failure, the driver's error keeps the
// statement's database text and SQLite result code.
bool KSQLiteCipherDriver::runTransactionStatement(const char *statement, const char *failureText)
{
    if (!isOpen() || isOpenError())
        return false;
    QSqlQuery q(createResult());
    if (!q.exec(QLatin1String(statement))) {
        // The database's result code goes with it: what the failure means is read from it.
        setLastError(QSqlError(tr(failureText), q.lastError().databaseText(), QSqlError::TransactionError, // for the log
                               q.lastError().nativeErrorCode()));
        return false;
    }
    return true;
}

bool KSQLiteCipherDriver::beginTransaction()
{
    return runTransactionStatement("BEGIN", "Unable to begin transaction");
}

bool KSQLiteCipherDriver::commitTransaction()
{
    return runTransactionStatement("COMMIT", "Unable to commit transaction");
}

bool KSQLiteCipherDriver::rollbackTransaction()
{
    return runTransactionStatement("ROLLBACK", "Unable to rollback transaction");
}

QStringList KSQLiteCipherDriver::tables(QSql::TableType type) const
{
    // Collects names from sqlite_master and sqlite_temp_master: tables, views or both, as the type
    // asks. SystemTables adds only the name sqlite_master itself.
    QStringList names;
    if (!isOpen())
        return names;

    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    QString condition;
    if ((type & QSql::Tables) && (type & QSql::Views))
        condition = QStringLiteral("type='table' OR type='view'");
    else if (type & QSql::Tables)
        condition = QStringLiteral("type='table'");
    else if (type & QSql::Views)
        condition = QStringLiteral("type='view'");

    if (!condition.isEmpty()) {
        const QString sql = QStringLiteral("SELECT name FROM sqlite_master WHERE %1 "
                                           "UNION ALL SELECT name FROM sqlite_temp_master WHERE %1")
                                .arg(condition);
        if (q.exec(sql)) {
            while (q.next())
                names.append(q.value(0).toString());
        }
    }
    if (type & QSql::SystemTables)
        names.append(QStringLiteral("sqlite_master"));
    return names;
}

QSqlIndex KSQLiteCipherDriver::primaryIndex(const QString &table) const
{
    if (!isOpen())
        return QSqlIndex();
    QString name = table;
    if (isIdentifierEscaped(name, QSqlDriver::TableName))
        name = stripDelimiters(name, QSqlDriver::TableName);
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    return tableInfo(q, name, true);
}

QSqlRecord KSQLiteCipherDriver::record(const QString &table) const
{
    if (!isOpen())
        return QSqlRecord();
    QString name = table;
    if (isIdentifierEscaped(name, QSqlDriver::TableName))
        name = stripDelimiters(name, QSqlDriver::TableName);
    QSqlQuery q(createResult());
    q.setForwardOnly(true);
    // Every column comes back with its type, required flag, default value and auto-value mark.
    return tableInfo(q, name, false);
}

QString KSQLiteCipherDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    // The identifier type is not looked at: table and field names are quoted alike.
    return escapeName(identifier);
}

QVariant KSQLiteCipherDriver::handle() const
{
    // Gives the connection handle under the metatype registered in the constructor; it is null
    // while the driver is closed.
    return QVariant::fromValue(m_access);
}
