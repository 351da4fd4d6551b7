// The repair merge: a fresh package bank brought into a copy of the user's bank without losing
// what the user did with it.
//
// The package is attached to the connection (opened on the target) and every step is one
// set-based statement, so values keep their types (NULL, integers, blobs, texts with quotes) and
// nothing is quoted by hand. Everything runs in one transaction on the target: a merge that
// fails leaves the target as it was. Package tables the target lacks are created (only from a
// CREATE TABLE statement of the same name), missing columns added with the default SQLite
// reports; the user's tables (ConfigTable, tQueLog, sysRegInfo) keep their rows; sysConfig
// takes the package's rows but keeps the user's own entries (synchronisation state, search
// history); the question tables are
// merged by their first column (matched rows get the package's eight columns after it except
// the user's own user... columns, new rows are inserted, vanished ones flagged IsDel = '1'); every other table takes the package's rows.
// sqlite_* tables are never touched, so the counters of the user's tables stay.

#include "core/MergeStore.h"

#include <QDebug>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "core/BankFiles.h"
#include "core/DataDelivery.h"
#include "core/KSQLiteCipherDriver.h"
#include "core/Logging.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"

namespace {

struct Column {
    QString name;
    QString type;
    QString dflt; // as the pragma reports it (an SQL literal), empty when none
};

struct Table {
    QString name;
    QString sql;
    QList<Column> columns;
    int columnIndex(const QString &name) const
    {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};

QString quoted(const QString &identifier)
{
    QString text = identifier;
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString columnList(const QList<Column> &columns, const QString &prefix = QString())
{
    QStringList names;
    for (const Column &c : columns)
        names << prefix + quoted(c.name);
    return names.join(QLatin1Char(','));
}

// A CREATE TABLE statement for exactly this table name.
bool createsTable(const QString &sql, const QString &name)
{
    static const QRegularExpression head(
        QStringLiteral(R"(^\s*CREATE\s+TABLE\s+("(?:[^"]|"")+"|'(?:[^']|'')+'|\[[^\]]+\]|`[^`]+`|[A-Za-z_][A-Za-z0-9_$]*)\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return false;
    QString found = m.captured(1);
    if (found.size() >= 2 && QStringLiteral("\"'[`").contains(found.at(0))) {
        const QChar close = found.at(0) == QLatin1Char('[') ? QLatin1Char(']') : found.at(0);
        found = found.mid(1, found.size() - 2);
        found.replace(QString(close) + close, QString(close));
    }
    return found == name;
}

// A declared type as a column definition may carry it ("TEXT", "VARCHAR(20)"), else empty.
QString safeType(const QString &type)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9_ ]*(\(\s*[0-9]+\s*(,\s*[0-9]+\s*)?\))?$)"));
    return plain.match(type.trimmed()).hasMatch() ? type.trimmed() : QString();
}

// A default SQLite reported for a column, when it is a plain literal.
QString safeDefault(const QString &dflt)
{
    static const QRegularExpression literal(
        QStringLiteral(R"(^('(?:[^']|'')*'|[-+]?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?|NULL|TRUE|FALSE|CURRENT_TIME|CURRENT_DATE|CURRENT_TIMESTAMP|[xX]'[0-9A-Fa-f]*')$)"),
        QRegularExpression::CaseInsensitiveOption);
    return literal.match(dflt.trimmed()).hasMatch() ? dflt.trimmed() : QString();
}
// The steps of one merge, in the order mergeDatabases() takes them. A step that fails inside
// the transaction leaves its failure in m_failed and says false; abandon() rolls back with it.
class MergeRun
{
public:
    MergeRun(const BankConnection &bank, DataDelivery *delivery) : m_bank(bank), m_delivery(delivery) {}

    BankResult<> run(const QString &firstPath, const QString &secondPath);

private:
    // Every statement here runs once per merge, most of them made from the package's table
    // names: prepared for one use.
    static constexpr BankConnection::Prepared once = BankConnection::Prepared::ForOneUse;

    void progress(int max, int value, const QString &text) const
    {
        if (m_delivery)
            m_delivery->deliverCopyTable(max, value, text);
    }
    static BankResult<> failWith(const QString &text)
    {
        qCWarning(lcCore).noquote() << QStringLiteral("mergeDatabases:") << text;
        return BankResult<>::failure(text);
    }
    void detach() const { (void)m_bank.exec(QStringLiteral("DETACH DATABASE pkg"), {}, once); }

    BankResult<> openAndAttach(const QString &firstPath, const QString &secondPath);
    BankResult<> readSchema(const QString &schema, QList<Table> &tables) const;
    BankResult<> readBothSchemas();
    BankResult<qint64> count(const QString &statement) const;
    BankResult<> checkQuestionCounts() const;

    // Inside the transaction.
    BankResult<> abandon();
    bool exec(const QString &statement, const QVariantList &values = {});
    bool cancelled();
    bool addMissingTablesAndColumns();
    bool addMissingColumns(int i, const Table &p, const Table &t);
    bool mergeTable(int i);
    bool mergeSettings(const QString &columns);
    bool keepUserRows(const Table &p, const QString &table, const QString &columns);
    bool mergeQuestions(int i, const Table &p, const QString &table, const QString &columns);
    bool replaceRows(int i, const Table &p, const QString &table, const QString &columns);

    const BankConnection &m_bank;
    DataDelivery *const m_delivery;
    QString m_key;
    QList<Table> m_target;
    QList<Table> m_package;
    QHash<QString, int> m_targetIndex;
    QSet<QString> m_created;
    BankError m_failed;
};

// Both files must be banks that open with the key; nothing else is ever created here. The
// connection is opened on the target and the package attached as "pkg".
BankResult<> MergeRun::openAndAttach(const QString &firstPath, const QString &secondPath)
{
    for (const QString &path : {firstPath, secondPath}) {
        const BankResult<> probed = BankFiles::probeBankFile(path, m_key);
        if (!probed)
            return failWith(probed.error());
    }
    if (QFileInfo(firstPath).canonicalFilePath() == QFileInfo(secondPath).canonicalFilePath())
        return failWith(QStringLiteral("合并的两个数据库是同一个文件"));
    const SqliteClass::OpenResult opened = m_bank.bank().openDatabase(firstPath, m_key, SqliteClass::BankAt::File);
    if (!opened)
        return failWith(opened.error);

    const BankResult<> attached = m_bank.exec(QStringLiteral("ATTACH DATABASE ? AS pkg KEY ?"), {secondPath, m_key}, once);
    if (!attached)
        return attached;
    // A package built in WAL mode is put in the rollback journal as every bank opened here.
    const BankFileOutcome journal = BankFiles::rollbackJournal(m_bank.handle(), "pkg", secondPath,
                                                               BankFiles::bankLockWaitMs());
    if (!journal) {
        detach();
        return failWith(journal.error);
    }
    return BankResult<>::success();
}

// Reads one file's tables (sqlite_* left out) with their columns.
BankResult<> MergeRun::readSchema(const QString &schema, QList<Table> &tables) const
{
    {
        BankResult<BankStatement> s =
            m_bank.run(QStringLiteral("select name, sql from %1.sqlite_master where type = 'table'").arg(schema), {}, once);
        if (!s)
            return s.bankError();
        while (s->next()) {
            const QString name = s->value(0).toString();
            if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            tables.append({name, s->value(1).toString(), {}});
        }
        if (const BankResult<> ended = s->end(); !ended)
            return ended;
    }
    for (int i = 0; i < tables.size(); ++i) {
        BankResult<BankStatement> p =
            m_bank.run(QStringLiteral("PRAGMA %1.table_info(%2)").arg(schema, quoted(tables[i].name)), {}, once);
        if (!p)
            return p.bankError();
        while (p->next())
            tables[i].columns.append({p->value(1).toString(), p->value(2).toString(),
                                      p->value(4).isNull() ? QString() : p->value(4).toString()});
        if (const BankResult<> ended = p->end(); !ended)
            return ended;
        progress(tables.size(), i, QStringLiteral("获取数据库中所有表及字段"));
    }
    return BankResult<>::success();
}

// The target's tables, then the package's; the package is detached when either fails.
BankResult<> MergeRun::readBothSchemas()
{
    BankResult<> schema = readSchema(QStringLiteral("main"), m_target);
    if (schema)
        schema = readSchema(QStringLiteral("pkg"), m_package);
    if (!schema) {
        detach();
        return schema;
    }
    for (int i = 0; i < m_target.size(); ++i)
        m_targetIndex.insert(m_target.at(i).name, i);
    return schema;
}

BankResult<qint64> MergeRun::count(const QString &statement) const
{
    BankResult<BankStatement> c = m_bank.run(statement, {}, once);
    if (!c)
        return c.bankError();
    if (!c->next()) {
        const BankResult<> ended = c->end();
        return ended ? BankError{QStringLiteral("%1:no row").arg(statement), -1} : ended.bankError();
    }
    return BankResult<qint64>(c->value(0).toLongLong());
}

// A package whose question table is empty or far smaller than the user's would mark the
// user's questions deleted: refused before anything is written (the package detached).
BankResult<> MergeRun::checkQuestionCounts() const
{
    for (const Table &p : qAsConst(m_package)) {
        if (!m_bank.bank().questionTables().contains(p.name) || !m_targetIndex.contains(p.name))
            continue;
        const QString name = p.name;
        const BankResult<qint64> mine = count(QStringLiteral("select count(*) from main.%1").arg(quoted(name)));
        const BankResult<qint64> theirs = mine ? count(QStringLiteral("select count(*) from pkg.%1").arg(quoted(name))) : mine;
        if (!theirs) {
            detach();
            return theirs.bankError();
        }
        if (*mine > 0 && (*theirs == 0 || *theirs * 2 < *mine)) {
            detach();
            return failWith(QStringLiteral("数据包中[%1]表的题目数量异常(%2/%3)").arg(name).arg(*theirs).arg(*mine));
        }
    }
    return BankResult<>::success();
}

BankResult<> MergeRun::abandon()
{
    m_bank.rollbackTransaction();
    detach();
    return m_failed;
}

bool MergeRun::exec(const QString &statement, const QVariantList &values)
{
    const BankResult<> run = m_bank.exec(statement, values, once);
    if (!run)
        m_failed = run.bankError();
    return run.ok();
}

bool MergeRun::cancelled()
{
    if (m_delivery && m_delivery->isCancelled()) {
        m_failed = BankError{QStringLiteral("mergeDatabases:已取消"), -1};
        return true;
    }
    return false;
}

// Tables and columns the target lacks.
bool MergeRun::addMissingTablesAndColumns()
{
    for (int i = 0; i < m_package.size(); ++i) {
        const Table &p = m_package.at(i);
        progress(m_package.size(), i, QStringLiteral("对比数据库中[%1]表及字段").arg(i));
        if (!m_targetIndex.contains(p.name)) {
            progress(m_package.size(), i, QStringLiteral("插入新的[%1]表及字段").arg(p.name));
            if (!createsTable(p.sql, p.name)) {
                m_failed = BankError{QStringLiteral("%1:不是创建[%2]表的语句").arg(p.sql, p.name), -1};
                return false;
            }
            if (!exec(p.sql))
                return false;
            m_created.insert(p.name);
            continue;
        }
        if (!addMissingColumns(i, p, m_target.at(m_targetIndex.value(p.name))))
            return false;
    }
    return true;
}

// The package table p's columns the target's table t lacks, with the default SQLite reports.
bool MergeRun::addMissingColumns(int i, const Table &p, const Table &t)
{
    for (const Column &c : p.columns) {
        if (t.columnIndex(c.name) >= 0)
            continue;
        progress(m_package.size(), i, QStringLiteral("插入新的[%1]表及字段").arg(p.name));
        QString statement = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(p.name), quoted(c.name), safeType(c.type));
        const QString dflt = safeDefault(c.dflt);
        if (!dflt.isEmpty())
            statement += QStringLiteral(" DEFAULT ") + dflt;
        else if (!c.dflt.isEmpty())
            qCWarning(lcCore).noquote() << QStringLiteral("mergeDatabases: default of %1.%2 left out: %3").arg(p.name, c.name, c.dflt);
        if (!exec(statement))
            return false;
    }
    return true;
}

// The rows of the package's table i, by what the table is.
bool MergeRun::mergeTable(int i)
{
    const Table &p = m_package.at(i);
    const QString table = quoted(p.name);
    const QString columns = columnList(p.columns);
    progress(m_package.size(), i, QStringLiteral("更新[%1]表数据").arg(p.name));
    if (p.columns.isEmpty())
        return true;
    if (p.name == QLatin1String("sysConfig"))
        return mergeSettings(columns);
    if (m_bank.bank().userTables().contains(p.name))
        return keepUserRows(p, table, columns);
    if (m_bank.bank().questionTables().contains(p.name))
        return mergeQuestions(i, p, table, columns);
    return replaceRows(i, p, table, columns);
}

// The package's settings; the user's own entries stay as they are (the package's rows of
// those keys are never taken).
bool MergeRun::mergeSettings(const QString &columns)
{
    const QString mine = QStringLiteral("key is null or key not in (?, ?)"); // the user's two keys
    const QStringList &userKeys = SettingStore::userConfigKeys();
    const QVariantList keys = {userKeys.at(0), userKeys.at(1)};
    return exec(QStringLiteral("delete from main.sysConfig where %1").arg(mine), keys)
        && exec(QStringLiteral("insert into main.sysConfig (%1) select %1 from pkg.sysConfig where %2").arg(columns, mine), keys);
}

// The user's own rows stay; a user-record table that was missing gets the package's.
bool MergeRun::keepUserRows(const Table &p, const QString &table, const QString &columns)
{
    return !(m_created.contains(p.name) && p.name == QLatin1String("sysRegInfo"))
        || exec(QStringLiteral("insert into main.%1 (%2) select %2 from pkg.%1").arg(table, columns));
}

// Matched questions (by the first column) take the package's columns, new ones are inserted,
// vanished ones flagged deleted where the table has the flag.
bool MergeRun::mergeQuestions(int i, const Table &p, const QString &table, const QString &columns)
{
    const QString key = quoted(p.columns.first().name);
    // The package's columns among the eight after the key; the user's own (user...)
    // columns among them keep the user's values.
    QStringList sets;
    for (const Column &c : p.columns.mid(1, 8)) {
        if (!c.name.startsWith(QLatin1String("user"), Qt::CaseInsensitive))
            sets << quoted(c.name);
    }
    progress(m_package.size(), i, QStringLiteral("更新数据表[%1]条数据").arg(p.name));
    if (!sets.isEmpty()
        && !exec(QStringLiteral("update main.%1 set (%2) = (select %2 from pkg.%1 as p where p.%3 = main.%1.%3) "
                                "where %3 in (select %3 from pkg.%1)")
                     .arg(table, sets.join(QLatin1Char(',')), key)))
        return false;
    progress(m_package.size(), i, QStringLiteral("插入数据表[%1]条数据").arg(p.name));
    if (!exec(QStringLiteral("insert into main.%1 (%2) select %2 from pkg.%1 where %3 not in (select %3 from main.%1)")
                  .arg(table, columns, key)))
        return false;
    const Table *t = m_targetIndex.contains(p.name) ? &m_target.at(m_targetIndex.value(p.name)) : nullptr;
    const bool hasFlag = p.columnIndex(QStringLiteral("IsDel")) >= 0
        || (t && t->columnIndex(QStringLiteral("IsDel")) >= 0);
    progress(m_package.size(), i, QStringLiteral("删除数据表[%1]数据").arg(p.name));
    return !hasFlag
        || exec(QStringLiteral("update main.%1 set IsDel = '1' where %2 not in (select %2 from pkg.%1)").arg(table, key));
}

// Every other table takes the package's rows.
bool MergeRun::replaceRows(int i, const Table &p, const QString &table, const QString &columns)
{
    progress(m_package.size(), i, QStringLiteral("插入数据表[%1]条数据").arg(p.name));
    return exec(QStringLiteral("delete from main.%1").arg(table))
        && exec(QStringLiteral("insert into main.%1 (%2) select %2 from pkg.%1").arg(table, columns));
}

BankResult<> MergeRun::run(const QString &firstPath, const QString &secondPath)
{
    m_key = SqliteClass::bankKey();
    if (const BankResult<> opened = openAndAttach(firstPath, secondPath); !opened)
        return opened;
    if (const BankResult<> schema = readBothSchemas(); !schema)
        return schema;
    if (const BankResult<> counts = checkQuestionCounts(); !counts)
        return counts;

    const BankResult<> began = m_bank.beginTransaction();
    if (!began) {
        detach();
        return began;
    }
    // Every step below either succeeds or ends the merge: its failure rolls the merge back.
    if (!addMissingTablesAndColumns())
        return abandon();
    // The tables themselves, in package order.
    for (int i = 0; i < m_package.size(); ++i) {
        if (cancelled() || !mergeTable(i))
            return abandon();
    }
    if (cancelled())
        return abandon();
    progress(100, 100, QStringLiteral("正在存储数据表的所有数据..."));
    const BankResult<> committed = m_bank.commitTransaction();
    detach();
    return committed;
}
} // namespace

MergeStore SqliteClass::merge()
{
    return MergeStore(BankConnection(*this));
}

BankResult<> MergeStore::mergeDatabases(const QString &firstPath, const QString &secondPath, DataDelivery *delivery)
{
    SqlLock lock(&m_bank);
    return MergeRun(m_bank, delivery).run(firstPath, secondPath);
}
