// The loopback HTTP server the network tests talk to.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include "EventWait.h"
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
// What one request came back with. status stays 0 when no HTTP status line arrived, such as a
// dropped connection, and contentRange stays empty when the header is absent.
struct Result {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray contentRange;
};

// Sends the request with any verb and body, then spins a local event loop until the reply finishes
// or ten seconds pass, whichever comes first. It then reads the status, body, error and
// Content-Range from the reply. The reply goes to deleteLater, so nothing but the returned Result
// may be used after the return.
Result fetch(QNetworkAccessManager &nam, QNetworkRequest request, const QByteArray &verb = "GET",
             const QByteArray &body = QByteArray())
{
    QNetworkReply *reply = nam.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the wait so a server that never answers cannot hang the case. A reply that the timer
    // cuts short is read in whatever state it has reached.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Result r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.error = reply->error();
    r.contentRange = reply->rawHeader("Content-Range");
    reply->deleteLater();
    return r;
}
} // namespace

// One server and one access manager serve every case. The routes set in initTestCase stay for the
// whole run, and a case that routes a path again (/pieces, /end) replaces that path's route on the
// same server.
class tst_TestHttpServer : public QObject
{
    Q_OBJECT

private:
    TestHttpServer server;
    QNetworkAccessManager nam;

private slots:
    // The server must be started before routes are added, and a port above 0 shows it is bound.
    // Routes whose method is "*" answer any method.
    void initTestCase()
    {
        QVERIFY(server.start());
        QVERIFY(server.port() > 0);
        server.route("GET", "/json", TestHttpServer::Reply::json(R"({"code":1})"));
        // Answers with the method, the decoded query value a and the body, separated by spaces. A
        // POST to /echo?a=1 with body "payload" gives "POST 1 payload", and a GET without a body
        // ends in a trailing space, as the "query decoded" row expects.
        server.route("*", "/echo", [](const TestHttpServer::Request &r) {
            return TestHttpServer::Reply::text(r.method + ' ' + r.query.queryItemValue(QStringLiteral("a")).toUtf8() + ' ' + r.body);
        });
        // A reply that announces 10000 bytes and stops after 100 of them.
        TestHttpServer::Reply cut = TestHttpServer::Reply::file(QByteArray(10000, 'x'));
        cut.cutAfter = 100;
        server.route("GET", "/cut", cut);
        server.route("GET", "/file", TestHttpServer::Reply::file("0123456789"));
        TestHttpServer::Reply ignoring = TestHttpServer::Reply::file("0123456789");
        ignoring.honourRange = false;
        server.route("GET", "/norange", ignoring);
        server.route("GET", "/moved", TestHttpServer::Reply::redirect("/json"));
        TestHttpServer::Reply slow = TestHttpServer::Reply::text("late");
        slow.delayMs = 200;
        server.route("GET", "/slow", slow);
        TestHttpServer::Reply drop;
        drop.dropWithoutReply = true;
        server.route("GET", "/drop", drop);
    }

    // Each row gives a path, an optional Range header, the expected status and body, and whether
    // Qt reports an error. QNetworkReply counts 404 and 416 as errors.
    void replies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("networkError");
        QTest::newRow("json") << "/json" << QByteArray() << 200 << QByteArray(R"({"code":1})") << false;
        QTest::newRow("404") << "/nothing" << QByteArray() << 404 << QByteArray("not found") << true;
        // The file is "0123456789". bytes=4- takes indices 4 to 9, which is "456789", and
        // bytes=2-3 is inclusive, which is "23". bytes=10- starts past the last index (9), so it
        // gets 416 with no body.
        QTest::newRow("range from") << "/file" << QByteArray("bytes=4-") << 206 << QByteArray("456789") << false;
        QTest::newRow("range from-to") << "/file" << QByteArray("bytes=2-3") << 206 << QByteArray("23") << false;
        QTest::newRow("range past end") << "/file" << QByteArray("bytes=10-") << 416 << QByteArray() << true;
        QTest::newRow("range ignored") << "/norange" << QByteArray("bytes=4-") << 200 << QByteArray("0123456789") << false;
        QTest::newRow("redirect followed") << "/moved" << QByteArray() << 200 << QByteArray(R"({"code":1})") << false;
        QTest::newRow("delay") << "/slow" << QByteArray() << 200 << QByteArray("late") << false;
        QTest::newRow("query decoded") << "/echo?a=%E4%B8%AD%20b" << QByteArray() << 200 << QByteArray("GET 中 b ") << false;
    }

    void replies()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, networkError);
        QNetworkRequest request(server.url(path));
        // Lets Qt follow /moved to /json, so the redirect row sees the final JSON reply with 200
        // rather than the redirect itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        const Result r = fetch(nam, request);
        QCOMPARE(r.status, status);
        QCOMPARE(r.body, body);
        // Only checks whether any error happened, not which one.
        QCOMPARE(r.error != QNetworkReply::NoError, networkError);
    }

    void cutOffBodyIsAnError()
    {
        // The announced length is not reached, so Qt must report an error, and the body can hold
        // no more than the 100 bytes that were sent.
        const Result r = fetch(nam, QNetworkRequest(server.url(QStringLiteral("/cut"))));
        QVERIFY(r.error != QNetworkReply::NoError);
        QVERIFY(r.body.size() <= 100);
    }

    void bodyInPieces()
    {
        // (The network layer reports progress at most about every 100 ms.)
        TestHttpServer::Reply slow = TestHttpServer::Reply::file(QByteArray(50000, 'y'));
        // Sends four pieces of 12500 bytes, 120 ms apart, so each gap is longer than the progress
        // interval and at least three reports should carry the full total.
        slow.chunkSize = 12500;
        slow.chunkDelayMs = 120;
        server.route("GET", "/pieces", slow);
        QNetworkReply *reply = nam.get(QNetworkRequest(server.url(QStringLiteral("/pieces"))));
        int progress = 0;
        connect(reply, &QNetworkReply::downloadProgress, this, [&progress](qint64, qint64 total) {
            // Counts only reports whose total is the announced 50000.
            if (total == 50000)
                ++progress;
        });
        QVERIFY(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray(50000, 'y'));
        QVERIFY(progress >= 3);
        delete reply;
        // Cut off after some pieces: an error.
        slow.cutAfter = 25000;
        server.route("GET", "/pieces", slow);
        const Result r = fetch(nam, QNetworkRequest(server.url(QStringLiteral("/pieces"))));
        QVERIFY(r.error != QNetworkReply::NoError);
    }

    void droppedConnectionIsAnError()
    {
        const Result r = fetch(nam, QNetworkRequest(server.url(QStringLiteral("/drop"))));
        QVERIFY(r.error != QNetworkReply::NoError);
        // No status line ever arrived, so the status attribute reads as 0.
        QCOMPARE(r.status, 0);
    }

    // A drop or a cut ends the connection with a close, or with a reset where the reply says
    // so: a client reading the connection itself meets its end (0) or ECONNRESET, after the bytes
    // sent before it.
    void dropsAndCutsEndByCloseOrReset_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("reset");
        QTest::newRow("dropped, closed") << false << false;
        QTest::newRow("dropped, reset") << false << true;
        QTest::newRow("cut, closed") << true << false;
        QTest::newRow("cut, reset") << true << true;
    }
    // Uses a raw socket so the case can see how the connection ends, which QNetworkAccessManager
    // would hide. A cut sends the headers and 30000 of the 100000 body bytes and then ends, while
    // a drop sends nothing.
    void dropsAndCutsEndByCloseOrReset()
    {
        QFETCH(bool, cut);
        QFETCH(bool, reset);
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(QByteArray(100000, 'r'));
        if (cut)
            reply.cutAfter = 30000;
        else
            reply.dropWithoutReply = true;
        reply.reset = reset;
        server.route("GET", "/end", reply);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(server.port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
        const QByteArray request = "GET /end HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        QCOMPARE(::send(fd, request.constData(), size_t(request.size()), 0), ssize_t(request.size()));
        QByteArray came;
        char buffer[65536];
        ssize_t n = 0;
        int why = 0;
        // A blocking read on purpose: the server runs on its own thread, and a guard of seconds
        // ends a read that would wait for ever.
        const timeval guard{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        // Reads until recv returns 0 for an orderly close or -1 for a reset. If the ten-second
        // guard expires instead, errno is EAGAIN or EWOULDBLOCK and the comparison below fails.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            came.append(buffer, int(n));
        // errno is taken right after the last recv, before close can change it.
        why = n < 0 ? errno : 0;
        ::close(fd);
        QCOMPARE(why, reset ? ECONNRESET : 0);
        const int headerEnd = came.indexOf("\r\n\r\n");
        if (cut) {
            QVERIFY(came.startsWith("HTTP/1.1 200"));
            // The body length is the total minus the header end minus 4 for the blank line. With
            // headers of 60 bytes, came holds 30064 bytes.
            QCOMPARE(came.size() - headerEnd - 4, 30000);
        } else {
            QVERIFY(came.isEmpty());
        }
    }

    // A request that comes on a connection that answered before is dropped unanswered when its
    // reply says so; the client asks again on a new connection, which is answered.
    void requestOnAKeptConnectionIsDropped()
    {
        // The first fetch opens the connection. /second then arrives on that kept connection and
        // is dropped, and Qt sends it again on a new connection, so two requests are recorded.
        QNetworkAccessManager client; // connections of its own, none kept from other cases
        server.route("GET", "/first", TestHttpServer::Reply::text("first"));
        TestHttpServer::Reply kept = TestHttpServer::Reply::text("second");
        kept.dropOnKeptConnection = true;
        server.route("GET", "/second", kept);
        // Clearing first means only this case's requests are counted.
        server.clearRequests();
        QCOMPARE(fetch(client, QNetworkRequest(server.url(QStringLiteral("/first")))).body, QByteArray("first"));
        const Result r = fetch(client, QNetworkRequest(server.url(QStringLiteral("/second"))));
        QCOMPARE(r.error, QNetworkReply::NoError);
        QCOMPARE(r.body, QByteArray("second"));
        QCOMPARE(server.requestsTo(QStringLiteral("/second")).size(), 2);
        // Asked first on a new connection, it is answered at once.
        QNetworkAccessManager fresh;
        server.clearRequests();
        QCOMPARE(fetch(fresh, QNetworkRequest(server.url(QStringLiteral("/second")))).body, QByteArray("second"));
        QCOMPARE(server.requestsTo(QStringLiteral("/second")).size(), 1);
    }

    // https to this plain server: its TLS hello is answered as a web server answers what is not
    // HTTP (400, and the connection closed), so the client's handshake fails; nothing is taken
    // for a request.
    void tlsHelloIsNotARequest()
    {
        server.clearRequests();
        // The plain server answers the TLS hello as it would any data that is not HTTP, so the
        // handshake fails and nothing is recorded as a request.
        const Result r = fetch(nam, QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:%1/json").arg(server.port()))));
        QCOMPARE(r.error, QNetworkReply::SslHandshakeFailedError);
        QVERIFY(server.requests().isEmpty());
    }

    // A silent server takes the request and never answers: only the client's own time-out ends it.
    void silentServerNeverAnswers()
    {
        server.route("GET", "/silent", TestHttpServer::Reply::silence());
        server.clearRequests();
        QNetworkRequest request(server.url(QStringLiteral("/silent")));
        // The 400 ms transfer time-out is the only thing that ends this reply, and Qt ends it with
        // OperationCanceledError and no status attribute.
        request.setTransferTimeout(400);
        QNetworkReply *reply = nam.get(request);
        // Waiting for the recorded request before checking that the reply is unfinished shows the
        // request was taken and not answered.
        QVERIFY(TestSupport::waitUntil([&] { return !server.requestsTo(QStringLiteral("/silent")).isEmpty(); }));
        QVERIFY(!reply->isFinished()); // taken, and not answered
        QCOMPARE(server.requestsTo(QStringLiteral("/silent")).size(), 1);
        QVERIFY(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        delete reply;
    }

    void recordsRequests()
    {
        server.clearRequests();
        QNetworkRequest request(server.url(QStringLiteral("/echo?a=1")));
        request.setRawHeader("X-Product", "studydesk");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
        const Result r = fetch(nam, request, "POST", "payload");
        QCOMPARE(r.body, QByteArray("POST 1 payload"));
        const QList<TestHttpServer::Request> seen = server.requestsTo(QStringLiteral("/echo"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().method, QByteArray("POST"));
        // The header was sent as X-Product and is found as x-product, so the lookup ignores case.
        QCOMPARE(seen.first().header("x-product"), QByteArray("studydesk"));
        QCOMPARE(seen.first().body, QByteArray("payload"));
        QCOMPARE(seen.first().query.queryItemValue(QStringLiteral("a")), QStringLiteral("1"));
    }

    void answersWhileTheCallerBlocks()
    {
        // The server runs on its own thread: a blocking wait in the caller still gets a reply.
        QNetworkReply *reply = nam.get(QNetworkRequest(server.url(QStringLiteral("/json"))));
        QVERIFY(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        QCOMPARE(reply->readAll(), QByteArray(R"({"code":1})"));
        delete reply;
    }
};

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_TestHttpServer)
#include "tst_testhttpserver.moc"
