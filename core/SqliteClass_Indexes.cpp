// Indexes the statements of the data layer rely on. A bank arrives with its tables only;
// looking options up by question, questions by group and groups by chapter would then scan
// whole tables. The user's bank (opened as a folder, read-write) gets the missing ones once.
//
// They are not made inside the open: on a large bank they take seconds (175,000 questions:
// about five seconds of CPU), and the window would wait for them. The open leaves them to
// missingIndexes() and buildIndex(), one index at a time, which the program runs on the bank
// writer after its window is up (core/IndexBuild.h). Each index is made in a transaction of its
// own: a build cut off by a crash or a power cut leaves the journal that the next open plays
// back, so the bank is as before that index and the next start makes it again.

#include "core/SqliteClass.h"

#include <QDebug>
#include <QSqlDriver>

#include <sqlcipher/sqlite3.h>

#include "core/KSQLiteCipherDriver.h"

namespace {
struct WantedIndex {
    const char *name;
    const char *table;
    const char *columns; // the first one decides whether an index is already there
};

// In the order they are built: what the pages read first comes first (the chapter tree, the
// groups and questions of a section, the options of a question), then the home page's counts
// and learning record, the reports, the test sites and the paper banks.
const WantedIndex kIndexes[] = {
    {"sd_tCate_faId", "tCate", "faId, ord"},
    {"sd_tCateList_cateId", "tCateList", "cateId, ord"},
    {"sd_tQue_cateListId", "tQue", "cateListId, ord"},
    {"sd_tQueOpt_queId", "tQueOpt", "queId"},
    // The answer counts of the bank home page, read from the index alone.
    {"sd_tQue_userStatus", "tQue", "userStatus, IsDel"},
    // The chapters answered most recently (the home page's learning record), newest first
    // without grouping every answered question.
    {"sd_tQue_userTime", "tQue", "userTime"},
    // Learning records: a report's HTML lies before its serial in the row, so without this
    // index every listing and every new serial reads through all stored reports.
    {"sd_ConfigTable_V2", "ConfigTable", "V2, V5"},
    {"sd_kTagsQue_tId", "kTagsQue", "tId"},
    {"sd_ytQueOpt_queId", "ytQueOpt", "queId"},
    {"sd_ytQue_cateListId", "ytQue", "cateListId, ord"},
    {"sd_ytCateList_cateId", "ytCateList", "cateId"},
    {"sd_mjQueOpt_queId", "mjQueOpt", "queId"},
    {"sd_mjQue_cateListId", "mjQue", "cateListId, ord"},
    {"sd_mjCateList_cateId", "mjCateList", "cateId"},
    {"sd_vtQueOpt_queId", "vtQueOpt", "queId"},
    {"sd_vtQue_cateListId", "vtQue", "cateListId, ord"},
    {"sd_vtCateList_cateId", "vtCateList", "cateId"},
};

const WantedIndex *wantedNamed(const QString &name)
{
    for (const WantedIndex &wanted : kIndexes) {
        if (name == QLatin1String(wanted.name))
            return &wanted;
    }
    return nullptr;
}

QString firstColumn(const WantedIndex &wanted)
{
    return QString::fromLatin1(wanted.columns).section(QLatin1Char(','), 0, 0).trimmed();
}
} // namespace

bool SqliteClass::takesIndexes()
{
    if (!m_userBank || !m_db.isOpen())
        return false;
    sqlite3 *access = m_driver->connection();
    return access && sqlite3_db_readonly(access, "main") == 0;
}

BankResult<bool> SqliteClass::tableExists(const QString &table)
{
    BankResult<BankStatement> q = runStatement(
        QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"), {table}, false);
    if (!q)
        return q.bankError();
    const bool exists = q->next() && q->value(0).toInt() > 0;
    if (const BankResult<> ended = q->end(); !ended)
        return ended.bankError();
    return BankResult<bool>(exists);
}

BankResult<bool> SqliteClass::hasIndexOn(const QString &table, const QString &column)
{
    // Table and index names come from the bank's own schema, quoted as identifiers; PRAGMAs
    // take no bound values. Prepared for one use (a PRAGMA is never kept).
    QStringList names;
    {
        const QString quotedTable = m_db.driver()->escapeIdentifier(table, QSqlDriver::TableName);
        BankResult<BankStatement> q = runStatement(QStringLiteral("PRAGMA index_list(%1)").arg(quotedTable), {}, false);
        if (!q)
            return q.bankError();
        while (q->next())
            names << q->value(1).toString();
        if (const BankResult<> ended = q->end(); !ended)
            return ended.bankError();
    }
    for (const QString &name : qAsConst(names)) {
        const QString quoted = m_db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
        BankResult<BankStatement> info = runStatement(QStringLiteral("PRAGMA index_info(%1)").arg(quoted), {}, false);
        if (!info)
            return info.bankError();
        bool present = false;
        while (info->next()) {
            if (info->value(0).toInt() == 0 && info->value(2).toString().compare(column, Qt::CaseInsensitive) == 0)
                present = true;
        }
        if (const BankResult<> ended = info->end(); !ended)
            return ended.bankError();
        if (present)
            return BankResult<bool>(true);
    }
    return BankResult<bool>(false);
}

BankResult<QStringList> SqliteClass::missingIndexes()
{
    SqlLock lock(this);
    QStringList missing;
    if (!takesIndexes())
        return missing;
    for (const WantedIndex &wanted : kIndexes) {
        const BankResult<bool> exists = tableExists(QString::fromLatin1(wanted.table));
        if (!exists)
            return exists.bankError();
        if (!*exists)
            continue;
        const BankResult<bool> present = hasIndexOn(QString::fromLatin1(wanted.table), firstColumn(wanted));
        if (!present)
            return present.bankError();
        if (!*present)
            missing << QString::fromLatin1(wanted.name);
    }
    return missing;
}

BankResult<bool> SqliteClass::buildIndex(const QString &name)
{
    const WantedIndex *wanted = wantedNamed(name);
    if (!wanted)
        return BankError{QStringLiteral("%1:%2").arg(name, QStringLiteral("not an index of the data layer")), -1};
    SqlLock lock(this);
    // The bank may have been closed or replaced since the list was made: only the user's bank,
    // read-write, and only where the index is still missing.
    if (!takesIndexes())
        return BankResult<bool>(false);
    const QString table = QString::fromLatin1(wanted->table);
    const BankResult<bool> exists = tableExists(table);
    if (!exists)
        return exists.bankError();
    if (!*exists)
        return BankResult<bool>(false);
    const BankResult<bool> present = hasIndexOn(table, firstColumn(*wanted));
    if (!present)
        return present.bankError();
    if (*present)
        return BankResult<bool>(false);
    // Names and columns come from the table above, never from outside.
    const QString create = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                               .arg(QLatin1String(wanted->name), table, QLatin1String(wanted->columns));
    if (const BankResult<BankStatement> created = runStatement(create, {}, false); !created)
        return created.bankError();
    // The page cache follows the file the index has grown.
    sizePageCache(getDataDir() + QStringLiteral("/DarezedAD.db"));
    return BankResult<bool>(true);
}

BankResult<> SqliteClass::buildMissingIndexes()
{
    const BankResult<QStringList> missing = missingIndexes();
    if (!missing)
        return missing.bankError();
    for (const QString &name : *missing) {
        if (const BankResult<bool> built = buildIndex(name); !built)
            return built.bankError();
    }
    return BankResult<>::success();
}
