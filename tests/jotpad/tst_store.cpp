#include "jotpad/MonthCellBuilder.h"
#include "jotpad/SqliteClass.h"
#include "EventWait.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>

#include <thread>

using namespace jotpad;

namespace {

QStringList g_warnings;
QtMessageHandler g_previous = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
    if (g_previous)
        g_previous(type, context, message);
}

NoteRecord makeNote(const QString &key, const QString &text, const QString &v4 = "0", const QString &v6 = "1",
                    const QString &v7 = "1")
{
    NoteRecord n;
    n.key = key;
    n.v1 = QString("%1-%2-%3 10:00:00:000").arg(key.mid(0, 4), key.mid(4, 2), key.mid(6, 2));
    n.v2 = "006";
    n.v3 = text;
    n.v4 = v4;
    n.v6 = v6;
    n.v7 = v7;
    n.v8 = "0";
    return n;
}

QStringList keysOf(const QVector<NoteRecord> &notes)
{
    QStringList keys;
    for (const NoteRecord &n : notes)
        keys << n.key;
    return keys;
}

// Rows of ConfigTable straight from the file, on a connection of the test's own.
QList<QStringList> rawRows(const QString &path)
{
    QList<QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q("select Key,V1,V2,V3,V4,V5,V6,V7,V8 from ConfigTable order by Key", db);
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < 9; ++i)
                    row << q.value(i).toString();
                rows << row;
            }
        }
    }
    QSqlDatabase::removeDatabase("raw");
    return rows;
}

void rawExec(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql));
        }
    }
    QSqlDatabase::removeDatabase("raw");
}

}

class TestStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void failsBeforeOpenAndOnBadPath();
    void newFileCreatesTable();
    void oldFileGetsNewColumns();
    void currentFileUnchanged();
    void commitsSurvivePowerCut();
    void storesTextByteIdentical_data();
    void storesTextByteIdentical();
    void orderNumbersRiseNumerically();
    void orderContinuesAfterOldTextMaximum();
    void updateChangesOnlyEditableColumns();
    void deleteNote();
    void countNotes();
    void dayNotesInOrder();
    void filters_data();
    void filters();
    void searchTakesSpecialCharactersLiterally_data();
    void searchTakesSpecialCharactersLiterally();
    void builderCountsWhileGuiStores();

private:
    QTemporaryDir *m_dir = nullptr;
    QString path() const { return m_dir->filePath("NoteBook.db"); }
    void fillFilterFixture();
};

void TestStore::initTestCase()
{
    g_previous = qInstallMessageHandler(recordWarnings);
}

void TestStore::init()
{
    m_dir = new QTemporaryDir;
    g_warnings.clear();
}

void TestStore::cleanup()
{
    QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
    delete m_dir;
    m_dir = nullptr;
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
}

void TestStore::failsBeforeOpenAndOnBadPath()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(m_dir->filePath("missing/folder/NoteBook.db")), -1);
    QVERIFY(!s->getLastError().isEmpty());
    QCOMPARE(s->countNotes("20240101"), -1);
    QVERIFY(s->getLastError().contains("select count(Key)"));
    QVector<NoteRecord> notes;
    QCOMPARE(s->queryNotes("", &notes, 0, 0, 0), -1);
    QVERIFY(notes.isEmpty());
}

void TestStore::newFileCreatesTable()
{
    QCOMPARE(SqliteClass::instance()->openStore(path()), 0);
    QSqlRecord rec = QSqlDatabase::database().record("ConfigTable");
    QStringList columns;
    for (int i = 0; i < rec.count(); ++i)
        columns << rec.fieldName(i);
    QCOMPARE(columns, QStringList({"Key", "V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8"}));
}

void TestStore::oldFileGetsNewColumns()
{
    rawExec(path(), {"CREATE TABLE ConfigTable ( [Key] CHAR( 35 )  NOT NULL, V1 TEXT, V2 TEXT, V3 TEXT, V4 TEXT, "
                     "V5 TEXT, PRIMARY KEY ( [Key] ))",
                     "insert into ConfigTable values('20200101101010101','2020-01-01 10:10:10:101','006','old','1','3')"});
    QCOMPARE(SqliteClass::instance()->openStore(path()), 0);
    QVector<NoteRecord> notes;
    QCOMPARE(SqliteClass::instance()->queryDayNotes("20200101", &notes, "006"), 0);
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes[0].v3, QString("old"));
    QCOMPARE(notes[0].v5, QString("3"));
    QCOMPARE(notes[0].v6, QString("0"));
    QCOMPARE(notes[0].v7, QString("0"));
    QCOMPARE(notes[0].v8, QString("0"));
}

void TestStore::currentFileUnchanged()
{
    QCOMPARE(SqliteClass::instance()->openStore(path()), 0);
    QSqlQuery q("select sql from sqlite_master where name='ConfigTable'");
    QVERIFY(q.next());
    const QString before = q.value(0).toString();
    q.clear();
    QCOMPARE(SqliteClass::instance()->openStore(path()), 0);
    QSqlQuery again("select sql from sqlite_master where name='ConfigTable'");
    QVERIFY(again.next());
    QCOMPARE(again.value(0).toString(), before);
}

// synchronous=EXTRA (3) on the store's connection and on a worker thread's own connection:
// the journal's removal that commits a note is synced too.
void TestStore::commitsSurvivePowerCut()
{
    QCOMPARE(SqliteClass::instance()->openStore(path()), 0);
    QSqlQuery q;
    QVERIFY(q.exec("PRAGMA synchronous") && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    q.clear();
    int workerLevel = -1;
    std::thread worker([&workerLevel] {
        SqliteClass::ThreadConnection connection;
        for (const QString &name : QSqlDatabase::connectionNames()) {
            if (!name.startsWith("jotpad-notes-"))
                continue;
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen()) {
                QSqlQuery level(db);
                if (level.exec("PRAGMA synchronous") && level.next())
                    workerLevel = level.value(0).toInt();
            }
        }
    });
    worker.join(); // joined: the checker sees the order (a finished QThread's wait() it does not)
    QCOMPARE(workerLevel, 3);
}

void TestStore::storesTextByteIdentical_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("single quote") << "it's a note";
    QTest::newRow("double quote") << "say \"hi\"";
    QTest::newRow("percent and places") << "100% done %1 %3 %9";
    QTest::newRow("chinese") << "明天复习中药学，别忘了！";
    QTest::newRow("backslash underscore") << "C:\\path\\file_1";
    QTextDocument doc;
    doc.setHtml("<p style=\"font-family:'WenQuanYi Micro Hei'\">it's <b>bold</b> 中文</p>");
    QTest::newRow("qt html") << doc.toHtml();
    QTest::newRow("sql-like") << "'); drop table ConfigTable; --";
}

void TestStore::storesTextByteIdentical()
{
    QFETCH(QString, text);
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    NoteRecord n = makeNote("20240301101112123", text);
    QCOMPARE(s->storeNote(&n), 0);
    QCOMPARE(n.v3, text);
    QCOMPARE(rawRows(path()).value(0).value(3), text);
    n.v3 = text + text;
    QCOMPARE(s->storeNote(&n), 0);
    QCOMPARE(rawRows(path()).value(0).value(3), text + text);
}

void TestStore::orderNumbersRiseNumerically()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    for (int i = 1; i <= 12; ++i) {
        NoteRecord n = makeNote(QString("20240301%1").arg(i, 9, 10, QChar('0')), QString("note %1").arg(i));
        QCOMPARE(s->storeNote(&n), 0);
        QCOMPARE(n.v5, QString::number(i));
    }
    QVector<NoteRecord> notes;
    QCOMPARE(s->queryNotes("", &notes, 0, 0, 0), 0);
    QStringList orders;
    for (const NoteRecord &n : notes)
        orders << n.v5;
    QCOMPARE(orders, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    notes.clear();
    QCOMPARE(s->queryDayNotes("20240301", &notes, "006"), 0);
    QCOMPARE(notes.size(), 12);
    QCOMPARE(notes.last().v5, QString("12"));
}

// A file written with text ordering ("9" > "10") keeps counting from its numeric maximum.
void TestStore::orderContinuesAfterOldTextMaximum()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    QStringList statements;
    for (int i = 1; i <= 10; ++i)
        statements << QString("insert into ConfigTable values('20240101%1','','006','x','0','%2','1','1','0')")
                          .arg(i, 9, 10, QChar('0')).arg(i);
    statements << "insert into ConfigTable values('20240101000000099','','006','x','0','10','1','1','0')";
    rawExec(path(), statements);
    NoteRecord n = makeNote("20240102000000001", "new");
    QCOMPARE(s->storeNote(&n), 0);
    QCOMPARE(n.v5, QString("11"));
}

void TestStore::updateChangesOnlyEditableColumns()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    NoteRecord n = makeNote("20240301101112123", "first");
    QCOMPARE(s->storeNote(&n), 0);
    n.v1 = "2024-03-01 11:11:11:111";
    n.v2 = "20240301";
    n.v3 = "second";
    n.v4 = "2";
    n.v5 = "77";
    n.v6 = "3";
    n.v7 = "2";
    n.v8 = "9";
    QCOMPARE(s->storeNote(&n), 0);
    QCOMPARE(rawRows(path()).value(0),
             QStringList({"20240301101112123", "2024-03-01 11:11:11:111", "006", "second", "2", "1", "3", "2", "0"}));
}

void TestStore::deleteNote()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    NoteRecord n = makeNote("20240301101112123", "x");
    QCOMPARE(s->storeNote(&n), 0);
    QCOMPARE(s->deleteNote("20240301101112999"), 0);
    QCOMPARE(rawRows(path()).size(), 1);
    QCOMPARE(s->deleteNote("' or '1'='1"), 0);
    QCOMPARE(rawRows(path()).size(), 1);
    QCOMPARE(s->deleteNote(n.key), 0);
    QCOMPARE(rawRows(path()).size(), 0);
}

void TestStore::countNotes()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    for (const char *key : {"20240301000000001", "20240301000000002", "20240302000000001"}) {
        NoteRecord n = makeNote(key, "x");
        QCOMPARE(s->storeNote(&n), 0);
    }
    NoteRecord badge = makeNote("20240301000000003", "x");
    badge.v2 = "20240301";  // not a note
    QCOMPARE(s->storeNote(&badge), 0);
    QCOMPARE(s->countNotes("20240301"), 2);
    QCOMPARE(s->countNotes("20240302"), 1);
    QCOMPARE(s->countNotes("20240303"), 0);
    QCOMPARE(s->countNotes("2024030"), 3);
    QCOMPARE(s->countNotes("%"), 0);
}

void TestStore::dayNotesInOrder()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    for (const char *key : {"20240301000000009", "20240301000000001", "20240302000000001"}) {
        NoteRecord n = makeNote(key, "x");
        QCOMPARE(s->storeNote(&n), 0);
    }
    QVector<NoteRecord> notes;
    QCOMPARE(s->queryDayNotes("20240301", &notes, "006"), 0);
    QCOMPARE(keysOf(notes), QStringList({"20240301000000009", "20240301000000001"}));
}

void TestStore::fillFilterFixture()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    struct Row { const char *key; const char *v1; const char *text; const char *v4, *v6, *v7; };
    const Row rows[] = {
        {"20240101000000001", "2024-01-01 08:00:00:000", "buy milk", "1", "1", "1"},
        {"20240102000000001", "2024-01-02 08:00:00:000", "it's 50% off_sale", "2", "2", "2"},
        {"20240103000000001", "2024-01-03 08:00:00:000", "复习中药 milk", "1", "3", "2"},
        {"20240104000000001", "2024-01-04 08:00:00:000", "its 50 percent offXsale", "2", "1", "1"},
    };
    for (const Row &r : rows) {
        NoteRecord n = makeNote(r.key, QString::fromUtf8(r.text), r.v4, r.v6, r.v7);
        n.v1 = r.v1;
        QCOMPARE(s->storeNote(&n), 0);
    }
    NoteRecord hidden = makeNote("20240105000000001", "milk");
    hidden.v2 = "20240105";
    QCOMPARE(s->storeNote(&hidden), 0);
    rawExec(path(), {"insert into ConfigTable values('0','','006','milk','0','99','1','1','0')",
                     "insert into ConfigTable values('20240106000000001','','006','milk','0','','1','1','0')"});
}

void TestStore::filters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("completion");
    QTest::addColumn<QStringList>("keys");
    const QString k1 = "20240101000000001", k2 = "20240102000000001", k3 = "20240103000000001",
                  k4 = "20240104000000001";
    QTest::newRow("all by order") << "" << 0 << 0 << 0 << QStringList{k1, k2, k3, k4};
    QTest::newRow("work") << "" << 1 << 0 << 0 << QStringList{k1, k3};
    QTest::newRow("life urgent none") << "" << 2 << 3 << 0 << QStringList{};
    QTest::newRow("medium") << "" << 0 << 2 << 0 << QStringList{k2};
    QTest::newRow("done") << "" << 0 << 0 << 2 << QStringList{k2, k3};
    QTest::newRow("work done") << "" << 1 << 0 << 2 << QStringList{k3};
    QTest::newRow("milk newest first") << "milk" << 0 << 0 << 0 << QStringList{k3, k1};
    QTest::newRow("milk open") << "milk" << 0 << 0 << 1 << QStringList{k1};
    QTest::newRow("chinese") << "中药" << 0 << 0 << 0 << QStringList{k3};
    QTest::newRow("nothing") << "bread" << 0 << 0 << 0 << QStringList{};
}

void TestStore::filters()
{
    QFETCH(QString, search);
    QFETCH(int, category);
    QFETCH(int, level);
    QFETCH(int, completion);
    QFETCH(QStringList, keys);
    fillFilterFixture();
    QVector<NoteRecord> notes;
    QCOMPARE(SqliteClass::instance()->queryNotes(search, &notes, category, level, completion), 0);
    QCOMPARE(keysOf(notes), keys);
}

void TestStore::searchTakesSpecialCharactersLiterally_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("quote") << "it's" << QStringList{"20240102000000001"};
    QTest::newRow("percent") << "50%" << QStringList{"20240102000000001"};
    QTest::newRow("underscore") << "off_sale" << QStringList{"20240102000000001"};
    QTest::newRow("lone percent") << "%" << QStringList{"20240102000000001"};
    QTest::newRow("lone underscore") << "_" << QStringList{"20240102000000001"};
    QTest::newRow("backslash") << "\\" << QStringList{};
}

void TestStore::searchTakesSpecialCharactersLiterally()
{
    QFETCH(QString, search);
    QFETCH(QStringList, keys);
    fillFilterFixture();
    QVector<NoteRecord> notes;
    QCOMPARE(SqliteClass::instance()->queryNotes(search, &notes, 0, 0, 0), 0);
    QCOMPARE(keysOf(notes), keys);
}

// The builder counts on its own connection while the GUI thread writes; no Qt warning, no failed count.
void TestStore::builderCountsWhileGuiStores()
{
    SqliteClass *s = SqliteClass::instance();
    QCOMPARE(s->openStore(path()), 0);
    MonthCellBuilder builder;
    QList<QVector<CellData>> results;
    int signalled = 0;
    connect(&builder, &MonthCellBuilder::sendThreadOver, this, [&signalled](int ret, QString) {
        if (ret == 0)
            ++signalled;
    });
    int stored = 0;
    for (int round = 0; round < 40; ++round) {
        builder.setTask(1, QDate(2024, 3, 15));
        builder.start();
        while (builder.isRunning()) {
            NoteRecord n = makeNote(QString("20240315%1").arg(stored, 9, 10, QChar('0')), "x");
            QCOMPARE(s->storeNote(&n), 0);
            ++stored;
            QVector<NoteRecord> notes;
            QCOMPARE(s->queryDayNotes("20240315", &notes, "006"), 0);
        }
        builder.wait();
        results << builder.takeCells(); // each run's own cells, before the next run replaces them
    }
    QTRY_COMPARE_WITH_TIMEOUT(signalled, 40, TestSupport::kWaitGuardMs);
    QCOMPARE(results.size(), 40);
    for (const QVector<CellData> &cells : results) {
        QCOMPARE(cells.size(), 42);
        for (const CellData &c : cells)
            QVERIFY2(c.noteCount >= 0, qPrintable(c.date.toString()));
    }
    QVERIFY(stored > 0);
    QCOMPARE(s->countNotes("20240315"), stored);
    results.clear();
    builder.setTask(1, QDate(2024, 3, 15));
    builder.start();
    QTRY_COMPARE_WITH_TIMEOUT(signalled, 41, TestSupport::kWaitGuardMs);
    builder.wait();
    results << builder.takeCells();
    QCOMPARE(results[0].size(), 42);
    QCOMPARE(results[0].at(18).date, QDate(2024, 3, 15));
    QCOMPARE(results[0].at(18).noteCount, stored);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
