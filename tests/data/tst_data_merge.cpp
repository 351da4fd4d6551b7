// The repair merge on one fixture pair that covers every rule: a new table, a new column with a
// string default, the user's tables untouched, matched questions updated with the user's
// columns kept, new questions inserted, vanished ones flagged, the synchronisation state, the
// search history and the user record kept; values byte-identical with their types. Refusals leave the target as
// it was.

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "BankBuilder.h"
#include "DataFixture.h"
#include "DeliveryLog.h"
#include "core/BankReader.h"
#include "core/BankWriter.h"
#include "core/MergeStore.h"
#include "core/SqliteClass.h"

#include <sqlcipher/sqlite3.h>

namespace {
const QByteArray kBlob("\x00\x01'\"%\xff", 6);
const QString kText = QStringLiteral("它's \"引号\" 50% _下划线_");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The user's bank: questions 1..5 (q1 answered, noted, favourite), journal, settings, user.
bool makeTarget(const QString &folder)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create() && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    const int chapter = b.addChapter(QStringLiteral("t"), 0, QStringLiteral("第一章"));
    const int group = b.addGroup(QStringLiteral("t"), chapter, 1);
    for (int i = 1; ok && i <= 5; ++i)
        ok = b.addQuestion(QStringLiteral("t"), group, QStringLiteral("旧题%1").arg(i), QStringLiteral("A"), QString()) == i;
    ok = ok && b.exec(QStringLiteral("update tQue set userStatus = '2', userAnswer = ?, userNote = ?, userFav = '1', "
                                     "userTime = '2024-01-02 03:04:05:006' where queId = 1"),
                      {kText, QVariant(QVariant::String)})
        && b.exec(QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer) values (1, '001', '2', ?)"), {kText})
        && b.exec(QStringLiteral("insert into ConfigTable (Key, V1) values ('report', ?)"), {kText})
        && b.addConfig(QStringLiteral("sysDataSynchronization"), QStringLiteral("{\"id\":7}"), QStringLiteral("同步"))
        && b.addConfig(QStringLiteral("FindTextTagList"), QStringLiteral("肝@") + kText, QStringLiteral("搜索"))
        && b.addConfig(QStringLiteral("sysKeMu"), QStringLiteral("OLD"))
        && b.exec(QStringLiteral("insert into sysRegInfo (regKey, userName, userTel, userIDCard, memo1) values "
                                 "('1', '张三', '13800000000', 'ID-1', ?)"), {kText})
        && b.exec(QStringLiteral("create table mine (x text)")) && b.exec(QStringLiteral("insert into mine values ('keep')"))
        && b.exec(QStringLiteral("alter table tCate add column myCol text"))
        && b.exec(QStringLiteral("update tCate set myCol = 'kept'"));
    return ok && b.finish();
}

// The package: q1 changed, q2 as it was, q3 gone, q4, q5, q6 new; a new column on tQue with a
// string default; a new table with typed values; new settings; another user row.
bool makePackage(const QString &folder, int questions = 6)
{
    BankBuilder b(folder, SqliteClass::bankKey());
    bool ok = b.create() && b.addQuestionType(1, QStringLiteral("A1型题"), QStringLiteral("单选"), 20) > 0;
    const int chapter = b.addChapter(QStringLiteral("t"), 0, QStringLiteral("第一章（新）"));
    const int group = b.addGroup(QStringLiteral("t"), chapter, 1);
    for (int i = 1; ok && i <= questions; ++i)
        ok = b.addQuestion(QStringLiteral("t"), group, i == 1 ? kText : QStringLiteral("旧题%1").arg(i), QStringLiteral("B"),
                           QStringLiteral("解析%1").arg(i)) == i;
    ok = ok && (questions < 3 || b.exec(QStringLiteral("delete from tQue where queId = 3")))
        && b.exec(QStringLiteral("alter table tQue add column extra text default 'it''s new'"))
        && b.exec(QStringLiteral("create table fresh (id integer primary key, n integer, r real, t text, b blob, z text)"))
        && b.exec(QStringLiteral("insert into fresh values (1, 42, 1.5, ?, ?, null)"), {kText, kBlob})
        && b.addConfig(QStringLiteral("FindTextTagList"), QStringLiteral("包里的"))
        && b.addConfig(QStringLiteral("sysKeMu"), QStringLiteral("NEW"))
        && b.addConfig(QStringLiteral("sysTypeISN"), QStringLiteral("[NEW]"))
        && b.exec(QStringLiteral("insert into sysRegInfo (regKey, userName) values ('9', '包里的')"));
    return ok && b.finish();
}

// A keyed connection of the test's own (a tool's) on the bank file at path.
sqlite3 *keyed(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    char *keying = sqlite3_mprintf("PRAGMA key = %Q", SqliteClass::bankKey().toUtf8().constData());
    sqlite3_exec(db, keying, nullptr, nullptr, nullptr);
    sqlite3_free(keying);
    return db;
}

// The first column of the first row, "<none>" where there is none.
QString text(sqlite3 *db, const char *statement)
{
    sqlite3_stmt *s = nullptr;
    QString value = QStringLiteral("<none>");
    if (sqlite3_prepare_v2(db, statement, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    return value;
}

QVariant one(const QString &statement, const QVariantList &values = {})
{
    return DataFixture::scalar(statement, values);
}

// A delivery whose request was dropped before the merge began.
class CancelledDelivery : public DeliveryLog
{
public:
    bool isCancelled() const override { return true; }
};
} // namespace

class tst_DataMerge : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_target;
    QString m_package;

private slots:
    void init()
    {
        m_target = m_dir.filePath(QStringLiteral("%1/target").arg(QTest::currentTestFunction()));
        m_package = m_dir.filePath(QStringLiteral("%1/package").arg(QTest::currentTestFunction()));
        QDir(m_target).removeRecursively();
        QDir(m_package).removeRecursively();
        QVERIFY(makeTarget(m_target));
    }
    void cleanup() { SqliteClass::getSqliteClass()->closeDatabase(); }

    void mergesEveryRule()
    {
        QVERIFY(makePackage(m_package));
        SqliteClass *db = SqliteClass::getSqliteClass();
        DeliveryLog delivery;
        QVERIFY(db->merge().mergeDatabases(m_target + "/DarezedAD.db", m_package + "/DarezedAD.db", &delivery).ok());
        QList<QString> texts;
        for (const DeliveryLog::Progress &step : qAsConst(delivery.copySteps))
            texts << step.text;
        QVERIFY(texts.contains(QStringLiteral("获取数据库中所有表及字段")));
        QCOMPARE(texts.last(), QStringLiteral("正在存储数据表的所有数据..."));
        QCOMPARE(db->openDatabase(m_target + "/DarezedAD.db", SqliteClass::bankKey(), SqliteClass::BankAt::File).state, SqliteClass::OpenState::Opened);

        // The new table with its values and their types.
        QCOMPARE(one("select typeof(n) || typeof(r) || typeof(t) || typeof(b) || typeof(z) from fresh"),
                 QVariant("integerrealtextblobnull"));
        QCOMPARE(one("select t from fresh").toString(), kText);
        QCOMPARE(one("select b from fresh").toByteArray(), kBlob);
        // The new column, with its string default for the user's rows the package has not.
        QCOMPARE(one("select extra from tQue where queId = 3").toString(), QStringLiteral("it's new"));
        QCOMPARE(one("select count(*) from tQue").toInt(), 6);
        // Matched: the package's columns, the user's kept.
        QCOMPARE(one("select queText from tQue where queId = 1").toString(), kText);
        QCOMPARE(one("select answer || prompt from tQue where queId = 1").toString(), QStringLiteral("B解析1"));
        QCOMPARE(one("select userAnswer from tQue where queId = 1").toString(), kText);
        QCOMPARE(one("select userStatus || userFav from tQue where queId = 1").toString(), QStringLiteral("21"));
        QVERIFY(one("select userNote from tQue where queId = 1").isNull());
        QCOMPARE(one("select userTime from tQue where queId = 1").toString(), QStringLiteral("2024-01-02 03:04:05:006"));
        QCOMPARE(one("select IsDel from tQue where queId = 1").toString(), QStringLiteral("0"));
        // New, vanished.
        QCOMPARE(one("select queText || '|' || IsDel from tQue where queId = 6").toString(), QStringLiteral("旧题6|0"));
        QCOMPARE(one("select queText || '|' || IsDel from tQue where queId = 3").toString(), QStringLiteral("旧题3|1"));
        // The user's tables untouched; the synchronisation state and the user record kept.
        QCOMPARE(one("select count(*) from tQueLog").toInt(), 1);
        QCOMPARE(one("select userAnswer from tQueLog").toString(), kText);
        QCOMPARE(one("select V1 from ConfigTable where Key = 'report'").toString(), kText);
        QCOMPARE(one("select value from sysConfig where key = 'sysDataSynchronization'").toString(), QStringLiteral("{\"id\":7}"));
        QCOMPARE(one("select value || memo from sysConfig where key = 'FindTextTagList'").toString(),
                 QStringLiteral("肝@") + kText + QStringLiteral("搜索"));
        QCOMPARE(one("select count(*) from sysConfig where key = 'FindTextTagList'").toInt(), 1);
        QCOMPARE(one("select value from sysConfig where key = 'sysKeMu'").toString(), QStringLiteral("NEW"));
        QCOMPARE(one("select value from sysConfig where key = 'sysTypeISN'").toString(), QStringLiteral("[NEW]"));
        QCOMPARE(one("select count(*) from sysRegInfo").toInt(), 1);
        QCOMPARE(one("select userName || userTel || userIDCard || memo1 from sysRegInfo").toString(),
                 QStringLiteral("张三13800000000ID-1") + kText);
        // Other tables are the package's; what only the target has stays.
        QCOMPARE(one("select cateName from tCate").toString(), QStringLiteral("第一章（新）"));
        QVERIFY(one("select myCol from tCate").isNull());
        QCOMPARE(one("select x from mine").toString(), QStringLiteral("keep"));
        // The journal keeps counting above its old serial.
        QCOMPARE(one("select seq from sqlite_sequence where name = 'tQueLog'").toInt(), 1);
    }

    // A user bank without the user-record table (an old bank): the table is made from the
    // package's statement and takes the package's row; the other user tables stay the user's.
    void missingUserRecordTakesThePackages()
    {
        QVERIFY(makePackage(m_package));
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->openDatabase(m_target + "/DarezedAD.db", SqliteClass::bankKey(), SqliteClass::BankAt::File));
        const BankResult<> dropped = db->execSql(QStringLiteral("drop table sysRegInfo"));
        db->closeDatabase();
        QVERIFY2(dropped, qPrintable(dropped.error()));

        const BankResult<> merged = db->merge().mergeDatabases(m_target + "/DarezedAD.db", m_package + "/DarezedAD.db");
        QVERIFY2(merged, qPrintable(merged.error()));
        QCOMPARE(db->openDatabase(m_target + "/DarezedAD.db", SqliteClass::bankKey(), SqliteClass::BankAt::File).state,
                 SqliteClass::OpenState::Opened);
        QCOMPARE(one("select group_concat(regKey || userName) from sysRegInfo").toString(), QStringLiteral("9包里的"));
        QCOMPARE(one("select userAnswer from tQueLog").toString(), kText);
    }

    // Refused packages and files: the target stays byte-identical, the result says why (the
    // package's path in place of %1), and the next merge's success carries nothing of it.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("empty question table") << "empty" << QStringLiteral("数据包中[tQue]表的题目数量异常(0/5)");
        QTest::newRow("far fewer questions") << "small" << QStringLiteral("数据包中[tQue]表的题目数量异常(2/5)");
        QTest::newRow("package is not a bank") << "garbage" << QStringLiteral("错误的数据库密码或损坏的数据库:%1");
        QTest::newRow("package missing") << "missing" << QStringLiteral("缺少[%1]数据库文件.");
        QTest::newRow("same file") << "same" << QStringLiteral("合并的两个数据库是同一个文件");
        QTest::newRow("request dropped") << "cancelled" << QStringLiteral("mergeDatabases:已取消");
        // A step that fails (the package's new table meets a view of that name): its statement.
        QTest::newRow("statement fails") << "view"
                                         << QStringLiteral("CREATE TABLE fresh (id integer primary key, n integer, r real, t text, b blob, z text):");
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QString package = m_package + "/DarezedAD.db";
        if (kind == "view") {
            QVERIFY(makePackage(m_package));
            SqliteClass *db = SqliteClass::getSqliteClass();
            QVERIFY(db->openDatabase(m_target + "/DarezedAD.db", SqliteClass::bankKey(), SqliteClass::BankAt::File));
            const BankResult<> view = db->execSql(QStringLiteral("create view fresh as select 1 as id"));
            db->closeDatabase();
            QVERIFY2(view, qPrintable(view.error()));
        } else if (kind == "empty" || kind == "small" || kind == "cancelled") {
            QVERIFY(makePackage(m_package, kind == "empty" ? 0 : kind == "small" ? 2 : 6));
        } else if (kind == "garbage") {
            QDir().mkpath(m_package);
            QFile f(package);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (kind == "same") {
            package = m_target + "/DarezedAD.db";
        }
        const QByteArray before = fileBytes(m_target + "/DarezedAD.db");
        SqliteClass *db = SqliteClass::getSqliteClass();
        CancelledDelivery cancelled;
        const BankResult<> merged = db->merge().mergeDatabases(m_target + "/DarezedAD.db", package,
                                                               kind == "cancelled" ? &cancelled : nullptr);
        QVERIFY(!merged);
        const QString expected = words.contains("%1") ? words.arg(package) : words;
        QVERIFY2(merged.error().startsWith(expected), qPrintable(merged.error()));
        db->closeDatabase();
        QCOMPARE(fileBytes(m_target + "/DarezedAD.db"), before);
        QVERIFY(!QFile::exists(m_package + "/DarezedAD.db") || kind != "missing");

        if (kind == "view") {
            QVERIFY(db->openDatabase(m_target + "/DarezedAD.db", SqliteClass::bankKey(), SqliteClass::BankAt::File));
            QVERIFY(db->execSql(QStringLiteral("drop view fresh")));
            db->closeDatabase();
        }
        const QString fresh = m_dir.filePath(QStringLiteral("refusals/fresh"));
        QDir(fresh).removeRecursively();
        QVERIFY(makePackage(fresh));
        const BankResult<> next = db->merge().mergeDatabases(m_target + "/DarezedAD.db", fresh + "/DarezedAD.db");
        QVERIFY2(next, qPrintable(next.error()));
        QCOMPARE(next.error(), QString());
        db->closeDatabase();
    }

    // A package a tool left in WAL mode, its last commit still in its -wal (the tool killed
    // before its checkpoint): the merge takes that commit, and the package is put back in the
    // rollback journal, with no -wal left beside it.
    void packageInWalModeIsPutBack()
    {
        QVERIFY(makePackage(m_package));
        const QString package = m_package + "/DarezedAD.db";
        const QString held = m_package + "/held.db";
        {
            sqlite3 *tool = keyed(package);
            QVERIFY(tool);
            QCOMPARE(text(tool, "PRAGMA journal_mode=WAL"), QStringLiteral("wal"));
            QCOMPARE(sqlite3_exec(tool, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr), SQLITE_OK);
            QCOMPARE(sqlite3_exec(tool, "update tQue set queText = '只在WAL里' where queId = 2", nullptr, nullptr, nullptr), SQLITE_OK);
            // What a power cut or kill -9 leaves: the file and its -wal as they are now.
            QVERIFY(QFile::copy(package, held));
            QVERIFY(QFile::copy(package + "-wal", held + "-wal"));
            sqlite3_close(tool);
        }
        QVERIFY(QFile::remove(package) && QFile::rename(held, package));
        QFile::remove(package + "-wal");
        QVERIFY(QFile::rename(held + "-wal", package + "-wal"));
        QVERIFY(QFileInfo(package + "-wal").size() > 0);

        SqliteClass *db = SqliteClass::getSqliteClass();
        const BankResult<> merged = db->merge().mergeDatabases(m_target + "/DarezedAD.db", package);
        QVERIFY2(merged, qPrintable(merged.error()));
        QCOMPARE(db->openDatabase(m_target + "/DarezedAD.db", SqliteClass::bankKey(), SqliteClass::BankAt::File).state,
                 SqliteClass::OpenState::Opened);
        QCOMPARE(one(QStringLiteral("select queText from tQue where queId = 2")).toString(), QStringLiteral("只在WAL里"));
        db->closeDatabase();
        QVERIFY(!QFileInfo::exists(package + "-wal"));
        sqlite3 *after = keyed(package);
        QVERIFY(after);
        QCOMPARE(text(after, "PRAGMA journal_mode"), QStringLiteral("delete"));
        QCOMPARE(text(after, "select queText from tQue where queId = 2"), QStringLiteral("只在WAL里"));
        sqlite3_close(after);
    }

    // The bank writer runs the merge: its steps, then its result last.
    void writerRunsTheMerge()
    {
        QVERIFY(makePackage(m_package));
        QObject page;
        int steps = 0;
        QList<int> ends;
        bool stepAfterEnd = false;
        BankRequest<int, MergeStep> merge =
            BankWriter::instance().mergeBanks(m_target + "/DarezedAD.db", m_package + "/DarezedAD.db");
        merge.onPart(&page, [&](MergeStep step) {
                 stepAfterEnd = stepAfterEnd || !ends.isEmpty();
                 steps += step.text.isEmpty() ? 0 : 1;
             })
            .then(&page, [&](int result) { ends << result; })
            .orElse(&page, [&](const BankError &error) {
                qWarning() << error.text;
                ends << -1;
            });
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, 20000);
        QCOMPARE(ends.first(), 0);
        QVERIFY(steps > 0);
        QVERIFY(!stepAfterEnd);
        QVERIFY(merge.waitForWork(10000));
    }
};

QTEST_MAIN(tst_DataMerge)
#include "tst_data_merge.moc"
