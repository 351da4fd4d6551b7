#include "core/BankRescue.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVector>

#include <functional>
#include <limits>

#include <sqlcipher/sqlite3.h>

#include "platform/DurableFile.h"
#include "core/FailureCause.h"
#include "core/SqliteClass.h"
#include "core/Logging.h"
#include "core/SettingStore.h"

namespace BankRescue {

namespace {
// The tables whose rows are all the user's: the answer journal, the learning records and exam
// date, the registered user.
const QStringList kUserRowTables = {QStringLiteral("tQueLog"), QStringLiteral("ConfigTable"),
                                    QStringLiteral("sysRegInfo")};

// One value as stored, its bytes kept as they are (a text is never decoded and encoded again).
struct Value {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;

    static Value of(sqlite3_stmt *statement, int column)
    {
        Value v;
        v.type = sqlite3_column_type(statement, column);
        switch (v.type) {
        case SQLITE_INTEGER:
            v.integer = sqlite3_column_int64(statement, column);
            break;
        case SQLITE_FLOAT:
            v.real = sqlite3_column_double(statement, column);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void *data = v.type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_column_text(statement, column))
                                                     : sqlite3_column_blob(statement, column);
            v.bytes = QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(statement, column));
            break;
        }
        default:
            break;
        }
        return v;
    }
    int bind(sqlite3_stmt *statement, int index) const
    {
        switch (type) {
        case SQLITE_INTEGER:
            return sqlite3_bind_int64(statement, index, integer);
        case SQLITE_FLOAT:
            return sqlite3_bind_double(statement, index, real);
        case SQLITE_TEXT:
            return sqlite3_bind_text(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        case SQLITE_BLOB:
            return sqlite3_bind_blob(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        default:
            return sqlite3_bind_null(statement, index);
        }
    }
    // Something the user did: a value that is not empty and not the column's "0" of nothing.
    bool isSet() const
    {
        if (type == SQLITE_NULL)
            return false;
        if (type == SQLITE_INTEGER)
            return integer != 0;
        if (type == SQLITE_FLOAT)
            return real != 0;
        return !bytes.isEmpty() && bytes != "0";
    }
};
using Row = QVector<Value>;

QString quoted(const QString &identifier)
{
    QString text = identifier;
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString columnList(const QStringList &columns)
{
    QStringList names;
    for (const QString &c : columns)
        names << quoted(c);
    return names.join(QLatin1Char(','));
}

// A connection of its own to a bank file, closed when it goes.
class Connection
{
public:
    Connection(const QString &path, bool readOnly)
        : m_path(path)
    {
        const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        const QByteArray secret = SqliteClass::bankKey().toUtf8();
        if (!secret.isEmpty())
            sqlite3_key(m_db, secret.constData(), secret.size());
    }
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    sqlite3 *db() const { return m_db; }
    bool isOpen() const { return m_db != nullptr; }
    QString error() const
    {
        return QStringLiteral("[%1]:%2").arg(m_path, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("打开失败"));
    }
    bool exec(const QString &statement)
    {
        return sqlite3_exec(m_db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The tables of the schema; false when the schema cannot be read.
    bool tables(QStringList *names)
    {
        sqlite3_stmt *statement = nullptr;
        int code = sqlite3_prepare_v2(m_db, "select name from sqlite_master where type = 'table'", -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            while ((code = sqlite3_step(statement)) == SQLITE_ROW)
                *names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        return code == SQLITE_DONE;
    }
    QStringList columns(const QString &table)
    {
        QStringList names;
        sqlite3_stmt *statement = nullptr;
        const QByteArray sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
        }
        sqlite3_finalize(statement);
        return names;
    }

private:
    QString m_path;
    sqlite3 *m_db = nullptr;
};

// Reads the rows of a table in rowid order, each with the columns named, handing each that can
// be read to take. Where a step fails (a page that cannot be read), the next row that can be
// read is sought: forward in growing strides from the first row not read until a read starts
// again, then back by halves to the first rowid from which it does, so the rows of a damaged
// page are all that is skipped (where two damaged stretches lie within one stride, the rows
// between them go too). False when the table cannot be read at all; *skipped set when any row
// was skipped.
bool scanRows(sqlite3 *db, const QString &table, const QStringList &columns,
              const std::function<bool(qint64 rowid, const Row &row)> &take, bool *skipped, bool *writeFailed)
{
    const QByteArray sql = QStringLiteral("select rowid, %1 from %2 not indexed where rowid >= ?1 order by rowid")
                               .arg(columnList(columns), quoted(table))
                               .toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        *skipped = true;
        return false;
    }
    const qint64 kMin = std::numeric_limits<qint64>::min();
    const qint64 kMax = std::numeric_limits<qint64>::max();
    auto start = [&](qint64 from) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, from);
        return sqlite3_step(statement);
    };
    auto readable = [&](qint64 from) {
        const int code = start(from);
        return code == SQLITE_ROW || code == SQLITE_DONE;
    };
    qint64 from = kMin;
    int code = start(from);
    for (;;) {
        bool any = false;
        qint64 last = 0;
        while (code == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(statement, 0);
            Row row;
            row.reserve(columns.size());
            for (int i = 0; i < columns.size(); ++i)
                row << Value::of(statement, i + 1);
            if (!take(rowid, row)) {
                *writeFailed = true;
                sqlite3_finalize(statement);
                return true;
            }
            any = true;
            last = rowid;
            code = sqlite3_step(statement);
        }
        if (code == SQLITE_DONE)
            break;
        *skipped = true;
        if (any && last == kMax)
            break;
        const qint64 resume = any ? last + 1 : from; // the first rowid not read
        if (any && readable(resume)) {
            from = resume;
            code = start(from);
            continue;
        }
        // resume cannot be read: forward until a read starts again...
        qint64 failing = resume;
        qint64 stride = 1;
        qint64 found = failing;
        bool again = false;
        while (failing <= kMax - stride) {
            const qint64 next = failing + stride;
            if (readable(next)) {
                found = next;
                again = true;
                break;
            }
            failing = next;
            stride = stride > kMax / 2 ? stride : stride * 2;
        }
        if (!again)
            break;
        // ...and back to the first rowid from which it does.
        while (quint64(found) - quint64(failing) > 1) {
            const qint64 middle = qint64(quint64(failing) + (quint64(found) - quint64(failing)) / 2);
            if (readable(middle))
                found = middle;
            else
                failing = middle;
        }
        from = found;
        code = start(from);
    }
    sqlite3_finalize(statement);
    return true;
}

// A statement on the new bank, prepared once, run once per row.
class Write
{
public:
    Write(sqlite3 *db, const QString &statement)
    {
        const QByteArray sql = statement.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Write() { sqlite3_finalize(m_statement); }
    Write(const Write &) = delete;
    Write &operator=(const Write &) = delete;
    bool isValid() const { return m_statement != nullptr; }
    // Binds the values in order and runs it; the rows it changed, -1 on failure.
    int run(const QVector<Value> &values)
    {
        if (!m_statement)
            return -1;
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        for (int i = 0; i < values.size(); ++i)
            values.at(i).bind(m_statement, i + 1);
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            return -1;
        return sqlite3_changes(sqlite3_db_handle(m_statement));
    }

private:
    sqlite3_stmt *m_statement = nullptr;
};

QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// Reading the damaged bank into the new one: one pass per kind of table, in one transaction of
// the new bank.
class Carrier
{
public:
    Carrier(Connection &from, Connection &to, Outcome &outcome)
        : m_from(from)
        , m_to(to)
        , m_outcome(outcome)
    {
    }

    // The user's columns of a question table: a row's values go onto the new bank's question
    // of the same key (its first column); a question the package no longer has keeps its row,
    // flagged deleted (as the merge keeps it).
    bool questionTable(const QString &table)
    {
        const QStringList mine = m_from.columns(table);
        const QStringList theirs = m_to.columns(table);
        if (mine.isEmpty())
            return lost();
        const QString key = mine.first();
        QStringList user;
        for (const QString &c : mine) {
            if (c.startsWith(QLatin1String("user"), Qt::CaseInsensitive) && contains(theirs, c))
                user << c;
        }
        if (!contains(theirs, key) || user.isEmpty())
            return lost();
        QStringList sets;
        for (const QString &c : qAsConst(user))
            sets << quoted(c) + QStringLiteral(" = ?");
        Write update(m_to.db(), QStringLiteral("update %1 set %2 where %3 = ?").arg(quoted(table), sets.join(QLatin1Char(',')), quoted(key)));
        QStringList common;
        for (const QString &c : mine) {
            if (contains(theirs, c))
                common << c;
        }
        const int flag = indexOf(common, QStringLiteral("IsDel"));
        Write insert(m_to.db(), QStringLiteral("insert into %1 (%2) values (%3)").arg(quoted(table), columnList(common), placeholders(common.size())));
        if (!update.isValid() || !insert.isValid())
            return failed();
        // A question's whole row, read again for a question the package lacks.
        const QByteArray whole = QStringLiteral("select %1 from %2 not indexed where rowid = ?").arg(columnList(common), quoted(table)).toUtf8();
        QStringList read = QStringList{key} + user;
        return scan(table, read, [&](qint64 rowid, const Row &row) {
            bool set = false;
            for (int i = 1; i < row.size(); ++i)
                set = set || row.at(i).isSet();
            if (!set)
                return true;
            Row values = row.mid(1);
            values << row.first();
            const int changed = update.run(values);
            if (changed < 0)
                return false;
            if (changed == 0) {
                Row full;
                if (!readRow(whole, rowid, common.size(), &full)) {
                    m_outcome.someLost = true;
                    return true;
                }
                if (flag >= 0) {
                    full[flag] = Value();
                    full[flag].type = SQLITE_TEXT;
                    full[flag].bytes = "1";
                }
                if (insert.run(full) < 0)
                    return false;
            }
            ++m_outcome.rescued;
            return true;
        });
    }

    // The columns of table that both banks have, in the order of the user's bank.
    QStringList commonColumns(const QString &table)
    {
        const QStringList theirs = m_to.columns(table);
        QStringList common;
        for (const QString &c : m_from.columns(table)) {
            if (contains(theirs, c))
                common << c;
        }
        return common;
    }

    // A table whose rows are all the user's: the rows read replace the package's (which stay
    // when none could be read).
    bool userRows(const QString &table)
    {
        const QStringList common = commonColumns(table);
        if (common.isEmpty())
            return lost();
        QVector<Row> rows;
        if (!scan(table, common, [&](qint64, const Row &row) {
                rows << row;
                return true;
            }))
            return false;
        return replaceRows(table, common, rows, QStringLiteral("delete from %1").arg(quoted(table)));
    }

    // The user's own settings among the package's.
    bool userSettings()
    {
        const QString table = QStringLiteral("sysConfig");
        const QStringList common = commonColumns(table);
        const int key = indexOf(common, QStringLiteral("key"));
        if (key < 0)
            return lost();
        QVector<Row> rows;
        QStringList found;
        if (!scan(table, common, [&](qint64, const Row &row) {
                const QString name = QString::fromUtf8(row.at(key).bytes);
                if (row.at(key).type == SQLITE_TEXT && SettingStore::userConfigKeys().contains(name)) {
                    rows << row;
                    found << name;
                }
                return true;
            }))
            return false;
        if (rows.isEmpty())
            return true;
        QStringList names;
        for (const QString &name : qAsConst(found)) {
            QString text = name;
            names << QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        }
        return replaceRows(table, common, rows,
                           QStringLiteral("delete from %1 where %2 in (%3)").arg(quoted(table), quoted(common.at(key)), names.join(QLatin1Char(','))));
    }

    // The journal's serials go on above every serial the damaged bank handed out.
    bool journalSequence()
    {
        sqlite3_stmt *statement = nullptr;
        qint64 seq = -1;
        if (sqlite3_prepare_v2(m_from.db(), "select seq from sqlite_sequence where name = 'tQueLog'", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            seq = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        if (seq < 0)
            return true;
        Value v;
        v.type = SQLITE_INTEGER;
        v.integer = seq;
        Write raise(m_to.db(), QStringLiteral("update sqlite_sequence set seq = ? where name = 'tQueLog' and seq < ?1"));
        return raise.run({v}) >= 0;
    }

    bool writeFailed() const { return m_writeFailed; }

private:
    static bool contains(const QStringList &names, const QString &name) { return indexOf(names, name) >= 0; }
    static int indexOf(const QStringList &names, const QString &name)
    {
        for (int i = 0; i < names.size(); ++i) {
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    bool lost()
    {
        m_outcome.someLost = true;
        return true;
    }
    bool failed()
    {
        m_writeFailed = true;
        return false;
    }
    bool scan(const QString &table, const QStringList &columns, const std::function<bool(qint64, const Row &)> &take)
    {
        bool skipped = false;
        bool writeFailed = false;
        scanRows(m_from.db(), table, columns, take, &skipped, &writeFailed);
        if (skipped)
            m_outcome.someLost = true;
        if (writeFailed)
            return failed();
        return true;
    }
    bool readRow(const QByteArray &sql, qint64 rowid, int columns, Row *row)
    {
        sqlite3_stmt *statement = nullptr;
        bool ok = sqlite3_prepare_v2(m_from.db(), sql.constData(), -1, &statement, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_bind_int64(statement, 1, rowid) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW;
        for (int i = 0; ok && i < columns; ++i)
            *row << Value::of(statement, i);
        sqlite3_finalize(statement);
        return ok;
    }
    bool replaceRows(const QString &table, const QStringList &columns, const QVector<Row> &rows, const QString &clear)
    {
        if (rows.isEmpty())
            return true;
        if (!m_to.exec(clear))
            return failed();
        Write insert(m_to.db(), QStringLiteral("insert into %1 (%2) values (%3)").arg(quoted(table), columnList(columns), placeholders(columns.size())));
        for (const Row &row : rows) {
            if (insert.run(row) < 0)
                return failed();
            ++m_outcome.rescued;
        }
        return true;
    }

    Connection &m_from;
    Connection &m_to;
    Outcome &m_outcome;
    bool m_writeFailed = false;
};
} // namespace

QString asideName(const QString &bank)
{
    return BankFiles::asideName(bank, QStringLiteral("damaged"));
}

Outcome rescue(const QString &bank, const QString &packageBank, const QString &target)
{
    Outcome outcome;
    auto fail = [&](BankFileResult result, const QString &error, const FileFailure &why) {
        outcome.result = result;
        outcome.error = error; // a full disk names the folder
        outcome.why = why;
        qCWarning(lcCore).noquote() << QStringLiteral("BankRescue:") << error;
        return outcome;
    };
    // 1. The damaged bank as it is, kept aside: it is what every record comes from, and it stays.
    const QString aside = asideName(bank);
    const BankFileOutcome copied = BankFiles::copyBankAsIs(bank, aside);
    if (!copied)
        return fail(copied.result, copied.error, {copied.cause, copied.place});
    outcome.keptAt = aside;
    outcome.state = copied.copied;

    // 2. The package's bank as the new bank.
    QFile::remove(target + QStringLiteral("-journal"));
    const BankFileOutcome replaced = BankFiles::copyFileReplacing(packageBank, target);
    if (!replaced)
        return fail(replaced.result, replaced.error, {replaced.cause, replaced.place});

    // 3. What can be read of the user's records, carried over in one transaction.
    Connection from(aside, true);
    QStringList tables;
    if (!from.isOpen() || !from.tables(&tables)) {
        qCWarning(lcCore).noquote() << QStringLiteral("BankRescue: schema unreadable") << from.error();
        outcome.schemaUnreadable = true;
        outcome.someLost = true;
        outcome.result = BankFileResult::Done;
        return outcome;
    }
    Connection to(target, false);
    if (!to.isOpen() || !to.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        const BankError::Kind kind = to.isOpen() ? BankError::kindOf(sqlite3_extended_errcode(to.db())) : BankError::Kind::Other;
        const QString folder = QFileInfo(target).absolutePath();
        if (kind == BankError::Kind::DiskFull)
            return fail(BankFileResult::DiskFull, DurableFile::diskFullMessage(folder), {FailureCause::DiskFull, folder});
        FileFailure why = FailureCauses::ofWrite(target);
        return fail(BankFileResult::Failed, to.error(), why);
    }
    QStringList targetTables;
    to.tables(&targetTables);
    Carrier carry(from, to, outcome);
    bool ok = true;
    for (const QString &table : SqliteClass::getSqliteClass()->questionTables()) {
        if (ok && tables.contains(table))
            ok = targetTables.contains(table) ? carry.questionTable(table) : (outcome.someLost = true);
    }
    for (const QString &table : kUserRowTables) {
        if (ok && tables.contains(table))
            ok = targetTables.contains(table) ? carry.userRows(table) : (outcome.someLost = true);
    }
    if (ok && tables.contains(QStringLiteral("sysConfig")) && targetTables.contains(QStringLiteral("sysConfig")))
        ok = carry.userSettings();
    if (ok && tables.contains(QStringLiteral("tQueLog")) && targetTables.contains(QStringLiteral("tQueLog")))
        ok = carry.journalSequence();
    if (!ok || !to.exec(QStringLiteral("COMMIT"))) {
        const QString why = to.error();
        const BankError::Kind kind = BankError::kindOf(sqlite3_extended_errcode(to.db()));
        to.exec(QStringLiteral("ROLLBACK"));
        const QString folder = QFileInfo(target).absolutePath();
        qCWarning(lcCore).noquote() << QStringLiteral("BankRescue: the records were not written:") << why;
        if (kind == BankError::Kind::DiskFull)
            return fail(BankFileResult::DiskFull, DurableFile::diskFullMessage(folder), {FailureCause::DiskFull, folder});
        if (kind == BankError::Kind::ReadOnly || kind == BankError::Kind::CannotOpen) {
            // The journal (or the file) could not be written: the folder says why.
            FileFailure cause = FailureCauses::ofWrite(target);
            if (!cause.isKnown())
                cause = {FailureCause::Unknown, folder};
            return fail(BankFileResult::NotWritable, DurableFile::folderWriteMessage(folder), cause);
        }
        return fail(BankFileResult::Failed, why, {FailureCause::Unknown, folder});
    }
    outcome.result = BankFileResult::Done;
    return outcome;
}

namespace {
// The value of a sysConfig key of the bank open on connection, empty when it cannot be read.
QString settingOf(Connection &connection, const char *key)
{
    QString value;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection.db(), "select value from sysConfig where key = ?1", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_bind_text(statement, 1, key, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))).trimmed();
    sqlite3_finalize(statement);
    return value;
}
} // namespace

FileFailure checkSubject(const QString &bank, const QString &packageBank)
{
    Connection from(bank, true);
    Connection to(packageBank, true);
    if (!from.isOpen() || !to.isOpen())
        return {};
    const FileFailure other{FailureCause::OtherSubject, QFileInfo(bank).absoluteFilePath()};
    for (const char *key : {"sysKeMu", "sysTypeISN"}) {
        const QString own = settingOf(from, key);
        const QString package = settingOf(to, key);
        if (!own.isEmpty() && !package.isEmpty()) {
            if (own != package) {
                qCWarning(lcCore).noquote() << "repair: the bank's" << key << own << "is not the package's" << package;
                return other;
            }
            return {};
        }
    }
    // Neither says it: the questions the user answered (as far as they read) must be the
    // package's questions.
    sqlite3_stmt *answered = nullptr;
    sqlite3_stmt *inPackage = nullptr;
    int asked = 0;
    int found = 0;
    if (sqlite3_prepare_v2(from.db(),
                           "select queId from tQue where ifnull(userStatus, '0') not in ('0', '') "
                           "or ifnull(userFav, '0') not in ('0', '') or ifnull(userNote, '') <> '' limit 1000",
                           -1, &answered, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(to.db(), "select 1 from tQue where queId = ?1", -1, &inPackage, nullptr) == SQLITE_OK) {
        while (sqlite3_step(answered) == SQLITE_ROW) {
            ++asked;
            sqlite3_reset(inPackage);
            sqlite3_bind_int64(inPackage, 1, sqlite3_column_int64(answered, 0));
            if (sqlite3_step(inPackage) == SQLITE_ROW)
                ++found;
        }
    }
    sqlite3_finalize(answered);
    sqlite3_finalize(inPackage);
    if (asked > 0 && found * 2 < asked) {
        qCWarning(lcCore).noquote() << "repair: only" << found << "of" << asked << "answered questions are in the package";
        return other;
    }
    return {};
}

QString describe(const Outcome &outcome)
{
    const QString kept = QDir::toNativeSeparators(outcome.keptAt);
    if (outcome.schemaUnreadable)
        return QStringLiteral("题库文件已损坏，没有能读出的学习记录，已换上数据包中的新题库；损坏的题库另存为%1.").arg(kept);
    if (outcome.someLost)
        return QStringLiteral("题库文件已损坏，已救回%1条学习记录，部分记录无法读出已丢失；损坏的题库另存为%2.")
            .arg(outcome.rescued)
            .arg(kept);
    if (outcome.rescued == 0)
        return QStringLiteral("题库文件已损坏，其中没有需要救回的学习记录；损坏的题库另存为%1.").arg(kept);
    return QStringLiteral("题库文件已损坏，已救回全部%1条学习记录；损坏的题库另存为%2.").arg(outcome.rescued).arg(kept);
}

} // namespace BankRescue
