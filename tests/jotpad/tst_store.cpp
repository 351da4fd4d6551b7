/*
 * Tests NoteStore, a single shared store over an SQLite file whose ConfigTable holds Key and V1 to
 * V8. The store opens and upgrades files, stores, updates, deletes, lists and counts notes, and
 * reports every failure as a NoteResult that carries a NoteError with a kind and a database code,
 * and through its failed signal. Work runs on the store's own thread. Blocking calls return their
 * result directly, and other calls deliver it later through the event loop to a receiver object.
 * Helpers read and write the file over a separate "raw" connection to see what is really stored. A
 * Gate holds the store's thread through the beforeWorkForTests hook, and a message handler
 * collects warnings that cleanup checks.
 */
#include "FullDisk.h"
#include "NoteFixture.h"
#include "SignalLog.h"
#include "jotpad/MonthCellBuilder.h"
#include "jotpad/NoteStore.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QEventLoop>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

using namespace jotpad;

// A result is made only on purpose: no number or text turns into one.
static_assert(!std::is_convertible<int, NoteResult<int>>::value, "an int is no result");
static_assert(!std::is_convertible<QString, NoteResult<QString>>::value, "a text is no result");
static_assert(!std::is_constructible<NoteResult<int>, int>::value, "an int is no result");

namespace {

// Collects every message above debug and info level for the whole run. init clears it, and cleanup
// fails on any message not from the store.
QStringList g_warnings;
// The handler that was installed before, so that messages still reach it.
QtMessageHandler g_previous = nullptr;

void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
    if (g_previous)
        g_previous(type, context, message);
}

// V1's timestamp comes from the key's first eight characters: key 20240301101112123 gives
// 2024-03-01 10:00:00:000. V2 "006" marks a note, since a row whose V2 holds a date is not
// counted. V5 (the order) is left empty for the store to assign.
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
            // Rows come back ordered by key as text, not in the store's own order.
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

// Writes rows the store itself would not produce, such as an old five-column table or odd V5
// values. It uses the same scoped "raw" connection pattern.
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

// A missing file gives an empty array, so it compares equal to an empty file.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the store's thread before its next operations until let go (the test's seam).
struct Gate
{
    // The hook is a capture-less lambda, so it reaches the gate through this static pointer. Only
    // one Gate can exist at a time.
    static Gate *current;
    std::mutex lock;
    std::condition_variable changed;
    // Once set, it stays set, so every later operation passes straight through.
    bool open = false;
    int held = 0; // operations that reached the gate
    // The thread the hook last ran on, which lets a test confirm that the work is not done on the
    // GUI thread.
    std::thread::id storeThread;

    // Installs the hook: before its work, each store operation counts itself, wakes any waiter in
    // reached, and blocks until open is set.
    Gate()
    {
        current = this;
        NoteStore::beforeWorkForTests = [](NoteOperation) {
            Gate *gate = current;
            std::unique_lock<std::mutex> l(gate->lock);
            gate->storeThread = std::this_thread::get_id();
            ++gate->held;
            gate->changed.notify_all();
            gate->changed.wait(l, [gate] { return gate->open; });
        };
    }
    // Releases the gate before finish, which would otherwise wait forever on held operations. The
    // hook is removed only after the store has drained.
    ~Gate()
    {
        letGo();
        NoteStore::instance().finish();
        NoteStore::beforeWorkForTests = nullptr;
        current = nullptr;
    }
    // Waits (on this thread) until n operations have reached the gate.
    bool reached(int n)
    {
        std::unique_lock<std::mutex> l(lock);
        return changed.wait_for(l, std::chrono::milliseconds(TestSupport::kWaitGuardMs), [this, n] { return held >= n; });
    }
    void letGo()
    {
        std::lock_guard<std::mutex> l(lock);
        open = true;
        changed.notify_all();
    }
};
Gate *Gate::current = nullptr;

}

// Each test gets a fresh temporary folder. The store is one instance shared by all tests, and
// cleanup drains it between them.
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
    void listsAsTheDatabaseOrdersThem_data();
    void listsAsTheDatabaseOrdersThem();
    void listThatCannotBeReadFails_data();
    void listThatCannotBeReadFails();
    void updateChangesOnlyEditableColumns();
    void deleteNote();
    void orderNumbersWritten();
    void countNotes();
    void dayNotesInOrder();
    void filters_data();
    void filters();
    void searchTakesSpecialCharactersLiterally_data();
    void searchTakesSpecialCharactersLiterally();
    void builderCountsWhileGuiStores();

    void failuresByKind_data();
    void failuresByKind();
    void writesRunInOrderOffTheGuiThread();
    void writeOfAReceiverThatWentIsMade();
    void answerReachesANestedLoop_data();
    void answerReachesANestedLoop();
    void newKeysAreUniqueAndAboveStoredOnes_data();
    void newKeysAreUniqueAndAboveStoredOnes();

private:
    QTemporaryDir *m_dir = nullptr;
    QString path() const { return m_dir->filePath("NoteBook.db"); }
    void fillFilterFixture();
};

// Installed once for the whole run. The previous handler is kept so that output still appears.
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
    // Extra options apply at the next open, so clearing them here keeps them out of the next test.
    NoteStore::setExtraConnectOptionsForTesting(QString());
    // The next test's store takes the place of this one: nothing of it is left open.
    QVERIFY(NoteStore::instance().finish(TestSupport::kWaitGuardMs));
    // Opening a path that cannot exist moves the store off this test's file before the folder is
    // deleted. The open is required to fail.
    QVERIFY(!NoteFixture::open(m_dir->filePath("no/such/folder/NoteBook.db")));
    delete m_dir;
    m_dir = nullptr;
    // The negative lookahead keeps only messages that do not start with "note store:". The store's
    // own failure logs are allowed, and any other warning, such as a Qt SQL connection warning,
    // fails the test.
    const QStringList unexpected = g_warnings.filter(QRegularExpression("^(?!note store:)"));
    g_warnings.clear();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
}

void TestStore::failsBeforeOpenAndOnBadPath()
{
    NoteStore &s = NoteStore::instance();
    const NoteResult<void> opened = NoteFixture::open(m_dir->filePath("missing/folder/NoteBook.db"));
    QVERIFY(!opened);
    QCOMPARE(opened.failure().kind, NoteFailure::CannotOpen);
    // 14 is SQLite's cannot-open result code.
    QCOMPARE(opened.failure().code, 14);
    QVERIFY(!opened.failure().text.isEmpty());
    // The store keeps the open failure so that it can be asked for later.
    QVERIFY(s.openFailure());
    const NoteResult<int> count = s.countNotes("20240101");
    QVERIFY(!count);
    QCOMPARE(count.failure().kind, NoteFailure::NotOpen);
    // A not-open failure's text includes the SQL that was about to run.
    QVERIFY(count.failure().text.contains("select count(Key)"));
    QVERIFY(!s.findNotes(NoteFilter{}));
    QCOMPARE(NoteFixture::store(makeNote("20240101101010101", "x")).failure().kind, NoteFailure::NotOpen);
}

// The schema is read over a separate connection after the store has created the table, and the
// columns are checked in order.
void TestStore::newFileCreatesTable()
{
    QVERIFY(NoteFixture::open(path()));
    QVERIFY(!NoteStore::instance().openFailure());
    QStringList columns;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path());
        QVERIFY(db.open());
        const QSqlRecord rec = db.record("ConfigTable");
        for (int i = 0; i < rec.count(); ++i)
            columns << rec.fieldName(i);
    }
    QSqlDatabase::removeDatabase("raw");
    QCOMPARE(columns, QStringList({"Key", "V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8"}));
}

// A file with only Key to V5 gains V6 to V8 when opened. The old row reads "0" in the new columns
// and keeps its order "3".
void TestStore::oldFileGetsNewColumns()
{
    rawExec(path(), {"CREATE TABLE ConfigTable ( [Key] CHAR( 35 )  NOT NULL, V1 TEXT, V2 TEXT, V3 TEXT, V4 TEXT, "
                     "V5 TEXT, PRIMARY KEY ( [Key] ))",
                     "insert into ConfigTable values('20200101101010101','2020-01-01 10:10:10:101','006','old','1','3')"});
    QVERIFY(NoteFixture::open(path()));
    const NoteResult<QVector<NoteRecord>> notes = NoteStore::instance().dayNotes("20200101");
    QVERIFY(notes);
    QCOMPARE(notes->size(), 1);
    QCOMPARE(notes->at(0).key, QString("20200101101010101"));
    QCOMPARE(notes->at(0).v3, QString("old"));
    QCOMPARE(notes->at(0).v5, QString("3"));
    QCOMPARE(notes->at(0).v6, QString("0"));
    QCOMPARE(notes->at(0).v7, QString("0"));
    QCOMPARE(notes->at(0).v8, QString("0"));
}

// Opening an up-to-date file again must leave the table's CREATE text unchanged, so no column is
// added twice.
void TestStore::currentFileUnchanged()
{
    QVERIFY(NoteFixture::open(path()));
    const QString schema = "select sql from sqlite_master where name='ConfigTable'";
    const QString before = NoteStore::instance().valueForTesting(schema)->toString();
    QVERIFY(!before.isEmpty());
    QVERIFY(NoteFixture::open(path()));
    QCOMPARE(NoteStore::instance().valueForTesting(schema)->toString(), before);
}

// synchronous=EXTRA (3) on the store's connection: the journal's removal that commits a note is
// synced too.
void TestStore::commitsSurvivePowerCut()
{
    QVERIFY(NoteFixture::open(path()));
    const NoteResult<QVariant> level = NoteStore::instance().valueForTesting("PRAGMA synchronous");
    QVERIFY(level);
    QCOMPARE(level->toInt(), 3);
}

// The texts contain quotes, percent signs with %n placeholders, backslashes, underscores,
// Qt-generated HTML and SQL-looking text. Any of these could change if the text passed through
// formatting or query building.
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

// Storing again under the same key replaces the text. Only one row exists, and its V3 must equal
// the new text exactly.
void TestStore::storesTextByteIdentical()
{
    QFETCH(QString, text);
    QVERIFY(NoteFixture::open(path()));
    NoteRecord n = makeNote("20240301101112123", text);
    const NoteResult<StoredNote> stored = NoteFixture::store(n);
    QVERIFY(stored);
    QCOMPARE(stored->key, n.key);
    QCOMPARE(rawRows(path()).value(0).value(3), text);
    n.v3 = text + text;
    QVERIFY(NoteFixture::store(n));
    QCOMPARE(rawRows(path()).value(0).value(3), text + text);
}

// Keys are 20240301 followed by i padded to nine digits. Each new note gets the next order, so the
// list runs 1 to 12 by number, not as text ("1", "10", "11", "12", "2", and so on).
void TestStore::orderNumbersRiseNumerically()
{
    QVERIFY(NoteFixture::open(path()));
    for (int i = 1; i <= 12; ++i) {
        const NoteResult<StoredNote> stored =
            NoteFixture::store(makeNote(QString("20240301%1").arg(i, 9, 10, QChar('0')), QString("note %1").arg(i)));
        QVERIFY(stored);
        QCOMPARE(stored->order, QString::number(i));
    }
    const NoteResult<QVector<NoteRecord>> notes = NoteStore::instance().findNotes(NoteFilter{});
    QVERIFY(notes);
    QStringList orders;
    for (const NoteRecord &n : *notes)
        orders << n.v5;
    QCOMPARE(orders, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    const NoteResult<QVector<NoteRecord>> day = NoteStore::instance().dayNotes("20240301");
    QVERIFY(day);
    QCOMPARE(day->size(), 12);
    QCOMPARE(day->last().v5, QString("12"));
}

// A file written with text ordering ("9" > "10") keeps counting from its numeric maximum, and
// lists its notes by number (two of the same number by key, whichever was written first).
void TestStore::orderContinuesAfterOldTextMaximum()
{
    // Ten keys get orders 1 to 10, and key ...099 also gets order 10. As text the maximum would be
    // "9", but numerically it is 10, so the new note gets 11. The two notes with order 10 list by
    // key, with ...010 before ...099.
    QVERIFY(NoteFixture::open(path()));
    QStringList statements{"insert into ConfigTable values('20240101000000099','','006','x','0','10','1','1','0')"};
    QStringList listed;
    for (int i = 1; i <= 10; ++i) {
        statements << QString("insert into ConfigTable values('20240101%1','','006','x','0','%2','1','1','0')")
                          .arg(i, 9, 10, QChar('0')).arg(i);
        listed << QString("20240101%1").arg(i, 9, 10, QChar('0'));
    }
    rawExec(path(), statements);
    const NoteResult<StoredNote> stored = NoteFixture::store(makeNote("20240102000000001", "new"));
    QVERIFY(stored);
    QCOMPARE(stored->order, QString("11"));
    listed << "20240101000000099" << "20240102000000001";
    QCOMPARE(keysOf(*NoteStore::instance().findNotes(NoteFilter{})), listed);
    // Many of one number (a file whose numbers were never set apart): by key.
    statements.clear();
    QStringList same;
    // Forty keys with order 12 are inserted in descending key order. prepend builds the ascending
    // list, so the check proves they are listed by key, not by insertion order, after the new note
    // with order 11.
    for (int i = 40; i >= 1; --i) {
        statements << QString("insert into ConfigTable values('20240103%1','','006','x','0','12','1','1','0')")
                          .arg(i, 9, 10, QChar('0'));
        same.prepend(QString("20240103%1").arg(i, 9, 10, QChar('0')));
    }
    rawExec(path(), statements);
    QCOMPARE(keysOf(*NoteStore::instance().findNotes(NoteFilter{})), listed + same);
}

// The list of every note and a day's list hold the stored values as the database gives them, in
// the database's own order ("ORDER BY CAST(V5 AS INTEGER), Key"), however the rows lie in the file
// and whatever the values were stored as.
void TestStore::listsAsTheDatabaseOrdersThem_data()
{
    // Orders such as 65535, 65536, 4294967295 and 4294967296 would collide or reorder if the store
    // narrowed them to 16 or 32 bits.
    QTest::addColumn<QStringList>("rows"); // values of the inserts, in the order inserted
    QTest::newRow("numbers across sixteen and thirty-two bits, out of the order written")
        << QStringList{"'20240101000000001','a','006','x','0','70000','1','1','0'",
                       "'20240101000000002','b','006','y','1','5','2','1','0'",
                       "'20240101000000003','c','006','z','2','65536','3','2','0'",
                       "'20240101000000004','d','006','w','3','65535','0','1','0'",
                       "'20240101000000005','e','006','v','0','4294967296','1','1','0'",
                       "'20240101000000006','f','006','u','0','4294967295','1','1','0'",
                       "'20240101000000007','g','006','t','0','1','1','1','0'"};
    QTest::newRow("one number, by key")
        << QStringList{"'20240101000000009','a','006','x','0','3','1','1','0'",
                       "'20240101000000003','b','006','x','0','7','1','1','0'",
                       "'20240101000000007','c','006','x','0','3','1','1','0'",
                       "'20240101000000001','d','006','x','0','3','1','1','0'",
                       "'20240101000000002','e','006','x','0','2','1','1','0'"};
    // How SQLite casts these texts decides the order. The test takes the expected order from
    // SQLite itself instead of assuming it.
    QTest::newRow("numbers written as texts of other shapes")
        << QStringList{"'20240101000000001','a','006','x','0','9abc','1','1','0'",
                       "'20240101000000002','b','006','x','0',' 8','1','1','0'",
                       "'20240101000000003','c','006','x','0','007','1','1','0'",
                       "'20240101000000004','d','006','x','0','+10','1','1','0'",
                       "'20240101000000005','e','006','x','0','9223372036854775808','1','1','0'",
                       "'20240101000000006','f','006','x','0','9223372036854775806','1','1','0'",
                       "'20240101000000007','g','006','x','0','-3','1','1','0'",
                       "'20240101000000008','h','006','x','0','abc','1','1','0'"};
    // Values of other storage types are compared through QVariant::toString, as both sides read
    // them through Qt.
    QTest::newRow("values stored as numbers, reals, NULL, blobs and empty texts")
        << QStringList{"'20240101000000001',NULL,'006',X'E4B8ADE88DAF','1',12,2.0,NULL,''",
                       "'20240101000000002','','006','','2',11.5,1,'1',0",
                       "'20240101000000003','2024-01-01 10:00:00:000','006','<p>明天</p>','0','10','0.25','3','0'"};
}

// The expected list comes from SQLite using the same ORDER BY, so ties and unusual casts are
// settled by the database, not by the test.
void TestStore::listsAsTheDatabaseOrdersThem()
{
    QFETCH(QStringList, rows);
    QVERIFY(NoteFixture::open(path()));
    QStringList statements;
    for (const QString &row : rows)
        statements << "insert into ConfigTable values(" + row + ")";
    rawExec(path(), statements);
    QList<QStringList> expected;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path());
        QVERIFY(db.open());
        // The list of every note leaves out rows whose order casts to 0 or less, such as "abc" or
        // "-3".
        QSqlQuery q("select Key,V1,V2,V3,V4,V5,V6,V7,V8 from ConfigTable where CAST(V5 AS INTEGER) > 0 "
                    "order by CAST(V5 AS INTEGER), Key", db);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 9; ++i)
                row << q.value(i).toString();
            expected << row;
        }
    }
    QSqlDatabase::removeDatabase("raw");
    // At least three rows must pass the filter, so that the comparison is not trivially empty.
    QVERIFY(expected.size() >= 3);
    const auto valuesOf = [](const QVector<NoteRecord> &notes) {
        QList<QStringList> values;
        for (const NoteRecord &n : notes)
            values << QStringList{n.key, n.v1, n.v2, n.v3, n.v4, n.v5, n.v6, n.v7, n.v8};
        return values;
    };
    const NoteResult<QVector<NoteRecord>> all = NoteStore::instance().findNotes(NoteFilter{});
    QVERIFY(all);
    QCOMPARE(valuesOf(*all), expected);
    // The same delivered later, as the note book asks for it; and the day's list of the day.
    NoteResult<QVector<NoteRecord>> delivered = NoteResult<QVector<NoteRecord>>::failure(NoteError{});
    bool arrived = false;
    QObject receiver;
    NoteStore::instance().findNotes(NoteFilter{}, &receiver, [&](NoteResult<QVector<NoteRecord>> notes) {
        delivered = std::move(notes);
        arrived = true;
    });
    QVERIFY(TestSupport::waitUntil([&arrived] { return arrived; }));
    QVERIFY(delivered);
    QCOMPARE(valuesOf(*delivered), expected);
    const NoteResult<QVector<NoteRecord>> day = NoteStore::instance().dayNotes("20240101");
    QVERIFY(day);
    QList<QStringList> dayExpected;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "raw");
        db.setDatabaseName(path());
        QVERIFY(db.open());
        // The day's list has no order filter: every inserted key belongs to 20240101, so rows with
        // order 0 or less appear here too.
        QSqlQuery q("select Key,V1,V2,V3,V4,V5,V6,V7,V8 from ConfigTable order by CAST(V5 AS INTEGER), Key", db);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 9; ++i)
                row << q.value(i).toString();
            dayExpected << row;
        }
    }
    QSqlDatabase::removeDatabase("raw");
    QCOMPARE(valuesOf(*day), dayExpected);
}

// A list that cannot be read fails by the database's code, never as an empty or shorter list.
void TestStore::listThatCannotBeReadFails_data()
{
    QTest::addColumn<QString>("search"); // "day": the day's list
    QTest::newRow("every note") << "";
    QTest::newRow("a text") << "milk";
    QTest::newRow("a day") << "day";
}

void TestStore::listThatCannotBeReadFails()
{
    QFETCH(QString, search);
    // A busy timeout of 0 makes a locked file fail at once instead of waiting.
    NoteStore::setExtraConnectOptionsForTesting("QSQLITE_BUSY_TIMEOUT=0");
    QVERIFY(NoteFixture::open(path()));
    QVERIFY(NoteFixture::store(makeNote("20240301080000001", "milk")));
    SignalLog failed(&NoteStore::instance(), &NoteStore::failed);
    // Another program writes the file: its lock holds every reader off.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
    other.setDatabaseName(path());
    QVERIFY(other.open());
    QSqlQuery lock(other);
    // An exclusive transaction blocks readers as well as writers, so even the read operations
    // fail.
    QVERIFY(lock.exec("BEGIN EXCLUSIVE"));
    const NoteResult<QVector<NoteRecord>> read = search == "day" ? NoteStore::instance().dayNotes("20240301")
                                                                 : NoteStore::instance().findNotes(NoteFilter{search, 0, 0, 0});
    lock.exec("ROLLBACK");
    lock.clear();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");
    QVERIFY(!read);
    QCOMPARE(read.failure().kind, NoteFailure::Busy);
    // Extended SQLite codes keep the primary code in the low byte, and 5 is the busy code.
    QCOMPARE(read.failure().code & 0xff, 5);
    // The failure is announced exactly once, as a read.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).value<NoteOperation>(), NoteOperation::Read);
    // Read again once the file is free: the note is there.
    QCOMPARE(keysOf(*NoteStore::instance().findNotes(NoteFilter{search == "day" ? QString() : search, 0, 0, 0})),
             QStringList{"20240301080000001"});
}

void TestStore::updateChangesOnlyEditableColumns()
{
    QVERIFY(NoteFixture::open(path()));
    NoteRecord n = makeNote("20240301101112123", "first");
    QVERIFY(NoteFixture::store(n));
    n.v1 = "2024-03-01 11:11:11:111";
    n.v2 = "20240301";
    n.v3 = "second";
    n.v4 = "2";
    n.v5 = "77";
    n.v6 = "3";
    n.v7 = "2";
    n.v8 = "9";
    const NoteResult<StoredNote> updated = NoteFixture::store(n);
    QVERIFY(updated);
    // The order stays 1 even though V5 was set to 77. V2 stays "006" and V8 stays "0", while V1,
    // V3, V4, V6 and V7 take the new values.
    QCOMPARE(updated->order, QString("1")); // the order it keeps
    QCOMPARE(rawRows(path()).value(0),
             QStringList({"20240301101112123", "2024-03-01 11:11:11:111", "006", "second", "2", "1", "3", "2", "0"}));
}

void TestStore::deleteNote()
{
    QVERIFY(NoteFixture::open(path()));
    const NoteRecord n = makeNote("20240301101112123", "x");
    QVERIFY(NoteFixture::store(n));
    // Deleting a key that does not exist succeeds and changes nothing. A key shaped like an SQL
    // condition also matches nothing.
    QVERIFY(NoteFixture::remove("20240301101112999"));
    QCOMPARE(rawRows(path()).size(), 1);
    QVERIFY(NoteFixture::remove("' or '1'='1"));
    QCOMPARE(rawRows(path()).size(), 1);
    QVERIFY(NoteFixture::remove(n.key));
    QCOMPARE(rawRows(path()).size(), 0);
}

void TestStore::orderNumbersWritten()
{
    QVERIFY(NoteFixture::open(path()));
    for (const char *key : {"20240301000000001", "20240301000000002", "20240301000000003"})
        QVERIFY(NoteFixture::store(makeNote(key, "x")));
    // waitFor turns the call that answers later into a result. Key 3 gets order 1, key 1 gets 3,
    // and key 2 keeps the 2 it got when stored.
    const NoteResult<void> saved = NoteFixture::waitFor<void>([](auto done) {
        NoteStore::instance().setNoteOrders({{"20240301000000003", "1"}, {"20240301000000001", "3"}}, nullptr, done);
    });
    QVERIFY(saved);
    QCOMPARE(keysOf(*NoteStore::instance().dayNotes("20240301")),
             QStringList({"20240301000000003", "20240301000000002", "20240301000000001"}));
    // Every note, as 全部搜索 without a text lists them: in the same order.
    QCOMPARE(keysOf(*NoteStore::instance().findNotes(NoteFilter{})),
             QStringList({"20240301000000003", "20240301000000002", "20240301000000001"}));
}

void TestStore::countNotes()
{
    QVERIFY(NoteFixture::open(path()));
    for (const char *key : {"20240301000000001", "20240301000000002", "20240302000000001"})
        QVERIFY(NoteFixture::store(makeNote(key, "x")));
    NoteRecord badge = makeNote("20240301000000003", "x");
    // A V2 holding a date marks the row as not a note, so it is left out of every count.
    badge.v2 = "20240301"; // not a note
    QVERIFY(NoteFixture::store(badge));
    NoteStore &s = NoteStore::instance();
    QCOMPARE(*s.countNotes("20240301"), 2);
    QCOMPARE(*s.countNotes("20240302"), 1);
    QCOMPARE(*s.countNotes("20240303"), 0);
    // A shorter prefix matches across days: 2024030 counts the two notes of the 1st and the one of
    // the 2nd. A lone % counts nothing, because it is taken literally.
    QCOMPARE(*s.countNotes("2024030"), 3);
    QCOMPARE(*s.countNotes("%"), 0);
    // The counts come back in the order the days were asked, not in date order.
    QCOMPARE(*s.countDays({"20240303", "20240301", "20240302"}), QVector<int>({0, 2, 1}));
    // Delivered later, on this thread.
    const NoteResult<int> later =
        NoteFixture::waitFor<int>([](auto done) { NoteStore::instance().countNotes("20240301", nullptr, done); });
    QCOMPARE(*later, 2);
}

void TestStore::dayNotesInOrder()
{
    // Key ...009 is stored first and gets order 1, so it lists before ...001 even though its key
    // is greater.
    QVERIFY(NoteFixture::open(path()));
    for (const char *key : {"20240301000000009", "20240301000000001", "20240302000000001"})
        QVERIFY(NoteFixture::store(makeNote(key, "x")));
    const NoteResult<QVector<NoteRecord>> notes = NoteStore::instance().dayNotes("20240301");
    QVERIFY(notes);
    QCOMPARE(keysOf(*notes), QStringList({"20240301000000009", "20240301000000001"}));
}

// Category, level and completion sit in V4, V6 and V7. Three more rows also contain "milk": one
// whose V2 is a day, one with key 0, and one with an empty order. None of them appears in any
// expected result, so every filter must exclude them.
void TestStore::fillFilterFixture()
{
    QVERIFY(NoteFixture::open(path()));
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
        QVERIFY(NoteFixture::store(n));
    }
    NoteRecord hidden = makeNote("20240105000000001", "milk");
    hidden.v2 = "20240105";
    QVERIFY(NoteFixture::store(hidden));
    rawExec(path(), {"insert into ConfigTable values('0','','006','milk','0','99','1','1','0')",
                     "insert into ConfigTable values('20240106000000001','','006','milk','0','','1','1','0')"});
}

// 0 means "any" for category, level and completion. A text search lists newest first, so "milk"
// gives k3 before k1, while the other rows follow order.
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
    const NoteResult<QVector<NoteRecord>> notes =
        NoteStore::instance().findNotes(NoteFilter{search, category, level, completion});
    QVERIFY(notes);
    QCOMPARE(keysOf(*notes), keys);
}

// With a literal % or _, only k2, whose text contains these characters, matches. k4's "offXsale"
// would also match "off_sale" if _ acted as a wildcard. No text contains a backslash.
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
    const NoteResult<QVector<NoteRecord>> notes = NoteStore::instance().findNotes(NoteFilter{search, 0, 0, 0});
    QVERIFY(notes);
    QCOMPARE(keysOf(*notes), keys);
}

// The builder counts through the store in its turn while the GUI thread asks for stores and
// reads: no Qt warning, no failed count, and the last build counts every note.
void TestStore::builderCountsWhileGuiStores()
{
    QVERIFY(NoteFixture::open(path()));
    NoteStore &s = NoteStore::instance();
    MonthCellBuilder builder;
    QList<QVector<CellData>> results;
    int signalled = 0;
    // A ret of 0 marks a build that ended without failure.
    connect(&builder, &MonthCellBuilder::sendThreadOver, this, [&signalled](int ret, QString) {
        if (ret == 0)
            ++signalled;
    });
    int stored = 0;
    int storesEnded = 0;
    for (int round = 0; round < 40; ++round) {
        builder.setTask(1, QDate(2024, 3, 15));
        builder.start();
        // While the builder runs, the GUI thread keeps queuing stores and running blocking day
        // reads, so its requests interleave with the builder's counts.
        while (builder.isRunning()) {
            s.storeNote(makeNote(QString("20240315%1").arg(stored, 9, 10, QChar('0')), "x"), this,
                        [&storesEnded](const NoteResult<StoredNote> &r) {
                            if (r)
                                ++storesEnded;
                        });
            ++stored;
            QVERIFY(s.dayNotes("20240315"));
        }
        builder.wait();
        results << builder.takeCells(); // each run's own cells, before the next run replaces them
    }
    // The final check needs every build finished and every store answered, so the last build sees
    // all the notes.
    QTRY_COMPARE_WITH_TIMEOUT(signalled, 40, TestSupport::kWaitGuardMs);
    QTRY_COMPARE_WITH_TIMEOUT(storesEnded, stored, TestSupport::kWaitGuardMs);
    QCOMPARE(results.size(), 40);
    for (const QVector<CellData> &cells : results) {
        // Each build yields 42 cells, which is six weeks of seven days.
        QCOMPARE(cells.size(), 42);
        for (const CellData &c : cells)
            QVERIFY2(c.noteCount >= 0, qPrintable(c.date.toString()));
    }
    QVERIFY(stored > 0);
    QCOMPARE(*s.countNotes("20240315"), stored);
    results.clear();
    builder.setTask(1, QDate(2024, 3, 15));
    builder.start();
    QTRY_COMPARE_WITH_TIMEOUT(signalled, 41, TestSupport::kWaitGuardMs);
    builder.wait();
    results << builder.takeCells();
    QCOMPARE(results[0].size(), 42);
    // In this grid, cell 18 holds the requested day, and its count must include every note stored
    // during the 40 rounds.
    QCOMPARE(results[0].at(18).date, QDate(2024, 3, 15));
    QCOMPARE(results[0].at(18).noteCount, stored);
}

// Every failure comes back as a result whose kind the database's code decided, for the
// operation that met it, and is announced once; the file is left as it was.
void TestStore::failuresByKind_data()
{
    // The codes are SQLite primary result codes: 14 (cannot open), 26 (not a database), 8
    // (read-only), 13 (full) and 5 (busy).
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("operation"); // the first operation that fails
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("folder in the file's place") << "folder" << int(NoteOperation::Open) << int(NoteFailure::IsFolder) << 14;
    QTest::newRow("not a database") << "garbage" << int(NoteOperation::Open) << int(NoteFailure::Damaged) << 26;
    QTest::newRow("read-only") << "readonly" << int(NoteOperation::Store) << int(NoteFailure::ReadOnly) << 8;
    QTest::newRow("full disk") << "full" << int(NoteOperation::Store) << int(NoteFailure::DiskFull) << 13;
    QTest::newRow("held by another program") << "busy" << int(NoteOperation::Store) << int(NoteFailure::Busy) << 5;
}

void TestStore::failuresByKind()
{
    QFETCH(QString, setup);
    QFETCH(int, operation);
    QFETCH(int, kind);
    QFETCH(int, code);
    const NoteRecord stored = makeNote("20240301080000001", "kept");
    // The folder and garbage setups make the open fail. The others start from a valid file holding
    // one note.
    if (setup == "folder") {
        QVERIFY(QDir(m_dir->path()).mkdir("NoteBook.db"));
    } else if (setup == "garbage") {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("not a note store, but a damaged file of the user. ").repeated(200));
    } else {
        QVERIFY(NoteFixture::open(path()));
        QVERIFY(NoteFixture::store(stored));
    }
    // The extra options take effect at the reopen below.
    if (setup == "readonly")
        NoteStore::setExtraConnectOptionsForTesting("QSQLITE_OPEN_READONLY");
    if (setup == "busy")
        NoteStore::setExtraConnectOptionsForTesting("QSQLITE_BUSY_TIMEOUT=0");
    const QByteArray before = contents(path());

    SignalLog failed(&NoteStore::instance(), &NoteStore::failed);
    const NoteResult<void> opened = NoteFixture::open(path());
    QCOMPARE(opened.ok(), operation != int(NoteOperation::Open));
    NoteError error;
    if (!opened) {
        error = opened.failure();
        QVERIFY(NoteStore::instance().openFailure());
        QCOMPARE(NoteStore::instance().openFailure()->code, error.code);
    } else {
        // Another program writes the file: its lock holds the store off.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(path());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        if (setup == "busy")
            QVERIFY(lock.exec("BEGIN IMMEDIATE"));
        // A 1000-byte limit on the folder cannot hold the 4000-character text of the write below.
        std::unique_ptr<FullDisk::Limit> full(setup == "full" ? new FullDisk::Limit(m_dir->path(), 1000) : nullptr);
        NoteRecord changed = stored;
        changed.v3 = QString("changed ").repeated(500);
        const NoteResult<StoredNote> result = NoteFixture::store(changed);
        // The limit and the lock are released before the file is read back, so the raw read is not
        // blocked.
        full.reset();
        lock.clear();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");
        QVERIFY(!result);
        error = result.failure();
        // The failed write left the old text in place.
        QCOMPARE(rawRows(path()).value(0).value(3), QString("kept"));
    }
    QCOMPARE(int(error.kind), kind);
    QCOMPARE(error.code, code);
    QVERIFY(!error.text.isEmpty());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).value<NoteOperation>(), NoteOperation(operation));
    QCOMPARE(failed.first().at(1).value<NoteError>().kind, NoteFailure(kind));
    // A folder in the file's place must stay empty. Under a full disk or a lock the bytes are not
    // compared, but every other setup must leave the file identical.
    if (setup == "folder")
        QVERIFY(QDir(path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    else if (setup != "full" && setup != "busy")
        QCOMPARE(contents(path()), before);
    // A store that did not open fails every later operation as not open, and writes nothing.
    if (!opened) {
        QCOMPARE(NoteFixture::store(stored).failure().kind, NoteFailure::NotOpen);
        QCOMPARE(NoteStore::instance().dayNotes("20240301").failure().kind, NoteFailure::NotOpen);
        if (setup == "garbage")
            QCOMPARE(contents(path()), before);
    }
}

// Writes and reads run on the store's thread, one after the other in the order asked, while the
// GUI thread goes on: a note typed on while its first store still runs is stored afterwards, and
// the results come back in the order asked.
void TestStore::writesRunInOrderOffTheGuiThread()
{
    QVERIFY(NoteFixture::open(path()));
    QStringList ended;
    {
        Gate gate;
        NoteRecord note = makeNote("20240301080000001", "first");
        NoteStore &s = NoteStore::instance();
        s.storeNote(note, this, [&ended](const NoteResult<StoredNote> &r) { ended << (r ? "stored " + r->order : "failed"); });
        // The first store is now held on the store's thread, so the following calls can only
        // queue.
        QVERIFY(gate.reached(1)); // the first store runs, held on the store's thread
        QVERIFY(gate.storeThread != std::this_thread::get_id());
        note.v3 = "first and more";
        s.storeNote(note, this, [&ended](const NoteResult<StoredNote> &r) { ended << (r ? "stored " + r->order : "failed"); });
        s.deleteNote("20240301080000009", this, [&ended](const NoteResult<void> &r) { ended << (r ? "deleted" : "failed"); });
        s.storeNote(makeNote("20240301080000002", "second"), this,
                    [&ended](const NoteResult<StoredNote> &r) { ended << (r ? "stored " + r->order : "failed"); });
        // One held store plus three queued calls.
        QCOMPARE(s.pending(), 4);
        QVERIFY(ended.isEmpty());
        QVERIFY(rawRows(path()).isEmpty()); // nothing written yet: the GUI thread did not wait
    }
    // A read asked after the writes sees them.
    const NoteResult<QVector<NoteRecord>> notes = NoteStore::instance().dayNotes("20240301");
    QVERIFY(notes);
    QCOMPARE(notes->size(), 2);
    QCOMPARE(notes->at(0).v3, QString("first and more"));
    QCOMPARE(notes->at(1).v3, QString("second"));
    QVERIFY(ended.isEmpty()); // delivered by the event loop only
    QVERIFY(TestSupport::waitUntil([&ended] { return ended.size() == 4; }));
    QCOMPARE(ended, QStringList({"stored 1", "stored 1", "deleted", "stored 2"}));
}

// A page that went before its write ended: the write is made, nothing is delivered to the page,
// the store still announces how it ended.
void TestStore::writeOfAReceiverThatWentIsMade()
{
    QVERIFY(NoteFixture::open(path()));
    SignalLog succeeded(&NoteStore::instance(), &NoteStore::succeeded);
    int delivered = 0;
    {
        Gate gate;
        auto *page = new QObject;
        NoteStore::instance().storeNote(makeNote("20240301080000001", "kept"), page,
                                        [&delivered](const NoteResult<StoredNote> &) { ++delivered; });
        QVERIFY(gate.reached(1));
        // The receiver is destroyed while its store is held, so the answer must be dropped, but
        // the succeeded signal still fires.
        delete page;
    }
    QVERIFY(TestSupport::waitUntil([&succeeded] { return succeeded.size() == 1; }));
    // Any queued delivery to the dead receiver runs now, so delivered would show it.
    TestSupport::drainEvents();
    QCOMPARE(delivered, 0);
    QCOMPARE(rawRows(path()).value(0).value(3), QString("kept"));
}

// A handler that waits in a nested event loop (as a message box of a failure does) still gets
// the store's next answer there: one that was waiting behind it, or one it asked for itself.
void TestStore::answerReachesANestedLoop_data()
{
    QTest::addColumn<bool>("askedInside");
    QTest::newRow("answer waiting behind the handler") << false;
    QTest::newRow("answer asked by the handler") << true;
}

void TestStore::answerReachesANestedLoop()
{
    QFETCH(bool, askedInside);
    QVERIFY(NoteFixture::open(path()));
    NoteStore &s = NoteStore::instance();
    QEventLoop nested;
    bool inNested = false;
    QStringList told;
    // Records whether the nested loop was running when the answer arrived, and quits it.
    const auto second = [&](const NoteResult<StoredNote> &r) {
        told << QStringLiteral("%1 %2").arg(r ? r->order : QStringLiteral("failed"), inNested ? "in the loop" : "after it");
        nested.quit();
    };
    // The asking page, gone first when the test ends: an answer that never came is not told to
    // what the test leaves behind.
    QObject page;
    s.storeNote(makeNote("20240301080000001", "first"), &page, [&](const NoteResult<StoredNote> &r) {
        told << (r ? r->order : QStringLiteral("failed"));
        if (askedInside)
            s.storeNote(makeNote("20240301080000002", "second"), &page, second);
        QTimer guard;
        connect(&guard, &QTimer::timeout, &nested, &QEventLoop::quit);
        guard.start(TestSupport::kWaitGuardMs);
        inNested = true;
        // The guard timer ends the nested loop if no answer arrives, so a missing delivery shows
        // up in the assertion instead of a hang.
        nested.exec();
        inNested = false;
    });
    if (!askedInside) {
        s.storeNote(makeNote("20240301080000002", "second"), &page, second);
        // Both stores finish before the event loop runs, so the second answer is already queued
        // behind the first handler.
        QVERIFY(s.finish(TestSupport::kWaitGuardMs)); // both answers wait for the GUI thread
    }
    // (Longer than the nested loop's own guard: a loop that never receives is told below.)
    QVERIFY(TestSupport::waitUntil([&told] { return told.size() == 2; }, 2 * TestSupport::kWaitGuardMs));
    QCOMPARE(told, QStringList({"1", "2 in the loop"}));
}

// A new note's key: its day and a number above that of every key stored, old keys (the day and
// the time of day) and the store's own numbers included; never the same twice, also for notes
// made before the store's open has answered (the program's first note may come that early)
// and across a new start. Each note is stored: none takes the place of another.
void TestStore::newKeysAreUniqueAndAboveStoredOnes_data()
{
    QTest::addColumn<int>("early"); // notes made after the open was asked, before it answered
    QTest::newRow("after the open answered") << 0;
    QTest::newRow("one before the open answered") << 1;
    QTest::newRow("three before the open answered") << 3;
}

void TestStore::newKeysAreUniqueAndAboveStoredOnes()
{
    QFETCH(int, early);
    // The stored numbers include 236000000, which is above any real time of day, and a key "0"
    // whose V2 holds a date. Every new key's number must exceed 236000000 on either day.
    rawExec(path(), {"CREATE TABLE ConfigTable ( [Key] CHAR( 35 )  NOT NULL, V1 TEXT, V2 TEXT, V3 TEXT, V4 TEXT, "
                     "V5 TEXT, V6 TEXT, V7 TEXT, V8 TEXT, PRIMARY KEY ( [Key] ))",
                     "insert into ConfigTable values('20240301235959998','','006','late','0','1','1','1','0')",
                     "insert into ConfigTable values('20240302080000000','','006','other day','0','2','1','1','0')",
                     "insert into ConfigTable values('20240301000000001','','006','first of ours','0','3','1','1','0')",
                     "insert into ConfigTable values('20240302236000000','','006','ours, later','0','4','1','1','0')",
                     "insert into ConfigTable values('0','','20240303','badge','0','5','1','1','0')"});
    const QStringList before = {"20240301235959998", "20240302080000000", "20240301000000001", "20240302236000000", "0"};
    NoteStore &s = NoteStore::instance();
    bool answered = false;
    // The open answers later, so the early notes below are made before its answer arrives.
    s.open(path(), this, [&answered](const NoteResult<void> &opened) { answered = opened.ok(); });
    QStringList keys;
    const auto make = [&s, &keys](int i) {
        // Notes 0 to 49 fall on 1 March and notes 50 to 99 on 2 March.
        const QString key = s.newNoteKey(QDate(2024, 3, 1 + i / 50));
        keys << key;
        s.storeNote(makeNote(key, QString("new %1").arg(i)));
    };
    for (int i = 0; i < early; ++i)
        make(i);
    // No event loop has run yet, so the answer cannot have arrived while early notes were made.
    QVERIFY(!answered || early == 0); // nothing was let through the event loop meanwhile
    QVERIFY(TestSupport::waitUntil([&answered] { return answered; }));
    for (int i = early; i < 100; ++i)
        make(i);
    QVERIFY(s.finish(TestSupport::kWaitGuardMs));
    // The notes stored before kept their texts, and every note made is stored with its own.
    const QList<QStringList> rows = rawRows(path());
    QHash<QString, QString> texts;
    for (const QStringList &row : rows)
        texts.insert(row.at(0), row.at(3));
    QCOMPARE(QStringList({texts.value(before.at(0)), texts.value(before.at(1)), texts.value(before.at(2)),
                          texts.value(before.at(3)), texts.value(before.at(4))}),
             QStringList({"late", "other day", "first of ours", "ours, later", "badge"}));
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(texts.value(keys.at(i)), QString("new %1").arg(i));
    // The 5 seeded rows plus 100 new notes: none of them replaced another.
    QCOMPARE(rows.size(), 105);
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 100);
    // Each number above those stored and those given before it, whatever the day.
    qint64 last = 236000000;
    for (int i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        QCOMPARE(key.size(), 17);
        QCOMPARE(key.left(8), QDate(2024, 3, 1 + i / 50).toString("yyyyMMdd"));
        QVERIFY2(key.mid(8).toLongLong() > last, qPrintable(key));
        last = key.mid(8).toLongLong();
    }
    // A new start: the numbers go on above those stored.
    QVERIFY(NoteFixture::open(path()));
    const QString next = s.newNoteKey(QDate(2024, 3, 1));
    QVERIFY2(next.mid(8).toLongLong() > keys.last().mid(8).toLongLong(), qPrintable(next));
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
