// Every HTTP client of the program against the loopback server: the same time-outs, the same
// redirect rule and the same words for each kind of failure.

#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <tuple>

#include "EventWait.h"
#include "ServiceFixture.h"
#include "WebClients.h"
#include "TestSupport.h"
#include "core/PublicIniData.h"
#include "dataservices/WebDownload.h"
#include "dataservices/LoginBaseClass.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/WebRequest.h"
#include "video/LessonDownloader.h"

using WebRequest::Failure;
using WebRequest::Refusal;
using namespace WebClients;
Q_DECLARE_METATYPE(WebRequest::Failure)
Q_DECLARE_METATYPE(WebRequest::Refusal)

namespace {

constexpr int kTimeoutMs = 600;
constexpr int kChainTimeoutMs = 10000;
// The cases that pass just inside the time-out (slow, late first byte, pause) run on this many
// times its length (with their pieces that much larger, the rate the same), so that a busy machine's late timers stay well
// inside the margin that the case leaves.
constexpr int kPatience = 6;
// The late first byte and the pause come at four fifths of the time-out: their margin is a fifth
// of it, which the server's late timer (and a request's start on a thread of its own) may spend
// on a busy machine (720 ms of 3.6 s did, beside four busy loops, about one run in twenty). They
// run on this many times kTimeoutMs, the rate of their pieces the same: 1.2 s of 6 s.
constexpr int kPausePatience = 10;
// An upload's silence is judged by the client's own check, every quarter of the time-out (Qt's
// timer ends the other clients' at the time-out to the millisecond): one pause of four fifths went
// unseen by a time-out cut to three quarters whenever no check fell in its last fifth. Its pauses
// are three, each seven eighths of 16 × 600 ms (8.4 s of 9.6 s): 1.2 s inside the time-out, 1.2 s
// past three quarters of it, where a check of such a cut time-out (every 1.8 s) falls in two of
// three phases, and each pause moves the checks' phase by 1.2 s (8.4 s is 4 × 1.8 s + 1.2 s), so
// that of the three pauses two at least are seen.
constexpr int kUploadPausePatience = 16;
constexpr int kUploadPauses = 3;
// The start of the log line of a failed transfer.
const QString kFailureLog = QStringLiteral("transfer failed: ");

// The query of a request as sent ("" without one).
QByteArray queryOf(const TestHttpServer::Request &request)
{
    const int mark = request.rawTarget.indexOf('?');
    return mark < 0 ? QByteArray() : request.rawTarget.mid(mark + 1);
}

// Location of the next hop, the query kept.
QByteArray hop(int number, const TestHttpServer::Request &request)
{
    const QByteArray query = queryOf(request);
    return "/hop/" + QByteArray::number(number) + (query.isEmpty() ? QByteArray() : "?" + query);
}

} // namespace

class tst_WebRequest : public QObject
{
    Q_OBJECT

private:
    ServiceFixture::LoopbackProgram m_loopback;
    TestHttpServer &m_server = m_loopback.server;
    QScopedPointer<TestSupport::WarningTrap> m_warnings;

    // The reply of a case at every path a client asks for; the body it brings.
    QByteArray serve(const QString &client, const QString &kind, const QString &folder)
    {
        TestHttpServer::Reply reply = TestHttpServer::Reply::json(kAnswer);
        if (kind == "silent") {
            reply = TestHttpServer::Reply::silence();
        } else if (kind == "slow") {
            // Longer than the time-out in all, but data keeps coming faster than a download's
            // least rate, and the whole reply is there before its deadline.
            reply = TestHttpServer::Reply::json(QByteArray(4000 * kPatience, ' ') + kAnswer);
            reply.chunkSize = 500 * kPatience;
            reply.chunkDelayMs = kPatience * kTimeoutMs / 4;
        } else if (client == "upload" && kind == "pause") {
            // Pieces of 8 KiB with pauses of seven eighths of the time-out between them (see
            // kUploadPausePatience): whichever way a time-out's stretch falls, at least one piece
            // and no more than one whole pause's time lies in it, and 8 KiB in half a time-out
            // (4.8 s) is more than a transfer's least rate.
            reply = TestHttpServer::Reply::json(QByteArray(kUploadPauses * 8 * 1024, ' ') + kAnswer);
            reply.chunkSize = 8 * 1024;
            reply.chunkDelayMs = kUploadPausePatience * kTimeoutMs * 7 / 8;
        } else if (kind == "late first byte" || kind == "pause") {
            // Just faster than a transfer's least rate once data flows, after a wait for the
            // first byte or with a pause inside that is shorter than the time-out: counted
            // from the first byte and with its pause forgiven, the rate is enough.
            reply = TestHttpServer::Reply::json(QByteArray(3000, ' ') + kAnswer);
            reply.chunkSize = 160 * kPatience;
            reply.chunkDelayMs = 100 * kPatience;
            if (kind == "late first byte")
                reply.delayMs = kPausePatience * kTimeoutMs * 4 / 5;
            else
                reply.pauseAfter = 1500, reply.pauseMs = kPausePatience * kTimeoutMs * 4 / 5;
        } else if (kind == "trickle") {
            // A byte now and then: never silent for the time-out, but never done either.
            reply = TestHttpServer::Reply::json(QByteArray(60, ' ') + kAnswer);
            reply.chunkSize = 1;
            reply.chunkDelayMs = kTimeoutMs / 3;
        } else if (kind == "redirect") {
            reply = TestHttpServer::Reply::redirect("/target");
        } else if (kind == "redirect to ftp") {
            reply = TestHttpServer::Reply::redirect("ftp://127.0.0.1/x");
        } else if (kind == "redirect to file") {
            // A file that is there to be read, were the redirect followed.
            const QString path = folder + QStringLiteral("/local.json");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(kAnswer) != kAnswer.size())
                qWarning() << "cannot write" << path;
            reply = TestHttpServer::Reply::redirect(QUrl::fromLocalFile(path).toEncoded());
        } else if (kind == "500") {
            reply = TestHttpServer::Reply::text("<html><body>Internal Server Error</body></html>", 500);
        } else if (kind == "502") {
            reply = TestHttpServer::Reply::text("<html><body>502 Bad Gateway</body></html>", 502);
        } else if (kind == "404") {
            reply = TestHttpServer::Reply::text("missing", 404);
        } else if (kind == "403") {
            reply = TestHttpServer::Reply::text("no", 403);
        } else if (kind == "cut") {
            reply = TestHttpServer::Reply::json(QByteArray(4000, ' ') + kAnswer);
            reply.cutAfter = 100;
        } else if (kind == "drop") {
            reply.dropWithoutReply = true;
        } else if (kind == "empty") {
            reply = TestHttpServer::Reply::json(QByteArray());
        } else if (kind == "login page") {
            // A hotel's or campus network's login page, in place of every answer.
            reply = TestHttpServer::Reply::text("<!DOCTYPE html>\n<html><head><title>上网认证</title></head><body>"
                                                + QByteArray(2000, ' ') + "</body></html>");
            reply.contentType = "text/html; charset=utf-8";
        } else if (kind == "102 before the answer" || kind == "103 before the answer") {
            reply.interim = {kind.left(3).toInt()};
        } else if (kind == "compressed") {
            // Compressed whatever was asked (a server that keeps its files so), with the length.
            reply.contentEncoding = "gzip";
        } else if (kind == "503, retry after") {
            reply = TestHttpServer::Reply::text("busy", 503);
            reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("120")));
        } else if (kind == "503, retry at a time") {
            reply = TestHttpServer::Reply::text("busy", 503);
            const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(3600);
            reply.headers.append(qMakePair(QByteArray("Retry-After"),
                                           QLocale::c().toString(at, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1()));
        }
        for (const QString &path : {QStringLiteral("/r"), QStringLiteral("/r.mp4"), QStringLiteral("/other/feedback.php")}) {
            if (kind == "redirect loop")
                m_server.route("*", path, [](const TestHttpServer::Request &r) {
                    return TestHttpServer::Reply::redirect(r.rawTarget);
                });
            else
                m_server.route("*", path, reply);
        }
        m_server.route("*", "/target", TestHttpServer::Reply::json(kAnswer));
        return kind.startsWith("redirect") ? kAnswer : reply.body;
    }

    // Every request of a chain (one method) asked what the first asked: the query, the body and
    // the headers that matter (product headers, Range, and an upload's Content-Type; Qt drops
    // the type that some clients set on a GET from the next hops, where no body goes).
    static bool sameAsFirst(const QList<TestHttpServer::Request> &chain, QString *why)
    {
        for (const TestHttpServer::Request &r : chain) {
            const TestHttpServer::Request &first = chain.first();
            for (const char *name : {"kestract", "kestraver", "range", "content-type"}) {
                if (r.method != "POST" && qstrcmp(name, "content-type") == 0)
                    continue;
                if (r.header(name) != first.header(name)) {
                    *why = QStringLiteral("%1 %2: %3 is \"%4\", first \"%5\"")
                               .arg(QString::fromLatin1(r.method), r.path, QString::fromLatin1(name),
                                    QString::fromLatin1(r.header(name)), QString::fromLatin1(first.header(name)));
                    return false;
                }
            }
            if (r.body != first.body || queryOf(r) != queryOf(first)) {
                *why = QStringLiteral("%1 %2: body or query differs").arg(QString::fromLatin1(r.method), r.path);
                return false;
            }
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_loopback.start());
    }
    void init()
    {
        QVERIFY(m_loopback.renew());
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, m_server.baseUrl(),
                                             {{ConfigKeys::RequestTimeoutMs, QString::number(kTimeoutMs)}}));
        // Each reply is ended once: Qt warns when a reply that failed is aborted again. The log
        // lines of failed transfers are caught as well, for the cases that look at them.
        m_warnings.reset(new TestSupport::WarningTrap({QStringLiteral("must only be called once"), kFailureLog}));
    }
    void cleanup()
    {
        QStringList caught = m_warnings->caught();
        caught = caught.filter(QStringLiteral("must only be called once"));
        m_warnings.reset();
        m_loopback.finish();
        QVERIFY2(caught.isEmpty(), qPrintable(caught.join('\n')));
    }

    void timeoutSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("used");
        QTest::newRow("absent") << "" << 30000;
        QTest::newRow("set") << "5000" << 5000;
        QTest::newRow("not a number") << "soon" << 30000;
        QTest::newRow("too small") << "0" << 30000;
        QTest::newRow("the least") << "100" << 100;
        QTest::newRow("below the least") << "99" << 30000;
        QTest::newRow("too large") << "86400000" << 30000;
    }
    void timeoutSetting()
    {
        QFETCH(QString, stored);
        QFETCH(int, used);
        QVERIFY(m_loopback.program->writeConfig({{ConfigKeys::RequestTimeoutMs, stored}}));
        QCOMPARE(WebServices::requestTimeoutMs(), used);
        QCOMPARE(WebRequest::request(QUrl("http://127.0.0.1/")).transferTimeout(), used);
        QCOMPARE(WebRequest::request(QUrl("http://127.0.0.1/")).maximumRedirectsAllowed(), WebRequest::kMaxRedirects);
    }

    void clients_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<int>("retryAfter");
        QTest::addColumn<bool>("delivered");
        const QList<std::tuple<QString, Failure, int, Refusal, int>> kinds{
            {"answer", Failure::None, 200, Refusal::Unspecified, -1},
            {"slow", Failure::None, 200, Refusal::Unspecified, -1},
            {"late first byte", Failure::None, 200, Refusal::Unspecified, -1},
            {"pause", Failure::None, 200, Refusal::Unspecified, -1},
            {"trickle", Failure::TooSlow, 0, Refusal::Unspecified, -1},
            {"redirect", Failure::None, 200, Refusal::Unspecified, -1},
            {"silent", Failure::TimedOut, 0, Refusal::Unspecified, -1},
            {"closed port", Failure::NoConnection, 0, Refusal::Unspecified, -1},
            {"drop", Failure::ConnectionLost, 0, Refusal::Unspecified, -1},
            {"cut", Failure::Interrupted, 200, Refusal::Unspecified, -1},
            {"500", Failure::ServerFault, 500, Refusal::Unspecified, -1},
            {"502", Failure::ServerFault, 502, Refusal::Unspecified, -1},
            {"503, retry after", Failure::ServerFault, 503, Refusal::Unspecified, 120},
            {"503, retry at a time", Failure::ServerFault, 503, Refusal::Unspecified, 3600},
            {"404", Failure::NotFound, 404, Refusal::Unspecified, -1},
            {"403", Failure::Refused, 403, Refusal::Unspecified, -1},
            {"redirect loop", Failure::BadReply, 0, Refusal::RedirectLoop, -1},
            {"redirect to ftp", Failure::BadReply, 0, Refusal::RedirectToOther, -1},
            {"redirect to file", Failure::BadReply, 0, Refusal::RedirectToFile, -1},
            {"empty", Failure::BadReply, 200, Refusal::Empty, -1},
            {"login page", Failure::BadReply, 200, Refusal::HtmlPage, -1},
            {"compressed", Failure::None, 200, Refusal::Unspecified, -1},
            // Qt takes an interim answer for the answer; the answer after it is lost.
            {"102 before the answer", Failure::BadReply, 102, Refusal::InterimAnswer, -1},
            {"103 before the answer", Failure::BadReply, 103, Refusal::InterimAnswer, -1},
            {"https to a plain port", Failure::SecureConnectionFailed, 0, Refusal::Unspecified, -1},
            {"plain http to a TLS port", Failure::ConnectionLost, 0, Refusal::Unspecified, -1},
        };
        for (const QString &client : kClients) {
            for (const auto &k : kinds) {
                Failure failure = std::get<1>(k);
                int status = std::get<2>(k);
                Refusal refusal = std::get<3>(k);
                // An upload is never sent on by a 302 (as a GET without its records).
                if (client == "upload" && std::get<0>(k).startsWith("redirect"))
                    failure = Failure::BadReply, status = 302, refusal = Refusal::UploadRedirected;
                // An empty answer where data was asked for is told as one by every client that
                // judges its answer; the package (a file, judged when unpacked) and the raw
                // synchronisation requests (judged by the synchronisation) take it.
                if (std::get<0>(k) == "empty" && (client == "package" || client == "synchronisation" || client == "upload"))
                    failure = Failure::None, refusal = Refusal::Unspecified;
                // A web page is told as one by every client that judges its answer, the package
                // among them (the file it brings is the page).
                if (std::get<0>(k) == "login page" && (client == "synchronisation" || client == "upload"))
                    failure = Failure::None, refusal = Refusal::Unspecified;
                // The upload's body was handed over whole before any of these failures, and
                // feedback went out before its connection broke: the server may have them. A GET
                // that carried no data says nothing of data sent.
                const bool delivered = client == "upload"
                    || (client == "feedback" && (failure == Failure::ConnectionLost || refusal == Refusal::InterimAnswer));
                QTest::addRow("%s, %s", qPrintable(client), qPrintable(std::get<0>(k)))
                    << client << std::get<0>(k) << failure << status << refusal << std::get<4>(k) << delivered;
            }
        }
    }
    void clients()
    {
        QFETCH(QString, client);
        QFETCH(QString, kind);
        QFETCH(Failure, failure);
        QFETCH(int, status);
        QFETCH(Refusal, refusal);
        QFETCH(int, retryAfter);
        QFETCH(bool, delivered);
        QTemporaryDir folder;
        const QByteArray served = serve(client, kind, folder.path());
        // https to the plain server; plain http to a TLS server that serves the same routes.
        TestHttpServer secure;
        QString base = m_server.baseUrl();
        if (kind == "closed port") {
            base = ShellFixtures::closedHost();
        } else if (kind == "https to a plain port") {
            base = QStringLiteral("https://127.0.0.1:%1").arg(m_server.port());
        } else if (kind == "plain http to a TLS port") {
            TestTls tls;
            QString error;
            QVERIFY2(tls.make(&error), qPrintable(error));
            QVERIFY(secure.startTls(tls));
            base = QStringLiteral("http://127.0.0.1:%1").arg(secure.port());
        }
        // Where time is what the case is about, the time-out is short (or, for the cases that
        // pass just inside it, and the trickle, whose byte every third of kTimeoutMs a busy
        // machine's late timers would turn into a silence of a whole one, kPatience or
        // kPausePatience times that);
        // elsewhere a busy machine never reaches it.
        int timeoutMs = kChainTimeoutMs;
        if (kind == "silent")
            timeoutMs = kTimeoutMs;
        else if (kind == "slow" || kind == "trickle")
            timeoutMs = kPatience * kTimeoutMs;
        else if (client == "upload" && kind == "pause")
            timeoutMs = kUploadPausePatience * kTimeoutMs;
        else if (kind == "late first byte" || kind == "pause")
            timeoutMs = kPausePatience * kTimeoutMs;
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, base,
                                             {{ConfigKeys::RequestTimeoutMs, QString::number(timeoutMs)}}));
        // Only this case's requests are counted below.
        m_server.clearRequests();
        QElapsedTimer clock;
        clock.start();
        // The upload's three pauses take 25 s.
        const Ending end = run(client, base, folder.path() + QStringLiteral("/files"), served,
                               client == "upload" && kind == "pause" ? 60000 : 20000);
        const qint64 took = clock.elapsed();
        QVERIFY2(end.over, "the request did not end");
        WebRequest::Outcome outcome = WebRequest::failed(failure, status);
        outcome.refusal = refusal;
        outcome.retryAfter = retryAfter;
        outcome.delivered = delivered;
        const QString expected = failure == Failure::None ? QString() : WebRequest::message(outcome, "下载失败");
        QCOMPARE(end.message, expected);
        // The status the words leave out is in the log, with the address it came from.
        if (status >= 300 && failure != Failure::None) {
            const QStringList logged = m_warnings->caught().filter(kFailureLog);
            const QString line = QStringLiteral("status %1, %2/").arg(status).arg(base);
            QVERIFY2(!logged.filter(line).isEmpty(), qPrintable(line + QStringLiteral(" not in:\n") + logged.join('\n')));
        }
        QCOMPARE(end.done, failure == Failure::None);
        if (kind == "redirect" && client != "upload")
            QCOMPARE(m_server.requestsTo("/target").size(), 1);
        if (client == "upload") {
            // Whatever the answer, the records went once, and only with the upload: a broken
            // connection is not tried again with them.
            for (const TestHttpServer::Request &r : m_server.requests())
                QCOMPARE(r.method, QByteArray("POST"));
            if (kind != "closed port" && kind != "https to a plain port" && kind != "plain http to a TLS port")
                QCOMPARE(m_server.requests().size(), 1);
        }
        if (client == "feedback" && kind == "drop")
            QCOMPARE(m_server.requests().size(), 1); // each arrival is stored: never sent twice
        if (kind == "https to a plain port")
            QVERIFY(m_server.requests().isEmpty()); // no request went out in the clear
        if (kind == "plain http to a TLS port")
            QVERIFY(secure.requests().isEmpty());
        if (kind == "redirect loop") {
            // The loop is left, and none is asked after the end. Qt may send a request
            // again on a closed connection; without the limit of kMaxRedirects, Qt's own would
            // let a single request follow the loop 50 times.
            const int asked = m_server.requests().size();
            QVERIFY2(asked < 50, qPrintable(QString::number(asked)));
            // A fixed wait on purpose: what is checked is that nothing more comes in this time.
            QTest::qWait(300);
            QCOMPARE(m_server.requests().size(), asked);
        }
        if (kind == "silent")
            QVERIFY2(took >= kTimeoutMs - 50, qPrintable(QString::number(took)));
        if (kind == "trickle") {
            // The body would take 17 s: every request ends once it brought too little over one
            // time-out from its first byte (never silent for a sixth of one).
            QVERIFY2(took >= timeoutMs - 50 && took < timeoutMs + 7400, qPrintable(QString::number(took)));
        }
    }

    // Redirects as a client meets them: 1 to kMaxRedirects hops of a status, each hop asked once
    // with what the first request asked (method, query, body, product headers, Range); a chain
    // one hop longer, and a loop, end after kMaxRedirects hops with the redirect message. An
    // upload goes on only by 307 (or 308), with its records.
    void redirectHops_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("hops"); // -1: a loop
        for (const QString &client : kClients) {
            for (const int status : {301, 302, 307, 308}) {
                for (int hops = 1; hops <= WebRequest::kMaxRedirects + 1; ++hops)
                    QTest::addRow("%s, %d, %d hops", qPrintable(client), status, hops) << client << status << hops;
                QTest::addRow("%s, %d, loop", qPrintable(client), status) << client << status << -1;
            }
        }
    }
    void redirectHops()
    {
        QFETCH(QString, client);
        QFETCH(int, status);
        QFETCH(int, hops);
        // What is timed here is the chain, not the server's silence: a time-out long enough
        // that a busy machine never ends a hop early.
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, m_server.baseUrl(),
                                             {{ConfigKeys::RequestTimeoutMs, QString::number(kChainTimeoutMs)}}));
        const QByteArray lesson = QByteArray(3000, 'v') + kAnswer;
        const bool isLesson = client.startsWith("lesson");
        const TestHttpServer::Reply final =
            isLesson ? TestHttpServer::Reply::file(lesson) : TestHttpServer::Reply::json(kAnswer);
        m_server.route("*", firstPath(client), [=](const TestHttpServer::Request &r) {
            return TestHttpServer::Reply::redirect(hops < 0 ? r.rawTarget : hop(1, r), status);
        });
        for (int k = 1; k <= WebRequest::kMaxRedirects + 1; ++k) {
            m_server.route("*", QStringLiteral("/hop/%1").arg(k), [=](const TestHttpServer::Request &r) {
                return k < hops ? TestHttpServer::Reply::redirect(hop(k + 1, r), status) : final;
            });
        }
        QTemporaryDir folder;
        const QString files = folder.path() + QStringLiteral("/files");
        const Ending end = run(client, m_server.baseUrl(), files, lesson);
        QVERIFY2(end.over, "the request did not end");

        const bool methodChanging = client == "upload" && status != 307 && status != 308;
        const bool followed = !methodChanging && hops >= 1 && hops <= WebRequest::kMaxRedirects;
        WebRequest::Outcome refusal = WebRequest::refused(hops < 0 ? Refusal::RedirectLoop : Refusal::TooManyRedirects);
        if (methodChanging)
            refusal = WebRequest::refused(Refusal::UploadRedirected, status);
        QCOMPARE(end.message, followed ? QString() : WebRequest::message(refusal, "下载失败"));
        QCOMPARE(end.done, followed);

        // One request per hop, each asked once: the first and kMaxRedirects more at most; an
        // upload redirected by a status that would make it a GET goes no further than the
        // first, and a request sent back to an address of its chain no further either.
        int perChain = methodChanging ? 1 : (followed ? hops + 1 : WebRequest::kMaxRedirects + 1);
        if (hops < 0)
            perChain = 1;
        QMap<QByteArray, QList<TestHttpServer::Request>> chains;
        for (const TestHttpServer::Request &r : m_server.requests())
            chains[r.method].append(r);
        QByteArrayList methods = chains.keys();
        QCOMPARE(methods, QByteArrayList{client == "upload" ? "POST" : "GET"});
        for (const QByteArray &method : methods) {
            const QList<TestHttpServer::Request> &chain = chains.value(method);
            QCOMPARE(chain.size(), perChain);
            QString why;
            QVERIFY2(sameAsFirst(chain, &why), qPrintable(why));
        }
        // What the first request carried, so the comparison above means something.
        if (client == "upload")
            QCOMPARE(chains.value("POST").first().body, kUploadBody);
        if (client == "feedback")
            QVERIFY(!queryOf(chains.value("GET").first()).isEmpty());
        if (client == "link list" || client == "package" || client == "upload" || client == "feedback")
            QCOMPARE(chains.value(client == "upload" ? "POST" : "GET").first().header("kestract"), QByteArray("client"));
        if (client == "lesson resume" && followed) {
            // No validator came with the file: the .part's bytes are asked again (all of them,
            // it is shorter than the overlap) and compared before the rest is appended.
            QCOMPARE(chains.value("GET").first().header("range"), QByteArray("bytes=0-"));
            QFile part(files + QStringLiteral("/r.mp4"));
            QVERIFY(part.open(QIODevice::ReadOnly));
            QCOMPARE(part.readAll(), lesson);
        }
        if (client == "lesson" && followed) {
            QFile file(files + QStringLiteral("/r.mp4"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), lesson);
        }
    }

    // An upload through 1 to kMaxRedirects hops of 307 or 308, many times over in a real event
    // loop: every run reaches the last server with the records, each hop asked once.
    void uploadRedirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("hops");
        for (const int status : {307, 308}) {
            for (int hops = 1; hops <= WebRequest::kMaxRedirects; ++hops)
                QTest::addRow("%d, %d hops", status, hops) << status << hops;
        }
    }
    void uploadRedirects()
    {
        QFETCH(int, status);
        QFETCH(int, hops);
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, m_server.baseUrl(),
                                             {{ConfigKeys::RequestTimeoutMs, QString::number(kChainTimeoutMs)}}));
        // A body of some size, so its hand-over to Qt's network thread takes more than a turn.
        const QByteArray body = kUploadBody + "&pad=" + QByteArray(2 * 1024 * 1024, 'x');
        m_server.route("*", "/r", [=](const TestHttpServer::Request &r) {
            return TestHttpServer::Reply::redirect(hop(1, r), status);
        });
        for (int k = 1; k <= hops; ++k) {
            m_server.route("*", QStringLiteral("/hop/%1").arg(k), [=](const TestHttpServer::Request &r) {
                return k < hops ? TestHttpServer::Reply::redirect(hop(k + 1, r), status) : TestHttpServer::Reply::json(kAnswer);
            });
        }
        int failures = 0;
        for (int round = 0; round < 20; ++round) {
            m_server.clearRequests();
            Ending end;
            EndWait waiter(end);
            NetworkManager m;
            QObject::connect(&m, &NetworkManager::sendReplyFinished, [&](int answer, const ReplyBody &reply) {
                end.done = m.outcome().ok() && answer == 200 && reply.toByteArray() == kAnswer;
                if (!end.done)
                    end.message = WebRequest::message(m.outcome(), QStringLiteral("上传失败"));
                waiter.over();
            });
            m.setNetWorkType(NetworkManager::Post, m_server.baseUrl() + "/r?k=1");
            m.setPostData(body);
            m.post();
            // A guard only: a round ends as soon as its last answer came (seconds on a loaded
            // machine, where 6 uploads of 2 MB went past 20 s).
            waiter.wait(TestSupport::kWaitGuardMs * 4);
            QVERIFY2(end.over, "the upload did not end");
            const QList<TestHttpServer::Request> requests = m_server.requests();
            bool asExpected = end.done && requests.size() == hops + 1;
            for (const TestHttpServer::Request &r : requests)
                asExpected = asExpected && r.method == "POST" && r.body == body && queryOf(r) == "k=1";
            if (!asExpected) {
                ++failures;
                qWarning() << "round" << round << end.message << requests.size() << "requests";
            }
        }
        QCOMPARE(failures, 0);
    }

    // A server that closes its connection once it answered, without saying so: the next hop
    // may go on that connection before the client learns of the close, and the server never
    // reads it. Each row runs many times in a real event loop (it is a race): every run is
    // taken where the redirect leads, asked there once with what the first asked.
    void redirectThenClose_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("closeAfterMs"); // the close comes this long after the redirect
        for (const QString &client : kClients) {
            for (const int status : {307, 302}) {
                if (client == "upload" && status == 302)
                    continue; // refused before any hop (redirectHops)
                for (const int closeAfterMs : {0, 100})
                    QTest::addRow("%s, %d, closed after %d ms", qPrintable(client), status, closeAfterMs)
                        << client << status << closeAfterMs;
            }
        }
    }
    void redirectThenClose()
    {
        QFETCH(QString, client);
        QFETCH(int, status);
        QFETCH(int, closeAfterMs);
        constexpr int kRounds = 15;
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, m_server.baseUrl(),
                                             {{ConfigKeys::RequestTimeoutMs, QString::number(kChainTimeoutMs)}}));
        const QByteArray lesson = QByteArray(3000, 'v') + kAnswer;
        const bool isLesson = client.startsWith("lesson");
        m_server.route("*", firstPath(client), [=](const TestHttpServer::Request &r) {
            TestHttpServer::Reply reply = TestHttpServer::Reply::redirect(hop(1, r), status);
            reply.closeAfterMs = closeAfterMs;
            return reply;
        });
        m_server.route("*", "/hop/1", isLesson ? TestHttpServer::Reply::file(lesson) : TestHttpServer::Reply::json(kAnswer));
        QStringList failed;
        for (int round = 0; round < kRounds; ++round) {
            m_server.clearRequests();
            QTemporaryDir folder;
            const QString files = folder.path() + QStringLiteral("/files");
            const Ending end = run(client, m_server.baseUrl(), files, lesson);
            QVERIFY2(end.over, "the request did not end");
            const QList<TestHttpServer::Request> hops = m_server.requestsTo("/hop/1");
            QString why;
            const bool asked = hops.size() == 1
                && sameAsFirst(m_server.requestsTo(firstPath(client)) + hops, &why);
            bool kept = true;
            if (isLesson) {
                QFile file(files + QStringLiteral("/r.mp4"));
                kept = file.open(QIODevice::ReadOnly) && file.readAll() == lesson;
            }
            if (!end.done || !asked || !kept)
                failed << QStringLiteral("round %1: %2, %3 hops %4%5").arg(round).arg(end.message).arg(hops.size())
                              .arg(why, kept ? QString() : QStringLiteral(", the lesson not kept"));
        }
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join('\n')));
    }

    // Over TLS: a redirect that stays on https is followed; one down to plain http is refused
    // before anything is asked there.
    void redirectFromHttps_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("down");
        for (const QString &client : kClients) {
            QTest::addRow("%s, to https", qPrintable(client)) << client << false;
            QTest::addRow("%s, down to http", qPrintable(client)) << client << true;
        }
    }
    void redirectFromHttps()
    {
        QFETCH(QString, client);
        QFETCH(bool, down);
        TestTls tls;
        QString error;
        QVERIFY2(tls.make(&error), qPrintable(error));
        tls.trust();
        TestHttpServer secure;
        QVERIFY(secure.startTls(tls));
        QVERIFY(secure.baseUrl().startsWith("https://"));
        // What is tested is where the redirect may go, not the server's silence: a time-out long
        // enough that a TLS handshake on a busy machine never ends the request first.
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, secure.baseUrl(),
                                             {{ConfigKeys::RequestTimeoutMs, QString::number(kChainTimeoutMs)}}));
        const QByteArray lesson = QByteArray(3000, 'v') + kAnswer;
        const TestHttpServer::Reply final =
            client.startsWith("lesson") ? TestHttpServer::Reply::file(lesson) : TestHttpServer::Reply::json(kAnswer);
        const QByteArray target = (down ? m_server.baseUrl() : secure.baseUrl()).toLatin1() + "/target";
        const int status = client == "upload" ? 307 : 302;
        secure.route("*", firstPath(client), TestHttpServer::Reply::redirect(target, status));
        secure.route("*", "/target", final);
        m_server.route("*", "/target", final);

        QTemporaryDir folder;
        const Ending end = run(client, secure.baseUrl(), folder.path() + QStringLiteral("/files"), lesson);
        QVERIFY2(end.over, "the request did not end");
        QCOMPARE(end.message, down ? WebRequest::message(WebRequest::refused(Refusal::RedirectDown), "下载失败") : QString());
        QCOMPARE(end.done, !down);
        QVERIFY(!secure.requestsTo(firstPath(client)).isEmpty());
        QCOMPARE(m_server.requests().size(), 0);
        QCOMPARE(secure.requestsTo("/target").isEmpty(), down);
    }

    // A server whose certificate is not trusted (self-signed here; a wrong clock or an
    // intercepting proxy alike) is refused, never ignored: no request reaches it, and every
    // client tells it in its own words, not as a missing connection.
    void certificateRefused_data()
    {
        QTest::addColumn<QString>("client");
        for (const QString &client : kClients)
            QTest::newRow(qPrintable(client)) << client;
    }
    void certificateRefused()
    {
        QFETCH(QString, client);
        TestTls tls;
        QString error;
        QVERIFY2(tls.makeSelfSigned(&error), qPrintable(error));
        TestHttpServer secure;
        QVERIFY(secure.startTls(tls));
        // What is tested is the handshake's end, not a silence: a time-out a loaded machine's
        // handshake does not reach.
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, secure.baseUrl(),
                                             {{ConfigKeys::RequestTimeoutMs, QString::number(kChainTimeoutMs)}}));
        const QByteArray lesson = QByteArray(3000, 'v') + kAnswer;
        for (const QString &path : {QStringLiteral("/r"), QStringLiteral("/r.mp4"), QStringLiteral("/other/feedback.php")})
            secure.route("*", path, path.endsWith(".mp4") ? TestHttpServer::Reply::file(lesson) : TestHttpServer::Reply::json(kAnswer));
        QTemporaryDir folder;
        const Ending end = run(client, secure.baseUrl(), folder.path() + QStringLiteral("/files"), lesson);
        QVERIFY2(end.over, "the request did not end");
        QCOMPARE(end.message, WebRequest::message(WebRequest::failed(Failure::CertificateRefused), "下载失败"));
        QCOMPARE(end.message, QStringLiteral("下载失败：服务器的安全证书不被信任，连接已被拒绝，请检查电脑的日期和时间是否正确，"
                                             "或网络的代理是否拦截了加密连接。"));
        QVERIFY(secure.requests().isEmpty());
    }

    // The words of each failure, as the user reads them.
    void messages_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("retryAfter");
        QTest::addColumn<bool>("delivered");
        // The row whose words these are as well (a kind told alike whatever its status).
        QTest::addColumn<QString>("sameAs");
        const auto row = [](const char *name, Failure failure, int status, const char *text, Refusal refusal = Refusal::Unspecified,
                            const char *sameAs = "") {
            QTest::newRow(name) << failure << status << refusal << QString::fromUtf8(text) << -1 << false << QString::fromUtf8(sameAs);
        };
        row("no connection", Failure::NoConnection, 0, "科目列表加载失败：无法连接到服务器，请检查网络连接后重试。");
        row("lost", Failure::ConnectionLost, 0, "科目列表加载失败：与服务器的连接在回答之前断开了，请稍后重试。");
        row("time-out", Failure::TimedOut, 0, "科目列表加载失败：服务器长时间没有响应，请检查网络连接后重试。");
        row("too slow", Failure::TooSlow, 0, "科目列表加载失败：网络传输太慢，传输没有完成，请检查网络连接后重试。");
        row("cut off", Failure::Interrupted, 200, "科目列表加载失败：网络连接中断，数据没有接收完整，请重试。");
        row("500", Failure::ServerFault, 500, "科目列表加载失败：服务器出现故障，请稍后重试。");
        row("404", Failure::NotFound, 404, "科目列表加载失败：服务器上没有找到所需的文件，请联系客服。");
        row("403", Failure::Refused, 403, "科目列表加载失败：服务器拒绝了请求，请联系客服。");
        row("405", Failure::Refused, 405, "科目列表加载失败：服务器拒绝了请求，请联系客服。", Refusal::Unspecified, "403");
        row("429", Failure::Refused, 429, "科目列表加载失败：服务器暂时拒绝了请求，请稍后重试。");
        row("408", Failure::Refused, 408, "科目列表加载失败：服务器暂时拒绝了请求，请稍后重试。", Refusal::Unspecified, "429");
        row("not what was asked", Failure::BadReply, 200, "科目列表加载失败：服务器返回的内容不正确，请联系客服。");
        row("loop", Failure::BadReply, 0, "科目列表加载失败：服务器的转向地址形成了循环，请联系客服。", Refusal::RedirectLoop);
        row("6th hop", Failure::BadReply, 0, "科目列表加载失败：服务器转向的次数超过了 5 次，请联系客服。", Refusal::TooManyRedirects);
        row("file", Failure::BadReply, 0, "科目列表加载失败：服务器转向了本机的文件，已拒绝，请联系客服。", Refusal::RedirectToFile);
        row("ftp", Failure::BadReply, 0, "科目列表加载失败：服务器转向了不能使用的地址，已拒绝，请联系客服。", Refusal::RedirectToOther);
        row("down to http", Failure::BadReply, 0, "科目列表加载失败：服务器从加密连接转向了不加密的连接，已拒绝，请联系客服。", Refusal::RedirectDown);
        row("upload redirected", Failure::BadReply, 303, "科目列表加载失败：服务器把上传转向了别处，数据没有上传，请联系客服。", Refusal::UploadRedirected);
        row("html", Failure::BadReply, 200, "科目列表加载失败：服务器返回的是网页而不是所需的文件，网络可能需要先登录。", Refusal::HtmlPage);
        row("unreadable", Failure::BadReply, 200, "科目列表加载失败：服务器返回的内容无法读取，请联系客服。", Refusal::Unreadable);
        row("empty", Failure::BadReply, 200, "科目列表加载失败：服务器返回的内容是空的，请稍后重试。", Refusal::Empty);
        row("too large", Failure::BadReply, 200, "科目列表加载失败：服务器返回的数据超过了允许的大小，已停止接收，请联系客服。", Refusal::TooLarge);
        row("interim answer", Failure::BadReply, 102, "科目列表加载失败：服务器只回答了正在处理，没有给出结果，请联系客服。", Refusal::InterimAnswer);
        row("no secure connection", Failure::SecureConnectionFailed, 0,
            "科目列表加载失败：无法与服务器建立加密连接，服务器可能不支持加密连接，或网络的代理干扰了加密连接，请联系客服。");
        row("certificate", Failure::CertificateRefused, 0,
            "科目列表加载失败：服务器的安全证书不被信任，连接已被拒绝，请检查电脑的日期和时间是否正确，或网络的代理是否拦截了加密连接。");
        // A 503 with its Retry-After: the wait in seconds, minutes or hours, rounded up.
        const auto retry = [](const char *name, int seconds, const char *text) {
            QTest::newRow(name) << Failure::ServerFault << 503 << Refusal::Unspecified << QString::fromUtf8(text) << seconds << false << QString();
        };
        retry("503, 30 s", 30, "科目列表加载失败：服务器出现故障，请在 30 秒后重试。");
        retry("503, 10 min", 600, "科目列表加载失败：服务器出现故障，请在 10 分钟后重试。");
        retry("503, 2 h", 7000, "科目列表加载失败：服务器出现故障，请在 117 分钟后重试。");
        retry("503, a day", 86400, "科目列表加载失败：服务器出现故障，请在 24 小时后重试。");
        // After an upload was handed over whole: the data may have arrived.
        const auto delivered = [](const char *name, Failure failure, int status, Refusal refusal, const char *text,
                                  const char *sameAs = "") {
            QTest::newRow(name) << failure << status << refusal << QString::fromUtf8(text) << -1 << true << QString::fromUtf8(sameAs);
        };
        delivered("lost after the upload", Failure::ConnectionLost, 0, Refusal::Unspecified,
                  "科目列表加载失败：与服务器的连接在回答之前断开了，发出的数据可能已经送达服务器，请稍后重试。");
        delivered("500 after the upload", Failure::ServerFault, 500, Refusal::Unspecified,
                  "科目列表加载失败：服务器出现故障，发出的数据可能已经送达服务器，请稍后重试。");
        delivered("502 after the upload", Failure::ServerFault, 502, Refusal::Unspecified,
                  "科目列表加载失败：服务器出现故障，发出的数据可能已经送达服务器，请稍后重试。", "500 after the upload");
        delivered("504 after the upload", Failure::ServerFault, 504, Refusal::Unspecified,
                  "科目列表加载失败：服务器出现故障，发出的数据可能已经送达服务器，请稍后重试。", "500 after the upload");
        delivered("time-out after the upload", Failure::TimedOut, 0, Refusal::Unspecified,
                  "科目列表加载失败：服务器收到数据后长时间没有回答，发出的数据可能已经送达服务器，请稍后重试。");
        delivered("too slow after the upload", Failure::TooSlow, 200, Refusal::Unspecified,
                  "科目列表加载失败：网络传输太慢，传输没有完成，发出的数据可能已经送达服务器，请检查网络连接后重试。");
        delivered("cut off after the upload", Failure::Interrupted, 200, Refusal::Unspecified,
                  "科目列表加载失败：网络连接中断，数据没有接收完整，发出的数据可能已经送达服务器，请重试。");
        delivered("empty after the upload", Failure::BadReply, 200, Refusal::Empty,
                  "科目列表加载失败：服务器返回的内容是空的，发出的数据可能已经送达服务器，请稍后重试。");
        delivered("unreadable after the upload", Failure::BadReply, 200, Refusal::Unreadable,
                  "科目列表加载失败：服务器返回的内容无法读取，发出的数据可能已经送达服务器，请联系客服。");
        delivered("html after the upload", Failure::BadReply, 200, Refusal::HtmlPage,
                  "科目列表加载失败：服务器返回的是网页而不是所需的文件，发出的数据可能已经送达服务器，网络可能需要先登录。");
        delivered("too large after the upload", Failure::BadReply, 200, Refusal::TooLarge,
                  "科目列表加载失败：服务器返回的数据超过了允许的大小，已停止接收，发出的数据可能已经送达服务器，请联系客服。");
        delivered("interim answer after the upload", Failure::BadReply, 103, Refusal::InterimAnswer,
                  "科目列表加载失败：服务器只回答了正在处理，没有给出结果，发出的数据可能已经送达服务器，请联系客服。");
    }
    void messages()
    {
        QFETCH(Failure, failure);
        QFETCH(int, status);
        QFETCH(Refusal, refusal);
        QFETCH(QString, text);
        QFETCH(int, retryAfter);
        QFETCH(bool, delivered);
        QFETCH(QString, sameAs);
        WebRequest::Outcome outcome = WebRequest::failed(failure, status);
        outcome.refusal = refusal;
        outcome.retryAfter = retryAfter;
        outcome.delivered = delivered;
        QCOMPARE(WebRequest::message(outcome, QStringLiteral("科目列表加载失败")), text);
        // Every kind in words of its own; a row told as another names that one.
        static QHash<QString, QString> told; // row -> its words
        const QString why = WebRequest::reason(outcome);
        if (sameAs.isEmpty()) {
            for (auto it = told.cbegin(); it != told.cend(); ++it)
                QVERIFY2(it.value() != why, qPrintable(text + QStringLiteral(" as in ") + it.key()));
        } else if (told.contains(sameAs)) { // (unless the row runs alone)
            QCOMPARE(why, told.value(sameAs));
        }
        told.insert(QString::fromUtf8(QTest::currentDataTag()), why);
        if (status >= 400)
            QCOMPARE(int(WebRequest::ofStatus(status).failure), int(failure));
    }

    // A wait past a day is told as the day and the hour from which on to try again (local time,
    // the hour rounded up), never as a count of hours: the moment told is the first whole hour
    // at or after the wait's end.
    void farRetryAfter_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("a day and a second") << 86401;
        QTest::newRow("36 h") << 36 * 3600;
        QTest::newRow("a week") << 7 * 24 * 3600;
    }
    void farRetryAfter()
    {
        QFETCH(int, seconds);
        WebRequest::Outcome outcome = WebRequest::failed(Failure::ServerFault, 503);
        outcome.retryAfter = seconds;
        const QDateTime before = QDateTime::currentDateTime();
        const QString text = WebRequest::message(outcome, QStringLiteral("数据同步失败"));
        const QDateTime after = QDateTime::currentDateTime();
        const QRegularExpression told(QStringLiteral("^数据同步失败：服务器出现故障，请在(\\d{1,2})月(\\d{1,2})日 (\\d{1,2})时后重试。$"));
        const QRegularExpressionMatch m = told.match(text);
        QVERIFY2(m.hasMatch(), qPrintable(text));
        // The moment told, in the year of the wait's end.
        const QDateTime end = before.addSecs(seconds);
        QDate day(end.date().year(), m.captured(1).toInt(), m.captured(2).toInt());
        if (day < end.date().addDays(-1))
            day = day.addYears(1);
        const QDateTime at(day, QTime(m.captured(3).toInt(), 0));
        QVERIFY2(at.isValid(), qPrintable(text));
        QVERIFY2(at >= end.addSecs(-1) && at <= after.addSecs(seconds + 3600), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("小时")));
    }

    // Whatever a transfer came to, its words carry no Latin letter and no number but the
    // counts the user needs (the redirects allowed, the wait a busy server asked for): no
    // status, no scheme, no address. Every Failure and Refusal, with and without a wait and an
    // upload handed over, for each status.
    void wordsWithoutLatinOrStatus_data()
    {
        QTest::addColumn<int>("status");
        for (const int status : {0, 102, 103, 200, 303, 307, 400, 403, 404, 408, 429, 500, 502, 503, 504})
            QTest::newRow(qPrintable(QString::number(status))) << status;
    }
    void wordsWithoutLatinOrStatus()
    {
        QFETCH(int, status);
        // Full-width letters and digits count as much as ASCII ones.
        const QRegularExpression latinOrDigit(QStringLiteral("[A-Za-z0-9\\x{FF10}-\\x{FF19}\\x{FF21}-\\x{FF3A}\\x{FF41}-\\x{FF5A}]"));
        const QRegularExpression counts(QStringLiteral("\\d+ (次|秒|分钟|小时)|\\d+月\\d+日 \\d+时"));
        QList<WebRequest::Outcome> outcomes{WebRequest::ofStatus(status)};
        for (int f = int(Failure::None); f <= int(Failure::BadReply); ++f) {
            for (int r = int(Refusal::Unspecified); r <= int(Refusal::InterimAnswer); ++r) {
                WebRequest::Outcome o = WebRequest::failed(Failure(f), status);
                o.refusal = Refusal(r);
                outcomes << o;
            }
        }
        int told = 0;
        for (const WebRequest::Outcome &base : qAsConst(outcomes)) {
            for (const int wait : {-1, 30, 600, 86400, 7 * 86400}) {
                for (const bool delivered : {false, true}) {
                    WebRequest::Outcome o = base;
                    o.retryAfter = wait;
                    o.delivered = delivered;
                    const QString why = WebRequest::reason(o);
                    const QString row = QStringLiteral("failure %1, refusal %2, wait %3, delivered %4: ")
                                            .arg(int(o.failure)).arg(int(o.refusal)).arg(wait).arg(delivered) + why;
                    if (o.ok()) {
                        QVERIFY2(why.isEmpty(), qPrintable(row));
                        continue;
                    }
                    ++told;
                    QVERIFY2(why.endsWith(QStringLiteral("。")) && why.size() > 8, qPrintable(row));
                    QString rest = why;
                    rest.remove(counts);
                    QVERIFY2(!rest.contains(latinOrDigit), qPrintable(row));
                }
            }
        }
        QVERIFY2(told >= 11 * 11 * 10, qPrintable(QString::number(told)));
    }
};

QTEST_MAIN(tst_WebRequest)
#include "tst_webrequest.moc"
