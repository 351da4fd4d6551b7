// The encrypting SQL driver, used directly through Qt's SQL classes.

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "core/KSQLiteCipherDriver.h"

// Each test slot opens its own database file inside one temporary directory through connect(), so
// files and connections from different tests never meet; the tests check what the driver does, as
// seen through QSqlDatabase, QSqlQuery and the driver's own methods.
class tst_Driver : public QObject
{
    Q_OBJECT

private:
    // Holds every database file the tests create; QTemporaryDir removes the directory and its
    // contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Numbers the connection names. addDatabase with a name already in use would replace that
    // connection, so each connect() call needs a fresh one.
    int m_counter = 0;

    // A fresh connection over our driver; the caller closes it.
    QSqlDatabase connect(const QString &file, const QString &password, const QString &options = QString())
    {
        // The first call gives "drv1" and the second "drv2"; the prefix alone keeps these apart
        // from the fixed name "empty".
        const QString name = QStringLiteral("drv%1").arg(++m_counter);
        // QSqlDatabase takes ownership of the driver instance passed here, so the test never
        // deletes it.
        QSqlDatabase db = QSqlDatabase::addDatabase(new KSQLiteCipherDriver, name);
        db.setDatabaseName(m_dir.filePath(file));
        db.setPassword(password);
        // An empty string sets no options, which is the default for every caller that passes none.
        db.setConnectOptions(options);
        return db;
    }

private slots:
    void openRefusesEmptyName()
    {
        // No database name is ever set, so open() is asked to work with an empty file name; the
        // fixed connection name is safe because this slot runs once.
        QSqlDatabase db = QSqlDatabase::addDatabase(new KSQLiteCipherDriver, QStringLiteral("empty"));
        QVERIFY(!db.open());
        QVERIFY(!db.isOpen());
    }

    void boundValuesRoundTrip_data()
    {
        // Each row pairs a bound value with the metatype it must have when read back, which is not
        // always the type it was bound with.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expectedType");
        QTest::newRow("text with quotes") << QVariant(QStringLiteral("it's \"quoted\"; drop table t;--"))
                                          << int(QMetaType::QString);
        QTest::newRow("chinese and symbols") << QVariant(QStringLiteral("体温>38.5℃ 50%_<b>"))
                                             << int(QMetaType::QString);
        // Bound as a plain int and expected back as LongLong, so the stored integer comes back
        // widened.
        QTest::newRow("int") << QVariant(42) << int(QMetaType::LongLong);
        // 2^40 = 1099511627776 does not fit in 32 bits, so this row fails if the value passes
        // through a 32-bit integer anywhere.
        QTest::newRow("large int") << QVariant(qint64(1) << 40) << int(QMetaType::LongLong);
        QTest::newRow("double") << QVariant(2.5) << int(QMetaType::Double);
        // The length is given explicitly so the leading zero byte is kept; the blob must come back
        // with all three bytes, including 0x00 and 0xff.
        QTest::newRow("blob") << QVariant(QByteArray("\x00\x01\xff", 3)) << int(QMetaType::QByteArray);
    }

    void boundValuesRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expectedType);
        QSqlDatabase db = connect(QStringLiteral("bind.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Every data row reuses bind.db, so the table may already exist; the delete that follows
        // leaves exactly one row for the select to read.
        QVERIFY(q.exec(QStringLiteral("create table if not exists t (v)")));
        QVERIFY(q.exec(QStringLiteral("delete from t")));
        QVERIFY(q.prepare(QStringLiteral("insert into t (v) values (?)")));
        q.addBindValue(value);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("select v from t")));
        QVERIFY(q.next());
        QCOMPARE(int(q.value(0).userType()), expectedType);
        // A QVariant holding int 42 does not compare equal to one holding qint64 42, so integer
        // rows compare the numbers instead of the variants.
        if (expectedType == QMetaType::LongLong)
            QCOMPARE(q.value(0).toLongLong(), value.toLongLong());
        else
            QCOMPARE(q.value(0), value);
        // Releases the statement before closing, so close() never meets an open statement in this
        // test.
        q.finish();
        db.close();
    }

    void nullReadsAsNullString()
    {
        QSqlDatabase db = connect(QStringLiteral("null.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (a TEXT, b INTEGER)")));
        QVERIFY(q.exec(QStringLiteral("insert into t values (NULL, NULL)")));
        QVERIFY(q.exec(QStringLiteral("select a, b from t")));
        QVERIFY(q.next());
        // A NULL TEXT cell reads as a valid variant of type QString holding a null string, not as
        // an invalid QVariant.
        QVERIFY(q.isNull(0));
        QVERIFY(q.value(0).isValid());
        QCOMPARE(int(q.value(0).userType()), int(QMetaType::QString));
        QCOMPARE(q.value(0).toString(), QString());
        // The NULL INTEGER column converts to 0.
        QCOMPARE(q.value(1).toInt(), 0);
        // Column index 5 is past the two selected columns and yields an invalid variant instead of
        // failing.
        QVERIFY(!q.value(5).isValid()); // out of range
        // -1 matches QuerySize being reported as unsupported in features().
        QCOMPARE(q.size(), -1);
        q.finish();
        db.close();
    }

    void secondStatementRefused()
    {
        QSqlDatabase db = connect(QStringLiteral("multi.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (a)")));
        // Two statements in one string are refused outright; the native error code is compared as
        // text.
        QVERIFY(!q.exec(QStringLiteral("insert into t values (1); insert into t values (2)")));
        QCOMPARE(q.lastError().driverText(), QStringLiteral("Unable to execute multiple statements at a time"));
        QCOMPARE(q.lastError().type(), QSqlError::StatementError);
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("21"));
        // One statement followed by a semicolon and blanks runs.
        QVERIFY(q.exec(QStringLiteral("insert into t values (1);   \n ")));
        QVERIFY(q.exec(QStringLiteral("select count(*) from t")));
        QVERIFY(q.next());
        // A count of 1 shows the refused two-statement string inserted nothing, not even its first
        // insert.
        QCOMPARE(q.value(0).toInt(), 1);
        q.finish();
        db.close();
    }

    void errorTexts()
    {
        QSqlDatabase db = connect(QStringLiteral("err.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(!q.exec(QStringLiteral("select * from missing_table")));
        QCOMPARE(q.lastError().driverText(), QStringLiteral("Unable to execute statement"));
        QVERIFY(q.lastError().databaseText().contains(QStringLiteral("no such table")));
        // text() is the database text, one space, then the driver text.
        QCOMPARE(q.lastError().text(),
                 q.lastError().databaseText() + QLatin1Char(' ') + q.lastError().driverText());

        QVERIFY(q.exec(QStringLiteral("create table t (a)")));
        QVERIFY(q.prepare(QStringLiteral("insert into t values (?)")));
        // The statement has one placeholder and nothing is bound to it, so execution fails before
        // any row is written.
        QVERIFY(!q.exec()); // no value bound
        QCOMPARE(q.lastError().driverText(), QStringLiteral("Parameter count mismatch"));
        q.finish();
        db.close();
    }

    void scrollableSeeksForwardAndBack()
    {
        QSqlDatabase db = connect(QStringLiteral("scroll.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (n INTEGER, s TEXT)")));
        // All 1000 inserts go into one transaction and are committed together.
        QVERIFY(db.transaction());
        QVERIFY(q.prepare(QStringLiteral("insert into t values (?, ?)")));
        const int rows = 1000; // well past the first cache size of 128 rows
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("row %1").arg(i));
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());

        QVERIFY(q.exec(QStringLiteral("select n, s from t order by n")));
        // Jumps forward past rows never read yet, then back to row 3, then one step back to row 2.
        QVERIFY(q.seek(700));
        QCOMPARE(q.value(0).toInt(), 700);
        QVERIFY(q.seek(3));
        QCOMPARE(q.value(1).toString(), QStringLiteral("row 3"));
        QVERIFY(q.previous());
        QCOMPARE(q.value(0).toInt(), 2);
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), rows - 1);
        // at() is zero-based, so the last of 1000 rows is position 999.
        QCOMPARE(q.at(), rows - 1);
        QVERIFY(q.first());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY(q.seek(200));
        int expected = 201;
        // After seek(200), next() yields 201 through 999 in order; the loop leaves expected at
        // 1000, which equals rows.
        while (q.next())
            QCOMPARE(q.value(0).toInt(), expected++);
        QCOMPARE(expected, rows);
        // Position 1000 is one past the last row, so the seek fails.
        QVERIFY(!q.seek(rows));

        // Forward-only: moves forward, refuses to go back.
        QSqlQuery f(db);
        f.setForwardOnly(true);
        QVERIFY(f.exec(QStringLiteral("select n from t order by n")));
        // A forward-only query may still skip ahead to row 150 without reading out the rows before
        // it.
        QVERIFY(f.seek(150));
        QCOMPARE(f.value(0).toInt(), 150);
        // Going back is refused once forward-only is set, while last() still moves ahead to row
        // 999.
        QVERIFY(!f.previous());
        QVERIFY(f.last());
        QCOMPARE(f.value(0).toInt(), rows - 1);
        q.finish();
        f.finish();
        db.close();
    }

    void emptyResultAndNonSelect()
    {
        QSqlDatabase db = connect(QStringLiteral("empty.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (a INTEGER PRIMARY KEY, b TEXT)")));
        QVERIFY(!q.isSelect());
        QVERIFY(q.exec(QStringLiteral("select a from t")));
        QVERIFY(q.isSelect());
        // Asking twice checks that an exhausted empty result stays at its end.
        QVERIFY(!q.next());
        QVERIFY(!q.next());
        // The record still describes the one selected column although no row came back.
        QCOMPARE(q.record().count(), 1);
        QVERIFY(q.exec(QStringLiteral("insert into t (b) values ('x')")));
        QCOMPARE(q.numRowsAffected(), 1);
        // The first row in an empty table with an INTEGER PRIMARY KEY gets rowid 1.
        QCOMPARE(q.lastInsertId().toLongLong(), 1);
        // An insert is not repeated by asking for rows.
        QVERIFY(!q.next());
        QVERIFY(q.exec(QStringLiteral("select count(*) from t")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        q.finish();
        db.close();
    }

    void tableInformation()
    {
        QSqlDatabase db = connect(QStringLiteral("info.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table tQue (queId INTEGER PRIMARY KEY, queText TEXT NOT NULL, "
                                      "score REAL DEFAULT 1.5, pic BLOB, n NUMERIC(10,2))")));
        // A view is created so that the Tables and Views filters can be told apart.
        QVERIFY(q.exec(QStringLiteral("create view v as select queId from tQue")));
        q.finish();
        QCOMPARE(db.tables(QSql::Tables), QStringList{QStringLiteral("tQue")});
        QCOMPARE(db.tables(QSql::Views), QStringList{QStringLiteral("v")});
        // sqlite_master is left out of both lists above and appears only under AllTables.
        QVERIFY(db.tables(QSql::AllTables).contains(QStringLiteral("sqlite_master")));

        const QSqlRecord rec = db.record(QStringLiteral("tQue"));
        QCOMPARE(rec.count(), 5);
        // Field 0 is an INTEGER PRIMARY KEY, so it maps to Int and is marked as an auto value.
        QCOMPARE(int(rec.field(0).type()), int(QVariant::Int));
        QVERIFY(rec.field(0).isAutoValue());
        // NOT NULL makes queText required.
        QCOMPARE(rec.field(1).requiredStatus(), QSqlField::Required);
        QCOMPARE(int(rec.field(2).type()), int(QVariant::Double));
        QCOMPARE(int(rec.field(3).type()), int(QVariant::ByteArray));
        // NUMERIC(10,2) maps to Double, like REAL.
        QCOMPARE(int(rec.field(4).type()), int(QVariant::Double));
        // The table name is passed already quoted and must still resolve to the same table.
        const QSqlIndex pk = db.primaryIndex(QStringLiteral("\"tQue\""));
        QCOMPARE(pk.count(), 1);
        QCOMPARE(pk.fieldName(0), QStringLiteral("queId"));
        db.close();
        // Once the connection is closed, tables() returns an empty list instead of failing.
        QVERIFY(db.tables().isEmpty());
    }

    void escapeIdentifier_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Rows cover the cases: a plain name is wrapped in quotes, a dot splits it into two quoted
        // parts, an inner quote is doubled, a name already in quotes stays as it is, one starting
        // but not ending with a quote is left untouched, and an empty name stays empty.
        QTest::newRow("plain") << "tQue" << "\"tQue\"";
        QTest::newRow("one dot") << "main.tQue" << "\"main\".\"tQue\"";
        QTest::newRow("quote inside") << "a\"b" << "\"a\"\"b\"";
        QTest::newRow("already quoted") << "\"tQue\"" << "\"tQue\"";
        QTest::newRow("starts with quote") << "\"tQue" << "\"tQue";
        QTest::newRow("empty") << "" << "";
    }

    void escapeIdentifier()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // A bare driver with no open connection is enough here, because escaping touches no
        // database.
        KSQLiteCipherDriver driver;
        QCOMPARE(driver.escapeIdentifier(in, QSqlDriver::TableName), out);
    }

    void features()
    {
        KSQLiteCipherDriver d;
        // The driver must report each of these features as supported.
        for (auto f : {QSqlDriver::Transactions, QSqlDriver::BLOB, QSqlDriver::Unicode, QSqlDriver::PreparedQueries,
                       QSqlDriver::PositionalPlaceholders, QSqlDriver::LastInsertId, QSqlDriver::SimpleLocking,
                       QSqlDriver::LowPrecisionNumbers, QSqlDriver::FinishQuery})
            QVERIFY(d.hasFeature(f));
        // The driver must report each of these as unsupported.
        for (auto f : {QSqlDriver::QuerySize, QSqlDriver::NamedPlaceholders, QSqlDriver::BatchOperations,
                       QSqlDriver::EventNotifications, QSqlDriver::MultipleResultSets, QSqlDriver::CancelQuery})
            QVERIFY(!d.hasFeature(f));
        // The handle's variant carries the type name "sqlite3*".
        QCOMPARE(QByteArray(d.handle().typeName()), QByteArray("sqlite3*"));
    }

    void namedPlaceholdersStillWork()
    {
        QSqlDatabase db = connect(QStringLiteral("named.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (a, b)")));
        // The driver reports no NamedPlaceholders feature, yet a query written with :a and :b must
        // still bind and run through QSqlQuery.
        QVERIFY(q.prepare(QStringLiteral("insert into t values (:a, :b)")));
        q.bindValue(QStringLiteral(":a"), 1);
        // The single quote must be stored and read back unchanged, with no quoting added to the
        // value.
        q.bindValue(QStringLiteral(":b"), QStringLiteral("x'y"));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("select b from t where a = 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("x'y"));
        q.finish();
        db.close();
    }

    void keyIsAppliedNotVerified()
    {
        {
            // The inner block ends the query and connection before the raw file is read.
            QSqlDatabase db = connect(QStringLiteral("enc.db"), QStringLiteral("right key"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("create table t (a)")));
            QVERIFY(q.exec(QStringLiteral("insert into t values ('secret text')")));
            q.finish();
            db.close();
        }
        // The pages are encrypted: the text does not stand in the file.
        QFile f(m_dir.filePath(QStringLiteral("enc.db")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        QVERIFY(!raw.contains("secret text"));
        // Neither the plaintext nor the standard SQLite header is present in the bytes on disk.
        QVERIFY(!raw.startsWith("SQLite format 3"));

        // A wrong key opens, and fails at the first statement that reads the file.
        QSqlDatabase wrong = connect(QStringLiteral("enc.db"), QStringLiteral("wrong key"));
        // open() succeeds with the wrong key; the error only appears once a statement reads the
        // file.
        QVERIFY(wrong.open());
        QSqlQuery q(wrong);
        QVERIFY(!q.exec(QStringLiteral("select * from t")));
        q.finish();
        wrong.close();

        // No key at all: the same.
        QSqlDatabase none = connect(QStringLiteral("enc.db"), QString());
        // An empty password on an encrypted file behaves the same way: it opens, then the first
        // read of sqlite_master fails.
        QVERIFY(none.open());
        QSqlQuery q2(none);
        QVERIFY(!q2.exec(QStringLiteral("select name from sqlite_master")));
        q2.finish();
        none.close();
    }

    void emptyPasswordOpensPlainFile()
    {
        QSqlDatabase db = connect(QStringLiteral("plain.db"), QString());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (a)")));
        q.finish();
        db.close();
        QFile f(m_dir.filePath(QStringLiteral("plain.db")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // With an empty password the file is written as a plain database with the standard header.
        QVERIFY(f.readAll().startsWith("SQLite format 3"));
    }

    void connectOptions_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("writable");
        // Rows: no options leaves the file writable; READONLY with blanks around it and a trailing
        // semicolon makes inserts fail; a non-numeric busy timeout and an unknown option still
        // open a writable file.
        QTest::newRow("none") << QString() << true;
        QTest::newRow("read only with blanks") << QStringLiteral("  QSQLITE_OPEN_READONLY ;") << false;
        QTest::newRow("busy timeout letters") << QStringLiteral("QSQLITE_BUSY_TIMEOUT=abc") << true;
        QTest::newRow("unknown option") << QStringLiteral("SOMETHING_ELSE;QSQLITE_BUSY_TIMEOUT=10") << true;
    }

    void connectOptions()
    {
        QFETCH(QString, options);
        QFETCH(bool, writable);
        {
            // Creates the table first without any options, so the read-only row has an existing
            // file and table to open.
            QSqlDatabase db = connect(QStringLiteral("opts.db"), QStringLiteral("k"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("create table if not exists t (a)")));
            q.finish();
            db.close();
        }
        QSqlDatabase db = connect(QStringLiteral("opts.db"), QStringLiteral("k"), options);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The insert succeeds exactly when the row says the file is writable, while the select
        // succeeds in every row.
        QCOMPARE(q.exec(QStringLiteral("insert into t values (1)")), writable);
        QVERIFY(q.exec(QStringLiteral("select count(*) from t")));
        q.finish();
        db.close();
    }

    void transactions()
    {
        QSqlDatabase db = connect(QStringLiteral("tx.db"), QStringLiteral("k"));
        // A transaction cannot begin before the connection is open.
        QVERIFY(!db.transaction()); // closed
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (a)")));
        QVERIFY(db.transaction());
        QVERIFY(q.exec(QStringLiteral("insert into t values (1)")));
        QVERIFY(db.rollback());
        QVERIFY(q.exec(QStringLiteral("select count(*) from t")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        // After the rollback no transaction is active, so commit fails and the connection's last
        // error carries this text.
        QVERIFY(!db.commit()); // no transaction
        QCOMPARE(db.lastError().driverText(), QStringLiteral("Unable to commit transaction"));
        q.finish();
        db.close();
    }

    void closeFinalisesLiveQueries()
    {
        QSqlDatabase db = connect(QStringLiteral("live.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table t (a)")));
        QVERIFY(q.exec(QStringLiteral("insert into t values (1)")));
        QVERIFY(q.exec(QStringLiteral("insert into t values (2)")));
        QVERIFY(q.exec(QStringLiteral("select a from t")));
        QVERIFY(q.next());
        // The select is still positioned on its first row, so close() has to deal with a statement
        // that is still open.
        db.close(); // must not fail on the open statement
        QVERIFY(!db.isOpen());
        // Opened again, the same query object works on the new connection.
        QVERIFY(db.open());
        // The same QSqlQuery object runs again after the reopen, and the count of 2 shows both
        // earlier inserts were kept.
        QVERIFY(q.exec(QStringLiteral("select count(*) from t")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        q.finish();
        db.close();
    }

    // Texts and blobs taken from a row, or bound, stay whole however the result moves on: the
    // next row, a run again (with the values bound before, as none is bound anew), a new
    // binding, the query's end. The result lets go of its own references as it goes.
    void valuesOutliveTheirRowAndBinding_data()
    {
        QTest::addColumn<bool>("forwardOnly");
        QTest::newRow("forward only") << true;
        QTest::newRow("scrollable") << false;
    }
    void valuesOutliveTheirRowAndBinding()
    {
        QFETCH(bool, forwardOnly);
        QSqlDatabase db = connect(QStringLiteral("outlive.db"), QStringLiteral("k"));
        QVERIFY(db.open());
        QStringList texts;
        QList<QByteArray> blobs;
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("create table if not exists t (n, a TEXT, b BLOB)")));
            QVERIFY(q.exec(QStringLiteral("delete from t")));
            QVERIFY(q.prepare(QStringLiteral("insert into t values (?, ?, ?)")));
            // Rows n = 0, 1, 2 get the texts 第0行, 第1行, 第2行 and the 4-byte blobs "aaaa", "bbbb",
            // "cccc".
            for (int n = 0; n < 3; ++n) {
                q.bindValue(0, n);
                q.bindValue(1, QStringLiteral("第%1行").arg(n));
                q.bindValue(2, QByteArray(4, char('a' + n)));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
            q.setForwardOnly(forwardOnly);
            // The first placeholder is a selected value echoed back as column 2; the second is the
            // lower bound on n.
            QVERIFY(q.prepare(QStringLiteral("select a, b, ? from t where n >= ? order by n")));
            q.bindValue(0, QStringLiteral("绑定"));
            // n >= 1 selects rows 1 and 2, giving two rows for each of the two runs.
            q.bindValue(1, 1);
            for (int run = 0; run < 2; ++run) { // the second run keeps the values bound
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                while (q.next()) {
                    texts << q.value(0).toString() << q.value(2).toString();
                    blobs << q.value(1).toByteArray();
                }
            }
            // After both runs the first bound value is still held by the query.
            QCOMPARE(q.boundValue(0).toString(), QStringLiteral("绑定"));
            q.bindValue(0, QStringLiteral("又一个"));
            // n >= 2 leaves only row 2 for the final run.
            q.bindValue(1, 2);
            QVERIFY(q.exec());
            QVERIFY(q.next());
            texts << q.value(0).toString() << q.value(2).toString();
            blobs << q.value(1).toByteArray();
        }
        // The inner block has already destroyed the query, so these values must outlive it: two
        // runs of rows 1 and 2 each paired with 绑定, then row 2 paired with 又一个.
        QCOMPARE(texts, (QStringList{"第1行", "绑定", "第2行", "绑定", "第1行", "绑定", "第2行", "绑定", "第2行", "又一个"}));
        QCOMPARE(blobs, (QList<QByteArray>{"bbbb", "cccc", "bbbb", "cccc", "cccc"}));
        db.close();
    }

    void cleanupTestCase()
    {
        // Every QSqlDatabase handle is gone by now, so each registered connection, including the
        // driver-numbered ones and "empty", can be removed.
        for (const QString &name : QSqlDatabase::connectionNames())
            QSqlDatabase::removeDatabase(name);
    }
};

// Creates a QCoreApplication without a GUI and runs every private slot as a test.
QTEST_GUILESS_MAIN(tst_Driver)
#include "tst_driver.moc"
