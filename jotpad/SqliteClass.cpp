/*
 * Keeps notes in the single SQLite table ConfigTable behind a process-wide singleton. Each
 * operation returns 0 or a count on success and -1 on failure; fail records the message and
 * succeed records the result, both under m_mutex. Every operation builds a Use, which picks the
 * default connection on the thread that built the store, borrows a connection this thread already
 * holds, or opens a temporary one for that call. openStore must run first on the store thread: it
 * opens the default connection, then createTable creates or upgrades the table, and any failure
 * closes the connection again.
 */
#include "jotpad/SqliteClass.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QVariant>

#include "jotpad/Logging.h"

namespace jotpad {

namespace {

const char kDriver[] = "QSQLITE";
// The V2 value that countNotes and queryNotes filter on; queryDayNotes takes its kind from the
// caller instead.
const char kNoteKind[] = "006";
// Each connection waits up to 5000 ms for a lock held by another connection before a statement
// fails as busy; every connection gets this through connectOptions.
const char kConnectOptions[] = "QSQLITE_BUSY_TIMEOUT=5000";
// The select order that recordFromQuery reads by position 0 to 8; both query methods select
// exactly this list.
const char kColumns[] = "Key,V1,V2,V3,V4,V5,V6,V7,V8";

// Puts a backslash before every backslash, % and _, so that LIKE with ESCAPE '\' matches them
// literally; for example a_b becomes a\_b, and 50% matches only the text 50%.
QString likeEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// Upper bound of the keys that start with prefix (keys are ASCII digits).
QString prefixEnd(const QString &prefix)
{
    // Adding U+FFFF gives a bound that sorts after every key that starts with prefix and continues
    // in ASCII. So Key >= prefix and Key < prefixEnd selects exactly those keys: for prefix 123,
    // the key 1234 falls inside and 124 does not.
    return prefix + QChar(0xFFFF);
}

// In rollback-journal mode a commit is the deletion of the journal; synchronous=FULL leaves
// that deletion unsynced, so a power cut just after a note was saved can roll it back. EXTRA
// syncs the folder after the deletion. The setting belongs to each connection.
void makeCommitsDurable(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // A failure is only logged; the connection stays open and is used at its default synchronous
    // level.
    if (!query.exec(QStringLiteral("PRAGMA synchronous = EXTRA")))
        qCWarning(lcJotpad) << "jotpad: synchronous=EXTRA not set:" << query.lastError().text();
}

NoteRecord recordFromQuery(const QSqlQuery &query)
{
    NoteRecord note;
    note.key = query.value(0).toString();
    note.v1 = query.value(1).toString();
    note.v2 = query.value(2).toString();
    note.v3 = query.value(3).toString();
    note.v4 = query.value(4).toString();
    note.v5 = query.value(5).toString();
    note.v6 = query.value(6).toString();
    note.v7 = query.value(7).toString();
    note.v8 = query.value(8).toString();
    return note;
}

// Set by the constructor to the thread that built the singleton; Use and ThreadConnection compare
// against it to choose the default connection.
QThread *g_storeThread = nullptr;
// connectOptions appends this after the store's own options with a ';' between them; empty means
// no extra options.
QString g_extraOptions;

// Empty texts are stored as '' rather than NULL.
QVariant bound(const QString &value)
{
    // A null QString would bind as SQL NULL; an empty string binds as a value that comparisons
    // such as V5 <> ? can match.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

}

// The connection of the calling thread for one operation.
class SqliteClass::Use
{
public:
    // Three cases, in order. On the store thread it takes the default connection, which must
    // already be open. On another thread that already has a connection under its name, it takes
    // that one unchanged. Otherwise it opens a new connection under that name, owns it, and
    // removes it in the destructor. Callers must check error() before using db().
    explicit Use(const SqliteClass *store)
    {
        if (QThread::currentThread() == g_storeThread) {
            // false fetches the connection without opening it, so a closed store is reported
            // instead of being reopened.
            m_db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
            if (!m_db.isOpen())
                m_error = QStringLiteral("the note store is not open");
            return;
        }
        const QString name = threadConnectionName();
        // The connection may belong to a ThreadConnection or to an outer Use on this thread;
        // either way it is borrowed, not owned.
        if (QSqlDatabase::contains(name)) {
            m_db = QSqlDatabase::database(name, false);
            return;
        }
        const QString path = store->databasePath();
        // Empty while the store is not open or its last openStore failed, so other threads never
        // open a file the store thread gave up on.
        if (path.isEmpty()) {
            m_error = QStringLiteral("the note store is not open");
            return;
        }
        // A non-empty m_temporary marks the connection as owned, so the destructor closes and
        // removes it.
        m_temporary = name;
        m_db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
        m_db.setConnectOptions(SqliteClass::connectOptions());
        m_db.setDatabaseName(path);
        if (!m_db.open())
            m_error = m_db.lastError().text();
        else
            makeCommitsDurable(m_db);
    }
    ~Use()
    {
        // Borrowed connections stay open for their owner.
        if (m_temporary.isEmpty())
            return;
        m_db.close();
        // Drops this handle before removeDatabase, which warns while the connection is still
        // referenced. Callers declare their QSqlQuery after the Use, so the queries are destroyed
        // first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_temporary);
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

    QSqlDatabase &db() { return m_db; }
    // Empty when the connection can be used.
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_temporary;
    QString m_error;
};

// Does nothing on the store thread, while the store is not open, or when this thread already has
// its connection. In those cases m_name stays empty and the destructor leaves everything alone, so
// of two nested ThreadConnections only the outer one owns the connection.
SqliteClass::ThreadConnection::ThreadConnection()
{
    if (QThread::currentThread() == g_storeThread)
        return;
    const QString path = SqliteClass::instance()->databasePath();
    const QString name = threadConnectionName();
    if (path.isEmpty() || QSqlDatabase::contains(name))
        return;
    m_name = name;
    QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), name);
    db.setConnectOptions(SqliteClass::connectOptions());
    db.setDatabaseName(path);
    // A failed open is only logged; the named connection still exists, and Uses on this thread
    // borrow it by name.
    if (!db.open())
        qCWarning(lcJotpad) << "SqliteClass::ThreadConnection:" << db.lastError().text();
    else
        makeCommitsDurable(db);
}

SqliteClass::ThreadConnection::~ThreadConnection()
{
    if (m_name.isEmpty())
        return;
    {
        // The inner scope destroys this handle before removeDatabase.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

SqliteClass::SqliteClass()
{
    // Whichever thread first calls instance() becomes the store thread, the only one that uses the
    // default connection.
    g_storeThread = QThread::currentThread();
    // Registers the default connection without opening it; openStore later sets its file and opens
    // it.
    QSqlDatabase::addDatabase(QLatin1String(kDriver));
}

SqliteClass *SqliteClass::instance()
{
    // Created on the first call and never deleted.
    static SqliteClass *store = new SqliteClass;
    return store;
}

QString SqliteClass::connectOptions()
{
    const QString own = QLatin1String(kConnectOptions);
    // For example, with extra options QSQLITE_OPEN_READONLY the result is
    // QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY.
    return g_extraOptions.isEmpty() ? own : own + QLatin1Char(';') + g_extraOptions;
}

void SqliteClass::setExtraConnectOptionsForTesting(const QString &options)
{
    // Only connections opened after this call, including the next openStore, take the new options.
    g_extraOptions = options;
}

QString SqliteClass::openError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openError;
}

QString SqliteClass::threadConnectionName()
{
    // One name per thread: the thread id in hex after jotpad-notes-, so Use and ThreadConnection
    // on the same thread find the same connection.
    return QStringLiteral("jotpad-notes-%1").arg(reinterpret_cast<quintptr>(QThread::currentThreadId()), 0, 16);
}

int SqliteClass::fail(const QString &statement, const QString &driverText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With a statement the message reads statement:driver text; openStore passes an empty
    // statement, so only the driver text is kept.
    m_lastError = statement.isEmpty() ? driverText : QStringLiteral("%1:%2").arg(statement, driverText);
    m_result = -1;
    return -1;
}

int SqliteClass::succeed(int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result = result;
    return result;
}

int SqliteClass::run(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    // Values bind by position in list order, matching the ? placeholders from left to right.
    if (query.prepare(statement)) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        if (query.exec())
            return 0;
    }
    const QString text = query.lastError().text();
    // Releases the failed statement before the error is recorded.
    query.clear();
    return fail(statement, text);
}

QString SqliteClass::getLastError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

QString SqliteClass::databasePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Empty unless the last openStore succeeded; this is how Uses on other threads learn that the
    // store is unusable.
    return m_open ? m_path : QString();
}

int SqliteClass::openStore(const QString &path)
{
    // A second openStore closes the current file first and then switches to the new path.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (db.isOpen())
        db.close();
    db.setConnectOptions(SqliteClass::connectOptions());
    db.setDatabaseName(path);
    if (!db.open()) {
        const QString text = db.lastError().text();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = false;
            // Falls back to a fixed text when the driver gives none, because an empty openError
            // means the store is usable.
            m_openError = text.isEmpty() ? QStringLiteral("unable to open database file") : text;
        }
        return fail(QString(), text);
    }
    makeCommitsDurable(db);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Path and m_open are set before createTable because Uses on other threads read them
        // through databasePath.
        m_path = path;
        m_open = true;
        m_openError.clear();
    }
    if (createTable() == 0)
        return 0;
    // Damaged, not a note store, or read-only without the table: closed, never written to.
    db.close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = false;
    // createTable's error, already recorded by fail, becomes the reason openError reports.
    m_openError = m_lastError;
    m_result = -1;
    return -1;
}

int SqliteClass::createTable()
{
    Use use(this);
    const QString countSql =
        QStringLiteral("SELECT COUNT(*) FROM sqlite_master where type=? and name=?");
    if (!use.error().isEmpty())
        return fail(countSql, use.error());
    int tables = 0;
    {
        QSqlQuery query(use.db());
        if (run(query, countSql, {QStringLiteral("table"), QStringLiteral("ConfigTable")}) < 0)
            return -1;
        // A count of one means an existing store to upgrade; zero means a new store, created with
        // all nine columns.
        if (query.next())
            tables = query.value(0).toInt();
    }
    // The outer Use is still alive here. On a thread without its own connection, the Use inside
    // updateTable or runStatement therefore finds this connection by name and borrows it instead
    // of opening a second one.
    if (tables > 0)
        return updateTable();
    return runStatement(QStringLiteral(
        "CREATE TABLE ConfigTable ( [Key] CHAR( 35 )  NOT NULL, V1    TEXT, V2    TEXT, V3    TEXT, V4    TEXT, "
        "V5    TEXT, V6    TEXT, V7    TEXT, V8    TEXT, PRIMARY KEY ( [Key] ))"));
}

int SqliteClass::updateTable()
{
    const QString sql = QStringLiteral("select name,sql from sqlite_master where type = ? and name = ?");
    QString createSql;
    {
        Use use(this);
        if (!use.error().isEmpty())
            return fail(sql, use.error());
        QSqlQuery query(use.db());
        if (run(query, sql, {QStringLiteral("table"), QStringLiteral("ConfigTable")}) < 0)
            return -1;
        if (query.next())
            createSql = query.value(1).toString();
    }
    // A stored CREATE text that mentions V6 counts as already upgraded. Otherwise V6, V7 and V8
    // are added one after another with default '0'.
    if (createSql.contains(QLatin1String("V6")))
        return succeed(0);
    for (const char *column : {"V6", "V7", "V8"}) {
        if (runStatement(QStringLiteral("ALTER TABLE 'ConfigTable' ADD '%1' TEXT DEFAULT '0'")
                             .arg(QLatin1String(column))) < 0)
            return -1;
    }
    return succeed(0);
}

int SqliteClass::runStatement(const QString &sql)
{
    Use use(this);
    if (!use.error().isEmpty())
        return fail(sql, use.error());
    QSqlQuery query(use.db());
    if (run(query, sql) < 0)
        return -1;
    return succeed(0);
}

int SqliteClass::storeNote(NoteRecord *note)
{
    // A null record fails at once with the message storeNote:no record.
    if (!note)
        return fail(QStringLiteral("storeNote"), QStringLiteral("no record"));
    const QString selectSql = QStringLiteral("select Key from ConfigTable where Key = ? ");
    Use use(this);
    if (!use.error().isEmpty())
        return fail(selectSql, use.error());

    bool stored = false;
    {
        QSqlQuery query(use.db());
        if (run(query, selectSql, {bound(note->key)}) < 0)
            return -1;
        stored = query.next() && !query.value(0).toString().isEmpty();
    }

    // An existing key updates only V1, V3, V4, V6 and V7; V2, V5 and V8 keep their stored values.
    if (stored) {
        const QString sql =
            QStringLiteral("update ConfigTable set V1 = ?,V3= ?,V4 =?,V6=?,V7 = ? where key = ?");
        QSqlQuery query(use.db());
        if (run(query, sql, {bound(note->v1), bound(note->v3), bound(note->v4), bound(note->v6), bound(note->v7),
                             bound(note->key)}) < 0)
            return -1;
        return succeed(0);
    }

    // The order number is compared as a number, so it keeps rising past 9.
    const QString maxSql = QStringLiteral("select Max(CAST(V5 AS INTEGER)) from ConfigTable where V5 <> ?");
    {
        QSqlQuery query(use.db());
        // Binding '' instead of NULL matters here: V5 <> NULL matches no row, so the maximum would
        // always be empty.
        if (run(query, maxSql, {bound(QString())}) < 0)
            return -1;
        note->v5 = query.next() ? query.value(0).toString() : QString();
    }
    // The highest order 12 gives 13; with no numbered row, MAX is NULL and gives 1. The new order
    // is written back into note->v5, so the caller sees it, and the new note sorts last in the
    // lists ordered by V5.
    note->v5 = note->v5.isEmpty() ? QStringLiteral("1") : QString::number(note->v5.toLongLong() + 1);

    const QString insertSql = QStringLiteral("insert into ConfigTable (key,V1,V2,V3,V4,V5,V6,V7,V8) "
                                             "values(?,?,?,?,?,?,?,?,?)");
    QSqlQuery query(use.db());
    if (run(query, insertSql, {bound(note->key), bound(note->v1), bound(note->v2), bound(note->v3), bound(note->v4),
                               bound(note->v5), bound(note->v6), bound(note->v7), bound(note->v8)}) < 0)
        return -1;
    return succeed(0);
}

int SqliteClass::deleteNote(const QString &key)
{
    // A key that is not stored still returns 0, because no row matching is not an error.
    const QString sql = QStringLiteral("delete from ConfigTable  where Key=?");
    Use use(this);
    if (!use.error().isEmpty())
        return fail(sql, use.error());
    QSqlQuery query(use.db());
    if (run(query, sql, {bound(key)}) < 0)
        return -1;
    return succeed(0);
}

int SqliteClass::setNoteOrder(const QString &key, const QString &order)
{
    // Changes V5 alone; like deleteNote, an unknown key succeeds without changing any row.
    const QString sql = QStringLiteral("update ConfigTable set V5 = ? where Key = ?");
    Use use(this);
    if (!use.error().isEmpty())
        return fail(sql, use.error());
    QSqlQuery query(use.db());
    if (run(query, sql, {bound(order), bound(key)}) < 0)
        return -1;
    return succeed(0);
}

int SqliteClass::countNotes(const QString &day)
{
    // A key range over the primary key index: the keys that start with the day.
    const QString sql = QStringLiteral("select count(Key) from ConfigTable where Key >= ? and Key < ? and V2 = ?");
    Use use(this);
    if (!use.error().isEmpty())
        return fail(sql, use.error());
    QSqlQuery query(use.db());
    if (run(query, sql, {bound(day), prefixEnd(day), QString::fromLatin1(kNoteKind)}) < 0)
        return -1;
    // The count itself is the success result, so callers tell it from -1; no row read gives 0.
    return succeed(query.next() ? query.value(0).toInt() : 0);
}

int SqliteClass::queryDayNotes(const QString &day, QVector<NoteRecord> *notes, const QString &kind)
{
    // Ordered by the numeric order number, with Key breaking ties, the same order queryNotes uses
    // when there is no search.
    const QString sql = QStringLiteral("select %1 from ConfigTable where Key >= ? and Key < ? and V2 = ? "
                                       "ORDER BY CAST(V5 AS INTEGER), Key")
                            .arg(QLatin1String(kColumns));
    Use use(this);
    if (!use.error().isEmpty())
        return fail(sql, use.error());
    QSqlQuery query(use.db());
    // Rows are read once, front to back, so the driver need not keep them for scrolling back.
    query.setForwardOnly(true);
    if (run(query, sql, {bound(day), prefixEnd(day), bound(kind)}) < 0)
        return -1;
    QVector<NoteRecord> found;
    while (query.next())
        found.append(recordFromQuery(query));
    // notes may be null: the query still runs and only the result code is set.
    if (notes)
        notes->append(found);
    return succeed(0);
}

int SqliteClass::queryNotes(const QString &search, QVector<NoteRecord> *notes, int category, int level,
                            int completion)
{
    // Base filter: a positive numeric order number, a key above "0" and V2 equal to kNoteKind.
    // Each later clause adds its bound value to values in placeholder order.
    QString sql = QStringLiteral("select %1 from ConfigTable where CAST(V5 AS INTEGER) > 0 and Key > ? and V2 = ?")
                      .arg(QLatin1String(kColumns));
    QVariantList values{QStringLiteral("0"), QString::fromLatin1(kNoteKind)};
    if (!search.isEmpty()) {
        // The ESCAPE clause pairs with likeEscaped, so % and _ typed by the user are matched
        // literally.
        sql += QStringLiteral(" and V3 LIKE ? ESCAPE '\\'");
        values << QString(QLatin1Char('%') + likeEscaped(search) + QLatin1Char('%'));
    }
    const struct { int index; const char *clause; } filters[] = {
        {category, " and V4 = ?"}, {level, " and V6 = ?"}, {completion, " and V7 = ?"}};
    for (const auto &filter : filters) {
        // An index of 0 adds no clause. Others compare as text; for example, category 2, level 0
        // and completion 1 add V4 = '2' and V7 = '1'.
        if (filter.index != 0) {
            sql += QLatin1String(filter.clause);
            values << QString::number(filter.index);
        }
    }
    // With a search, matches are sorted by V1 and then Key, both descending; without one, they
    // follow the order number.
    sql += search.isEmpty() ? QStringLiteral(" ORDER BY CAST(V5 AS INTEGER), Key")
                            : QStringLiteral(" ORDER BY V1 desc, Key desc");

    Use use(this);
    if (!use.error().isEmpty())
        return fail(sql, use.error());
    QSqlQuery query(use.db());
    query.setForwardOnly(true);
    if (run(query, sql, values) < 0)
        return -1;
    QVector<NoteRecord> found;
    while (query.next())
        found.append(recordFromQuery(query));
    if (notes)
        notes->append(found);
    return succeed(0);
}

} // namespace jotpad
