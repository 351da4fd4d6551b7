// Indexes the statements of the data layer rely on. A bank arrives with its tables only;
// looking options up by question, questions by group and groups by chapter would then scan
// whole tables. When the user's bank is opened read-write, the missing ones are created once.

#include "core/SqliteClass.h"

#include <QDebug>
#include <QSqlDriver>

#include <sqlcipher/sqlite3.h>

#include "core/Logging.h"

namespace {
struct WantedIndex {
    const char *name;
    const char *table;
    const char *columns; // the first one decides whether an index is already there
};

const WantedIndex kIndexes[] = {
    {"sd_tQueOpt_queId", "tQueOpt", "queId"},
    {"sd_tQue_cateListId", "tQue", "cateListId, ord"},
    {"sd_tCateList_cateId", "tCateList", "cateId, ord"},
    {"sd_tCate_faId", "tCate", "faId, ord"},
    {"sd_ytQueOpt_queId", "ytQueOpt", "queId"},
    {"sd_ytQue_cateListId", "ytQue", "cateListId, ord"},
    {"sd_ytCateList_cateId", "ytCateList", "cateId"},
    {"sd_mjQueOpt_queId", "mjQueOpt", "queId"},
    {"sd_mjQue_cateListId", "mjQue", "cateListId, ord"},
    {"sd_mjCateList_cateId", "mjCateList", "cateId"},
    {"sd_vtQueOpt_queId", "vtQueOpt", "queId"},
    {"sd_vtQue_cateListId", "vtQue", "cateListId, ord"},
    {"sd_vtCateList_cateId", "vtCateList", "cateId"},
    {"sd_kTagsQue_tId", "kTagsQue", "tId"},
    // Learning records: a report's HTML lies before its serial in the row, so without this
    // index every listing and every new serial reads through all stored reports.
    {"sd_ConfigTable_V2", "ConfigTable", "V2, V5"},
    // The answer counts of the bank home page, read from the index alone.
    {"sd_tQue_userStatus", "tQue", "userStatus, IsDel"},
    // The chapters answered most recently (the home page's learning record), newest first
    // without grouping every answered question.
    {"sd_tQue_userTime", "tQue", "userTime"},
};
} // namespace

void SqliteClass::ensureIndexes()
{
    SqlLock lock(this);
    if (!m_db.isOpen())
        return;
    const QVariant handle = m_db.driver()->handle();
    sqlite3 *access = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
    if (!access || sqlite3_db_readonly(access, "main") != 0)
        return;

    // Tables present and, per table, the first column of each of its indexes. Run once per open:
    // prepared for one use.
    QStringList tables;
    {
        BankResult<BankStatement> q =
            runStatement(QStringLiteral("select name from sqlite_master where type = 'table'"), {}, false);
        if (!q)
            return;
        while (q->next())
            tables << q->value(0).toString();
    }
    for (const WantedIndex &wanted : kIndexes) {
        const QString table = QString::fromLatin1(wanted.table);
        if (!tables.contains(table))
            continue;
        const QString first = QString::fromLatin1(wanted.columns).section(QLatin1Char(','), 0, 0).trimmed();
        bool present = false;
        QStringList names;
        if (BankResult<BankStatement> q = runStatement(QStringLiteral("PRAGMA index_list(%1)").arg(table), {}, false)) {
            while (q->next())
                names << q->value(1).toString();
        }
        for (const QString &name : qAsConst(names)) {
            const QString quoted = m_db.driver()->escapeIdentifier(name, QSqlDriver::TableName);
            if (BankResult<BankStatement> info = runStatement(QStringLiteral("PRAGMA index_info(%1)").arg(quoted), {}, false)) {
                while (info->next()) {
                    if (info->value(0).toInt() == 0 && info->value(2).toString().compare(first, Qt::CaseInsensitive) == 0)
                        present = true;
                }
            }
            if (present)
                break;
        }
        if (present)
            continue;
        const QString create = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                   .arg(QLatin1String(wanted.name), table, QLatin1String(wanted.columns));
        if (const BankResult<BankStatement> created = runStatement(create, {}, false); !created)
            qCWarning(lcCore) << "index not created:" << created.error();
    }
}
