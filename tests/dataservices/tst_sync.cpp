// Synchronisation of the answer records: the stored state, the document, the HTTP client, the
// import rules, and the whole protocol of the dialog against the loopback test server.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include "core/AnswerStore.h"
#include "core/SyncStore.h"
#include "core/SettingStore.h"
#include "ServiceFixture.h"
#include "ShellFixtures.h"
#include "SyncDocuments.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include "core/Account.h"
#include "core/InstalledEdition.h"
#include "core/PublicData.h"
#include "core/SqliteClass.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "dataservices/SyncWorker.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/WebRequest.h"
#include "dataservices/ReadAndWriteAddDataXML.h"
#include "dataservices/SyncStateJson.h"
#include "video/LibraryScanner.h"
#include "widgets/Theme.h"
#include "EventWait.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using SyncDocuments::Row;

#include "TsanCanary.h"

namespace {
// Subject code written into the bank's sysConfig as sysKeMu by openBank and into the shared data.
// The download query and the upload form are both expected to carry it as keMu.
const QString kSubject = QStringLiteral("ZYYS01");
// The sysConfig key that holds the synchronisation state as JSON text. storedState reads it, and
// the triggers in stateNotStored match this same literal.
const QString kStateKey = QStringLiteral("sysDataSynchronization");

// Parses only the "yyyy-MM-dd hh:mm:ss" form, with no milliseconds. Any other text yields an
// invalid QDateTime, which would make the rows built from it carry no usable time.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Builds a SyncRow whose status "1", answer "A" and favourite "1" are fixed. Only the serial,
// question, type, note and time vary. The default time is a fixed moment, so rows built without a
// time all share it.
SyncRow row(const QString &lsh, const QString &queId, const QString &type, const QString &note,
            const QDateTime &time = at("2024-05-01 10:00:00"))
{
    SyncRow r;
    r.lsh = lsh;
    r.queId = queId;
    r.type = type;
    r.userStatus = QStringLiteral("1");
    r.userAnswer = QStringLiteral("A");
    r.userNote = note;
    r.userFav = QStringLiteral("1");
    r.time = time;
    return r;
}

// Rows of questions 1 to count, each with its note "n<i>", stored an hour ago.
QList<Row> notedRows(int count, const QString &type = Row().type)
{
    QList<Row> rows;
    // One time stamp for all rows, so every row is equally old. Placing it in the past keeps it
    // before anything the test writes at run time.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (int i = 1; i <= count; ++i) {
        Row r;
        // The serial and the question are both i, so the serials run 1..count and each row targets
        // a different question. The bank therefore needs at least count questions, as
        // openBank(3000) and openBank(500) provide.
        r.lsh = i;
        r.queId = i;
        r.type = type;
        r.time = hourAgo;
        r.note = QStringLiteral("n%1").arg(i);
        rows << r;
    }
    return rows;
}

QString label(QWidget &w)
{
    // Reads the status text the dialog shows. It dereferences the lookup directly, so the dialog
    // must have a QLabel named "label_text_2".
    return w.findChild<QLabel *>(QStringLiteral("label_text_2"))->text();
}
QPushButton *button(QWidget &w, const char *name)
{
    // Looks a button up by object name. The result is null when no such button exists, so callers
    // that click it need the name to be right.
    return w.findChild<QPushButton *>(QString::fromLatin1(name));
}

// Results of one dialog.
struct Results {
    // Records each SyncOutcome the dialog emits, in emission order. The connection has no context
    // object, so it outlives this struct. A Results must therefore live as long as its dialog can
    // still emit.
    explicit Results(DataSynchronizationDialog &d)
    {
        QObject::connect(&d, &DataSynchronizationDialog::sendDataSychronizationType, [this](SyncOutcome t) { types << t; });
    }
    // Outcomes in the order they were emitted. Tests compare the whole list, so both a missing and
    // an extra outcome fail.
    QList<SyncOutcome> types;
};
} // namespace

// Each private slot is one test. init renews the program folder and server routes before every
// slot, and cleanup finishes them after it. The server itself is started once, in initTestCase.
class tst_Sync : public QObject
{
    Q_OBJECT

private:
    // Holds the HTTP server and the program folder that every test works in. The two members below
    // are references into it, so it must be declared first.
    ServiceFixture::LoopbackProgram m_loopback;
    // A reference bound at construction. It relies on m_loopback being initialised earlier, which
    // its declaration order guarantees.
    TestHttpServer &m_server = m_loopback.server;
    // A reference to the fixture's pointer, not a copy. It therefore follows the folder that
    // renew() puts in place for each test.
    QScopedPointer<ShellFixtures::ProgramFolder> &m_program = m_loopback.program;
    // The time stamp that the upload route of serve() returns. The route reads this member at
    // request time, so changing it between runs changes the next reply, as firstSynchronisation
    // does.
    QString m_sysTime = QStringLiteral("2024-06-01 08:00:00");

    // Builds a bank of `questions` questions in the program's data folder and opens it. It then
    // sets the subject code and the machine id "mac-1". Finally it clears the shared
    // synchronisation state, so no state from an earlier test is carried into this one.
    void openBank(int questions = 10)
    {
        const QString folder = m_program->path(QStringLiteral("data"));
        ServiceFixture::BankRecipe recipe;
        recipe.questions = questions;
        recipe.sysConfig = {{"sysKeMu", kSubject}};
        // QVERIFY in a void helper returns only from the helper. The failure is still recorded,
        // but the calling test goes on running.
        QVERIFY(ServiceFixture::makeBank(folder, recipe));
        QCOMPARE(ServiceFixture::openBank(folder).state, SqliteClass::OpenState::Opened);
        PublicData *shared = PublicData::getPublicData();
        shared->subjectCode = kSubject;
        Account::current().setMachineId(QStringLiteral("mac-1"));
        shared->sysDataSynchronization.clear();
    }
    // A service that sends the rows and accepts every upload with the next time stamp.
    void serve(const QList<Row> &download)
    {
        // The download document is built once, when the route is set. Later changes to the rows
        // passed in do not reach the server.
        m_server.route("GET", "/getRec.php", TestHttpServer::Reply::text(SyncDocuments::document(download)));
        m_server.route("POST", "/recInput.php", [this](const TestHttpServer::Request &) {
            // The upload reply is built per request, so it always carries the current m_sysTime.
            return TestHttpServer::Reply::json(QStringLiteral("{\"status\":\"Y\",\"msg\":\"\",\"sysTime\":\"%1\"}").arg(m_sysTime).toUtf8());
        });
    }
    static QString storedState()
    {
        // The result is nested: the outer part holds the query's success, the inner optional
        // whether a row exists.
        const BankResult<std::optional<SysConfigRow>> row = SqliteClass::getSqliteClass()->settings().sysConfig(kStateKey);
        // Returns the stored text, or an empty string when no row exists. A failed query gives
        // "<error>", so a comparison against any real state fails instead of matching an empty
        // value.
        return row ? (*row ? (*row)->value : QString()) : QStringLiteral("<error>");
    }
    static QJsonObject storedStateObject()
    {
        // The state is stored as a JSON array of table states.
        const QJsonArray array = QJsonDocument::fromJson(storedState().toUtf8()).array();
        // Exactly one table state is expected. Anything else yields an empty object, whose value()
        // reads as 0 for toInt and as an empty string for toString.
        return array.size() == 1 ? array.first().toObject() : QJsonObject();
    }
    // Runs one synchronisation by hand; true when it ended (busy flag cleared).
    static bool runOnce(DataSynchronizationDialog &d)
    {
        button(d, "pushButton_startdatasync")->click();
        // waitUntil polls until the dialog reports it is no longer busy. It returns false if that
        // does not happen within its limit.
        return ServiceFixture::waitUntil([&d] { return !d.isBusy(); });
    }

private slots:
    void initTestCase()
    {
        // The server starts once for the whole run; per-test state is reset in init.
        QVERIFY(m_loopback.start());
    }
    void init()
    {
        // Gives each test a fresh program folder and route table, so routes and files from an
        // earlier slot do not leak in.
        QVERIFY(m_loopback.renew());
        // Edition 0 is the default for every test. Only editionOneSendsIdentity switches to 1,
        // which makes the requests carry the identity number.
        InstalledEdition::current().setCode(0);
    }
    void cleanup()
    {
        m_loopback.finish();
    }

    // --- the stored state ---------------------------------------------------------------------

    void readState_data()
    {
        // The text given to readJson, whether a message is expected, the table count afterwards,
        // and the first table's serial and sysTime.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("serial");
        QTest::addColumn<QString>("sysTime");
        // Empty text and malformed JSON are the only cases that report an error. An empty array
        // and a bare object are accepted but give no tables.
        QTest::newRow("empty text") << "" << true << 0 << 0 << "";
        QTest::newRow("not JSON") << "{oops" << true << 0 << 0 << "";
        QTest::newRow("empty array") << "[]" << false << 0 << 0 << "";
        QTest::newRow("object") << "{\"id\":3}" << false << 0 << 0 << "";
        QTest::newRow("one state") << "[{\"id\":12,\"sysTime\":\"t1\",\"tableName\":\"tQueLog\"}]" << false << 1 << 12 << "t1";
        // An id sent as a digit string is read as the number, so "27" gives serial 27.
        QTest::newRow("id as digits") << "[{\"id\":\"27\",\"sysTime\":\"t\",\"tableName\":\"tQueLog\"}]" << false << 1 << 27 << "t";
        // An element with no keys, or one that is not an object, still yields one table, with
        // serial 0 and an empty sysTime.
        QTest::newRow("keys missing") << "[{}]" << false << 1 << 0 << "";
        QTest::newRow("element not an object") << "[5]" << false << 1 << 0 << "";
    }
    void readState()
    {
        QFETCH(QString, text);
        QFETCH(bool, error);
        QFETCH(int, count);
        QFETCH(int, serial);
        QFETCH(QString, sysTime);
        // The output is pre-filled with one table holding one row. This checks that readJson
        // replaces the vector instead of appending, and that the tables it reads carry no rows.
        QVector<SyncTableData> out(1); // replaced, not kept
        out.first().rows << SyncRow();
        const QString message = SyncStateJson::readJson(text, out);
        // An empty message means success; any text means failure.
        QCOMPARE(!message.isEmpty(), error);
        QCOMPARE(out.size(), count);
        if (count) {
            QCOMPARE(out.first().serial, serial);
            QCOMPARE(out.first().sysTime, sysTime);
            QVERIFY(out.first().rows.isEmpty());
        }
    }

    void stateRoundTrip()
    {
        QVector<SyncTableData> tables(1);
        tables.first().tableName = QStringLiteral("tQueLog");
        tables.first().serial = 12;
        tables.first().sysTime = QStringLiteral("2024-06-01 08:00:00");
        const QString text = SyncStateJson::writeJson(tables);
        // The written keys must appear in the order id, sysTime, tableName. The failure tests
        // compare the stored state as plain text against strings written in that order.
        QVERIFY(text.indexOf("\"id\"") < text.indexOf("\"sysTime\""));
        QVERIFY(text.indexOf("\"sysTime\"") < text.indexOf("\"tableName\""));
        QVector<SyncTableData> back;
        // Reading the written text back reports no error and restores all three fields.
        QCOMPARE(SyncStateJson::readJson(text, back), QString());
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.first().tableName, QStringLiteral("tQueLog"));
        QCOMPARE(back.first().serial, 12);
        QCOMPARE(back.first().sysTime, QStringLiteral("2024-06-01 08:00:00"));
        // An empty list writes an empty JSON array. simplified() collapses its inner whitespace so
        // the layout compares as "[ ]".
        QCOMPARE(SyncStateJson::writeJson({}).simplified(), QStringLiteral("[ ]"));
    }

    void uploadReply_data()
    {
        // The reply text, the message readReplyJson must return (empty for acceptance), and the
        // time stamp expected afterwards.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("sysTime");
        // The server had the upload whole: it may have stored the rows (never "not synchronised").
        const QString unreadable = QStringLiteral("数据同步失败：服务器返回的内容无法读取，发出的数据可能已经送达服务器，请联系客服。");
        // Only an accepted reply replaces the time stamp; every other row expects it to stay
        // "old".
        QTest::newRow("accepted") << "{\"status\":\"Y\",\"sysTime\":\"t2\"}" << "" << "t2";
        // A refusal with a msg returns that text verbatim. A refusal without one returns a fixed
        // text of its own.
        QTest::newRow("refused with message") << "{\"status\":\"N\",\"msg\":\"账号未激活\"}" << "账号未激活" << "old";
        QTest::newRow("refused without message") << "{\"status\":\"N\"}" << "同步服务器未接受数据，请稍后重试。" << "old";
        // An array, an HTML page, a cut-off object and an empty body all give the same message. It
        // tells the user the rows may already be on the server.
        QTest::newRow("array") << "[{\"status\":\"Y\"}]" << unreadable << "old";
        QTest::newRow("html") << "<html>ok</html>" << unreadable << "old";
        QTest::newRow("cut off") << "{\"status\":\"Y\",\"sysT" << unreadable << "old";
        QTest::newRow("empty") << "" << unreadable << "old";
    }
    void uploadReply()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, sysTime);
        // Seeded with a marker, so a case that must leave the time alone shows any change.
        QString time = QStringLiteral("old");
        // Returns the message and writes through the pointer only on acceptance.
        QCOMPARE(SyncStateJson::readReplyJson(text, &time), error);
        QCOMPARE(time, sysTime);
    }

    // --- the document -------------------------------------------------------------------------

    void documentRoundTrip()
    {
        // Two tables with the same name; the second one stays empty. This checks that an empty
        // table is written and read back as a table with no rows.
        QVector<SyncTableData> tables(2);
        tables[0].tableName = QStringLiteral("tQueLog");
        // The first note holds XML special characters, quotes and CJK text, to check escaping both
        // ways. The second row has an empty note and a time with milliseconds.
        tables[0].rows << row("7", "3", "004", QStringLiteral("A&B<c>+d 100% \"引号\""))
                       << row("8", "4", "005", QString(), QDateTime::fromString("2024-05-01 10:00:00:123", "yyyy-MM-dd hh:mm:ss:zzz"));
        tables[1].tableName = QStringLiteral("tQueLog");
        ReadAndWriteAddDataXML xml;
        // Returns 0 when the file was written. The text meant for the upload is kept in the object
        // and fetched below.
        QCOMPARE(xml.writeSyncXml(QStringLiteral("sync.xml"), tables), 0);
        const QString upload = xml.getXmlString();
        // The upload text starts with a UTF-8 XML declaration.
        QVERIFY(upload.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>")));
        // The upload text indents one space per level: one before Table, two before TableDataList.
        // The file copy checked at the end of this block uses four.
        QVERIFY(upload.contains(QStringLiteral("\n <Table Table_Name=\"tQueLog\">\n  <TableDataList id=\"7\">\n   <queId>3</queId>")));
        // Ampersand and angle brackets are escaped; plus and percent pass unchanged.
        QVERIFY(upload.contains(QStringLiteral("A&amp;B&lt;c&gt;+d 100%")));
        // A table with no rows is written as a self-closing element.
        QVERIFY(upload.contains(QStringLiteral("<Table Table_Name=\"tQueLog\"/>")));
        // Times are written with milliseconds after a colon, in the "hh:mm:ss:zzz" form.
        QVERIFY(upload.contains(QStringLiteral("<userTimer>2024-05-01 10:00:00:123</userTimer>")));
        QFile file(QStringLiteral("sync.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString written = QString::fromUtf8(file.readAll());
        // The file copy carries the same structure with four-space indentation, so the file and
        // the upload text differ only in layout.
        QVERIFY(written.contains(QStringLiteral("\n    <Table Table_Name=\"tQueLog\">\n        <TableDataList id=\"7\">")));

        QVector<SyncTableData> back;
        // Reads back the upload text, not the file.
        QCOMPARE(xml.readSyncXml(upload, back), 0);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0].rows.size(), 2);
        QCOMPARE(back[1].rows.size(), 0);
        const SyncRow first = back[0].rows[0];
        QCOMPARE(first.lsh, QStringLiteral("7"));
        QCOMPARE(first.queId, QStringLiteral("3"));
        QCOMPARE(first.type, QStringLiteral("004"));
        QCOMPARE(first.userNote, QStringLiteral("A&B<c>+d 100% \"引号\""));
        // The milliseconds survive the round trip.
        QCOMPARE(back[0].rows[1].time.toString("yyyy-MM-dd hh:mm:ss:zzz"), QStringLiteral("2024-05-01 10:00:00:123"));
        // A present but empty favourite reads "0".
        QCOMPARE(back[0].rows[1].userNote, QString());
    }

    void documentFileFails()
    {
        // The upload text does not depend on the copy in the file.
        QVector<SyncTableData> tables(1);
        tables[0].tableName = QStringLiteral("tQueLog");
        tables[0].rows << row("1", "1", "001", QStringLiteral("n"));
        ReadAndWriteAddDataXML xml;
        // The path leads into a folder that does not exist, so opening the file fails. The call
        // returns -1 with a fixed error text.
        QCOMPARE(xml.writeSyncXml(m_program->path("no/such/folder/sync.xml"), tables), -1);
        QCOMPARE(xml.getErrorString(), QStringLiteral("open xml file error"));
        // The upload text is still built, with the table's row in it.
        QVERIFY(xml.getXmlString().contains(QStringLiteral("<TableDataList id=\"1\">")));
    }

    void readDocument_data()
    {
        // The input text, readSyncXml's return value, the expected start of the error text, the
        // table count, and the first row's favourite.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("tables");
        QTest::addColumn<QString>("fav");
        // Empty input is reported with the message "xml file name is empty", as the code gives it.
        QTest::newRow("empty") << "" << -1 << "xml file name is empty" << 0 << "";
        // Parse errors are matched by prefix, since the message goes on with the position of the
        // error.
        QTest::newRow("not XML") << "{\"a\":1}" << -1 << "Parse error at line" << 0 << "";
        // Only a lowercase "root" element is accepted. HTML, "Root" and any other element are all
        // reported as not a root file, even when the rest is malformed.
        QTest::newRow("HTML") << "<html><body>oops" << -1 << "Not a root file" << 0 << "";
        QTest::newRow("Root") << "<Root><Table Table_Name=\"tQueLog\"/></Root>" << -1 << "Not a root file" << 0 << "";
        QTest::newRow("other root") << "<rows/>" << -1 << "Not a root file" << 0 << "";
        QTest::newRow("cut off") << "<root><Table Table_Name=\"tQueLog\"><TableDataList id=\"1\"><queId>1</que" << -1 << "Parse error at line" << 0 << "";
        // An empty userFav element reads as "0", while an absent one (next row) stays empty.
        QTest::newRow("empty favourite") << "<root><Table Table_Name=\"tQueLog\"><TableDataList id=\"1\"><userFav/><userStatus></userStatus></TableDataList></Table></root>"
                                         << 0 << "" << 1 << "0";
        QTest::newRow("no favourite") << "<root><Table Table_Name=\"tQueLog\"><TableDataList id=\"1\"><queId>2</queId></TableDataList></Table></root>"
                                      << 0 << "" << 1 << "";
        // Unknown elements at every level are skipped. A Table without Table_Name still counts as
        // a table.
        QTest::newRow("other elements ignored") << "<root><x/><Table><y/><TableDataList id=\"1\"><z>1</z><userFav>1</userFav></TableDataList></Table></root>"
                                                << 0 << "" << 1 << "1";
    }
    void readDocument()
    {
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(QString, error);
        QFETCH(int, tables);
        QFETCH(QString, fav);
        ReadAndWriteAddDataXML xml;
        QVector<SyncTableData> out;
        QCOMPARE(xml.readSyncXml(text, out), result);
        // With no error expected, the error text must be empty. Otherwise it must start with the
        // expected text. The actual text is printed when this fails.
        QVERIFY2(error.isEmpty() ? xml.getErrorString().isEmpty() : xml.getErrorString().startsWith(error),
                 qPrintable(xml.getErrorString()));
        QCOMPARE(out.size(), tables);
        if (tables) {
            // Every accepted case holds one table with exactly one row.
            QCOMPARE(out.first().rows.size(), 1);
            QCOMPARE(out.first().rows.first().userFav, fav);
        }
    }

    // --- the HTTP client ----------------------------------------------------------------------

    void client_data()
    {
        // kind picks the server's behaviour, status is the first argument of the reply signal, and
        // body is the decoded text. "<any>" skips the body check.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::newRow("200") << "ok" << 200 << "<root/>";
        QTest::newRow("404 with body") << "404" << 404 << "not here";
        // The body carries a NUL after "abc", and only "abc" is expected back, so the decoded text
        // ends at the first NUL.
        QTest::newRow("NUL in body") << "nul" << 200 << "abc";
        // A 5000-byte body cut after 100 bytes is reported with status 0, like a connection
        // failure.
        QTest::newRow("cut-off body") << "cut" << 0 << "<any>";
        // A dropped connection and a host with no listener are also reported with status 0 and an
        // empty body.
        QTest::newRow("dropped") << "drop" << 0 << "";
        QTest::newRow("nobody listening") << "closed" << 0 << "";
    }
    void client()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, body);
        // The default reply serves the "ok" case. The "drop" case reuses it with only the drop
        // flag set.
        TestHttpServer::Reply reply = TestHttpServer::Reply::text("<root/>");
        if (kind == "404")
            reply = TestHttpServer::Reply::text("not here", 404);
        else if (kind == "nul")
            reply = TestHttpServer::Reply::text(QByteArray("abc\0def", 7));
        else if (kind == "cut")
            reply = TestHttpServer::Reply::text(QByteArray(5000, 'x')), reply.cutAfter = 100;
        else if (kind == "drop")
            reply.dropWithoutReply = true;
        m_server.route("GET", "/getRec.php", reply);
        NetworkManager client;
        QList<QPair<int, QString>> answers;
        connect(&client, &NetworkManager::sendReplyFinished,
                [&answers](int s, const ReplyBody &b) { answers << qMakePair(s, NetworkManager::decode(b.toByteArray())); });
        // "closed" points at a host where nobody listens. The other kinds add a query string, to
        // check that a URL with a query is fetched as given.
        client.setNetWorkType(NetworkManager::Get, kind == "closed" ? ShellFixtures::closedHost() + "/getRec.php"
                                                                    : m_server.baseUrl() + "/getRec.php?a=1");
        client.get();
        QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), TestSupport::kWaitGuardMs);
        QTest::qWait(50); // on purpose: a second answer would be told in this time
        // Exactly one reply signal per request, even when the request fails.
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().first, status);
        if (body != "<any>")
            QCOMPARE(answers.first().second, body);
        // A failure with status 0 must always come with an error text.
        if (status == 0)
            QVERIFY(!client.networkErrorText().isEmpty());
    }

    void clientDeletedWhilePending()
    {
        TestHttpServer::Reply slow = TestHttpServer::Reply::text("late");
        // The delay keeps the request pending long enough to delete the client while it waits.
        slow.delayMs = 300;
        m_server.route("GET", "/getRec.php", slow);
        int answers = 0;
        auto *client = new NetworkManager;
        connect(client, &NetworkManager::sendReplyFinished, [&answers] { ++answers; });
        client->setNetWorkType(NetworkManager::Get, m_server.baseUrl() + "/getRec.php");
        client->get();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, 10000); // the request is out
        delete client; // aborts the request; no answer follows
        // A fixed wait on purpose, past the reply's delay: no answer may come in this time.
        QTest::qWait(400);
        // No reply signal fired after deletion, though the server's delayed answer was due within
        // the wait.
        QCOMPARE(answers, 0);
    }

    void clientHeaders()
    {
        // The "*" method serves both requests below from one route.
        m_server.route("*", "/x", TestHttpServer::Reply::text("ok"));
        NetworkManager client;
        int answers = 0;
        connect(&client, &NetworkManager::sendReplyFinished, [&answers] { ++answers; });
        client.setNetWorkType(NetworkManager::Get, m_server.baseUrl() + "/x");
        client.get();
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, TestSupport::kWaitGuardMs);
        client.setNetWorkType(NetworkManager::Post, m_server.baseUrl() + "/x");
        // The body is already percent-encoded. It must reach the server byte for byte, not encoded
        // a second time.
        client.setPostData(QStringLiteral("a=1&b=%E4%B8%AD"));
        client.post();
        QTRY_COMPARE_WITH_TIMEOUT(answers, 2, TestSupport::kWaitGuardMs);
        const auto requests = m_server.requestsTo("/x");
        QCOMPARE(requests.size(), 2);
        // The GET carries neither of the two custom headers; only the POST sends them, with fixed
        // values.
        QVERIFY(requests[0].header("kestract").isEmpty());
        QVERIFY(requests[0].header("kestraver").isEmpty());
        QCOMPARE(requests[1].method, QByteArray("POST"));
        QCOMPARE(requests[1].header("kestract"), QByteArray("client"));
        QCOMPARE(requests[1].header("kestraver"), QByteArray("14.044"));
        // The POST is sent as a URL-encoded form.
        QCOMPARE(requests[1].header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(requests[1].body, QByteArray("a=1&b=%E4%B8%AD"));
    }

    // --- the import ---------------------------------------------------------------------------

    void importRules()
    {
        openBank();
        SqliteClass *db = SqliteClass::getSqliteClass();
        // q1: a local note not yet uploaded, newer than the server's; q2: an old local answer;
        // q3: never touched.
        QVERIFY(db->answers().saveNote(1, QStringLiteral("本地笔记")).ok());
        QVERIFY(ServiceFixture::scalar("select count(*) from tQueLog") == "1");
        // Question 2 gets an answer whose question and journal times are then both pushed back to
        // 2020. The server's rows, a day old, are therefore newer than it.
        QVERIFY(db->answers().saveAnswer(2, QStringLiteral("B"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QVERIFY(db->execSql(QStringLiteral("update tQue set userTime='2020-01-01 00:00:00:000' where queId=2")).ok());
        QVERIFY(db->execSql(QStringLiteral("update tQueLog set userTime='2020-01-01 00:00:00:000' where queId=2")).ok());
        // Server rows dated a day ago: older than the fresh local note on question 1, newer than
        // question 2's 2020 answer. Question 3 has no local data at all.
        const QDateTime old = QDateTime::currentDateTime().addDays(-1);
        const QVector<SyncRow> rows{row("1", "1", "004", QStringLiteral("服务器旧笔记"), old),
                                    row("2", "2", "001", QStringLiteral("服务器笔记"), old),
                                    row("3", "3", "005", QString(), old)};
        // Returns the number of rows applied: 2 here, for questions 2 and 3. Question 1 keeps its
        // local note because the local time is newer.
        BankResult<int> applied = db->sync().importSyncRecords(QStringLiteral("tQue"), rows);
        QVERIFY2(applied, qPrintable(applied.error()));
        QCOMPARE(*applied, 2);
        QCOMPARE(ServiceFixture::scalar("select userNote from tQue where queId=1"), QStringLiteral("本地笔记"));
        QCOMPARE(ServiceFixture::scalar("select userNote from tQue where queId=2"), QStringLiteral("服务器笔记"));
        // The server row replaces the whole local record, not just the note: the answer becomes
        // row()'s "A".
        QCOMPARE(ServiceFixture::scalar("select userAnswer from tQue where queId=2"), QStringLiteral("A"));
        // The favourite on question 3 comes from row()'s fixed "1".
        QCOMPARE(ServiceFixture::scalar("select userFav from tQue where queId=3"), QStringLiteral("1"));
        // The import writes no journal row: nothing imported is sent back.
        QCOMPARE(ServiceFixture::scalar("select count(*) from tQueLog"), QStringLiteral("2"));
        // The same rows again change nothing (they are not newer any more).
        applied = db->sync().importSyncRecords(QStringLiteral("tQue"), rows);
        QVERIFY2(applied, qPrintable(applied.error()));
        // After the first import the local times equal the server's, so no row counts as newer and
        // none is applied.
        QCOMPARE(*applied, 0);
    }

    void importIsAtomic_data()
    {
        // false: the second row carries a type the import rejects. true: the progress callback
        // asks to stop at the second row.
        QTest::addColumn<bool>("cancel");
        QTest::newRow("a row of unknown type") << false;
        QTest::newRow("cancelled") << true;
    }
    void importIsAtomic()
    {
        QFETCH(bool, cancel);
        openBank();
        SqliteClass *db = SqliteClass::getSqliteClass();
        // Three rows, of which only the second differs between the cases. With cancel the types
        // are all "004"; without it the second is "002", which the expected error shows is not
        // accepted.
        const QVector<SyncRow> rows{row("1", "1", "004", "a"), row("2", "2", cancel ? "004" : "002", "b"), row("3", "3", "004", "c")};
        QList<int> progress;
        // The callback gets the rows done so far and returns false to stop. Here it stops only in
        // the cancel case, when two rows are done.
        const auto report = [&](int done, int total) {
            progress << done;
            Q_UNUSED(total)
            return !(cancel && done == 2);
        };
        const BankResult<int> applied = db->sync().importSyncRecords(QStringLiteral("tQue"), rows, report);
        QVERIFY(!applied);
        QCOMPARE(applied.error(), cancel ? QStringLiteral("数据同步已取消") : QStringLiteral("没有此数据类型"));
        // No note is left in any question, so the first row's write was undone as well.
        QCOMPARE(ServiceFixture::scalar("select count(*) from tQue where userNote is not null and userNote != ''"), QStringLiteral("0"));
        // With the bad type the import fails before its second report, so only 1 is reported. With
        // cancel both 1 and 2 are reported, and the false answer at 2 ends it.
        QCOMPARE(progress, (cancel ? QList<int>{1, 2} : QList<int>{1}));
    }

    // The export works on copies of the table states: those set stay as they were; the states
    // come back from the worker with the rows read and the serial of the last one, and only
    // when the export succeeded.
    void exportHandsBackTheStates_data()
    {
        // The table name to export. "no table" names no table, so the export fails.
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("ret");
        QTest::newRow("journal read") << "tQueLog" << 0;
        QTest::newRow("journal not read") << "no table" << -1;
    }
    void exportHandsBackTheStates()
    {
        QFETCH(QString, table);
        QFETCH(int, ret);
        openBank();
        SqliteClass *db = SqliteClass::getSqliteClass();
        // Three notes give journal serials 1 to 3. With a start serial of 1, only serials 2 and 3
        // are exported.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(db->answers().saveNote(i, QStringLiteral("笔记%1").arg(i)).ok());
        QVector<SyncTableData> tables(1);
        tables[0].tableName = table;
        tables[0].serial = 1;
        tables[0].sysTime = QStringLiteral("t0");
        SyncWorker worker;
        QSignalSpy over(&worker, &SyncWorker::sendThreadOver);
        // The worker takes the states by value. The vector checked below must therefore keep
        // serial 1 and no rows.
        worker.setTableList(tables);
        worker.setStep(SyncWorker::Step::Export);
        worker.start();
        // Waits up to 20 s for the end signal. Its first argument is a SyncWorker::Result, whose
        // ok() tells success.
        QVERIFY(over.wait(20000));
        QCOMPARE(qvariant_cast<SyncWorker::Result>(over.first().first()).ok() ? 0 : -1, ret);
        QCOMPARE(tables.at(0).serial, 1);
        QVERIFY(tables.at(0).rows.isEmpty());
        // The worker's own copy of the states, after the run.
        const QVector<SyncTableData> back = worker.tableList();
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.at(0).tableName, table);
        QCOMPARE(back.at(0).sysTime, QStringLiteral("t0"));
        // On success the serial moves to the last row read: serial 1, rows 2 and 3, new serial 3,
        // row count 2. On failure the copy keeps serial 1 and no rows.
        QCOMPARE(back.at(0).serial, ret == 0 ? 3 : 1);
        QCOMPARE(back.at(0).rowCount, ret == 0 ? 2 : 0);
        QStringList serials;
        for (const SyncRow &row : back.at(0).rows)
            serials << row.lsh;
        QCOMPARE(serials, ret == 0 ? QStringList({"2", "3"}) : QStringList());
    }

    // --- the dialog and the protocol ------------------------------------------------------------

    void firstSynchronisation()
    {
        openBank();
        SqliteClass *db = SqliteClass::getSqliteClass();
        const QString note = QStringLiteral("A&B<c>+d 100%");
        // Three local actions write three journal rows in this order: an answer, a note and a
        // favourite.
        QVERIFY(db->answers().saveAnswer(1, QStringLiteral("A"), AnswerState::Answered, journalCode(JournalKind::Answer)).ok());
        QVERIFY(db->answers().saveNote(2, note).ok());
        QVERIFY(db->answers().saveFavourite(3, true).ok());
        Row fromPhone;
        // A serial and question unlike any local row, dated a minute ago, so the download has
        // something to import into question 5.
        fromPhone.lsh = 900;
        fromPhone.queId = 5;
        fromPhone.answer = QStringLiteral("B");
        fromPhone.time = QDateTime::currentDateTime().addSecs(-60);
        fromPhone.note = QStringLiteral("手机上的笔记");
        serve({fromPhone});

        // Created on the heap and watched through a QPointer, because the test expects closing to
        // destroy the dialog.
        auto *d = new DataSynchronizationDialog;
        QPointer<DataSynchronizationDialog> guard(d);
        Results results(*d);
        // Auto start is set before show(); right after show() the start button already reads as in
        // progress.
        d->setAutoStart(true);
        Theme::current().useColor(QStringLiteral("91,155,213,255"));
        d->show();
        QCOMPARE(button(*d, "pushButton_startdatasync")->text(), QStringLiteral("数据同步中……"));
        // Waits up to 20 s for exactly one Finished outcome.
        QTRY_COMPARE_WITH_TIMEOUT(results.types, QList<SyncOutcome>{SyncOutcome::Finished}, 20000);
        QCOMPARE(label(*d), QStringLiteral("数据同步完成。"));
        QCOMPARE(button(*d, "pushButton_startdatasync")->text(), QStringLiteral("数据同步完成"));
        // The progress bar ends at 100 when the run completes.
        QCOMPARE(d->findChild<QProgressBar *>("progressBar_sync")->value(), 100);
        d->grab().save(TestSupport::shotPath("sync-done.png"));

        // The download: sysTime 0, the account values, no product headers.
        const auto gets = m_server.requestsTo("/getRec.php");
        QCOMPARE(gets.size(), 1);
        const QUrlQuery q = gets.first().query;
        QCOMPARE(q.queryItemValue("type", QUrl::FullyDecoded), QStringLiteral("client"));
        QCOMPARE(q.queryItemValue("macId", QUrl::FullyDecoded), QStringLiteral("mac-1"));
        QCOMPARE(q.queryItemValue("keMu", QUrl::FullyDecoded), kSubject);
        // No stored state yet, so the download asks from time stamp "0".
        QCOMPARE(q.queryItemValue("sysTime", QUrl::FullyDecoded), QStringLiteral("0"));
        // The phone number and, for other editions, the identity number come from the account that
        // the fixture sets up.
        QCOMPARE(q.queryItemValue("mobi", QUrl::FullyDecoded), QStringLiteral("13900001111"));
        QCOMPARE(q.queryItemValue("IDCard", QUrl::FullyDecoded), QString()); // edition 0 sends none
        // The phone's record was imported.
        QCOMPARE(ServiceFixture::scalar("select userNote from tQue where queId=5"), QStringLiteral("手机上的笔记"));

        // The upload: the three journal rows, the note intact.
        const auto posts = m_server.requestsTo("/recInput.php");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(SyncDocuments::formValue(posts.first().body, "keMu"), kSubject);
        QCOMPARE(SyncDocuments::formValue(posts.first().body, "mobi"), QStringLiteral("13900001111"));
        // Parses the form body and returns the rows of its embedded document.
        const QList<Row> sent = SyncDocuments::uploadedRows(posts.first().body);
        QCOMPARE(sent.size(), 3);
        // The rows are sent in journal order: the answer's type "001", then the note's "004" with
        // its text intact, then the favourite.
        QCOMPARE(sent[0].type, QStringLiteral("001"));
        QCOMPARE(sent[1].type, QStringLiteral("004"));
        QCOMPARE(sent[1].note, note);
        QCOMPARE(sent[2].fav, QStringLiteral("1"));

        // The stored state: the serial of the last row sent and the service's time stamp.
        const QJsonObject state = storedStateObject();
        QCOMPARE(state.value("tableName").toString(), QStringLiteral("tQueLog"));
        // The stored serial is the serial of the last row sent, and the time stamp is the one from
        // the upload reply.
        QCOMPARE(state.value("id").toInt(), sent[2].lsh);
        QCOMPARE(state.value("sysTime").toString(), m_sysTime);
        // The shared copy and the stored text are kept identical.
        QCOMPARE(PublicData::getPublicData()->sysDataSynchronization, storedState());
        // The upload document is also left as a file on disk.
        QVERIFY(QFile::exists(SyncWorker::documentFileName()));

        // A second synchronisation sends no row, downloads from the stored time stamp and
        // stores the new one.
        m_server.clearRequests();
        // The route reads this member at request time, so the next upload reply carries the new
        // time stamp.
        m_sysTime = QStringLiteral("2024-06-02 09:00:00");
        QVERIFY(runOnce(*d));
        // The second download asks from the time stamp stored by the first run.
        QCOMPARE(m_server.requestsTo("/getRec.php").first().query.queryItemValue("sysTime", QUrl::FullyDecoded), QStringLiteral("2024-06-01 08:00:00"));
        QString document;
        QCOMPARE(SyncDocuments::uploadedRows(m_server.requestsTo("/recInput.php").first().body, &document).size(), 0);
        // Even with no rows, the upload carries the table as an empty element.
        QVERIFY(document.contains(QStringLiteral("<Table Table_Name=\"tQueLog\"/>")));
        // No row was sent, so the serial stays the same while the time stamp moves on.
        QCOMPARE(storedStateObject().value("id").toInt(), sent[2].lsh);
        QCOMPARE(storedStateObject().value("sysTime").toString(), m_sysTime);
        QCOMPARE(results.types, (QList<SyncOutcome>{SyncOutcome::Finished, SyncOutcome::Finished}));
        d->close();
        // Closing destroys the dialog, which clears the guard.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), TestSupport::kWaitGuardMs);
    }

    // As users meet it: answers on one computer, synchronised, then answers on a second copy of
    // the bank, synchronised; after a last synchronisation of the first, both hold everything.
    // The service keeps every uploaded row with a running number and sends each computer the
    // rows of the others newer than its time stamp.
    void twoComputers()
    {
        // One row the service kept: its running number, the machine that sent it, and the row
        // itself.
        struct Stored {
            int seq;
            QString mac;
            Row row;
        };
        // The route handlers lock this while they read or append to the kept rows.
        std::mutex lock;
        QList<Stored> kept;
        m_server.route("GET", "/getRec.php", [&](const TestHttpServer::Request &r) {
            std::lock_guard<std::mutex> locker(lock);
            // The sysTime sent is read as a count of kept rows. Example: after A's first upload
            // two rows are kept and the reply says "2". B, starting from "0", gets both rows. A,
            // later asking from "2", gets only B's rows 3 and 4.
            const int since = r.query.queryItemValue("sysTime", QUrl::FullyDecoded).toInt();
            const QString mac = r.query.queryItemValue("macId", QUrl::FullyDecoded);
            QList<Row> rows;
            for (const Stored &s : kept) {
                // A machine never gets back its own rows, only those of others, newer than its
                // time stamp.
                if (s.seq > since && s.mac != mac)
                    rows << s.row;
            }
            return TestHttpServer::Reply::text(SyncDocuments::document(rows));
        });
        m_server.route("POST", "/recInput.php", [&](const TestHttpServer::Request &r) {
            std::lock_guard<std::mutex> locker(lock);
            const QString mac = SyncDocuments::formValue(r.body, "macId");
            for (const Row &row : SyncDocuments::uploadedRows(r.body))
                kept << Stored{kept.size() + 1, mac, row};
            return TestHttpServer::Reply::json(
                QStringLiteral("{\"status\":\"Y\",\"sysTime\":\"%1\"}").arg(kept.size()).toUtf8());
        });

        const QString a = m_program->path("data");
        const QString b = m_program->path("copy");
        // The bank is built and closed before copying, so both folders start identical with no
        // stored state.
        openBank();
        SqliteClass *db = SqliteClass::getSqliteClass();
        db->closeDatabase();
        QVERIFY(TestSupport::copyTree(a, b));
        // Opens a folder under the given machine id. It then loads the stored state into the
        // shared copy, so the dialog goes on from that folder's own state.
        const auto use = [&](const QString &folder, const QString &mac) {
            QCOMPARE(ServiceFixture::openBank(folder).state, SqliteClass::OpenState::Opened);
            PublicData *shared = PublicData::getPublicData();
            Account::current().setMachineId(mac);
            shared->sysDataSynchronization.clear();
            const BankResult<std::optional<SysConfigRow>> state = db->settings().sysConfig(kStateKey);
            QVERIFY2(state, qPrintable(state.error()));
            if (*state)
                shared->sysDataSynchronization = (*state)->value;
        };
        // Runs one synchronisation in a fresh dialog without auto start. It checks for the
        // completion text and optionally saves a picture.
        const auto synchronise = [&](const QString &picture) {
            auto *d = new DataSynchronizationDialog;
            Theme::current().useColor(QStringLiteral("91,155,213,255"));
            d->show();
            QVERIFY(runOnce(*d));
            QCOMPARE(label(*d), QStringLiteral("数据同步完成。"));
            if (!picture.isEmpty())
                d->grab().save(TestSupport::shotPath(picture));
            delete d;
        };

        use(a, "pc-A");
        // Computer A answers question 1 wrongly and notes question 2.
        QVERIFY(db->answers().saveAnswer(1, QStringLiteral("B"), AnswerState::Wrong, journalCode(JournalKind::Answer)).ok());
        QVERIFY(db->answers().saveNote(2, QStringLiteral("第一台电脑的笔记")).ok());
        synchronise(QString());
        db->closeDatabase();

        QTest::qWait(5); // on purpose: the second computer answers later (times in milliseconds)
        use(b, "pc-B");
        // Computer B answers question 3 correctly and marks question 4 as a favourite.
        QVERIFY(db->answers().saveAnswer(3, QStringLiteral("A"), AnswerState::Right, journalCode(JournalKind::Answer)).ok());
        QVERIFY(db->answers().saveFavourite(4, true).ok());
        synchronise(QStringLiteral("sync-second-computer.png"));
        db->closeDatabase();

        use(a, "pc-A");
        // A's last run downloads B's rows 3 and 4. It uploads nothing, because imported rows write
        // no journal rows.
        synchronise(QString());
        for (const QString &folder : {a, b}) {
            db->closeDatabase();
            QCOMPARE(ServiceFixture::openBank(folder).state, SqliteClass::OpenState::Opened);
            // The answer followed by its status. The expected "B2" and "A3" show that a wrong
            // answer is stored with status 2 and a right one with status 3.
            QCOMPARE(ServiceFixture::scalar("select userAnswer || userStatus from tQue where queId=1"), QStringLiteral("B2"));
            QCOMPARE(ServiceFixture::scalar("select userNote from tQue where queId=2"), QStringLiteral("第一台电脑的笔记"));
            QCOMPARE(ServiceFixture::scalar("select userAnswer || userStatus from tQue where queId=3"), QStringLiteral("A3"));
            QCOMPARE(ServiceFixture::scalar("select userFav from tQue where queId=4"), QStringLiteral("1"));
        }
        // Each computer's rows went up once.
        QCOMPARE(kept.size(), 4);
    }

    void editionOneSendsIdentity()
    {
        openBank();
        serve({});
        // Edition 1 makes both the download query and the upload form carry the account's identity
        // number.
        InstalledEdition::current().setCode(1);
        DataSynchronizationDialog d;
        QVERIFY(runOnce(d));
        QCOMPARE(m_server.requestsTo("/getRec.php").first().query.queryItemValue("IDCard", QUrl::FullyDecoded), QStringLiteral("110101199001011234"));
        QCOMPARE(SyncDocuments::formValue(m_server.requestsTo("/recInput.php").first().body, "IDCard"),
                 QStringLiteral("110101199001011234"));
    }

    void failures_data()
    {
        // Which request fails ("get" or "post"), how it fails, the expected start of the label,
        // and how many uploads the server must have seen.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("posts");
        // The prefix shared by most failure texts below.
        const QString failed = QStringLiteral("数据同步失败：");
        const QString fault = failed + QStringLiteral("服务器出现故障，请稍后重试。");
        const QString cut = failed + QStringLiteral("网络连接中断，数据没有接收完整，请重试。");
        const QString notRecords = failed + QStringLiteral("服务器返回的内容无法读取，请联系客服。");
        // A download failure ends the run before any upload, so every "get" row expects 0 posts.
        QTest::newRow("download 500") << "get" << "500" << fault << 0;
        QTest::newRow("download refused connection") << "get" << "closed"
                                                     << failed + QStringLiteral("无法连接到服务器，请检查网络连接后重试。") << 0;
        // A failed secure connection is no missing network: the dialog stays with it.
        QTest::newRow("download over https to a port without TLS")
            << "get" << "https to a plain port"
            << failed + QStringLiteral("无法与服务器建立加密连接，服务器可能不支持加密连接，或网络的代理干扰了加密连接，请联系客服。")
            << 0;
        QTest::newRow("download without answer") << "get" << "silent"
                                                 << failed + QStringLiteral("服务器长时间没有响应，请检查网络连接后重试。") << 0;
        QTest::newRow("download cut off") << "get" << "cut" << cut << 0;
        // The expected text is built by WebRequest itself, for an HTML page served with status
        // 200.
        const QString webPage = WebRequest::message(WebRequest::refused(WebRequest::Refusal::HtmlPage, 200), QStringLiteral("数据同步失败"));
        QTest::newRow("download is HTML") << "get" << "html" << webPage << 0;
        QTest::newRow("download is JSON") << "get" << "json" << notRecords << 0;
        // A fault after the records were taken whole may come after they were stored.
        QTest::newRow("upload 500") << "post" << "500"
                                    << failed + QStringLiteral("服务器出现故障，发出的数据可能已经送达服务器，请稍后重试。") << 1;
        // Refusals show the server's msg, or a fixed text when there is none, without the failure
        // prefix.
        QTest::newRow("upload refused with message") << "post" << "refused" << "账号已过期" << 1;
        QTest::newRow("upload refused without message") << "post" << "bare" << "同步服务器未接受数据，请稍后重试。" << 1;
        // Every failure after the upload was handed over whole says that the server may have the
        // rows, in the words every client uses for the kind.
        const QString mayHave = QStringLiteral("发出的数据可能已经送达服务器，");
        QTest::newRow("upload reply is HTML")
            << "post" << "html" << failed + QStringLiteral("服务器返回的是网页而不是所需的文件，") + mayHave + QStringLiteral("网络可能需要先登录。") << 1;
        QTest::newRow("upload reply cut off")
            << "post" << "cut" << failed + QStringLiteral("网络连接中断，数据没有接收完整，") + mayHave + QStringLiteral("请重试。") << 1;
        QTest::newRow("upload reply is empty")
            << "post" << "empty" << failed + QStringLiteral("服务器返回的内容是空的，") + mayHave + QStringLiteral("请稍后重试。") << 1;
        QTest::newRow("upload reply unreadable")
            << "post" << "json" << failed + QStringLiteral("服务器返回的内容无法读取，") + mayHave + QStringLiteral("请联系客服。") << 1;
        QTest::newRow("upload without answer")
            << "post" << "silent" << failed + QStringLiteral("服务器收到数据后长时间没有回答，发出的数据可能已经送达服务器，请稍后重试。") << 1;
        // A Retry-After of 90 is told to the user as a wait of 90 seconds.
        QTest::newRow("upload 503, retry after")
            << "post" << "503" << failed + QStringLiteral("服务器出现故障，请在 90 秒后重试。") << 1;
        QTest::newRow("download 503, retry after")
            << "get" << "503" << failed + QStringLiteral("服务器出现故障，请在 90 秒后重试。") << 0;
    }
    void failures()
    {
        QFETCH(QString, step);
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        QFETCH(int, posts);
        openBank();
        // One note, so exactly one journal row is waiting to be uploaded.
        QVERIFY(SqliteClass::getSqliteClass()->answers().saveNote(1, QStringLiteral("n")).ok());
        // A planted state, in the stored key order, put both in the bank and in the shared copy.
        // The checks below prove that a failure changes neither.
        const QString before = QStringLiteral("[{\"id\":0,\"sysTime\":\"t0\",\"tableName\":\"tQueLog\"}]");
        QVERIFY(SqliteClass::getSqliteClass()->settings().setSysConfig(kStateKey, before).ok());
        PublicData::getPublicData()->sysDataSynchronization = before;
        // Sets both working routes first; the failing one is replaced below.
        serve({});
        // The default reply is left unused by "closed" and by the https case; those never reach
        // the server over plain HTTP.
        TestHttpServer::Reply reply;
        if (kind == "500")
            reply = TestHttpServer::Reply::text("<html>服务器内部错误</html>", 500);
        else if (kind == "cut")
            reply = TestHttpServer::Reply::text(QByteArray(5000, 'x')), reply.cutAfter = 10;
        else if (kind == "html")
            reply = TestHttpServer::Reply::text("<html><body>维护中");
        else if (kind == "json")
            reply = TestHttpServer::Reply::json(step == "get" ? "{\"rows\":[]}" : "[{\"status\":\"Y\"}]");
        else if (kind == "empty")
            reply = TestHttpServer::Reply::json(QByteArray());
        else if (kind == "503")
            reply = TestHttpServer::Reply::text("busy", 503), reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("90")));
        else if (kind == "refused")
            reply = TestHttpServer::Reply::json("{\"status\":\"N\",\"msg\":\"账号已过期\"}");
        else if (kind == "bare")
            reply = TestHttpServer::Reply::json("{\"status\":\"N\"}");
        if (kind == "silent")
            reply = TestHttpServer::Reply::silence();
        // "closed" moves the service to a host with no listener. The https case points https at
        // the plain server's port, so the secure connection fails.
        if (kind == "closed")
            ServiceFixture::pointHostsAt(*m_program, ShellFixtures::closedHost());
        else if (kind == "https to a plain port")
            ServiceFixture::pointHostsAt(*m_program, QStringLiteral("https://127.0.0.1:%1").arg(m_server.port()));
        else if (kind == "silent")
            // A download never answered ends after the time-out; before an upload that is never
            // answered, the download must come through on a loaded machine.
            ServiceFixture::pointHostsAt(*m_program, m_server.baseUrl(),
                                         {{"WebServices/RequestTimeoutMs", step == "get" ? "600" : "3000"}});
        // For these two kinds no route is changed; the empty statement keeps the chain's shape.
        if (kind == "closed" || kind == "https to a plain port")
            ;
        else if (step == "get")
            m_server.route("GET", "/getRec.php", reply);
        else
            m_server.route("POST", "/recInput.php", reply);

        DataSynchronizationDialog d;
        Results results(d);
        QSignalSpy failures(&d, &DataSynchronizationDialog::sendSynchronizationFailed);
        d.setAutoStart(true);
        // No show() is called here. The label and signal checks below require that a run took
        // place.
        QVERIFY(ServiceFixture::waitUntil([&d] { return !d.isBusy(); }));
        // Compared by prefix, since some texts go on after the expected part. The actual label is
        // printed on failure.
        QVERIFY2(label(d).startsWith(shown), qPrintable(label(d)));
        // After a failure the start button offers a new run again.
        QCOMPARE(button(d, "pushButton_startdatasync")->text(), QStringLiteral("开始同步数据"));
        // Ended: the hint tells so, never "in progress" beside the failure.
        QCOMPARE(d.findChild<QLabel *>("label_tip_2")->text(),
                 QStringLiteral("提示：数据同步没有完成。\n未上传的答题记录会在下次同步时上传。"));
        // Exactly one failure signal, carrying the same text as the label.
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.first().first().toString(), label(d));
        // Only a server that cannot be reached counts as offline (the dialog at start closes by itself).
        QCOMPARE(d.failedUnreachable(), kind == "closed");
        QCOMPARE(m_server.requestsTo("/recInput.php").size(), posts);
        // A failure emits no outcome.
        QVERIFY(results.types.isEmpty());
        // Neither the stored state nor the shared copy moved.
        QCOMPARE(storedState(), before);
        QCOMPARE(PublicData::getPublicData()->sysDataSynchronization, before);
        if (kind == "500" && step == "post")
            d.grab().save(TestSupport::shotPath("sync-failed.png"));

        // After the failure the next synchronisation sends the same journal rows again.
        ServiceFixture::pointHostsAt(*m_program, m_server.baseUrl());
        serve({});
        m_server.clearRequests();
        QVERIFY(runOnce(d));
        QCOMPARE(label(d), QStringLiteral("数据同步完成。"));
        QCOMPARE(d.findChild<QLabel *>("label_tip_2")->text(), QStringLiteral("提示：数据同步已完成。"));
        // The state never moved, so the same single journal row is sent again.
        QCOMPARE(SyncDocuments::uploadedRows(m_server.requestsTo("/recInput.php").first().body).size(), 1);
    }

    // A journal larger than a part goes in parts, in journal order, each recorded (its last
    // serial and the service's time stamp stored) once the service accepted it: a failure of a
    // later part leaves the accepted ones stored, and the next synchronisation sends only the
    // rows after them, never one accepted before.
    void uploadGoesInAcceptedParts_data()
    {
        QTest::addColumn<int>("refused"); // the POST that fails (500), 0 for none
        QTest::newRow("all accepted") << 0;
        QTest::newRow("second part fails") << 2;
    }
    void uploadGoesInAcceptedParts()
    {
        QFETCH(int, refused);
        openBank();
        // 2000 rows inserted straight into the journal in one transaction. The question cycles
        // 1..10 to fit the 10-question bank. The time is derived from i: i = 75 gives minute
        // 75/60%60 = 1 and second 75%60 = 15, "08:01:15:000".
        constexpr int kRows = 2000;
        {
            SqliteClass *db = SqliteClass::getSqliteClass();
            // The lock is held for the raw queries on the bank's own connection.
            SqlLock lock(db);
            QSqlQuery q(db->database());
            QVERIFY(q.exec(QStringLiteral("begin")));
            QVERIFY(q.prepare(QStringLiteral("insert into tQueLog (queId, type, userStatus, userAnswer, userNote, userFav, userTime) "
                                             "values (?, '001', '1', 'ABCDE', '', '0', ?)")));
            for (int i = 1; i <= kRows; ++i) {
                q.addBindValue(1 + i % 10);
                q.addBindValue(QStringLiteral("2024-06-01 08:%1:%2:000").arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
                QVERIFY(q.exec());
            }
            QVERIFY(q.exec(QStringLiteral("commit")));
        }
        serve({});
        int answered = 0;
        // Counts the POSTs. The one numbered `refused` gets a 500, and every other one is accepted
        // after 1.2 s with time stamp "t<n>".
        m_server.route("POST", "/recInput.php", [&answered, refused](const TestHttpServer::Request &) {
            ++answered;
            if (answered == refused)
                return TestHttpServer::Reply::text("<html>服务器内部错误</html>", 500);
            // Each part answered a while after it was taken: the wait is shown meanwhile.
            TestHttpServer::Reply accepted =
                TestHttpServer::Reply::json(QStringLiteral("{\"status\":\"Y\",\"msg\":\"\",\"sysTime\":\"t%1\"}").arg(answered).toUtf8());
            accepted.delayMs = 1200;
            return accepted;
        });
        // The wait for an answer (4 time-outs) is longer than the server's delay.
        ServiceFixture::pointHostsAt(*m_program, m_server.baseUrl(), {{"WebServices/RequestTimeoutMs", "1000"}});
        DataSynchronizationDialog d;
        button(d, "pushButton_startdatasync")->click();
        // The first part's records, sent and waited for, told with the journal's count.
        const QRegularExpression waiting(QStringLiteral("^已发出 (\\d+)/2000 条答题记录，正在等待服务器确认\n已等待 \\d+ 秒，最多等待 4 秒$"));
        QVERIFY(ServiceFixture::waitUntil([&d, &waiting] { return waiting.match(label(d)).hasMatch(); }));
        // The serials start at 1, so the count sent in the first part equals that part's last
        // serial, as checked further down.
        const int firstCount = waiting.match(label(d)).captured(1).toInt();
        // The bar says what the words say.
        const QProgressBar *bar = d.findChild<QProgressBar *>("progressBar_sync");
        // The progress bar counts journal rows: its maximum is 2000 and its value is the count
        // sent.
        QCOMPARE(bar->maximum(), kRows);
        QCOMPARE(bar->value(), firstCount);
        QVERIFY(ServiceFixture::waitUntil([&d] { return !d.isBusy(); }));
        const auto posts = m_server.requestsTo("/recInput.php");
        QList<int> firstOfPart, lastOfPart;
        int next = 1;
        for (const TestHttpServer::Request &post : posts) {
            // Parts are sized by bytes; each body must stay under twice the part size.
            QVERIFY(post.body.size() < 2 * SyncWorker::kUploadPartBytes);
            const QList<Row> rows = SyncDocuments::uploadedRows(post.body);
            QVERIFY(!rows.isEmpty());
            // In journal order, each row once.
            for (const Row &row : rows)
                QCOMPARE(row.lsh, next++);
            firstOfPart << rows.first().lsh;
            lastOfPart << rows.last().lsh;
        }
        QCOMPARE(firstCount, lastOfPart.value(0));
        if (refused == 0) {
            // 2000 rows need at least three parts.
            QVERIFY2(posts.size() >= 3, qPrintable(QString::number(posts.size())));
            QCOMPARE(next - 1, kRows);
            QCOMPARE(label(d), QStringLiteral("数据同步完成。"));
            QCOMPARE(storedStateObject().value("id").toInt(), kRows);
            // The stored time stamp is the last accepted part's, "t" followed by the number of
            // posts.
            QCOMPARE(storedStateObject().value("sysTime").toString(), QStringLiteral("t%1").arg(posts.size()));
            return;
        }
        // The run stops at the refused POST; no later part is sent.
        QCOMPARE(posts.size(), refused);
        QCOMPARE(label(d), QStringLiteral("数据同步失败：服务器出现故障，发出的数据可能已经送达服务器，请稍后重试。"));
        // The accepted part is stored; the one that failed is not.
        QCOMPARE(storedStateObject().value("id").toInt(), lastOfPart.at(refused - 2));
        QCOMPARE(storedStateObject().value("sysTime").toString(), QStringLiteral("t%1").arg(refused - 1));
        // The next synchronisation sends from the part that failed on.
        m_server.clearRequests();
        QVERIFY(runOnce(d));
        QCOMPARE(label(d), QStringLiteral("数据同步完成。"));
        const auto again = m_server.requestsTo("/recInput.php");
        QVERIFY(!again.isEmpty());
        // The next run starts at the first serial of the part that failed.
        QCOMPARE(SyncDocuments::uploadedRows(again.first().body).first().lsh, firstOfPart.at(refused - 1));
        QCOMPARE(storedStateObject().value("id").toInt(), kRows);
    }

    // The accepted upload's state is stored on the bank's writer: a bank that refuses it is
    // told (the synchronisation has failed, the rows go again next time); the stored and the
    // shared state stay as they were.
    void stateNotStored()
    {
        openBank();
        SqliteClass *db = SqliteClass::getSqliteClass();
        QVERIFY(db->answers().saveNote(1, QStringLiteral("n")).ok());
        const QString before = QStringLiteral("[{\"id\":0,\"sysTime\":\"t0\",\"tableName\":\"tQueLog\"}]");
        QVERIFY(db->settings().setSysConfig(kStateKey, before).ok());
        PublicData::getPublicData()->sysDataSynchronization = before;
        {
            SqlLock lock(db);
            QSqlQuery q(db->database());
            // The trigger aborts any update of the state key, so storing the accepted state fails
            // with "state refused".
            QVERIFY(q.exec(QStringLiteral("create trigger refuse before update on sysConfig when new.key = 'sysDataSynchronization' "
                                          "begin select raise(abort, 'state refused'); end")));
        }
        serve({});
        DataSynchronizationDialog d;
        Results results(d);
        QSignalSpy failures(&d, &DataSynchronizationDialog::sendSynchronizationFailed);
        // The warning carrying that text must be logged; Qt Test fails the test if it is expected
        // and never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("state refused")));
        d.setAutoStart(true);
        QVERIFY(ServiceFixture::waitUntil([&d] { return !d.isBusy(); }));
        // The label names the bank file by its absolute path, written with native separators.
        QCOMPARE(label(d), QStringLiteral("数据已上传，但同步状态没有保存：题库文件“%1”无法写入。下次同步将重新上传这些记录。")
                               .arg(QDir::toNativeSeparators(QFileInfo(db->getDataDir() + "/DarezedAD.db").absoluteFilePath())));
        QCOMPARE(failures.size(), 1);
        QVERIFY(results.types.isEmpty());
        // Exactly one upload: the server accepted it, and only storing the state failed.
        QCOMPARE(m_server.requestsTo("/recInput.php").size(), 1);
        QCOMPARE(storedState(), before);
        QCOMPARE(PublicData::getPublicData()->sysDataSynchronization, before);
    }

    // The bank refuses the downloaded records (a trigger stands for the refusal): the dialog says
    // what failed and why in the user's words, nothing is uploaded and the state stays.
    void importRefusedIsTold()
    {
        openBank();
        SqliteClass *db = SqliteClass::getSqliteClass();
        const QString before = storedState();
        {
            SqlLock lock(db);
            QSqlQuery q(db->database());
            // The trigger aborts every update of the question table, so the import fails.
            QVERIFY(q.exec(QStringLiteral("create trigger refuse before update on tQue "
                                          "begin select raise(abort, 'import refused'); end")));
        }
        // Three downloaded rows, each with a note "n<i>", that the bank will refuse.
        serve(notedRows(3));
        DataSynchronizationDialog d;
        QSignalSpy failures(&d, &DataSynchronizationDialog::sendSynchronizationFailed);
        QVERIFY(runOnce(d));
        QCOMPARE(label(d), QStringLiteral("下载的同步数据没有导入：题库文件“%1”无法写入。本次没有上传任何记录，下次同步将重新下载。")
                               .arg(QDir::toNativeSeparators(QFileInfo(db->getDataDir() + "/DarezedAD.db").absoluteFilePath())));
        QCOMPARE(failures.size(), 1);
        // After a failed import no upload is sent.
        QVERIFY(m_server.requestsTo("/recInput.php").isEmpty());
        QCOMPARE(storedState(), before);
        QCOMPARE(ServiceFixture::scalar("select count(*) from tQue where userNote like 'n%'"), QStringLiteral("0"));
    }

    // An upload sent elsewhere: 307 and 308 carry the records on (the state moves on the answer
    // to the request that carried them); 301, 302 and 303 would make it a GET without them, so
    // the synchronisation ends there and the state stays.
    void redirectedUpload_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("followed");
        // Row names are the status codes. The first three must not be followed; 307 and 308 must
        // be followed with the body.
        for (const int status : {301, 302, 303})
            QTest::addRow("%d", status) << status << false;
        for (const int status : {307, 308})
            QTest::addRow("%d", status) << status << true;
    }
    void redirectedUpload()
    {
        QFETCH(int, status);
        QFETCH(bool, followed);
        openBank();
        QVERIFY(SqliteClass::getSqliteClass()->answers().saveNote(1, QStringLiteral("n")).ok());
        const QString before = QStringLiteral("[{\"id\":0,\"sysTime\":\"t0\",\"tableName\":\"tQueLog\"}]");
        QVERIFY(SqliteClass::getSqliteClass()->settings().setSysConfig(kStateKey, before).ok());
        PublicData::getPublicData()->sysDataSynchronization = before;
        serve({});
        // The upload is answered with a redirect carrying the status of the row.
        m_server.route("POST", "/recInput.php", TestHttpServer::Reply::redirect("/moved/recInput.php", status));
        // The new address accepts anything it is asked, with or without records.
        m_server.route("*", "/moved/recInput.php", [this](const TestHttpServer::Request &) {
            return TestHttpServer::Reply::json(QStringLiteral("{\"status\":\"Y\",\"msg\":\"\",\"sysTime\":\"%1\"}").arg(m_sysTime).toUtf8());
        });

        DataSynchronizationDialog d;
        QSignalSpy failures(&d, &DataSynchronizationDialog::sendSynchronizationFailed);
        d.setAutoStart(true);
        QVERIFY(ServiceFixture::waitUntil([&d] { return !d.isBusy(); }));
        const QList<TestHttpServer::Request> posts = m_server.requestsTo("/recInput.php");
        const QList<TestHttpServer::Request> moved = m_server.requestsTo("/moved/recInput.php");
        QCOMPARE(posts.size(), 1);
        // The original POST carried the one journal row.
        QCOMPARE(SyncDocuments::uploadedRows(posts.first().body).size(), 1);
        if (!followed) {
            // The expected text comes from WebRequest, for an upload redirected with this status.
            QCOMPARE(label(d), WebRequest::message(WebRequest::refused(WebRequest::Refusal::UploadRedirected, status),
                                                   QStringLiteral("数据同步失败")));
            QCOMPARE(failures.size(), 1);
            QCOMPARE(moved.size(), 0);
            QCOMPARE(storedState(), before);
            QCOMPARE(PublicData::getPublicData()->sysDataSynchronization, before);
            return;
        }
        QCOMPARE(label(d), QStringLiteral("数据同步完成。"));
        QCOMPARE(failures.size(), 0);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().method, QByteArray("POST"));
        // The followed request repeats the method, the body and the form content type.
        QCOMPARE(moved.first().body, posts.first().body);
        QCOMPARE(moved.first().header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // The state moved on with the time stamp from the new address's reply.
        QCOMPARE(storedStateObject().value("sysTime").toString(), m_sysTime);
    }

    void noSubjectCode()
    {
        openBank();
        // Clearing the subject code after openBank makes the dialog refuse to synchronise.
        PublicData::getPublicData()->subjectCode.clear();
        DataSynchronizationDialog d;
        Results results(d);
        d.setAutoStart(true);
        d.show();
        QCOMPARE(label(d), QStringLiteral("您不是最新的数据库无法进行数据同步。\n使用【数据修复】后使用数据同步功能。"));
        // Only the cancel and repair buttons are offered; the start button is hidden.
        QVERIFY(button(d, "pushButton_startdatasync")->isHidden());
        QVERIFY(!button(d, "pushButton_cancel")->isHidden());
        QVERIFY(!button(d, "pushButton_datarecovery")->isHidden());
        d.grab().save(TestSupport::shotPath("sync-no-subject.png"));
        button(d, "pushButton_cancel")->click();
        button(d, "pushButton_datarecovery")->click();
        button(d, "pushButton_exit")->click();
        // The three clicks emit NotWanted, RepairWanted and Finished, in that order.
        QCOMPARE(results.types,
                 (QList<SyncOutcome>{SyncOutcome::NotWanted, SyncOutcome::RepairWanted, SyncOutcome::Finished}));
        QTest::qWait(50); // on purpose: a request that should not go would reach the server in this time
        QVERIFY(m_server.requests().isEmpty());
    }

    // Once the server has taken the upload whole, the wait for its answer is bounded and shown
    // as it runs, the seconds counting; the close button (or Escape) leaves it at any moment.
    void answerWaitIsShownAndCanBeLeft()
    {
        openBank();
        QVERIFY(SqliteClass::getSqliteClass()->answers().saveNote(1, QStringLiteral("n")).ok());
        serve({});
        // The upload is never answered, so the dialog stays in its wait.
        m_server.route("POST", "/recInput.php", TestHttpServer::Reply::silence());
        // A time-out that a loaded machine's download does not reach: the wait is 4 of them.
        ServiceFixture::pointHostsAt(*m_program, m_server.baseUrl(), {{"WebServices/RequestTimeoutMs", "3000"}});
        DataSynchronizationDialog d;
        Results results(d);
        d.show();
        d.setAutoStart(true);
        // The seconds shown count up (a tick late on a busy machine may pass over a second).
        const QRegularExpression waiting(QStringLiteral("^数据已全部发出，正在等待服务器确认\n已等待 (\\d+) 秒，最多等待 12 秒$"));
        const auto shown = [&d, &waiting] {
            const QRegularExpressionMatch m = waiting.match(label(d));
            // Returns -1 while the label shows anything other than the wait.
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        QVERIFY(ServiceFixture::waitUntil([&shown] { return shown() >= 1; }));
        const int first = shown();
        QVERIFY2(first < 12, qPrintable(label(d)));
        // The count must rise past its first value while still below 12, so the wait is both shown
        // and still running.
        QVERIFY(ServiceFixture::waitUntil([&shown, first] { return shown() > first; }));
        QVERIFY2(shown() < 12, qPrintable(label(d)));
        QVERIFY(d.isBusy());
        d.grab().save(TestSupport::shotPath("sync-waiting.png"));
        QCOMPARE(m_server.requestsTo("/recInput.php").size(), 1);
        // Escape ends the wait at once: the Finished outcome is already there on the next line.
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(results.types, QList<SyncOutcome>{SyncOutcome::Finished});
        // The part the server took may have arrived: the user is told so as the dialog goes.
        const auto told = [] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->inherits("MyMessageBox"))
                    return w->findChild<QLabel *>(QStringLiteral("label_message"))->text();
            }
            return QString();
        };
        QVERIFY(ServiceFixture::waitUntil([&told] { return !told().isEmpty(); }));
        // The box shows the dialog's fixed text for leaving the wait.
        QCOMPARE(told(), DataSynchronizationDialog::leftWaitText());
        QVERIFY(told().contains(QStringLiteral("发出的数据可能已经送达服务器")));
        // Closes every message box, so none is left for later tests.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->inherits("MyMessageBox"))
                w->close();
        }
    }

    void pressWhileBusy()
    {
        openBank();
        serve({});
        TestHttpServer::Reply slow = TestHttpServer::Reply::text(SyncDocuments::document({}));
        // The slow download keeps the run busy while both clicks arrive.
        slow.delayMs = 300;
        m_server.route("GET", "/getRec.php", slow);
        DataSynchronizationDialog d;
        Results results(d);
        button(d, "pushButton_startdatasync")->click();
        // The second click while busy must not start another run; the single GET below confirms
        // it.
        button(d, "pushButton_startdatasync")->click();
        QVERIFY(d.isBusy());
        // The close button answers at once, also while a request is pending.
        button(d, "pushButton_exit")->click();
        // The close button reports Finished at once, while the download is still pending.
        QCOMPARE(results.types, QList<SyncOutcome>{SyncOutcome::Finished});
        // Nothing was taken by the server yet: nothing to tell of.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(w->isVisible() && w->inherits("MyMessageBox")));
        // The run goes on after the close button. It completes its download and its upload, as the
        // request counts show.
        QVERIFY(ServiceFixture::waitUntil([&d] { return !d.isBusy(); }));
        QCOMPARE(m_server.requestsTo("/getRec.php").size(), 1);
        QCOMPARE(m_server.requestsTo("/recInput.php").size(), 1);
        // Without automatic start nothing more is reported.
        QCOMPARE(results.types, QList<SyncOutcome>{SyncOutcome::Finished});
    }

    void closingDuringImport()
    {
        // A large download: the dialog is destroyed while the worker imports it.
        openBank(3000);
        const QList<Row> rows = notedRows(3000);
        serve(rows);
        auto *d = new DataSynchronizationDialog;
        bool importing = false;
        connect(d, &QObject::objectNameChanged, [] {});
        auto *progress = d->findChild<QProgressBar *>("progressBar_sync");
        d->setAutoStart(true);
        // Waits until the progress bar counts the 3000 rows and has moved, which means the import
        // is under way.
        QVERIFY(ServiceFixture::waitUntil([&] { importing = progress->maximum() == 3000 && progress->value() > 0; return importing; }));
        delete d; // waits for the worker, which rolls its import back
        const QString imported = ServiceFixture::scalar("select count(*) from tQue where userNote like 'n%'");
        // The import lands whole or not at all, never in part.
        QVERIFY2(imported == "0" || imported == "3000", qPrintable(imported));
        // Destroying the dialog during the import means no upload follows.
        QVERIFY(m_server.requestsTo("/recInput.php").isEmpty());
    }

    // --- stopping the workers -------------------------------------------------------------------

    // A stop asked for at once after start() (before the thread has begun to run) or at the
    // worker's first report ends the run there: the import is rolled back, the scan reports no
    // more files.
    void workersStopWhenAsked_data()
    {
        // scan picks the folder scanner over the synchronisation worker. atOnce stops it right
        // after start(); otherwise it stops at the first report.
        QTest::addColumn<bool>("scan");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("synchronisation, stop at once") << false << true;
        QTest::newRow("synchronisation, stop after a moment") << false << false;
        QTest::newRow("folder scan, stop at once") << true << true;
        QTest::newRow("folder scan, stop after a moment") << true << false;
    }
    void workersStopWhenAsked()
    {
        QFETCH(bool, scan);
        QFETCH(bool, atOnce);
        std::atomic<int> reports{0};
        if (scan) {
            // More files than one batch holds: a scan stopped at its first batch sends no other.
            const int total = 3 * LibraryScanner::BatchFiles;
            QTemporaryDir dir;
            for (int i = 0; i < total; ++i) {
                QFile f(dir.filePath(QStringLiteral("v%1.mp4").arg(i)));
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            LibraryScanner scanner;
            std::atomic<int> firstBatch{0};
            std::atomic<int> found{0};
            // A direct connection runs the slot on the scanner's thread at emission time, so
            // stop() acts before any later batch. The counters are atomic for that reason.
            connect(&scanner, &LibraryScanner::sendFindFiles, &scanner, [&](const QFileInfoList &files) {
                found += files.size();
                if (++reports == 1) {
                    firstBatch = files.size();
                    if (!atOnce)
                        scanner.stop();
                }
            }, Qt::DirectConnection);
            // The end is told on this thread, with the walk's result.
            QSignalSpy over(&scanner, &LibraryScanner::sendThread);
            scanner.setTask(LibraryScanner::Task::FindFiles, dir.path(), 0);
            scanner.start();
            if (atOnce)
                scanner.stop();
            QVERIFY(over.wait(20000));
            // A stopped scan still reports the walk's result as 0.
            QCOMPARE(over.first().first().toInt(), 0);
            // Stopped at once, no batch arrives; stopped at the first batch, only that one does.
            QCOMPARE(reports.load(), atOnce ? 0 : 1);
            QCOMPARE(found.load(), firstBatch.load());
            // The scan stopped before it had found every file.
            QVERIFY(found.load() < total);
            return;
        }
        openBank(500);
        const QList<Row> rows = notedRows(500, QStringLiteral("004"));
        SyncWorker worker;
        // The same pattern for the worker: a direct connection asks for the stop at the first
        // progress report.
        connect(&worker, &SyncWorker::sendPressValueAndText, &worker, [&] {
            if (++reports == 1 && !atOnce)
                worker.requestStop();
        }, Qt::DirectConnection);
        // The end is told on this thread, with the run's result.
        QSignalSpy over(&worker, &SyncWorker::sendThreadOver);
        worker.setStep(SyncWorker::Step::Import);
        // The import runs on the reply text given here, with no request made.
        worker.setReplyText(QString::fromUtf8(SyncDocuments::document(rows)));
        worker.start();
        if (atOnce)
            worker.requestStop();
        QVERIFY(over.wait(60000));
        // The run ends as Cancelled in both rows.
        QCOMPARE(qvariant_cast<SyncWorker::Result>(over.first().first()).ending, SyncWorker::Ending::Cancelled);
        QCOMPARE(reports.load(), 1); // the import ended at its first report
        // No note was left, so the rows imported before the stop were undone.
        QCOMPARE(ServiceFixture::scalar("select count(*) from tQue where userNote like 'n%'"), QStringLiteral("0"));
    }

    // The race checker's canaries (see Canary above): the import's progress comes from the
    // writer's thread, in the synchronisation's own callback.
    void tsanCanary()
    {
        // Runs only when the canary kind is "plain" or "qvalue"; otherwise the test is skipped.
        if (Canary::kind() != QLatin1String("plain") && Canary::kind() != QLatin1String("qvalue"))
            QSKIP("a race on purpose, for tools/run-tsan.sh only (SD_TSAN_CANARY=plain|qvalue)");
        openBank(500);
        const QList<Row> rows = notedRows(500, QStringLiteral("004"));
        SyncWorker worker;
        // A direct connection makes the canary's write run on the worker's thread, during the
        // import's progress report.
        connect(&worker, &SyncWorker::sendPressValueAndText, &worker, [] { Canary::raceOnWorker(); }, Qt::DirectConnection);
        QSignalSpy over(&worker, &SyncWorker::sendThreadOver);
        QTimer reads;
        int seen = 0;
        // A timer reads the canary on this thread every 2 ms while the import runs.
        connect(&reads, &QTimer::timeout, this, [&seen] { seen += Canary::readOnGui(); });
        reads.start(2);
        worker.setStep(SyncWorker::Step::Import);
        worker.setReplyText(QString::fromUtf8(SyncDocuments::document(rows)));
        worker.start();
        QVERIFY(over.wait(120000));
        // At least one read happened while the worker was running.
        QVERIFY(seen > 0);
    }
};

// Creates the application object and runs every private slot of tst_Sync in declaration order,
// with init and cleanup around each.
QTEST_MAIN(tst_Sync)
#include "tst_sync.moc"
