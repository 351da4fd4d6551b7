#pragma once
// A small HTTP/1.1 server for the tests: it listens on 127.0.0.1 (a free port), answers from a
// table of routes and records every request with its headers and body. It runs on a thread of
// its own, so code that waits for a reply in a local event loop (or blocks) still gets one.
//
//   TestHttpServer server;
//   QVERIFY(server.start());
//   server.route("GET", "/catalogue", TestHttpServer::Reply::json(R"({"code":1})"));
//   ... point the program's host setting at server.baseUrl() ...
//   QCOMPARE(server.requests().size(), 1);
//
// A reply can come with a status, headers, a delay, a body cut off after some bytes (the
// announced length stays that of the whole body), a body sent slowly in pieces, a redirect, and
// byte ranges (206 and 416, or a server that ignores Range and sends the whole body with 200),
// or no answer at all (silence()), or the connection dropped at once; a drop or a cut may be a
// reset rather than a close. A request that comes on a connection that answered before may be
// dropped unanswered, as a server drops an idle connection just as a request comes (the client
// sends it again on a new connection), and a connection may close a while after its answer
// without having said so, reading nothing more. Bytes that are not HTTP (a TLS hello: https to this plain
// server) get a 400 and the connection's close, as a web server answers them. Its body may go without an announced length: chunked, or
// ended by closing the connection (with an HTTP/1.0 status line, as an old server sends it); it
// may go compressed (Content-Encoding, its ranges and length those of the compressed bytes,
// whatever the request's Accept-Encoding says, as a server that keeps a file compressed sends
// it); interim answers (102, 103) may come before the answer. With a validator (ETag, Last-Modified) it heeds If-Range:
// a Range whose If-Range is not the file's gets the whole body. setReadPace() makes it read
// what clients send slowly.
//
// startTls() makes it an https server with a certificate for 127.0.0.1 that TestTls makes at
// test time (with the openssl command) and signs by a private certificate authority; a client
// reaches it once TestTls::trust() has added that authority to the default SSL configuration.
// TestTls::makeSelfSigned() makes a certificate that signs itself instead, which no client
// trusts.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <mutex>

class QThread;
class QTcpServer;

// A private certificate authority and a server certificate for 127.0.0.1 signed by it, made
// afresh by make() in a temporary folder (elliptic-curve keys, valid for a month).
struct TestTls {
    QSslCertificate authority;
    QSslCertificate certificate;
    QSslKey key;
    // False, with the reason, when the openssl command is missing or fails.
    bool make(QString *error);
    // A certificate for 127.0.0.1 that signs itself (no authority: nobody trusts it).
    bool makeSelfSigned(QString *error);
    // Every request made after this trusts the authority (QSslConfiguration's default).
    void trust() const;
};

class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;             // without the query
        QUrlQuery query;          // decoded query items
        QByteArray rawTarget;     // the request target as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    struct Reply {
        int status = 200;
        QByteArray contentType = "text/plain; charset=utf-8";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;         // wait this long before answering
        int cutAfter = -1;       // send only this many body bytes, then drop the connection
        QByteArray location;     // with a 3xx status: the Location header
        bool honourRange = true; // false: a server that ignores Range headers
        bool dropWithoutReply = false; // close the connection at once (a network error)
        bool reset = false;      // a drop or a cut ends the connection with a reset (RST), not a close
        bool dropOnKeptConnection = false; // asked on a connection that answered before: dropped unanswered
        bool silent = false;     // take the request and never answer (the connection stays open)
        // >= 0: the connection closes this long after the answer without having said so (no
        // "Connection: close"); what comes meanwhile is not read (nor recorded)
        int closeAfterMs = -1;
        int chunkSize = 0;       // > 0: send the body in pieces of this size ...
        int chunkDelayMs = 0;    // ... with this pause between them (a slow, streaming server)
        int pauseAfter = -1;     // with pieces: once this many body bytes went out ...
        int pauseMs = 0;         // ... wait this long before the next piece
        bool chunked = false;    // no Content-Length: "Transfer-Encoding: chunked"
        bool closeDelimited = false; // no Content-Length: the body ends when the connection closes
        qint64 fillSize = 0;     // > 0: this many spaces follow the body, made as they are sent
        QByteArray etag;         // sent as ETag with the body (and heeded in If-Range)
        QByteArray lastModified; // sent as Last-Modified with the body (and heeded in If-Range)
        QByteArray contentEncoding; // "gzip": the body is sent compressed with gzip, this header with it
        bool http10 = false;     // the status line says HTTP/1.0
        QList<int> interim;      // interim answers (102, 103) sent before the answer, each a moment apart

        static Reply text(const QByteArray &body, int status = 200);
        static Reply json(const QByteArray &body, int status = 200);
        static Reply file(const QByteArray &body); // application/octet-stream
        static Reply redirect(const QByteArray &location, int status = 302);
        static Reply silence(); // a server that takes the request and never answers
        // body compressed with gzip (as "gzip -c" writes it)
        static QByteArray gzip(const QByteArray &body);
    };

    using Handler = std::function<Reply(const Request &)>;

    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool start();
    // Starts as an https server with tls's certificate and key.
    bool startTls(const TestTls &tls);
    quint16 port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>" ("https://" after startTls)
    QUrl url(const QString &pathAndQuery) const;

    // A fixed reply for a method ("*" for any) and a path (exact, without the query).
    void route(const QByteArray &method, const QString &path, const Reply &reply);
    // A reply computed per request.
    void route(const QByteArray &method, const QString &path, const Handler &handler);
    void clearRoutes();
    // Reads what clients send at most bytes at a time, one read per delayMs (a slow uplink for
    // a client's upload, whose system buffers hold little: the connection's receive buffer is
    // made that small too; with smallBuffer false, a slow server on a fast link: the system's
    // own receive buffer); 0 reads at once (the default).
    void setReadPace(int bytes, int delayMs, bool smallBuffer = true);
    // Keeps the server thread busy for ms from now, as a loaded machine does (returns at once).
    void holdThread(int ms);
    int readPaceBytes() const;
    int readPaceDelayMs() const;
    bool readPaceSmallBuffer() const;
    // Unrouted requests get 404 unless a fallback is set.
    void setFallback(const Handler &handler);

    QList<Request> requests() const;
    QList<Request> requestsTo(const QString &path) const;
    void clearRequests();

    // Used by the connection handler on the server thread.
    Reply replyFor(const Request &request);
    void record(const Request &request);

private:
    // Runs work on the server thread and waits for it to end.
    void runOnServerThread(const std::function<void()> &work);
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
    };

    mutable std::mutex m_lock;
    QList<Route> m_routes;
    Handler m_fallback;
    QList<Request> m_requests;
    QThread *m_thread = nullptr;
    QObject *m_context = nullptr; // lives on the server thread
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    int m_readPaceBytes = 0;
    int m_readPaceDelayMs = 0;
    bool m_readPaceSmallBuffer = true;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
};
