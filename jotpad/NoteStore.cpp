#include "jotpad/NoteStore.h"

#include "jotpad/Logging.h"
#include "platform/WakeQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <numeric>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace jotpad {

namespace {

const char kDriver[] = "QSQLITE";
const char kConnection[] = "jotpad-notes";
const char kStoredNoteKind[] = "006";
const char kConnectOptions[] = "QSQLITE_BUSY_TIMEOUT=5000";
const char kColumns[] = "Key,V1,V2,V3,V4,V5,V6,V7,V8";
// The day at the start of a key, "yyyyMMdd".
const int kDayLength = 8;
const int kKeyNumberDigits = 9;

QString g_extraOptions; // GUI thread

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
    return prefix + QChar(0xFFFF);
}

// Empty texts are stored as '' rather than NULL.
QVariant bound(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

// A column that holds one of a few short values in nearly every note (the record type, the
// indexes of the lists): the program's own copy of that value, which costs no memory of its own
// (a list of 100,000 notes then holds four texts a note, not nine, and frees as many).
const QString *commonTextOf(const char *bytes, int size)
{
    static const QString common[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                     QStringLiteral("3"), QStringLiteral("006")};
    static const char *const stored[] = {"0", "1", "2", "3", "006"};
    for (int i = 0; i < 5; ++i) {
        if (size == int(std::strlen(stored[i])) && std::memcmp(bytes, stored[i], size) == 0)
            return &common[i];
    }
    return nullptr;
}

// The failure of a statement (or, without one, of the open), by the database's result code.
NoteError databaseError(const QString &statement, const QSqlError &error)
{
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber);
    const QString text = error.text();
    return NoteError::fromCode(isNumber ? code : -1, statement.isEmpty() ? text : QStringLiteral("%1:%2").arg(statement, text));
}

NoteError notOpen(const QString &statement)
{
    return NoteError{NoteFailure::NotOpen, QStringLiteral("%1:the note store is not open").arg(statement), -1};
}

} // namespace

NoteFailure NoteError::kindOf(int code)
{
    if (code < 0)
        return NoteFailure::Other;
    switch (code & 0xff) { // the primary code of an extended one
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
        return NoteFailure::ReadOnly;
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return NoteFailure::Busy;
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return NoteFailure::Damaged;
    case 13: // SQLITE_FULL
        return NoteFailure::DiskFull;
    case 14: // SQLITE_CANTOPEN
        return NoteFailure::CannotOpen;
    default:
        return NoteFailure::Other;
    }
}

namespace {

// 0, or why this process (its effective user) may not reach path with the rights asked.
int accessError(const QByteArray &path, int rights)
{
    return ::faccessat(AT_FDCWD, path.constData(), rights, AT_EACCESS) == 0 ? 0 : errno;
}

bool isRefused(int error)
{
    return error == EACCES || error == EPERM;
}

bool nobodyMayWrite(const QByteArray &path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

NoteFailure NoteError::fileCause(const QString &path, NoteFailure byCode)
{
    const QFileInfo info(path);
    const QByteArray file = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct stat st;
    if (::stat(file.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return NoteFailure::IsFolder;
        if (const int read = accessError(file, R_OK); isRefused(read))
            return NoteFailure::Unreadable;
        const int write = accessError(file, W_OK);
        if (write == EROFS)
            return NoteFailure::DiskReadOnly;
        if (isRefused(write))
            return nobodyMayWrite(file) ? NoteFailure::ReadOnly : NoteFailure::NoPermission;
    } else if (errno != ENOENT) {
        // The folder cannot be searched: the file is out of reach.
        return isRefused(errno) ? NoteFailure::FolderNoPermission : byCode;
    }
    // The file may be read and written, or is not there yet: a journal or the file itself is
    // made in the folder.
    const int make = accessError(folder, W_OK | X_OK);
    if (make == EROFS)
        return NoteFailure::DiskReadOnly;
    if (isRefused(make))
        return nobodyMayWrite(folder) ? NoteFailure::FolderReadOnly : NoteFailure::FolderNoPermission;
    return byCode;
}

// --- the connection, on the store's thread only ------------------------------------------------

namespace {

// The connection, used on the store's thread only.
struct NoteConnection
{
    ~NoteConnection() { close(); }

    QSqlDatabase db() const { return QSqlDatabase::database(QLatin1String(kConnection), false); }
    void close()
    {
        open = false;
        if (!QSqlDatabase::contains(QLatin1String(kConnection)))
            return;
        {
            QSqlDatabase handle = db();
            handle.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    }

    // Prepares the statement, binds the values and runs it; the failure, if it failed.
    std::optional<NoteError> run(QSqlQuery &query, const QString &statement, const QVariantList &values = {}) const
    {
        if (!open)
            return notOpen(statement);
        if (query.prepare(statement)) {
            for (const QVariant &value : values)
                query.addBindValue(value);
            if (query.exec())
                return std::nullopt;
        }
        const NoteError error = databaseError(statement, query.lastError()); // for the log
        query.clear();
        return error;
    }

    bool open = false;
    // The file of the last open.
    QString path;
    // The largest number after the day of the keys stored, read by the open (0 for none).
    qint64 largestKeyNumber = 0;
};

// A failure that says the file could not be opened or written (or read from the disk) gets the
// cause the file system gives; the store's thread.
template <class T>
NoteResult<T> withFileCause(NoteResult<T> result, const QString &path)
{
    if (result.ok() || path.isEmpty())
        return result;
    const NoteError &error = result.failure();
    const bool fileFailure = error.kind == NoteFailure::CannotOpen || error.kind == NoteFailure::ReadOnly
        || (error.code >= 0 && (error.code & 0xff) == 10); // SQLITE_IOERR
    if (!fileFailure)
        return result;
    NoteError refined = error;
    refined.kind = NoteError::fileCause(path, error.kind);
    return NoteResult<T>::failure(refined);
}

} // namespace

// --- the statements (the store's thread) -------------------------------------------------------

namespace {

struct NoteStoreStatements
{
    using Connection = NoteConnection;

    static NoteResult<void> createTable(const Connection &c)
    {
        const QString countSql = QStringLiteral("SELECT COUNT(*) FROM sqlite_master where type=? and name=?");
        int tables = 0;
        {
            QSqlQuery query(c.db());
            if (const auto failed = c.run(query, countSql, {QStringLiteral("table"), QStringLiteral("ConfigTable")}))
                return NoteResult<void>::failure(*failed);
            if (query.next())
                tables = query.value(0).toInt();
        }
        if (tables > 0)
            return updateTable(c);
        return runStatement(c, QStringLiteral("CREATE TABLE ConfigTable ( [Key] CHAR( 35 )  NOT NULL, V1    TEXT, V2    TEXT, "
                                              "V3    TEXT, V4    TEXT, V5    TEXT, V6    TEXT, V7    TEXT, V8    TEXT, "
                                              "PRIMARY KEY ( [Key] ))"));
    }

    // A table of the earlier layout (Key, V1 to V5) gets V6, V7 and V8.
    static NoteResult<void> updateTable(const Connection &c)
    {
        const QString sql = QStringLiteral("select name,sql from sqlite_master where type = ? and name = ?");
        QString createSql;
        {
            QSqlQuery query(c.db());
            if (const auto failed = c.run(query, sql, {QStringLiteral("table"), QStringLiteral("ConfigTable")}))
                return NoteResult<void>::failure(*failed);
            if (query.next())
                createSql = query.value(1).toString();
        }
        if (createSql.contains(QLatin1String("V6")))
            return NoteResult<void>::success();
        for (const char *column : {"V6", "V7", "V8"}) {
            const NoteResult<void> added =
                runStatement(c, QStringLiteral("ALTER TABLE 'ConfigTable' ADD '%1' TEXT DEFAULT '0'").arg(QLatin1String(column)));
            if (!added)
                return added;
        }
        return NoteResult<void>::success();
    }

    static NoteResult<void> runStatement(const Connection &c, const QString &sql)
    {
        QSqlQuery query(c.db());
        if (const auto failed = c.run(query, sql))
            return NoteResult<void>::failure(*failed);
        return NoteResult<void>::success();
    }

    // The largest number after the day of the keys stored (0 for none): old keys hold the time of
    // day ("hhmmsszzz"), new ones the store's numbers.
    static NoteResult<qint64> largestKeyNumber(const Connection &c)
    {
        const QString sql = QStringLiteral("select max(CAST(substr(Key, ?) AS INTEGER)) from ConfigTable where length(Key) > ?");
        QSqlQuery query(c.db());
        if (const auto failed = c.run(query, sql, {kDayLength + 1, kDayLength}))
            return NoteResult<qint64>::failure(*failed);
        return NoteResult<qint64>::success(query.next() ? qMax<qint64>(0, query.value(0).toLongLong()) : 0);
    }

    static NoteResult<qint64> open(Connection &c, const QString &path, const QString &options)
    {
        c.close();
        c.path = path;
        std::optional<NoteError> failed;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(kDriver), QLatin1String(kConnection));
            db.setConnectOptions(options);
            db.setDatabaseName(path);
            if (!db.open()) {
                failed = databaseError(QString(), db.lastError()); // for the log
                if (failed->kind == NoteFailure::Other)
                    failed->kind = NoteFailure::CannotOpen;
            }
        }
        if (failed) {
            c.close();
            return NoteResult<qint64>::failure(*failed);
        }
        c.open = true;
        // In rollback-journal mode a commit is the deletion of the journal; synchronous=FULL
        // leaves that deletion unsynced, so a power cut just after a note was saved can roll it
        // back. EXTRA syncs the folder after the deletion. (A file that is not a database fails
        // here already.)
        NoteResult<void> set = runStatement(c, QStringLiteral("PRAGMA synchronous = EXTRA"));
        // Damaged, not a note store, or read-only without the table: closed, never written to.
        if (set)
            set = createTable(c);
        if (!set) {
            c.close();
            return NoteResult<qint64>::failure(set.failure());
        }
        NoteResult<qint64> largest = largestKeyNumber(c);
        if (!largest)
            c.close();
        else
            c.largestKeyNumber = *largest;
        return largest;
    }

    static NoteResult<StoredNote> storeNote(const Connection &c, NoteRecord note)
    {
        const QString selectSql = QStringLiteral("select Key, V5 from ConfigTable where Key = ? ");
        bool stored = false;
        QString order;
        {
            QSqlQuery query(c.db());
            if (const auto failed = c.run(query, selectSql, {bound(note.key)}))
                return NoteResult<StoredNote>::failure(*failed);
            if (query.next() && !query.value(0).toString().isEmpty()) {
                stored = true;
                order = query.value(1).toString();
            }
        }

        if (stored) {
            const QString sql = QStringLiteral("update ConfigTable set V1 = ?,V3= ?,V4 =?,V6=?,V7 = ? where key = ?");
            QSqlQuery query(c.db());
            if (const auto failed = c.run(query, sql, {bound(note.v1), bound(note.v3), bound(note.v4), bound(note.v6),
                                                       bound(note.v7), bound(note.key)}))
                return NoteResult<StoredNote>::failure(*failed);
            return NoteResult<StoredNote>::success(StoredNote{note.key, order});
        }

        // The order number is compared as a number, so it keeps rising past 9.
        const QString maxSql = QStringLiteral("select Max(CAST(V5 AS INTEGER)) from ConfigTable where V5 <> ?");
        {
            QSqlQuery query(c.db());
            if (const auto failed = c.run(query, maxSql, {bound(QString())}))
                return NoteResult<StoredNote>::failure(*failed);
            order = query.next() ? query.value(0).toString() : QString();
        }
        note.v5 = order.isEmpty() ? QStringLiteral("1") : QString::number(order.toLongLong() + 1);

        const QString insertSql = QStringLiteral("insert into ConfigTable (key,V1,V2,V3,V4,V5,V6,V7,V8) "
                                                 "values(?,?,?,?,?,?,?,?,?)");
        QSqlQuery query(c.db());
        if (const auto failed = c.run(query, insertSql, {bound(note.key), bound(note.v1), bound(note.v2), bound(note.v3),
                                                         bound(note.v4), bound(note.v5), bound(note.v6), bound(note.v7),
                                                         bound(note.v8)}))
            return NoteResult<StoredNote>::failure(*failed);
        return NoteResult<StoredNote>::success(StoredNote{note.key, note.v5});
    }

    static NoteResult<void> deleteNote(const Connection &c, const QString &key)
    {
        const QString sql = QStringLiteral("delete from ConfigTable  where Key=?");
        QSqlQuery query(c.db());
        if (const auto failed = c.run(query, sql, {bound(key)}))
            return NoteResult<void>::failure(*failed);
        return NoteResult<void>::success();
    }

    static NoteResult<void> setNoteOrders(const Connection &c, const QVector<NoteOrder> &orders)
    {
        const QString sql = QStringLiteral("update ConfigTable set V5 = ? where Key = ?");
        if (!c.open)
            return NoteResult<void>::failure(notOpen(sql));
        QSqlDatabase db = c.db();
        if (!db.transaction())
            return NoteResult<void>::failure(databaseError(QStringLiteral("BEGIN"), db.lastError())); // for the log
        for (const NoteOrder &order : orders) {
            QSqlQuery query(db);
            if (const auto failed = c.run(query, sql, {bound(order.order), bound(order.key)})) {
                query.clear();
                db.rollback();
                return NoteResult<void>::failure(*failed);
            }
        }
        if (!db.commit()) {
            const NoteError error = databaseError(QStringLiteral("COMMIT"), db.lastError()); // for the log
            db.rollback();
            return NoteResult<void>::failure(error);
        }
        return NoteResult<void>::success();
    }

    static NoteResult<QVector<int>> countDays(const Connection &c, const QStringList &days)
    {
        // A key range over the primary key index: the keys that start with the day.
        const QString sql = QStringLiteral("select count(Key) from ConfigTable where Key >= ? and Key < ? and V2 = ?");
        QVector<int> counts;
        counts.reserve(days.size());
        QSqlQuery query(c.db());
        for (const QString &day : days) {
            if (const auto failed = c.run(query, sql, {bound(day), prefixEnd(day), QString::fromLatin1(kStoredNoteKind)}))
                return NoteResult<QVector<int>>::failure(*failed);
            counts << (query.next() ? query.value(0).toInt() : 0);
            query.finish();
        }
        return NoteResult<QVector<int>>::success(counts);
    }

    static NoteResult<QVector<NoteRecord>> dayNotes(const Connection &c, const QString &day, const QString &kind)
    {
        const QString sql = QStringLiteral("select %1 from ConfigTable where Key >= ? and Key < ? and V2 = ? "
                                           "ORDER BY CAST(V5 AS INTEGER), Key")
                                .arg(QLatin1String(kColumns));
        return readNotes(c, sql, {bound(day), prefixEnd(day), bound(kind)}, nullptr);
    }

    static NoteResult<QVector<NoteRecord>> findNotes(const Connection &c, const NoteFilter &filter)
    {
        // Nearly every key is above "0": the notes are read as they lie ("+Key" keeps the key's
        // index out, which would look each of them up in the table one by one).
        QString sql = QStringLiteral("select %1 from ConfigTable where CAST(V5 AS INTEGER) > 0 and +Key > ? and V2 = ?")
                          .arg(QLatin1String(kColumns));
        QVariantList values{QStringLiteral("0"), QString::fromLatin1(kStoredNoteKind)};
        if (!filter.search.isEmpty()) {
            sql += QStringLiteral(" and V3 LIKE ? ESCAPE '\\'");
            values << QString(QLatin1Char('%') + likeEscaped(filter.search) + QLatin1Char('%'));
        }
        const struct {
            int index;
            const char *clause;
        } columns[] = {{filter.category, " and V4 = ?"}, {filter.level, " and V6 = ?"}, {filter.completion, " and V7 = ?"}};
        for (const auto &column : columns) {
            if (column.index != 0) {
                sql += QLatin1String(column.clause);
                values << QString::number(column.index);
            }
        }
        // Without a text, every note may be found: they are put in stored order here, by their
        // numbers, rather than by the database's sorter, which would copy every whole row.
        const bool byNumber = filter.search.isEmpty();
        if (byNumber)
            sql.replace(QStringLiteral("select %1 from").arg(QLatin1String(kColumns)),
                        QStringLiteral("select %1, CAST(V5 AS INTEGER) from").arg(QLatin1String(kColumns)));
        else
            sql += QStringLiteral(" ORDER BY V1 desc, Key desc");
        QVector<qint64> numbers;
        NoteResult<QVector<NoteRecord>> found = readNotes(c, sql, values, byNumber ? &numbers : nullptr);
        if (!found || !byNumber)
            return found;
        return NoteResult<QVector<NoteRecord>>::success(inStoredOrder(std::move(found).value(), numbers));
    }

    // Runs a select of the nine columns (and, with numbers, the order number as an integer after
    // them) and reads its rows straight from the connection's SQLite statement: each text is
    // made once, from the stored bytes, and the columns of a few short values (the record type,
    // the indexes of the lists) take the program's own copies without being made at all. (Read
    // through QSqlQuery, every value of every row was converted twice and wrapped once before
    // the note took it: most of the time of a list of every note.) The texts are as QSqlQuery
    // gives them (NULL as a null text).
    static NoteResult<QVector<NoteRecord>> readNotes(const Connection &c, const QString &sql, const QVariantList &values,
                                                     QVector<qint64> *numbers)
    {
        if (!c.open)
            return NoteResult<QVector<NoteRecord>>::failure(notOpen(sql));
        const QVariant handle = c.db().driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3 *const *>(handle.constData()))
            return NoteResult<QVector<NoteRecord>>::failure(notOpen(sql));
        sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
        const auto failure = [db, &sql](int code) {
            return NoteResult<QVector<NoteRecord>>::failure(
                NoteError::fromCode(code, QStringLiteral("%1:%2").arg(sql, QString::fromUtf8(sqlite3_errmsg(db)))));
        };
        sqlite3_stmt *statement = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), text.size(), &statement, nullptr) != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(db);
            sqlite3_finalize(statement);
            return failure(code);
        }
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalized(statement, sqlite3_finalize);
        for (int i = 0; i < values.size(); ++i) {
            const QString value = values.at(i).toString();
            if (sqlite3_bind_text16(statement, i + 1, value.utf16(), value.size() * int(sizeof(QChar)), SQLITE_TRANSIENT)
                != SQLITE_OK)
                return failure(sqlite3_extended_errcode(db));
        }
        QVector<NoteRecord> found;
        for (;;) {
            const int step = sqlite3_step(statement);
            if (step == SQLITE_DONE)
                break;
            if (step != SQLITE_ROW)
                return failure(sqlite3_extended_errcode(db));
            found.append(NoteRecord());
            NoteRecord &note = found.last();
            note.key = columnText(statement, 0);
            note.v1 = columnText(statement, 1);
            note.v2 = commonColumn(statement, 2);
            note.v3 = columnText(statement, 3);
            note.v4 = commonColumn(statement, 4);
            note.v5 = columnText(statement, 5);
            note.v6 = commonColumn(statement, 6);
            note.v7 = commonColumn(statement, 7);
            note.v8 = commonColumn(statement, 8);
            if (numbers)
                numbers->append(sqlite3_column_int64(statement, 9));
        }
        return NoteResult<QVector<NoteRecord>>::success(std::move(found));
    }

    // A column's value as text, as QSqlQuery's value(i).toString() gives it (every column of the
    // table takes its values as text; a blob's bytes are taken as UTF-8).
    static QString columnText(sqlite3_stmt *statement, int column)
    {
        const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        if (!bytes)
            return QString(); // NULL
        const int size = sqlite3_column_bytes(statement, column);
        return size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(bytes, size);
    }

    // A column that holds one of a few short values in nearly every note: compared as stored.
    static QString commonColumn(sqlite3_stmt *statement, int column)
    {
        const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        if (bytes) {
            if (const QString *common = commonTextOf(bytes, sqlite3_column_bytes(statement, column)))
                return *common;
        }
        return columnText(statement, column);
    }

    // The notes by their order numbers, then by key (as "ORDER BY CAST(V5 AS INTEGER), Key"), put
    // in place in the vector read (read as they lie, they are mostly in order already). The
    // numbers are put in order by their bits, sixteen at a time (stable, in time linear in the
    // number of notes; the digits all numbers share are skipped), and only notes of the same
    // number are compared, by key.
    static QVector<NoteRecord> inStoredOrder(QVector<NoteRecord> notes, const QVector<qint64> &numbers)
    {
        const auto before = [&notes, &numbers](int a, int b) {
            if (numbers.at(a) != numbers.at(b))
                return numbers.at(a) < numbers.at(b);
            return notes.at(a).key < notes.at(b).key;
        };
        QVector<int> order(notes.size());
        std::iota(order.begin(), order.end(), 0);
        if (!std::is_sorted(order.cbegin(), order.cend(), before)) {
            order = placesByNumber(numbers);
            for (int first = 0; first < order.size();) {
                int end = first + 1;
                while (end < order.size() && numbers.at(order.at(end)) == numbers.at(order.at(first)))
                    ++end;
                if (end - first > 1)
                    std::sort(order.begin() + first, order.begin() + end, before);
                first = end;
            }
            // Each cycle of the permutation: the note of place order[i] moves to place i.
            for (int i = 0; i < order.size(); ++i) {
                if (order.at(i) == i || order.at(i) < 0)
                    continue;
                NoteRecord first = std::move(notes[i]);
                int place = i;
                while (order.at(place) != i) {
                    const int from = order.at(place);
                    notes[place] = std::move(notes[from]);
                    order[place] = -1;
                    place = from;
                }
                notes[place] = std::move(first);
                order[place] = -1;
            }
        }
        // With room to spare: a note added to the list of every note then takes its place without
        // the whole list being moved to new memory on the GUI thread.
        if (notes.capacity() < notes.size() + notes.size() / 16 + 16)
            notes.reserve(notes.size() + notes.size() / 8 + 16);
        return notes;
    }

    // The places 0 … n-1 ordered by their numbers, places of the same number as they were.
    static QVector<int> placesByNumber(const QVector<qint64> &numbers)
    {
        const int n = numbers.size();
        // As unsigned, the sign's bit turned: negative numbers come first.
        std::vector<quint64> keys(static_cast<size_t>(n));
        quint64 differing = 0;
        for (int i = 0; i < n; ++i) {
            keys[size_t(i)] = quint64(numbers.at(i)) ^ (quint64(1) << 63);
            differing |= keys[size_t(i)] ^ keys.front();
        }
        QVector<int> order(n), other(n);
        std::iota(order.begin(), order.end(), 0);
        std::vector<int> counts(size_t(1) << 16);
        for (int shift = 0; shift < 64; shift += 16) {
            if (((differing >> shift) & 0xffff) == 0)
                continue; // every number has the same digit here
            std::fill(counts.begin(), counts.end(), 0);
            for (int i = 0; i < n; ++i)
                ++counts[(keys[size_t(i)] >> shift) & 0xffff];
            int place = 0;
            for (int &count : counts) {
                const int here = count;
                count = place;
                place += here;
            }
            for (int i = 0; i < n; ++i) {
                const int note = order.at(i);
                other[counts[(keys[size_t(note)] >> shift) & 0xffff]++] = note;
            }
            std::swap(order, other);
        }
        return order;
    }

    static NoteResult<QVariant> value(const Connection &c, const QString &sql)
    {
        QSqlQuery query(c.db());
        if (const auto failed = c.run(query, sql))
            return NoteResult<QVariant>::failure(*failed);
        return NoteResult<QVariant>::success(query.next() ? query.value(0) : QVariant());
    }
};

} // namespace

// --- the store's thread ----------------------------------------------------------------------------

// One thread that holds the connection and runs the operations in the order handed over. The
// queue is handed over under its lock, which the race checker sees.
class NoteStore::Worker
{
public:
    using Job = std::function<void(NoteConnection &)>;

    Worker()
        : m_thread([this] { run(); })
    {
    }
    // Makes every operation queued, then closes the connection and ends the thread.
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    void post(Job job)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_jobs.push_back(std::move(job));
            ++m_pending;
        }
        m_wake.notify_all();
    }

    bool waitIdle(int msecs)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const auto idle = [this] { return m_pending == 0; };
        if (msecs < 0) {
            m_idle.wait(lock, idle);
            return true;
        }
        return m_idle.wait_for(lock, std::chrono::milliseconds(msecs), idle);
    }

    int pending() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pending;
    }

    bool onOwnThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run()
    {
        NoteConnection connection;
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    break; // stopped, and nothing is left to do
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job(connection);
            job = nullptr; // what the job held goes before it counts as done
            {
                std::lock_guard<std::mutex> lock(m_lock);
                --m_pending;
            }
            m_idle.notify_all();
        }
        connection.close();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_wake; // with m_lock: a job came, or the stop
    std::condition_variable m_idle; // with m_lock: a job ended
    std::deque<Job> m_jobs;         // guarded by m_lock
    int m_pending = 0;              // guarded by m_lock: queued and running
    bool m_stop = false;            // guarded by m_lock
    std::thread m_thread;           // last: it starts once the rest is in place
};

// --- the store -------------------------------------------------------------------------------------

std::atomic<void (*)(NoteOperation)> NoteStore::beforeWorkForTests{nullptr};

NoteStore &NoteStore::instance()
{
    static NoteStore *store = nullptr;
    if (!store) {
        Q_ASSERT(QCoreApplication::instance());
        Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
        qRegisterMetaType<NoteError>();
        qRegisterMetaType<NoteOperation>();
        store = new NoteStore(QCoreApplication::instance());
        QObject::connect(store, &QObject::destroyed, [] { store = nullptr; });
    }
    return *store;
}

NoteStore::NoteStore(QObject *parent)
    : QObject(parent)
    , m_deliveries(new WakeQueue(this))
    , m_worker(new Worker)
{
}

NoteStore::~NoteStore()
{
    // Every operation queued is made; what they deliver goes with this object.
    m_worker.reset();
}

bool NoteStore::finish(int msecs)
{
    Q_ASSERT(!m_worker->onOwnThread());
    return m_worker->waitIdle(msecs);
}

int NoteStore::pending() const
{
    return m_worker->pending();
}

void NoteStore::setExtraConnectOptionsForTesting(const QString &options)
{
    g_extraOptions = options;
}

void NoteStore::announce(NoteOperation operation, const QString &key, const std::optional<NoteError> &failure)
{
    if (failure) {
        qCWarning(lcJotpad).noquote() << "note store:" << failure->text;
        emit failed(operation, *failure, key);
    } else if (operation != NoteOperation::Read) {
        emit succeeded(operation);
    }
}

template <class T, class Work>
void NoteStore::ask(NoteOperation operation, const QString &key, Work work, QObject *receiver, Done<T> done)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // What belongs to the asker: made, used and let go of on the GUI thread.
    struct Reply
    {
        QPointer<QObject> receiver;
        bool hasReceiver = false;
        Done<T> done;
    };
    auto reply = std::make_shared<Reply>();
    reply->receiver = receiver;
    reply->hasReceiver = receiver != nullptr;
    reply->done = std::move(done);
    m_worker->post([this, operation, key, work = std::move(work), reply](NoteConnection &c) mutable {
        if (auto seam = beforeWorkForTests.load())
            seam(operation);
        NoteResult<T> result = withFileCause(work(c), c.path);
        // The result travels in the delivery, as does the reply (the worker keeps no copy); the
        // page takes it over (a list of notes is moved, never copied).
        std::function<void()> delivery = [this, operation, key, reply = std::move(reply),
                                          result = std::move(result)]() mutable {
            const std::optional<NoteError> failure = result.ok() ? std::nullopt : std::optional<NoteError>(result.failure());
            if (reply->done && (!reply->hasReceiver || reply->receiver))
                reply->done(std::move(result));
            announce(operation, key, failure);
        };
        // To the GUI thread through the store's queue, which the race checker follows; the
        // store stands until its thread has ended, so its queue is here to post to.
        m_deliveries->post(std::move(delivery));
    });
}

template <class T, class Work>
NoteResult<T> NoteStore::call(Work work)
{
    Q_ASSERT(!m_worker->onOwnThread());
    struct Waiter
    {
        std::mutex lock;
        std::condition_variable ended;
        std::optional<NoteResult<T>> result; // guarded by lock
    };
    auto waiter = std::make_shared<Waiter>();
    m_worker->post([work = std::move(work), waiter](NoteConnection &c) mutable {
        if (auto seam = beforeWorkForTests.load())
            seam(NoteOperation::Read);
        NoteResult<T> result = withFileCause(work(c), c.path);
        std::lock_guard<std::mutex> lock(waiter->lock);
        waiter->result = std::move(result);
        waiter->ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(waiter->lock);
    waiter->ended.wait(lock, [&waiter] { return waiter->result.has_value(); });
    NoteResult<T> result = std::move(*waiter->result);
    if (QThread::currentThread() == thread() && !result.ok())
        announce(NoteOperation::Read, QString(), result.failure());
    return result;
}

void NoteStore::open(const QString &path, QObject *receiver, Done<void> done)
{
    m_path = QFileInfo(path).absoluteFilePath();
    m_openFailure.reset();
    m_keyNumberKnown = false;
    m_lastKeyNumber = 0;
    const QString own = QLatin1String(kConnectOptions);
    const QString options = g_extraOptions.isEmpty() ? own : own + QLatin1Char(';') + g_extraOptions;
    const QPointer<QObject> asker(receiver);
    const bool hasReceiver = receiver != nullptr;
    const int generation = ++m_openGeneration;
    ask<qint64>(
        NoteOperation::Open, QString(),
        [path = m_path, options](NoteConnection &c) { return NoteStoreStatements::open(c, path, options); }, this,
        Done<qint64>([this, asker, hasReceiver, generation, done = std::move(done)](const NoteResult<qint64> &opened) {
            // (An open asked after this one has replaced it.)
            if (generation == m_openGeneration) {
                if (opened)
                    keyNumbersRead(*opened);
                else
                    m_openFailure = opened.failure();
            }
            if (done && (!hasReceiver || asker))
                done(opened ? NoteResult<void>::success() : NoteResult<void>::failure(opened.failure()));
        }));
}

void NoteStore::keyNumbersRead(qint64 largest)
{
    m_lastKeyNumber = qMax(m_lastKeyNumber, largest);
    m_keyNumberKnown = true;
}

QString NoteStore::newNoteKey(const QDate &day)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_keyNumberKnown) {
        // Only when a note is made before the open has come back: the number the open read, taken
        // in its turn after the open. A store that did not open stores nothing, so the numbers
        // given go on from the last one given (and are asked again next time).
        // (-1: not open; no failure to tell, the open's own is.)
        const NoteResult<qint64> largest =
            call<qint64>([](NoteConnection &c) { return NoteResult<qint64>::success(c.open ? c.largestKeyNumber : -1); });
        if (largest && *largest >= 0)
            keyNumbersRead(*largest);
    }
    ++m_lastKeyNumber;
    return day.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("%1").arg(m_lastKeyNumber, kKeyNumberDigits, 10, QLatin1Char('0'));
}

void NoteStore::storeNote(const NoteRecord &note, QObject *receiver, Done<StoredNote> done)
{
    ask<StoredNote>(
        NoteOperation::Store, note.key, [note](NoteConnection &c) { return NoteStoreStatements::storeNote(c, note); },
        receiver, std::move(done));
}

void NoteStore::deleteNote(const QString &key, QObject *receiver, Done<void> done)
{
    ask<void>(
        NoteOperation::Delete, key, [key](NoteConnection &c) { return NoteStoreStatements::deleteNote(c, key); }, receiver,
        std::move(done));
}

void NoteStore::setNoteOrders(const QVector<NoteOrder> &orders, QObject *receiver, Done<void> done)
{
    ask<void>(
        NoteOperation::Order, QString(), [orders](NoteConnection &c) { return NoteStoreStatements::setNoteOrders(c, orders); },
        receiver, std::move(done));
}

void NoteStore::countNotes(const QString &day, QObject *receiver, Done<int> done)
{
    ask<int>(
        NoteOperation::Read, QString(),
        [day](NoteConnection &c) {
            const NoteResult<QVector<int>> counts = NoteStoreStatements::countDays(c, {day});
            return counts ? NoteResult<int>::success(counts->value(0)) : NoteResult<int>::failure(counts.failure());
        },
        receiver, std::move(done));
}

NoteResult<int> NoteStore::countNotes(const QString &day)
{
    const NoteResult<QVector<int>> counts = countDays({day});
    return counts ? NoteResult<int>::success(counts->value(0)) : NoteResult<int>::failure(counts.failure());
}

NoteResult<QVector<int>> NoteStore::countDays(const QStringList &days)
{
    return call<QVector<int>>([days](NoteConnection &c) { return NoteStoreStatements::countDays(c, days); });
}

NoteResult<QVector<NoteRecord>> NoteStore::dayNotes(const QString &day, const QString &kind)
{
    return call<QVector<NoteRecord>>([day, kind](NoteConnection &c) { return NoteStoreStatements::dayNotes(c, day, kind); });
}

NoteResult<QVector<NoteRecord>> NoteStore::findNotes(const NoteFilter &filter)
{
    return call<QVector<NoteRecord>>([filter](NoteConnection &c) { return NoteStoreStatements::findNotes(c, filter); });
}

void NoteStore::findNotes(const NoteFilter &filter, QObject *receiver, Done<QVector<NoteRecord>> done)
{
    ask<QVector<NoteRecord>>(
        NoteOperation::Read, QString(), [filter](NoteConnection &c) { return NoteStoreStatements::findNotes(c, filter); },
        receiver, std::move(done));
}

NoteResult<QVariant> NoteStore::valueForTesting(const QString &sql)
{
    return call<QVariant>([sql](NoteConnection &c) { return NoteStoreStatements::value(c, sql); });
}

} // namespace jotpad
