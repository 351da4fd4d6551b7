// The rescue of a damaged bank: one page of the user's bank overwritten (a leaf of the answers,
// an index page, an overflow page of a long note, the schema's first page); the new bank built
// from the package passes the integrity check and holds every record of the user that the
// damaged bank still gives when asked for it row by row, the count told is theirs, a loss is
// told, and the damaged file is kept aside unchanged.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

#include <sqlcipher/sqlite3.h>

#include "BankBuilder.h"
#include "FullDisk.h"
#include "TestSupport.h"
#include "core/BankRescue.h"
#include "platform/DurableFile.h"
#include "core/BankFiles.h"
#include "core/AnswerStore.h"
#include "core/Kinds.h"
#include "core/SqliteClass.h"

namespace {
const int kQuestions = 240;
const int kJournal = 200;
const int kLongNote = 100; // the question whose note runs over several pages

bool buildBank(const QString &folder, bool user)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create() && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    const int chapter = b.addChapter(QStringLiteral("t"), 0, QStringLiteral("第一章"));
    const int group = b.addGroup(QStringLiteral("t"), chapter, 1);
    const int count = user ? kQuestions : kQuestions + 5;
    for (int i = 1; ok && i <= count; ++i)
        ok = b.addQuestion(QStringLiteral("t"), group, QStringLiteral("题%1").arg(i), QStringLiteral("A"), QString()) == i;
    ok = ok && b.addConfig(QStringLiteral("sysTypeGoods"), QStringLiteral("ZY"))
        && b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[ZY_S]"));
    if (!user) {
        // A question the package no longer has, and a registration row of its own.
        ok = ok && b.exec(QStringLiteral("delete from tQue where queId = 7"))
            && b.setUser(QString(), QString());
        return ok && b.finish();
    }
    // Every question answered, a third of them favourites, one with a long note.
    ok = ok && b.exec(QStringLiteral("update tQue set userStatus = case when queId % 2 = 0 then '3' else '2' end, "
                                     "userAnswer = 'B' || queId, userTime = '2026-05-01 08:00:00', "
                                     "userFav = case when queId % 3 = 0 then '1' else '0' end"))
        && b.exec(QStringLiteral("update tQue set userNote = ? where queId = ?"),
                  {QString(3000, QChar(0x808E)), kLongNote});
    // The journal row of each of the first answers, as the program writes it with the answer.
    for (int i = 1; ok && i <= kJournal; ++i)
        ok = b.exec(QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userTime) values (?, '001', ?, ?, ?)"),
                    {i, i % 2 == 0 ? QStringLiteral("3") : QStringLiteral("2"), QStringLiteral("B%1").arg(i),
                     QStringLiteral("2026-05-01 08:00:00")});
    ok = ok && b.exec(QStringLiteral("insert into ConfigTable (Key, V1, V5) values ('ExamTime', '2026-09-01', '')"));
    for (int i = 1; ok && i <= 3; ++i)
        ok = b.exec(QStringLiteral("insert into ConfigTable (Key, V1, V2, V3, V4, V5) values (?, '章节练习', ?, '<p>报告</p>', '10/7/0', ?)"),
                    {QStringLiteral("2026050108000%1").arg(i), QStringLiteral("2026-05-01 08:00:0%1").arg(i), i});
    ok = ok && b.addConfig(QStringLiteral("sysDataSynchronization"), QStringLiteral("[{\"tableName\":\"tQueLog\",\"id\":150}]"))
        && b.addConfig(QStringLiteral("FindTextTagList"), QStringLiteral("肝@肾"))
        && b.setUser(QStringLiteral("13800000000"), QStringLiteral("110101199001010011"))
        && b.exec(QStringLiteral("CREATE INDEX sd_tQue_userStatus ON tQue (userStatus, IsDel)"))
        && b.exec(QStringLiteral("CREATE INDEX sd_ConfigTable_V2 ON ConfigTable (V2, V5)"));
    return ok && b.finish();
}

// Runs one statement on the bank file at path with a connection of the test's own.
bool execOn(const QString &path, const QString &statement)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
    ok = ok && sqlite3_exec(db, keying, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_free(keying);
    char *error = nullptr;
    ok = ok && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (error)
        qWarning("%s: %s", qPrintable(statement), error);
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A connection of the test's own to a bank file.
class Bank
{
public:
    explicit Bank(const QString &path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray key = SqliteClass::bankKey().toUtf8();
        sqlite3_key(m_db, key.constData(), key.size());
    }
    ~Bank() { sqlite3_close(m_db); }
    sqlite3 *db() const { return m_db; }
    // Every row of the statement, each value as "<type>:<text>"; false when any step fails.
    bool rows(const QString &sql, QList<QStringList> *out, qint64 bound = 0, bool bind = false) const
    {
        sqlite3_stmt *s = nullptr;
        int code = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &s, nullptr);
        if (code == SQLITE_OK && bind)
            sqlite3_bind_int64(s, 1, bound);
        while (code == SQLITE_OK || code == SQLITE_ROW) {
            if ((code = sqlite3_step(s)) != SQLITE_ROW)
                break;
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                row << QStringLiteral("%1:%2").arg(sqlite3_column_type(s, i))
                           .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i))));
            if (out)
                *out << row;
        }
        sqlite3_finalize(s);
        return code == SQLITE_DONE;
    }
    bool reads(const QString &sql) const { return rows(sql, nullptr); }

private:
    sqlite3 *m_db = nullptr;
};

// Finds a page whose damage has the effect asked for: each page in turn is overwritten in the
// file, the connection's cache dropped, the effect asked after, and the page put back.
class PageFinder
{
public:
    explicit PageFinder(const QString &path)
        : m_bank(path)
        , m_file(path)
    {
        QList<QStringList> size;
        m_bank.rows(QStringLiteral("PRAGMA page_size"), &size);
        m_pageSize = size.isEmpty() ? 0 : size.first().first().section(':', 1).toInt();
        m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }
    int pageSize() const { return m_pageSize; }
    int find(const std::function<bool(const Bank &)> &effect)
    {
        const int pages = int(m_file.size() / m_pageSize);
        for (int page = 2; page <= pages; ++page) {
            const qint64 at = qint64(page - 1) * m_pageSize;
            m_file.seek(at);
            const QByteArray original = m_file.read(m_pageSize);
            m_file.seek(at);
            m_file.write(QByteArray(m_pageSize, char(0xA5)));
            sqlite3_db_release_memory(m_bank.db());
            const bool found = effect(m_bank);
            m_file.seek(at);
            m_file.write(original);
            sqlite3_db_release_memory(m_bank.db());
            if (found)
                return page;
        }
        return -1;
    }

private:
    Bank m_bank;
    QFile m_file;
    int m_pageSize = 0;
};

// The user's records as the rescue counts them, of a bank read row by row by rowid (only the
// rows that read): the user's columns of answered questions, every row of the journal, the
// learning records and the registered user, the user's settings.
struct Records {
    QMap<qint64, QStringList> answers;  // queId -> user columns
    QList<QStringList> journal;
    QList<QStringList> learning;
    QList<QStringList> registered;
    QList<QStringList> settings;
    int count() const { return answers.size() + journal.size() + learning.size() + registered.size() + settings.size(); }
};

const QString kUserColumns = QStringLiteral("userStatus, userAnswer, userTime, userNote, userFav");

Records recordsOf(const Bank &bank, const QList<qint64> &queIds, const QMap<QString, QList<qint64>> &rowids)
{
    Records r;
    for (qint64 id : queIds) {
        QList<QStringList> row;
        if (bank.rows(QStringLiteral("select %1 from tQue where rowid = ?").arg(kUserColumns), &row, id, true) && !row.isEmpty())
            r.answers.insert(id, row.first());
    }
    auto each = [&](const QString &table, const QString &columns, QList<QStringList> *into, const QString &where = QString()) {
        for (qint64 id : rowids.value(table)) {
            QList<QStringList> row;
            if (bank.rows(QStringLiteral("select %1 from %2 where rowid = ? %3").arg(columns, table, where), &row, id, true))
                *into << row;
        }
    };
    each(QStringLiteral("tQueLog"), QStringLiteral("*"), &r.journal);
    each(QStringLiteral("ConfigTable"), QStringLiteral("*"), &r.learning);
    each(QStringLiteral("sysRegInfo"), QStringLiteral("*"), &r.registered);
    each(QStringLiteral("sysConfig"), QStringLiteral("*"), &r.settings,
         QStringLiteral("and key in ('sysDataSynchronization', 'FindTextTagList')"));
    return r;
}

QList<qint64> rowidsOf(const Bank &bank, const QString &table)
{
    QList<QStringList> rows;
    bank.rows(QStringLiteral("select rowid from %1 order by rowid").arg(table), &rows);
    QList<qint64> ids;
    for (const QStringList &row : rows)
        ids << row.first().section(':', 1).toLongLong();
    return ids;
}
} // namespace

class tst_BankRescue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_user;
    QString m_package;
    QList<qint64> m_queIds;
    QMap<QString, QList<qint64>> m_rowids;
    Records m_all;

private slots:
    void initTestCase()
    {
        QVERIFY(buildBank(m_dir.filePath("user"), true));
        QVERIFY(buildBank(m_dir.filePath("package"), false));
        m_package = m_dir.filePath("package/DarezedAD.db");
        m_user = readFile(m_dir.filePath("user/DarezedAD.db"));
        Bank healthy(m_dir.filePath("user/DarezedAD.db"));
        m_queIds = rowidsOf(healthy, QStringLiteral("tQue"));
        for (const char *table : {"tQueLog", "ConfigTable", "sysRegInfo", "sysConfig"})
            m_rowids.insert(table, rowidsOf(healthy, table));
        m_all = recordsOf(healthy, m_queIds, m_rowids);
        QCOMPARE(m_all.answers.size(), kQuestions);
        QCOMPARE(m_all.count(), kQuestions + kJournal + 4 + 1 + 2);
    }

    // One page of the user's bank overwritten, and the user's backup beside it (none, the bank
    // as it was before the damage, an older one, one of another subject): the repaired bank
    // holds, row by row, every record that any source still holds: what the damaged bank gives
    // as it gives it; of a question it does not give, the backup's values with the journal's
    // answer over them; of the journal and the learning records that do not read whole, the
    // backup's rows it lacks. The counts told are by source; a loss is told where rows did not
    // read; the backup is not changed.
    void rescuesWhatCanBeRead_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("backup"); // "none", "as before", "older", "other subject"
        QTest::addColumn<bool>("lost");
        for (const char *backup : {"none", "as before", "older", "other subject"}) {
            QTest::addRow("a leaf page of the answers, backup %s", backup) << "answers leaf" << backup << true;
            QTest::addRow("an index page, backup %s", backup) << "index" << backup << false;
            QTest::addRow("an overflow page of a long note, backup %s", backup) << "overflow" << backup << true;
            QTest::addRow("a leaf page of the journal, backup %s", backup) << "journal leaf" << backup << true;
            QTest::addRow("the learning records' page, backup %s", backup) << "learning" << backup << true;
            QTest::addRow("the schema's first page, backup %s", backup) << "schema" << backup << true;
        }
    }
    void rescuesWhatCanBeRead()
    {
        QFETCH(QString, damage);
        QFETCH(QString, backup);
        QFETCH(bool, lost);
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        const QString backupPath = dir.filePath("BKDarezedAD.db");
        if (backup != "none") {
            QVERIFY(writeFile(backupPath, m_user));
            if (backup == "older") {
                // Made before the last answers (and the first ones answered again since), the
                // long note, two learning records and the last journal rows.
                QVERIFY(execOn(backupPath, "update tQue set userStatus = '0', userAnswer = NULL, userTime = NULL, userNote = NULL, "
                                           "userFav = '0' where queId > 120;"
                                           "update tQue set userAnswer = 'old' || queId, userTime = '2026-04-01 08:00:00' "
                                           "where queId <= 120;"
                                           "delete from tQueLog where lsh > 120;"
                                           "delete from ConfigTable where Key in ('20260501080002', '20260501080003')"));
            } else if (backup == "other subject") {
                QVERIFY(execOn(backupPath, "update sysConfig set value = '[XY_S]' where key = 'sysTypeISN'"));
            }
        }
        const QByteArray backupBytes = readFile(backupPath);

        int page = 1;
        int pageSize = 0;
        {
            PageFinder finder(live);
            pageSize = finder.pageSize();
            QVERIFY(pageSize >= 512);
            const QString others = QStringLiteral("select count(rowid) from tQueLog not indexed");
            if (damage == "answers leaf") {
                // A page of the answers' table in the middle: its first and last rows still read.
                page = finder.find([&](const Bank &b) {
                    return !b.reads("select count(rowid) from tQue not indexed") && b.reads("select min(rowid) from tQue")
                        && b.reads("select max(rowid) from tQue") && b.reads(others);
                });
            } else if (damage == "journal leaf") {
                page = finder.find([&](const Bank &b) {
                    return !b.reads(others) && b.reads("select min(rowid) from tQueLog") && b.reads("select max(rowid) from tQueLog")
                        && b.reads("select count(rowid) from tQue not indexed");
                });
            } else if (damage == "index") {
                page = finder.find([&](const Bank &b) {
                    return !b.reads("select count(*) from tQue indexed by sd_tQue_userStatus where userStatus > ''")
                        && b.reads("select count(rowid) from tQue not indexed") && b.reads(others);
                });
            } else if (damage == "overflow") {
                page = finder.find([&](const Bank &b) {
                    return !b.reads(QStringLiteral("select userNote from tQue where queId = %1").arg(kLongNote))
                        && b.reads("select count(rowid) from tQue not indexed") && b.reads(others);
                });
            } else if (damage == "learning") {
                // The only page of the learning records' table.
                Bank b(live);
                QList<QStringList> rows;
                QVERIFY(b.rows("select rootpage from sqlite_master where name = 'ConfigTable'", &rows));
                page = rows.value(0).value(0).section(':', 1).toInt();
            }
            QVERIFY2(page > 0, "no page of that kind found");
        }
        // One page overwritten.
        {
            QFile f(live);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(qint64(page - 1) * pageSize));
            QCOMPARE(f.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
        }
        const QByteArray damaged = readFile(live);
        QVERIFY(!BankFiles::checkBankFile(live, SqliteClass::bankKey()));

        // What the damaged bank still gives, asked row by row, and the questions of the journal
        // rows that still read.
        Records readable;
        QSet<qint64> journalled;
        {
            Bank b(live);
            readable = recordsOf(b, m_queIds, m_rowids);
            for (qint64 lsh : m_rowids.value("tQueLog")) {
                QList<QStringList> row;
                if (b.rows("select queId from tQueLog where rowid = ?", &row, lsh, true) && !row.isEmpty())
                    journalled.insert(row.first().first().section(':', 1).toLongLong());
            }
        }
        QCOMPARE(readable.count() < m_all.count(), lost);
        // What the backup holds (none where it is of another subject: it is not used).
        Records kept;
        if (backup == "as before" || backup == "older") {
            Bank b(backupPath);
            kept = recordsOf(b, m_queIds, m_rowids);
        }

        const QString target = dir.filePath("DarezedAD.db.repair");
        const BankRescue::Outcome outcome = BankRescue::rescue(live, m_package, target, backupPath);
        QCOMPARE(outcome.result, BankFileResult::Done);
        QCOMPARE(outcome.schemaUnreadable, damage == "schema");
        QCOMPARE(outcome.fromBank, qint64(readable.count()));
        QCOMPARE(outcome.rescued, outcome.fromBank + outcome.fromJournal + outcome.fromBackup);
        QVERIFY(outcome.state.isValid());

        // The damaged file and the backup stay as they were, and a copy of the bank is kept aside.
        QCOMPARE(readFile(live), damaged);
        QCOMPARE(readFile(backupPath), backupBytes);
        QCOMPARE(QFileInfo(outcome.keptAt).absolutePath(), QFileInfo(live).absolutePath());
        QCOMPARE(readFile(outcome.keptAt), damaged);
        QVERIFY(!QFile::exists(outcome.keptAt + ".part"));

        // The new bank is whole.
        {
            const BankResult<> checked = BankFiles::checkBankFile(target, SqliteClass::bankKey());
            QVERIFY2(checked, qPrintable(checked.error()));
        }
        Bank repaired(target);
        Bank package(m_package);
        // Each question, row by row: the damaged bank's values; else the backup's with the
        // journal's answer over them; else the package's.
        qint64 filled = 0;
        for (qint64 id : qAsConst(m_queIds)) {
            QStringList expected;
            bool fromOther = false;
            if (readable.answers.contains(id)) {
                expected = readable.answers.value(id);
            } else {
                const QStringList inBackup = kept.answers.value(id);
                const bool backupSet = !inBackup.isEmpty() && inBackup.at(0) != "3:0";
                if (backupSet) {
                    expected = inBackup;
                } else {
                    QList<QStringList> row;
                    package.rows(QStringLiteral("select %1 from tQue where queId = ?").arg(kUserColumns), &row, id, true);
                    expected = row.value(0);
                }
                // The journal's answer goes onto a question the new bank holds.
                if (journalled.contains(id) && !expected.isEmpty()) {
                    for (int i = 0; i < 3; ++i)
                        expected[i] = m_all.answers.value(id).at(i);
                }
                fromOther = backupSet || (journalled.contains(id) && !expected.isEmpty());
            }
            filled += fromOther ? 1 : 0;
            QList<QStringList> row;
            QVERIFY(repaired.rows(QStringLiteral("select %1 from tQue where queId = ?").arg(kUserColumns), &row, id, true));
            if (expected.isEmpty()) { // 7: not in the package, its row not read from anywhere
                QCOMPARE(row.size(), 0);
                continue;
            }
            QCOMPARE(row.size(), 1);
            QVERIFY2(row.first() == expected, qPrintable(QStringLiteral("question %1: %2, not %3")
                                                            .arg(id).arg(row.first().join(' '), expected.join(' '))));
        }
        QList<QStringList> rows;
        QVERIFY(repaired.rows("select IsDel from tQue where queId = 7", &rows));
        QCOMPARE(rows.value(0), rows.isEmpty() ? QStringList() : QStringList{"3:1"}); // not in the package: kept, deleted
        auto table = [&](const QString &sql) {
            QList<QStringList> all;
            repaired.rows(sql, &all);
            return all;
        };
        // A table of the user's rows: what the damaged bank gives; where some did not read, the
        // backup's rows it lacks (by the key in column key), in the order of their rowid.
        auto merged = [](const QList<QStringList> &own, const QList<QStringList> &backupRows, bool whole, int key) {
            QList<QStringList> all = own;
            if (whole)
                return all;
            QSet<QString> keys;
            for (const QStringList &row : own)
                keys.insert(row.at(key));
            for (const QStringList &row : backupRows) {
                if (!keys.contains(row.at(key)))
                    all << row;
            }
            return all;
        };
        const QList<QStringList> journal = merged(readable.journal, kept.journal, readable.journal.size() == m_all.journal.size(), 0);
        QList<QStringList> journalSorted = journal;
        std::sort(journalSorted.begin(), journalSorted.end(),
                  [](const QStringList &a, const QStringList &b) { return a.first().section(':', 1).toLongLong() < b.first().section(':', 1).toLongLong(); });
        QCOMPARE(table("select * from tQueLog order by rowid"), journalSorted);
        const QList<QStringList> learning = merged(readable.learning, kept.learning, readable.learning.size() == m_all.learning.size(), 0);
        QCOMPARE(table("select * from ConfigTable order by rowid"), learning);
        QCOMPARE(table("select * from sysConfig where key in ('sysDataSynchronization', 'FindTextTagList') order by rowid"),
                 merged(readable.settings, kept.settings, readable.settings.size() == m_all.settings.size(), 1));
        if (!readable.registered.isEmpty() || !kept.registered.isEmpty())
            QCOMPARE(table("select * from sysRegInfo order by rowid"), readable.registered.isEmpty() ? kept.registered : readable.registered);
        else
            QCOMPARE(table("select count(*) from sysRegInfo"), (QList<QStringList>{{"1:1"}}));
        // The counts by source: every record taken from elsewhere is counted once.
        const qint64 fromTables = (journal.size() - readable.journal.size()) + (learning.size() - readable.learning.size())
            + (readable.registered.isEmpty() ? kept.registered.size() : 0)
            + (readable.settings.size() == m_all.settings.size() ? 0 : kept.settings.size() - readable.settings.size());
        QCOMPARE(outcome.fromJournal + outcome.fromBackup, filled + fromTables);
        // The package's content itself.
        QCOMPARE(table("select value from sysConfig where key = 'sysTypeGoods'"), (QList<QStringList>{{"3:ZY"}}));
        // The journal's serials go on above the damaged bank's.
        if (!journal.isEmpty())
            QCOMPARE(table("select seq >= 200 or seq >= (select max(lsh) from tQueLog) from sqlite_sequence where name = 'tQueLog'"),
                     (QList<QStringList>{{"1:1"}}));

        // What the user is told: the counts, by source where others than the bank gave some;
        // a loss where rows did not read.
        QCOMPARE(outcome.someLost, lost);
        const QString told = BankRescue::describe(outcome);
        QVERIFY2(told.contains(QDir::toNativeSeparators(outcome.keptAt)), qPrintable(told));
        if (damage == "schema" && outcome.rescued == 0)
            QVERIFY2(told.contains(QStringLiteral("没有能读出的学习记录")), qPrintable(told));
        else if (damage == "schema")
            QVERIFY2(told.contains(QStringLiteral("已从数据备份救回%1条").arg(outcome.rescued)), qPrintable(told));
        else
            QVERIFY2(told.contains(QStringLiteral("已救回%1条").arg(outcome.rescued)) || told.contains(QStringLiteral("已救回全部%1条").arg(outcome.rescued)),
                     qPrintable(told));
        if (outcome.fromJournal > 0)
            QVERIFY2(told.contains(QStringLiteral("做题记录中%1条").arg(outcome.fromJournal)), qPrintable(told));
        if (outcome.fromBackup > 0 && damage != "schema")
            QVERIFY2(told.contains(QStringLiteral("数据备份中%1条").arg(outcome.fromBackup)), qPrintable(told));
        QCOMPARE(told.contains(QStringLiteral("部分记录无法读出已丢失")), lost && damage != "schema");
    }

    // A table the user left empty whose only page is overwritten lost nothing (its index still
    // counts no row): all the records are told rescued, none lost.
    void emptyTableDamagedLosesNothing()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        QVERIFY(execOn(live, "delete from ConfigTable"));
        int page = 0;
        int pageSize = 0;
        {
            Bank bank(live);
            QList<QStringList> rows;
            QVERIFY(bank.rows("select rootpage from sqlite_master where name = 'ConfigTable'", &rows));
            page = rows.value(0).value(0).section(':', 1).toInt();
            rows.clear();
            QVERIFY(bank.rows("PRAGMA page_size", &rows));
            pageSize = rows.value(0).value(0).section(':', 1).toInt();
        }
        QVERIFY(page > 1 && pageSize >= 512);
        {
            QFile f(live);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(qint64(page - 1) * pageSize));
            QCOMPARE(f.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
        }
        QVERIFY(!BankFiles::checkBankFile(live, SqliteClass::bankKey()));
        const BankRescue::Outcome outcome = BankRescue::rescue(live, m_package, dir.filePath("DarezedAD.db.repair"));
        QCOMPARE(outcome.result, BankFileResult::Done);
        QCOMPARE(outcome.rescued, qint64(m_all.count() - m_all.learning.size()));
        QVERIFY(!outcome.someLost);
        QCOMPARE(BankRescue::describe(outcome), QStringLiteral("题库文件已损坏，已救回全部%1条学习记录；损坏的题库另存为%2。")
                                                    .arg(outcome.rescued)
                                                    .arg(QDir::toNativeSeparators(outcome.keptAt)));
    }

    // A disk that fills up during the rescue: told as a full disk with the folder, the bank as
    // it was, nothing left half written; a copy kept aside is whole.
    void fullDisk_data()
    {
        QTest::addColumn<int>("room");
        QTest::newRow("while the bank is copied aside") << 3000;
        QTest::newRow("while the package's bank is copied") << m_user.size() + 3000;
    }
    void fullDisk()
    {
        QFETCH(int, room);
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        const QString target = dir.filePath("DarezedAD.db.repair");
        BankRescue::Outcome outcome;
        {
            FullDisk::Limit full(dir.path(), room);
            outcome = BankRescue::rescue(live, m_package, target);
        }
        QCOMPARE(outcome.result, BankFileResult::DiskFull);
        QCOMPARE(outcome.error, DurableFile::diskFullMessage(dir.path()));
        QCOMPARE(readFile(live), m_user);
        QVERIFY(!QFile::exists(target));
        const QStringList left = QDir(dir.path()).entryList(QDir::Files);
        for (const QString &name : left)
            QVERIFY2(name == "DarezedAD.db" || (name.startsWith("DarezedAD-damaged-") && name.endsWith(".db")), qPrintable(name));
        if (!outcome.keptAt.isEmpty())
            QCOMPARE(readFile(outcome.keptAt), m_user);
        QCOMPARE(left.size(), room > 3000 ? 2 : 1);
    }

    // The journal's serials go on above every serial the damaged bank handed out, also above
    // its largest row that can still be read (rows at the end deleted, or on a lost page): the
    // next answer saved in the repaired bank gets a serial above them, so the synchronisation
    // (which sends the rows above the serial it sent last) never takes it for one already sent.
    void journalSerialsGoOnAboveTheDamagedBank()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        QVERIFY(execOn(live, "update sqlite_sequence set seq = 500 where name = 'tQueLog'"));
        {
            Bank b(live);
            QList<QStringList> rows;
            QVERIFY(b.rows("select max(lsh) from tQueLog", &rows));
            QCOMPARE(rows.first().first(), QStringLiteral("1:%1").arg(kJournal));
        }
        const QString target = dir.filePath("DarezedAD.db.repair");
        const BankRescue::Outcome outcome = BankRescue::rescue(live, m_package, target);
        QCOMPARE(outcome.result, BankFileResult::Done);

        SqliteClass *db = SqliteClass::getSqliteClass();
        QCOMPARE(db->openDatabase(target, SqliteClass::bankKey(), SqliteClass::BankAt::File).state, SqliteClass::OpenState::Opened);
        const BankResult<QString> saved = db->answers().saveAnswer(3, QStringLiteral("C"), AnswerState::Wrong, journalCode(JournalKind::Answer));
        db->closeDatabase();
        QVERIFY2(saved, qPrintable(saved.error()));
        Bank repaired(target);
        QList<QStringList> rows;
        QVERIFY(repaired.rows("select lsh from tQueLog where userAnswer = 'C'", &rows));
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows.first().first().section(':', 1).toLongLong() > 500, qPrintable(rows.first().first()));
    }

    // A question the user never answered is no record of the user, however its columns store
    // their nothing: the "0" of a status or favourite (as text or as a number), NULL, an empty
    // text. Only the answered questions are rescued and counted.
    void unansweredQuestionsAreNoRecords_data()
    {
        QTest::addColumn<QString>("nothing");
        QTest::newRow("the text 0") << "'0'";
        QTest::newRow("the number 0") << "0";
        QTest::newRow("NULL") << "NULL";
        QTest::newRow("an empty text") << "''";
    }
    void unansweredQuestionsAreNoRecords()
    {
        QFETCH(QString, nothing);
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        // Questions above 120 not answered: none of them has a note (the long note is on 100).
        QVERIFY(execOn(live, QStringLiteral("update tQue set userStatus = %1, userAnswer = %1, userTime = %1, userNote = %1, "
                                            "userFav = %1 where queId > 120").arg(nothing)));
        const QString target = dir.filePath("DarezedAD.db.repair");
        const BankRescue::Outcome outcome = BankRescue::rescue(live, m_package, target);
        QCOMPARE(outcome.result, BankFileResult::Done);
        QVERIFY(!outcome.someLost);
        QCOMPARE(outcome.rescued, qint64(m_all.count() - (kQuestions - 120)));
        // The package's questions the user never answered are the package's as they were.
        Bank repaired(target);
        QList<QStringList> rows;
        QVERIFY(repaired.rows("select count(*) from tQue where queId > 120 and userStatus = '0' and userFav = '0' "
                              "and userAnswer is null and userNote is null", &rows));
        QCOMPARE(rows.first().first(), QStringLiteral("1:%1").arg(kQuestions + 5 - 120));
    }

    // A bank without any record of the user (its package's questions, no registration) is told
    // so, never as "all 0 rescued".
    void bankWithoutRecordsToldSo()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(QFile::copy(m_package, live));
        QVERIFY(QFile::setPermissions(live, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(execOn(live, QStringLiteral("delete from sysRegInfo")));
        const QString target = dir.filePath("DarezedAD.db.repair");
        const BankRescue::Outcome outcome = BankRescue::rescue(live, m_package, target);
        QCOMPARE(outcome.result, BankFileResult::Done);
        QCOMPARE(outcome.rescued, qint64(0));
        QVERIFY(!outcome.someLost);
        QCOMPARE(BankRescue::describe(outcome), QStringLiteral("题库文件已损坏，其中没有需要救回的学习记录；损坏的题库另存为%1。")
                                                    .arg(QDir::toNativeSeparators(outcome.keptAt)));
    }

    // A journal left beside the scratch file by a writer killed in the middle of a commit (an
    // earlier repair's) belongs to a file that is no more: the rescue's new bank, copied to the
    // same name, is whole and holds the user's records, never that journal played back into it.
    void staleJournalBesideTheTarget()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        const QString target = dir.filePath("DarezedAD.db.repair");
        QVERIFY(writeFile(target, m_user));
        {
            // A writer whose changes no longer fit its cache: its journal is written and synced,
            // and some pages of the file are already overwritten when it is killed.
            sqlite3 *writer = nullptr;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(target).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
            sqlite3_exec(writer, keying, nullptr, nullptr, nullptr);
            sqlite3_free(keying);
            QCOMPARE(sqlite3_exec(writer, "PRAGMA cache_size = 2", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(writer, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(writer, "update tQue set userNote = hex(randomblob(300))", nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY(QFileInfo(target + "-journal").size() > 0);
            QVERIFY(QFile::copy(target, dir.filePath("killed.db")));
            QVERIFY(QFile::copy(target + "-journal", dir.filePath("killed.db-journal")));
            sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(writer);
        }
        QVERIFY(QFile::remove(target) && QFile::rename(dir.filePath("killed.db"), target));
        QVERIFY(QFile::rename(dir.filePath("killed.db-journal"), target + "-journal"));

        const BankRescue::Outcome outcome = BankRescue::rescue(live, m_package, target);
        QCOMPARE(outcome.result, BankFileResult::Done);
        {
            const BankResult<> checked = BankFiles::checkBankFile(target, SqliteClass::bankKey());
            QVERIFY2(checked, qPrintable(checked.error()));
        }
        QCOMPARE(outcome.rescued, qint64(m_all.count()));
        Bank repaired(target);
        QList<QStringList> rows;
        QVERIFY(repaired.rows("select count(*) from tQueLog", &rows));
        QCOMPARE(rows.first().first(), QStringLiteral("1:%1").arg(kJournal));
        rows.clear();
        QVERIFY(repaired.rows("select value from sysConfig where key = 'sysTypeGoods'", &rows));
        QCOMPARE(rows.value(0).value(0), QStringLiteral("3:ZY"));
    }

    // The records' transaction that a folder which takes no journal refuses (the folder made
    // read-only once the package's bank is in place as the target): told as a folder that cannot
    // be written, with its cause and the folder, not in the database's words; the bank as it was.
    void folderThatTakesNoJournal()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        const QString target = dir.filePath("DarezedAD.db.repair");
        std::unique_ptr<TestSupport::FileModes> readOnly;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &) {
            if (kind == 'd' && !readOnly && QFile::exists(target))
                readOnly.reset(new TestSupport::FileModes(dir.path(), {{dir.path(), 0555}, {target, 0666}}));
        });
        const BankRescue::Outcome outcome = BankRescue::rescue(live, m_package, target);
        DurableFile::setSyncObserverForTesting({});
        QVERIFY(readOnly && readOnly->isValid());
        readOnly.reset();
        QCOMPARE(outcome.result, BankFileResult::NotWritable);
        QCOMPARE(FailureCauses::name(outcome.why.cause), FailureCauses::name(FailureCause::ReadOnlyFolder));
        QCOMPARE(outcome.why.place, QFileInfo(dir.path()).absoluteFilePath());
        QCOMPARE(readFile(live), m_user);
    }

    // A bank belongs to the package of its own subject; one of another subject is told apart by
    // its subject keys; where its settings do not read, by its backup's, else by the questions
    // the user kept (answered, favourites, notes only): their ids and their texts. Where only
    // the ids can be compared the check is undecided (the user is asked).
    void subjectOfTheBank_data()
    {
        QTest::addColumn<QString>("user");    // statements on the user's bank
        QTest::addColumn<QString>("package"); // statements on a copy of the package
        QTest::addColumn<QString>("backup");  // statements on a backup beside the bank ("-": none)
        QTest::addColumn<bool>("settingsDamaged");
        QTest::addColumn<bool>("belongs");
        QTest::addColumn<bool>("undecided");
        const QString otherIsn = "update sysConfig set value = '[XY_S]' where key = 'sysTypeISN';";
        const QString otherTexts = "update tQue set queText = '另一科目' || queText;";
        const QString onlyFavourites = "update tQue set userStatus = '0', userAnswer = NULL, userTime = NULL, userNote = NULL;";
        const QString onlyNotes = "update tQue set userStatus = '0', userAnswer = NULL, userTime = NULL, userFav = '0';";
        QTest::newRow("the same subject") << "" << "" << "-" << false << true << false;
        QTest::newRow("another subject's ISN") << "" << otherIsn << "-" << false << false << false;
        QTest::newRow("settings unreadable, the same questions") << "" << "" << "-" << true << true << false;
        QTest::newRow("settings unreadable, other questions") << "" << otherIsn + "update tQue set queId = queId + 10000" << "-"
                                                               << true << false << false;
        QTest::newRow("settings unreadable, fewer than half of the answered ids")
            << "" << otherIsn + "update tQue set queId = queId + 10000 where queId > 100" << "-" << true << false << false;
        QTest::newRow("settings unreadable, the same ids with other texts") << "" << otherIsn + otherTexts << "-" << true << false << false;
        QTest::newRow("settings unreadable, only favourites kept, other texts") << onlyFavourites << otherIsn + otherTexts << "-"
                                                                                << true << false << false;
        QTest::newRow("settings unreadable, only notes kept, other texts") << onlyNotes << otherIsn + otherTexts << "-" << true
                                                                           << false << false;
        QTest::newRow("settings unreadable, the backup of another subject") << "" << "" << otherIsn << true << false << false;
        QTest::newRow("settings unreadable, the backup of the subject") << "" << "" << "" << true << true << false;
        QTest::newRow("settings unreadable, only the ids compare") << "update tQue set queText = NULL" << otherIsn << "-" << true
                                                                   << true << true;
    }
    void subjectOfTheBank()
    {
        QFETCH(QString, user);
        QFETCH(QString, package);
        QFETCH(QString, backup);
        QFETCH(bool, settingsDamaged);
        QFETCH(bool, belongs);
        QFETCH(bool, undecided);
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        if (!user.isEmpty())
            QVERIFY(execOn(live, user));
        QString packageBank = m_package;
        if (!package.isEmpty()) {
            packageBank = dir.filePath("package.db");
            QVERIFY(writeFile(packageBank, readFile(m_package)));
            QVERIFY(execOn(packageBank, package));
        }
        const QString backupPath = dir.filePath("BKDarezedAD.db");
        if (backup != "-") {
            QVERIFY(writeFile(backupPath, m_user));
            if (!backup.isEmpty())
                QVERIFY(execOn(backupPath, backup));
        }
        if (settingsDamaged) {
            int page = 0;
            int pageSize = 0;
            {
                Bank bank(live);
                QList<QStringList> rows;
                QVERIFY(bank.rows("select rootpage from sqlite_master where name = 'sysConfig'", &rows));
                page = rows.value(0).value(0).section(':', 1).toInt();
                rows.clear();
                QVERIFY(bank.rows("PRAGMA page_size", &rows));
                pageSize = rows.value(0).value(0).section(':', 1).toInt();
            }
            QVERIFY(page > 1 && pageSize >= 512);
            QFile file(live);
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(qint64(page - 1) * pageSize));
            QCOMPARE(file.write(QByteArray(pageSize, char(0xA5))), qint64(pageSize));
        }
        bool unsure = !undecided;
        const FileFailure checked = BankRescue::checkSubject(live, packageBank, backup == "-" ? QString() : backupPath, &unsure);
        QCOMPARE(FailureCauses::name(checked.cause),
                 FailureCauses::name(belongs ? FailureCause::Unknown : FailureCause::OtherSubject));
        QCOMPARE(unsure, undecided);
    }

    // Two rescues in one second keep both damaged copies.
    void keepsEveryDamagedCopy()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath("DarezedAD.db");
        QVERIFY(writeFile(live, m_user));
        const QString first = BankRescue::asideName(live);
        QVERIFY(writeFile(first, "earlier"));
        const BankRescue::Outcome outcome = BankRescue::rescue(live, m_package, dir.filePath("DarezedAD.db.repair"));
        QCOMPARE(outcome.result, BankFileResult::Done);
        QVERIFY(outcome.keptAt != first);
        QCOMPARE(readFile(first), QByteArray("earlier"));
        QCOMPARE(readFile(outcome.keptAt), m_user);
        QCOMPARE(outcome.rescued, qint64(m_all.count()));
        QVERIFY(!outcome.someLost);
    }
};

QTEST_GUILESS_MAIN(tst_BankRescue)
#include "tst_bankrescue.moc"
