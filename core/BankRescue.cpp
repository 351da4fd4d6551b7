#include "core/BankRescue.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>
#include <limits>
#include <memory>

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

// Reading the damaged bank into the new one, then what its journal and the user's backup hold
// of what it no longer gives: one pass per kind of table, in one transaction of the new bank.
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
    // flagged deleted (as the merge keeps it). From the damaged bank every key read is kept as
    // given (set or not: what the bank gave is never overridden); from the backup only the
    // questions the damaged bank did not give are taken.
    bool questionTable(const QString &table) { return questionTable(m_from, table, false); }
    bool backupQuestionTable(Connection &backup, const QString &table) { return questionTable(backup, table, true); }

    // The journal's answers, notes and favourites (the last of each kind per question) onto the
    // questions of tQue the damaged bank did not give; an answer the backup holds with a later
    // time stays the backup's.
    bool journalAnswers()
    {
        const QString table = QStringLiteral("tQueLog");
        const QStringList present = m_from.columns(table);
        const QStringList wanted = {QStringLiteral("queId"), QStringLiteral("type"), QStringLiteral("userStatus"),
                                    QStringLiteral("userAnswer"), QStringLiteral("userTime"), QStringLiteral("userNote"),
                                    QStringLiteral("userFav")};
        QStringList columns;
        for (const QString &c : wanted) {
            if (contains(present, c))
                columns << c;
        }
        const int queId = indexOf(columns, QStringLiteral("queId"));
        if (queId < 0)
            return true;
        const int type = indexOf(columns, QStringLiteral("type"));
        const int status = indexOf(columns, QStringLiteral("userStatus"));
        const int answer = indexOf(columns, QStringLiteral("userAnswer"));
        const int time = indexOf(columns, QStringLiteral("userTime"));
        const int note = indexOf(columns, QStringLiteral("userNote"));
        const int fav = indexOf(columns, QStringLiteral("userFav"));
        struct Last {
            Row answer;
            Value note;
            Value fav;
            bool hasAnswer = false;
            bool hasNote = false;
            bool hasFav = false;
        };
        QMap<qint64, Last> last;
        const QSet<QByteArray> given = m_given.value(QStringLiteral("tQue"));
        bool skipped = false;
        bool writeFailed = false;
        scanRows(m_from.db(), table, columns, [&](qint64, const Row &row) {
            if (row.at(queId).type != SQLITE_INTEGER || given.contains(keyOf(row.at(queId))))
                return true;
            const QByteArray kind = type >= 0 ? row.at(type).bytes : QByteArray();
            Last &entry = last[row.at(queId).integer];
            if (kind == "004" && note >= 0) {
                entry.note = row.at(note);
                entry.hasNote = true;
            } else if (kind == "005" && fav >= 0) {
                entry.fav = row.at(fav);
                entry.hasFav = true;
            } else if (status >= 0 && answer >= 0 && time >= 0 && row.at(status).type != SQLITE_NULL) {
                entry.answer = {row.at(status), row.at(answer), row.at(time)};
                entry.hasAnswer = true;
            }
            return true;
        }, &skipped, &writeFailed);
        if (last.isEmpty())
            return true;
        const QStringList theirs = m_to.columns(QStringLiteral("tQue"));
        const bool answers = contains(theirs, QStringLiteral("userStatus")) && contains(theirs, QStringLiteral("userAnswer"))
            && contains(theirs, QStringLiteral("userTime"));
        Write setAnswer(m_to.db(), QStringLiteral("update tQue set userStatus = ?, userAnswer = ?, userTime = ? where queId = ?"));
        Write setNote(m_to.db(), QStringLiteral("update tQue set userNote = ? where queId = ?"));
        Write setFav(m_to.db(), QStringLiteral("update tQue set userFav = ? where queId = ?"));
        const QHash<QByteArray, QByteArray> backupTimes = m_backupTimes.value(QStringLiteral("tQue"));
        for (auto it = last.cbegin(); it != last.cend(); ++it) {
            Value key;
            key.type = SQLITE_INTEGER;
            key.integer = it.key();
            const QByteArray id = keyOf(key);
            int changed = 0;
            // A later answer of the backup stays (both times are stored as the same text form).
            const bool laterInBackup = backupTimes.contains(id) && it->hasAnswer
                && it->answer.at(2).bytes < backupTimes.value(id);
            if (it->hasAnswer && answers && !laterInBackup) {
                const int done = setAnswer.run(Row(it->answer) << key);
                if (done < 0)
                    return failed();
                changed += done;
            }
            if (it->hasNote && contains(theirs, QStringLiteral("userNote"))) {
                const int done = setNote.run({it->note, key});
                if (done < 0)
                    return failed();
                changed += done;
            }
            if (it->hasFav && contains(theirs, QStringLiteral("userFav"))) {
                const int done = setFav.run({it->fav, key});
                if (done < 0)
                    return failed();
                changed += done;
            }
            if (changed > 0 && !backupTimes.contains(id)) {
                ++m_outcome.rescued;
                ++m_outcome.fromJournal;
            }
        }
        return true;
    }

    // The columns of table that both banks have, in the order of the user's bank.
    QStringList commonColumns(const QString &table) { return commonColumns(m_from, table); }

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
        m_read[table] = rows.size();
        return replaceRows(table, common, rows, QStringLiteral("delete from %1").arg(quoted(table)), false);
    }

    // The rows of a table of the user's that the backup holds and the damaged bank did not
    // give (only where the damaged bank's table could not be read whole): where the damaged
    // bank gave none, the backup's replace the package's; else those whose key (column key)
    // the new bank does not hold yet are added.
    bool backupUserRows(Connection &backup, const QString &table, const QString &key)
    {
        if (m_read.value(table) > 0 && !m_incomplete.contains(table))
            return true;
        const QStringList common = commonColumns(backup, table);
        const int keyAt = indexOf(common, key);
        if (common.isEmpty() || keyAt < 0)
            return true;
        QVector<Row> rows;
        bool skipped = false;
        bool writeFailed = false;
        scanRows(backup.db(), table, common, [&](qint64, const Row &row) {
            rows << row;
            return true;
        }, &skipped, &writeFailed);
        if (m_read.value(table) == 0)
            return replaceRows(table, common, rows, QStringLiteral("delete from %1").arg(quoted(table)), true);
        if (table == QLatin1String("sysRegInfo"))
            return true; // the damaged bank gave the registered user
        QSet<QByteArray> held;
        {
            sqlite3_stmt *statement = nullptr;
            const QByteArray sql = QStringLiteral("select %1 from %2").arg(quoted(common.at(keyAt)), quoted(table)).toUtf8();
            if (sqlite3_prepare_v2(m_to.db(), sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW)
                    held.insert(keyOf(Value::of(statement, 0)));
            }
            sqlite3_finalize(statement);
        }
        QVector<Row> missing;
        for (const Row &row : qAsConst(rows)) {
            if (!held.contains(keyOf(row.at(keyAt))))
                missing << row;
        }
        return replaceRows(table, common, missing, QString(), true);
    }

    // The user's own settings among the package's.
    bool userSettings() { return userSettings(m_from, false); }
    // The user's settings the backup holds and the damaged bank did not give.
    bool backupSettings(Connection &backup)
    {
        if (!m_incomplete.contains(QStringLiteral("sysConfig")) && m_read.value(QStringLiteral("sysConfig")) > 0)
            return true;
        return userSettings(backup, true);
    }

    // The journal's serials go on above every serial the damaged bank (or the backup) handed out.
    bool journalSequence(Connection &source)
    {
        sqlite3_stmt *statement = nullptr;
        qint64 seq = -1;
        if (sqlite3_prepare_v2(source.db(), "select seq from sqlite_sequence where name = 'tQueLog'", -1, &statement, nullptr) == SQLITE_OK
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

    // Whether rows of the damaged bank's tables could not be read although the table held
    // some: a table whose scan skipped rows counts as whole when one of its indexes (each holds
    // an entry per row) still reads and counts no more rows than were read, or, for the
    // journal, when no serial was ever handed out (it never held a row).
    bool lostRows()
    {
        for (const QString &table : qAsConst(m_incomplete)) {
            if (!wholeByIndex(table) && !neverHeldRows(table))
                return true;
        }
        return false;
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
    // A key as one text: an integer by its digits, any other value by its bytes.
    static QByteArray keyOf(const Value &v)
    {
        if (v.type == SQLITE_INTEGER)
            return QByteArray::number(v.integer);
        if (v.type == SQLITE_FLOAT)
            return QByteArray::number(v.real, 'g', 17);
        return v.bytes;
    }
    QStringList commonColumns(Connection &source, const QString &table)
    {
        const QStringList theirs = m_to.columns(table);
        QStringList common;
        for (const QString &c : source.columns(table)) {
            if (contains(theirs, c))
                common << c;
        }
        return common;
    }
    bool questionTable(Connection &source, const QString &table, bool fromBackup)
    {
        const QStringList mine = source.columns(table);
        const QStringList theirs = m_to.columns(table);
        if (mine.isEmpty())
            return fromBackup ? true : lost();
        const QString key = mine.first();
        QStringList user;
        for (const QString &c : mine) {
            if (c.startsWith(QLatin1String("user"), Qt::CaseInsensitive) && contains(theirs, c))
                user << c;
        }
        if (!contains(theirs, key) || user.isEmpty())
            return fromBackup ? true : lost();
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
        const int time = indexOf(user, QStringLiteral("userTime"));
        Write insert(m_to.db(), QStringLiteral("insert into %1 (%2) values (%3)").arg(quoted(table), columnList(common), placeholders(common.size())));
        if (!update.isValid() || !insert.isValid())
            return failed();
        // A question's whole row, read again for a question the package lacks.
        const QByteArray whole = QStringLiteral("select %1 from %2 not indexed where rowid = ?").arg(columnList(common), quoted(table)).toUtf8();
        QStringList read = QStringList{key} + user;
        QSet<QByteArray> &given = m_given[table];
        QHash<QByteArray, QByteArray> &backupTimes = m_backupTimes[table];
        qint64 rowsRead = 0;
        const auto take = [&](qint64 rowid, const Row &row) {
            ++rowsRead;
            const QByteArray id = keyOf(row.first());
            if (fromBackup) {
                if (given.contains(id))
                    return true;
            } else {
                given.insert(id);
            }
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
                if (!readRow(source, whole, rowid, common.size(), &full)) {
                    if (!fromBackup)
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
            if (fromBackup) {
                ++m_outcome.fromBackup;
                backupTimes.insert(id, time >= 0 ? row.at(time + 1).bytes : QByteArray());
            } else {
                ++m_outcome.fromBank;
            }
            return true;
        };
        if (fromBackup) {
            bool skipped = false;
            bool writeFailed = false;
            scanRows(source.db(), table, read, take, &skipped, &writeFailed);
            return writeFailed ? failed() : true;
        }
        const bool ok = scan(table, read, take);
        m_read[table] = rowsRead;
        return ok;
    }
    bool userSettings(Connection &source, bool fromBackup)
    {
        const QString table = QStringLiteral("sysConfig");
        const QStringList common = commonColumns(source, table);
        const int key = indexOf(common, QStringLiteral("key"));
        if (key < 0)
            return fromBackup ? true : lost();
        QVector<Row> rows;
        QStringList found;
        qint64 rowsRead = 0;
        const auto take = [&](qint64, const Row &row) {
            ++rowsRead;
            const QString name = QString::fromUtf8(row.at(key).bytes);
            if (row.at(key).type == SQLITE_TEXT && SettingStore::userConfigKeys().contains(name)
                && !(fromBackup && m_settingsGiven.contains(name)) && !found.contains(name)) {
                rows << row;
                found << name;
            }
            return true;
        };
        if (fromBackup) {
            bool skipped = false;
            bool writeFailed = false;
            scanRows(source.db(), table, common, take, &skipped, &writeFailed);
        } else {
            if (!scan(table, common, take))
                return false;
            m_read[table] = rowsRead;
            m_settingsGiven = found;
        }
        if (rows.isEmpty())
            return true;
        QStringList names;
        for (const QString &name : qAsConst(found)) {
            QString text = name;
            names << QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        }
        return replaceRows(table, common, rows,
                           QStringLiteral("delete from %1 where %2 in (%3)").arg(quoted(table), quoted(common.at(key)), names.join(QLatin1Char(','))),
                           fromBackup);
    }
    bool wholeByIndex(const QString &table)
    {
        QStringList indexes;
        {
            sqlite3_stmt *statement = nullptr;
            const QByteArray sql = QStringLiteral("PRAGMA index_list(%1)").arg(quoted(table)).toUtf8();
            if (sqlite3_prepare_v2(m_from.db(), sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
                const int columns = sqlite3_column_count(statement);
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    // A partial index (its fifth column) holds only some rows.
                    if (columns >= 5 && sqlite3_column_int(statement, 4) != 0)
                        continue;
                    indexes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
                }
            }
            sqlite3_finalize(statement);
        }
        for (const QString &index : qAsConst(indexes)) {
            sqlite3_stmt *statement = nullptr;
            const QByteArray sql = QStringLiteral("select count(*) from %1 indexed by %2").arg(quoted(table), quoted(index)).toUtf8();
            qint64 count = -1;
            if (sqlite3_prepare_v2(m_from.db(), sql.constData(), -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW)
                count = sqlite3_column_int64(statement, 0);
            sqlite3_finalize(statement);
            if (count >= 0)
                return count <= m_read.value(table);
        }
        return false;
    }
    bool neverHeldRows(const QString &table)
    {
        if (table != QLatin1String("tQueLog") || m_read.value(table) > 0)
            return false;
        sqlite3_stmt *statement = nullptr;
        int code = sqlite3_prepare_v2(m_from.db(), "select seq from sqlite_sequence where name = 'tQueLog'", -1, &statement, nullptr);
        qint64 seq = 0;
        if (code == SQLITE_OK && (code = sqlite3_step(statement)) == SQLITE_ROW)
            seq = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return (code == SQLITE_ROW || code == SQLITE_DONE) && seq <= 0;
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
            m_incomplete.insert(table);
        if (writeFailed)
            return failed();
        return true;
    }
    bool readRow(Connection &source, const QByteArray &sql, qint64 rowid, int columns, Row *row)
    {
        sqlite3_stmt *statement = nullptr;
        bool ok = sqlite3_prepare_v2(source.db(), sql.constData(), -1, &statement, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_bind_int64(statement, 1, rowid) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW;
        for (int i = 0; ok && i < columns; ++i)
            *row << Value::of(statement, i);
        sqlite3_finalize(statement);
        return ok;
    }
    // clear (when not empty) runs first, where there are rows to put in.
    bool replaceRows(const QString &table, const QStringList &columns, const QVector<Row> &rows, const QString &clear,
                     bool fromBackup)
    {
        if (rows.isEmpty())
            return true;
        if (!clear.isEmpty() && !m_to.exec(clear))
            return failed();
        Write insert(m_to.db(), QStringLiteral("insert into %1 (%2) values (%3)").arg(quoted(table), columnList(columns), placeholders(columns.size())));
        for (const Row &row : rows) {
            if (insert.run(row) < 0)
                return failed();
            ++m_outcome.rescued;
            ++(fromBackup ? m_outcome.fromBackup : m_outcome.fromBank);
        }
        return true;
    }

    Connection &m_from;
    Connection &m_to;
    Outcome &m_outcome;
    bool m_writeFailed = false;
    QHash<QString, QSet<QByteArray>> m_given; // the keys the damaged bank gave, per question table
    QHash<QString, QHash<QByteArray, QByteArray>> m_backupTimes; // the backup's questions taken, with their time
    QHash<QString, qint64> m_read; // the rows read of each table of the damaged bank
    QSet<QString> m_incomplete; // the damaged bank's tables of which some rows did not read
    QStringList m_settingsGiven; // the user's settings the damaged bank gave
};
} // namespace

QString asideName(const QString &bank)
{
    return BankFiles::asideName(bank, QStringLiteral("damaged"));
}

Outcome rescue(const QString &bank, const QString &packageBank, const QString &target, const QString &backup)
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

    // 3. What can be read of the user's records, carried over in one transaction: the damaged
    //    bank's own first, then what its journal and the user's backup hold of what it no
    //    longer gives (never over what it gave).
    Connection from(aside, true);
    QStringList tables;
    const bool bankReads = from.isOpen() && from.tables(&tables);
    if (!bankReads) {
        qCWarning(lcCore).noquote() << QStringLiteral("BankRescue: schema unreadable") << from.error();
        outcome.schemaUnreadable = true;
        outcome.someLost = true;
    }
    // The backup only where it is of the package's subject: else its records would land on
    // other questions by their ids.
    std::unique_ptr<Connection> backupBank;
    QStringList backupTables;
    if (!backup.isEmpty() && QFileInfo(backup).isFile()) {
        if (checkSubject(backup, packageBank).isKnown()) {
            qCWarning(lcCore).noquote() << QStringLiteral("BankRescue: the backup is of another subject, not used");
        } else {
            backupBank.reset(new Connection(backup, true));
            if (!backupBank->isOpen() || !backupBank->tables(&backupTables)) {
                qCWarning(lcCore).noquote() << QStringLiteral("BankRescue: the backup does not read") << backupBank->error();
                backupBank.reset();
            }
        }
    }
    if (!bankReads && !backupBank) {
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
    const QStringList questionTables = SqliteClass::getSqliteClass()->questionTables();
    for (const QString &table : questionTables) {
        if (ok && tables.contains(table))
            ok = targetTables.contains(table) ? carry.questionTable(table) : (outcome.someLost = true);
    }
    for (const QString &table : kUserRowTables) {
        if (ok && tables.contains(table))
            ok = targetTables.contains(table) ? carry.userRows(table) : (outcome.someLost = true);
    }
    if (ok && tables.contains(QStringLiteral("sysConfig")) && targetTables.contains(QStringLiteral("sysConfig")))
        ok = carry.userSettings();
    if (backupBank) {
        for (const QString &table : questionTables) {
            if (ok && backupTables.contains(table) && targetTables.contains(table))
                ok = carry.backupQuestionTable(*backupBank, table);
        }
    }
    if (ok && tables.contains(QStringLiteral("tQueLog")) && targetTables.contains(QStringLiteral("tQue")))
        ok = carry.journalAnswers();
    if (backupBank) {
        const QList<QPair<QString, QString>> keyed = {{QStringLiteral("tQueLog"), QStringLiteral("lsh")},
                                                      {QStringLiteral("ConfigTable"), QStringLiteral("Key")},
                                                      {QStringLiteral("sysRegInfo"), QStringLiteral("id")}};
        for (const auto &table : keyed) {
            if (ok && backupTables.contains(table.first) && targetTables.contains(table.first))
                ok = carry.backupUserRows(*backupBank, table.first, table.second);
        }
        if (ok && backupTables.contains(QStringLiteral("sysConfig")) && targetTables.contains(QStringLiteral("sysConfig")))
            ok = carry.backupSettings(*backupBank);
    }
    if (ok && targetTables.contains(QStringLiteral("tQueLog"))) {
        if (tables.contains(QStringLiteral("tQueLog")))
            ok = carry.journalSequence(from);
        if (ok && backupBank && backupTables.contains(QStringLiteral("tQueLog")))
            ok = carry.journalSequence(*backupBank);
    }
    if (ok && bankReads && carry.lostRows())
        outcome.someLost = true;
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

FileFailure checkSubject(const QString &bank, const QString &packageBank, const QString &backup, bool *undecided)
{
    if (undecided)
        *undecided = false;
    Connection from(bank, true);
    Connection to(packageBank, true);
    if (!from.isOpen() || !to.isOpen())
        return {};
    const FileFailure other{FailureCause::OtherSubject, QFileInfo(bank).absoluteFilePath()};
    // 1. and 2. The subject's settings of the bank, else of the user's backup beside it.
    std::unique_ptr<Connection> backupBank;
    if (!backup.isEmpty() && QFileInfo(backup).isFile())
        backupBank.reset(new Connection(backup, true));
    for (Connection *source : {&from, backupBank.get()}) {
        if (!source || !source->isOpen())
            continue;
        for (const char *key : {"sysKeMu", "sysTypeISN"}) {
            const QString own = settingOf(*source, key);
            const QString package = settingOf(to, key);
            if (!own.isEmpty() && !package.isEmpty()) {
                if (own != package) {
                    qCWarning(lcCore).noquote() << "repair: the" << (source == &from ? "bank's" : "backup's") << key << own
                                                << "is not the package's" << package;
                    return other;
                }
                return {};
            }
        }
    }
    // 3. The folder the catalogue installed the subject into: "installnew_<code>".
    const QString folder = QFileInfo(QFileInfo(bank).absolutePath()).fileName();
    const QString prefix = QStringLiteral("installnew_");
    const QString packageCode = settingOf(to, "sysKeMu");
    if (folder.startsWith(prefix) && folder.size() > prefix.size() && !packageCode.isEmpty()) {
        if (folder.mid(prefix.size()) != packageCode) {
            qCWarning(lcCore).noquote() << "repair: the folder" << folder << "is not of the package's subject" << packageCode;
            return other;
        }
        return {};
    }
    // 4. Nothing says it: the questions the user kept (answered, favourites, notes; as far as
    // they read) must be the package's questions: their ids in it, and, where their texts read,
    // the same texts (another subject's questions may have the same ids).
    const bool texts = from.columns(QStringLiteral("tQue")).contains(QStringLiteral("queText"))
        && to.columns(QStringLiteral("tQue")).contains(QStringLiteral("queText"));
    sqlite3_stmt *answered = nullptr;
    sqlite3_stmt *inPackage = nullptr;
    int asked = 0;
    int found = 0;
    int compared = 0;
    int same = 0;
    const QByteArray kept = QStringLiteral("select queId%1 from tQue where ifnull(userStatus, '0') not in ('0', '') "
                                           "or ifnull(userFav, '0') not in ('0', '') or ifnull(userNote, '') <> '' limit 1000")
                                .arg(texts ? QStringLiteral(", queText") : QString())
                                .toUtf8();
    const QByteArray packaged = QStringLiteral("select %1 from tQue where queId = ?1").arg(texts ? QStringLiteral("queText") : QStringLiteral("1")).toUtf8();
    if (sqlite3_prepare_v2(from.db(), kept.constData(), -1, &answered, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(to.db(), packaged.constData(), -1, &inPackage, nullptr) == SQLITE_OK) {
        while (sqlite3_step(answered) == SQLITE_ROW) {
            sqlite3_reset(inPackage);
            sqlite3_bind_int64(inPackage, 1, sqlite3_column_int64(answered, 0));
            const int code = sqlite3_step(inPackage);
            // A question the other bank cannot read (a damaged page there) tells nothing.
            if (code != SQLITE_ROW && code != SQLITE_DONE)
                continue;
            ++asked;
            if (code != SQLITE_ROW)
                continue;
            ++found;
            if (texts && sqlite3_column_type(answered, 1) != SQLITE_NULL) {
                ++compared;
                const QByteArray own(static_cast<const char *>(sqlite3_column_blob(answered, 1)), sqlite3_column_bytes(answered, 1));
                const QByteArray package(static_cast<const char *>(sqlite3_column_blob(inPackage, 0)), sqlite3_column_bytes(inPackage, 0));
                same += own == package ? 1 : 0;
            }
        }
    }
    sqlite3_finalize(answered);
    sqlite3_finalize(inPackage);
    if (asked > 0 && found * 2 < asked) {
        qCWarning(lcCore).noquote() << "repair: only" << found << "of" << asked << "answered questions are in the package";
        return other;
    }
    if (compared > 0 && same * 2 < compared) {
        qCWarning(lcCore).noquote() << "repair: only" << same << "of" << compared << "answered questions have the package's text";
        return other;
    }
    // The user's questions read, but nothing could be compared but their ids: the user is
    // asked. (Where none read, none can land on another subject's questions.)
    if (undecided && asked > 0 && compared == 0)
        *undecided = true;
    return {};
}

QString subjectTitle(const QString &bank)
{
    Connection connection(bank, true);
    if (!connection.isOpen())
        return QString();
    QString title;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(connection.db(), "select memo from sysConfig where key = 'sysTypeISN'", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        title = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))).trimmed();
    sqlite3_finalize(statement);
    return title;
}

QString describe(const Outcome &outcome)
{
    const QString kept = QDir::toNativeSeparators(outcome.keptAt);
    if (outcome.schemaUnreadable && outcome.rescued == 0)
        return QStringLiteral("题库文件已损坏，没有能读出的学习记录，已换上数据包中的新题库；损坏的题库另存为%1。").arg(kept);
    if (outcome.schemaUnreadable)
        return QStringLiteral("题库文件已损坏，其中的学习记录无法读出；已从数据备份救回%1条学习记录，备份之后的记录已丢失；"
                              "损坏的题库另存为%2。")
            .arg(outcome.rescued)
            .arg(kept);
    // Where the journal or the backup gave some, how many came from where.
    QString sources;
    if (outcome.fromJournal > 0 || outcome.fromBackup > 0) {
        QStringList parts;
        if (outcome.fromBank > 0)
            parts << QStringLiteral("损坏的题库中%1条").arg(outcome.fromBank);
        if (outcome.fromJournal > 0)
            parts << QStringLiteral("做题记录中%1条").arg(outcome.fromJournal);
        if (outcome.fromBackup > 0)
            parts << QStringLiteral("数据备份中%1条").arg(outcome.fromBackup);
        sources = QStringLiteral("（") + parts.join(QStringLiteral("，")) + QStringLiteral("）");
    }
    if (outcome.someLost)
        return QStringLiteral("题库文件已损坏，已救回%1条学习记录%2，部分记录无法读出已丢失；损坏的题库另存为%3。")
            .arg(outcome.rescued)
            .arg(sources, kept);
    if (outcome.rescued == 0)
        return QStringLiteral("题库文件已损坏，其中没有需要救回的学习记录；损坏的题库另存为%1。").arg(kept);
    return QStringLiteral("题库文件已损坏，已救回全部%1条学习记录%2；损坏的题库另存为%3。").arg(outcome.rescued).arg(sources, kept);
}

} // namespace BankRescue
