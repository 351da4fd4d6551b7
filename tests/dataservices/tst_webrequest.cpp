// Every HTTP client of the program against the loopback server: the same time-outs, the same
// redirect rule and the same words for each kind of failure.

#include <QtTest>

#include <functional>
#include <tuple>

#include "ServiceFixture.h"
#include "TestSupport.h"
#include "core/PublicIniData.h"
#include "dataservices/WebDownload.h"
#include "dataservices/LoginBaseClass.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/WebRequest.h"
#include "video/LessonDownloader.h"

using WebRequest::Failure;
using WebRequest::Refusal;
Q_DECLARE_METATYPE(WebRequest::Failure)
Q_DECLARE_METATYPE(WebRequest::Refusal)

namespace {

const QByteArray kAnswer = R"({"status":0,"msg":"好"})";
const QByteArray kUploadBody = "type=client&data=%3CTable%3E%E5%A5%BD%3C%2FTable%3E&mobi=13900001111";
constexpr int kTimeoutMs = 600;
constexpr int kChainTimeoutMs = 10000;
// The cases that pass just inside the time-out (slow, late first byte, pause) run on this many
// times its length (with their pieces that much larger, the rate the same), so that a busy machine's late timers stay well
// inside the margin that the case leaves.
constexpr int kPatience = 4;
// What a resumed lesson holds before the resume.
constexpr int kResumeOffset = 5;

// Every client of the program: the JSON answers (link list, catalogue, repair information), the
// package download, the synchronisation's download and upload, feedback, and a lesson fetched
// afresh or resumed (a HEAD for the length, then a GET with Range).
const QStringList kClients{"link list", "package", "synchronisation", "upload", "feedback", "lesson", "lesson resume"};

// The path a client asks for first.
QString firstPath(const QString &client)
{
    if (client == "feedback")
        return QStringLiteral("/other/feedback.php");
    if (client.startsWith("lesson"))
        return QStringLiteral("/r.mp4");
    return QStringLiteral("/r");
}

// What one request of a client ended with: done, or the message the user is shown; over is
// false when it did not end within the wait.
struct Ending {
    bool over = false;
    bool done = false;
    QString message;
};

// Runs a real event loop until end is over (set by the client's signals, which quit the loop)
// or ms have passed.
class EndWait
{
public:
    explicit EndWait(Ending &end)
        : m_end(end)
    {
    }
    // Called by the handlers when the request ended.
    void over()
    {
        m_end.over = true;
        m_loop.quit();
    }
    void wait(int ms = 20000)
    {
        if (m_end.over)
            return;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        guard.start(ms);
        m_loop.exec();
    }

private:
    Ending &m_end;
    QEventLoop m_loop;
};

// Sends one request with the client named and waits for its end.
Ending run(const QString &client, const QString &base, const QString &folder)
{
    Ending end;
    const QString address = base + firstPath(client);
    EndWait waiter(end);
    const auto wait = [&waiter] { waiter.wait(); };
    if (client == "link list" || client == "package") {
        WebDownload d;
        QObject::connect(&d, &WebDownload::sendGetJsonFinish, [&] { end.done = true, waiter.over(); });
        QObject::connect(&d, &WebDownload::sendDownFileFinish, [&] { end.done = true, waiter.over(); });
        QObject::connect(&d, &WebDownload::sendNetworkError, [&] {
            end.message = d.userMessage(QStringLiteral("下载失败"));
            waiter.over();
        });
        if (client == "link list")
            d.getJson(address);
        else if (d.downloadFile(address, folder) != 0)
            return end;
        wait();
        return end;
    }
    if (client == "synchronisation" || client == "upload") {
        NetworkManager m;
        QObject::connect(&m, &NetworkManager::sendReplyFinished, [&] {
            if (m.outcome().ok())
                end.done = true;
            else
                end.message = WebRequest::message(m.outcome(), QStringLiteral("下载失败"));
            waiter.over();
        });
        if (client == "upload") {
            m.setNetWorkType(NetworkManager::Post, address);
            m.setPostData(kUploadBody);
            m.post();
        } else {
            m.setNetWorkType(NetworkManager::Get, address + QStringLiteral("?sysTime=0&keMu=ZYYS01"));
            m.get();
        }
        wait();
        return end;
    }
    if (client == "feedback") {
        LoginBaseClass c;
        QObject::connect(&c, &LoginBaseClass::sendUserFinish, [&](int ret, const QString &msg) {
            end.done = ret == 0;
            // The client words its failures after "提交失败"; the reason is what counts here.
            end.message = ret == 0 ? QString() : msg.section(QStringLiteral("提交失败:"), 1);
            if (!end.message.isEmpty())
                end.message = QStringLiteral("下载失败:") + end.message;
            waiter.over();
        });
        c.UserFeedBack(QStringLiteral("意见"), QStringLiteral("2024-01-01 00:00:00"));
        wait();
        return end;
    }
    // lesson, afresh or behind a part already there
    if (client == "lesson resume") {
        QDir().mkpath(folder);
        QFile part(folder + QStringLiteral("/r.mp4.part"));
        if (!part.open(QIODevice::WriteOnly) || part.write(kAnswer.left(kResumeOffset)) != kResumeOffset)
            return end;
    }
    LessonDownloader v;
    const auto failed = [&] {
        end.message = v.userMessage().replace(QStringLiteral("视频下载失败:"), QStringLiteral("下载失败:"));
        waiter.over();
    };
    QObject::connect(&v, &LessonDownloader::sendDownloadFinished, [&] { end.done = true, waiter.over(); });
    QObject::connect(&v, &LessonDownloader::sendNetworkError, failed);
    QObject::connect(&v, &LessonDownloader::sendDownloadFailed, failed);
    if (v.downloadFile(address, folder) != 0)
        return end;
    wait();
    return end;
}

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
    QScopedPointer<TestSupport::WarningTrap> m_doubleEnds;

    // The reply of a case at every path a client asks for.
    void serve(const QString &kind, const QString &folder)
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
        } else if (kind == "late first byte" || kind == "pause") {
            // Just faster than a transfer's least rate once data flows, after a wait for the
            // first byte or with a pause inside that is shorter than the time-out: counted
            // from the first byte and with its pause forgiven, the rate is enough.
            reply = TestHttpServer::Reply::json(QByteArray(3000, ' ') + kAnswer);
            reply.chunkSize = 160 * kPatience;
            reply.chunkDelayMs = 100 * kPatience;
            if (kind == "late first byte")
                reply.delayMs = kPatience * kTimeoutMs * 4 / 5;
            else
                reply.pauseAfter = 1500, reply.pauseMs = kPatience * kTimeoutMs * 4 / 5;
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
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kAnswer) == kAnswer.size());
            reply = TestHttpServer::Reply::redirect(QUrl::fromLocalFile(path).toEncoded());
        } else if (kind == "500") {
            reply = TestHttpServer::Reply::text("<html><body>Internal Server Error</body></html>", 500);
        } else if (kind == "404") {
            reply = TestHttpServer::Reply::text("missing", 404);
        } else if (kind == "403") {
            reply = TestHttpServer::Reply::text("no", 403);
        } else if (kind == "cut") {
            reply = TestHttpServer::Reply::json(QByteArray(4000, ' ') + kAnswer);
            reply.cutAfter = 100;
        } else if (kind == "drop") {
            reply.dropWithoutReply = true;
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
        // Each reply is ended once: Qt warns when a reply that failed is aborted again.
        m_doubleEnds.reset(new TestSupport::WarningTrap({QStringLiteral("must only be called once")}));
    }
    void cleanup()
    {
        const QStringList caught = m_doubleEnds->caught();
        m_doubleEnds.reset();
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
        const QList<std::tuple<QString, Failure, int, Refusal>> kinds{
            {"answer", Failure::None, 200, Refusal::Unspecified},
            {"slow", Failure::None, 200, Refusal::Unspecified},
            {"late first byte", Failure::None, 200, Refusal::Unspecified},
            {"pause", Failure::None, 200, Refusal::Unspecified},
            {"trickle", Failure::TooSlow, 0, Refusal::Unspecified},
            {"redirect", Failure::None, 200, Refusal::Unspecified},
            {"silent", Failure::TimedOut, 0, Refusal::Unspecified},
            {"closed port", Failure::NoConnection, 0, Refusal::Unspecified},
            {"drop", Failure::ConnectionLost, 0, Refusal::Unspecified},
            {"cut", Failure::Interrupted, 200, Refusal::Unspecified},
            {"500", Failure::ServerFault, 500, Refusal::Unspecified},
            {"404", Failure::NotFound, 404, Refusal::Unspecified},
            {"403", Failure::Refused, 403, Refusal::Unspecified},
            {"redirect loop", Failure::BadReply, 0, Refusal::RedirectLoop},
            {"redirect to ftp", Failure::BadReply, 0, Refusal::RedirectToOther},
            {"redirect to file", Failure::BadReply, 0, Refusal::RedirectToFile},
        };
        for (const QString &client : kClients) {
            for (const auto &k : kinds) {
                Failure failure = std::get<1>(k);
                int status = std::get<2>(k);
                Refusal refusal = std::get<3>(k);
                // An upload is never sent on by a 302 (as a GET without its records).
                if (client == "upload" && std::get<0>(k).startsWith("redirect"))
                    failure = Failure::BadReply, status = 302, refusal = Refusal::UploadRedirected;
                QTest::addRow("%s, %s", qPrintable(client), qPrintable(std::get<0>(k)))
                    << client << std::get<0>(k) << failure << status << refusal;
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
        QTemporaryDir folder;
        serve(kind, folder.path());
        const QString base = kind == "closed port" ? ShellFixtures::closedHost() : m_server.baseUrl();
        if (client == "feedback" && kind == "closed port")
            QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, base,
                                                 {{ConfigKeys::RequestTimeoutMs, QString::number(kTimeoutMs)}}));
        if (kind == "slow" || kind == "late first byte" || kind == "pause")
            QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, base,
                                                 {{ConfigKeys::RequestTimeoutMs, QString::number(kPatience * kTimeoutMs)}}));
        // Only this case's requests are counted below.
        m_server.clearRequests();
        QElapsedTimer clock;
        clock.start();
        const Ending end = run(client, base, folder.path() + QStringLiteral("/files"));
        const qint64 took = clock.elapsed();
        QVERIFY2(end.over, "the request did not end");
        WebRequest::Outcome outcome = WebRequest::failed(failure, status);
        outcome.refusal = refusal;
        const QString expected = failure == Failure::None ? QString() : WebRequest::message(outcome, "下载失败");
        QCOMPARE(end.message, expected);
        QCOMPARE(end.done, failure == Failure::None);
        if (kind == "redirect" && client != "upload")
            QCOMPARE(m_server.requestsTo("/target").size(), client == "lesson resume" ? 2 : 1);
        if (client == "upload") {
            // Whatever the answer, the records went once, and only with the upload: a broken
            // connection is not tried again with them.
            for (const TestHttpServer::Request &r : m_server.requests())
                QCOMPARE(r.method, QByteArray("POST"));
            if (kind != "closed port")
                QCOMPARE(m_server.requests().size(), 1);
        }
        if (client == "feedback" && kind == "drop")
            QCOMPARE(m_server.requests().size(), 1); // each arrival is stored: never sent twice
        if (kind == "redirect loop") {
            // The loop is left, and none is asked after the end. A client may ask more than once
            // (the lesson resume asks for the length, then the body) and Qt may send a request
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
            // The body would take 28 s: every request ends once it brought too little over one
            // time-out from its first byte.
            QVERIFY2(took >= kTimeoutMs - 50 && took < 8000, qPrintable(QString::number(took)));
        }
    }

    // A reply read whole ends, with its own words, once it passes the bound of what it carries;
    // one at its bound is taken. (The synchronisation download's 128 MB bound and the memory of
    // each client with a 200 MB reply are measured in bench/network.)
    void sizeBounds_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        const qint64 json = WebRequest::kJsonReplyBytes;
        const qint64 small = WebRequest::kSmallReplyBytes;
        QTest::newRow("link list at its bound") << "link list" << json << true;
        QTest::newRow("link list past its bound") << "link list" << json + 1 << false;
        QTest::newRow("feedback past its bound") << "feedback" << small + 1 << false;
        QTest::newRow("upload's answer at its bound") << "upload" << small << true;
        QTest::newRow("upload's answer past its bound") << "upload" << small + 1 << false;
    }
    void sizeBounds()
    {
        QFETCH(QString, client);
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        // A JSON answer of that size: spaces, then the answer.
        const QByteArray body = QByteArray(int(size) - kAnswer.size(), ' ') + kAnswer;
        for (const QString &path : {QStringLiteral("/r"), QStringLiteral("/other/feedback.php")})
            m_server.route("*", path, TestHttpServer::Reply::json(body));
        QTemporaryDir folder;
        const Ending end = run(client, m_server.baseUrl(), folder.path());
        QVERIFY2(end.over, "the request did not end");
        QCOMPARE(end.message, taken ? QString()
                                    : WebRequest::message(WebRequest::refused(Refusal::TooLarge, 200), "下载失败"));
        QCOMPARE(end.done, taken);
    }

    // Transfers that keep moving finish however long they take: the synchronisation's download
    // and upload of 30,000 rows (7.9 MB down, 12.9 MB up), paced so that each takes several
    // time-outs; a reply trickling a byte every 2 s still ends, as too slow.
    void longTransfers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("download of 30,000 rows, paced") << "download" << 300 << Failure::None;
        QTest::newRow("upload of 30,000 rows, paced") << "upload" << 2000 << Failure::None;
        QTest::newRow("a byte every 2 s") << "trickle" << 3000 << Failure::TooSlow;
    }
    void longTransfers()
    {
        QFETCH(QString, kind);
        QFETCH(int, timeoutMs);
        QFETCH(Failure, failure);
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, m_server.baseUrl(),
                                             {{ConfigKeys::RequestTimeoutMs, QString::number(timeoutMs)}}));
        constexpr int kRows = 30000;
        const QByteArray download(kRows * 263, 'd'); // 7.9 MB
        const QByteArray upload = kUploadBody + "&rows=" + QByteArray(kRows * 429, 'u'); // 12.9 MB
        TestHttpServer::Reply reply = TestHttpServer::Reply::text(kind == "download" ? download : kAnswer);
        if (kind == "download") {
            // 6 time-outs at least: 256 KiB every 60 ms.
            reply.chunkSize = 256 * 1024;
            reply.chunkDelayMs = 60;
        } else if (kind == "upload") {
            // The server takes 128 KiB every 40 ms. Qt tells an upload's progress in steps of
            // what the system's buffers took, and its last megabytes leave those buffers with
            // nothing to tell (on loopback they hold far more than over a slow link): a longer
            // time-out than the download's, so the upload is not 4 time-outs long here.
            m_server.setReadPace(128 * 1024, 40);
        } else {
            reply = TestHttpServer::Reply::text(QByteArray(20, ' ') + kAnswer);
            reply.chunkSize = 1;
            reply.chunkDelayMs = 2000;
        }
        m_server.route("*", "/getRec.php", reply);
        m_server.route("*", "/recInput.php", reply);
        Ending end;
        EndWait waiter(end);
        NetworkManager m;
        QByteArray received;
        QObject::connect(&m, &NetworkManager::sendReplyFinished, [&](int, const QByteArray &body) {
            received = body;
            end.done = m.outcome().ok();
            end.message = WebRequest::message(m.outcome(), QStringLiteral("数据同步失败"));
            waiter.over();
        });
        QElapsedTimer clock;
        clock.start();
        if (kind == "upload") {
            m.setNetWorkType(NetworkManager::Post, m_server.baseUrl() + "/recInput.php");
            m.setPostData(upload);
            m.post();
        } else {
            m.setNetWorkType(NetworkManager::Get, m_server.baseUrl() + "/getRec.php?sysTime=0");
            m.get();
        }
        waiter.wait(60000);
        m_server.setReadPace(0, 0);
        QVERIFY2(end.over, "the transfer did not end");
        QCOMPARE(end.message, WebRequest::message(WebRequest::failed(failure), QStringLiteral("数据同步失败")));
        if (failure == Failure::None) {
            // The download is longer than the whole-reply deadline of 4 time-outs that once cut
            // such transfers.
            if (kind == "download")
                QVERIFY2(clock.elapsed() > 4 * timeoutMs, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(received, kind == "download" ? download : kAnswer);
            if (kind == "upload")
                QCOMPARE(m_server.requestsTo("/recInput.php").value(0).body, upload);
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
        const Ending end = run(client, m_server.baseUrl(), files);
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
        QByteArrayList expected{client == "upload" ? "POST" : "GET"};
        if (client == "lesson resume")
            expected = followed ? QByteArrayList{"GET", "HEAD"} : QByteArrayList{"HEAD"};
        QCOMPARE(methods, expected);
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
            QCOMPARE(chains.value("GET").first().header("range"), "bytes=" + QByteArray::number(kResumeOffset) + "-");
            QFile part(files + QStringLiteral("/r.mp4"));
            QVERIFY(part.open(QIODevice::ReadOnly));
            QCOMPARE(part.readAll(), kAnswer.left(kResumeOffset) + lesson.mid(kResumeOffset));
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
            QObject::connect(&m, &NetworkManager::sendReplyFinished, [&](int answer, const QByteArray &reply) {
                end.done = m.outcome().ok() && answer == 200 && reply == kAnswer;
                if (!end.done)
                    end.message = WebRequest::message(m.outcome(), QStringLiteral("上传失败"));
                waiter.over();
            });
            m.setNetWorkType(NetworkManager::Post, m_server.baseUrl() + "/r?k=1");
            m.setPostData(body);
            m.post();
            waiter.wait();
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
        const Ending end = run(client, secure.baseUrl(), folder.path() + QStringLiteral("/files"));
        QVERIFY2(end.over, "the request did not end");
        QCOMPARE(end.message, down ? WebRequest::message(WebRequest::refused(Refusal::RedirectDown), "下载失败") : QString());
        QCOMPARE(end.done, !down);
        QVERIFY(!secure.requestsTo(firstPath(client)).isEmpty());
        QCOMPARE(m_server.requests().size(), 0);
        QCOMPARE(secure.requestsTo("/target").isEmpty(), down);
    }

    // The words of each failure, as the user reads them.
    void messages_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("text");
        const auto row = [](const char *name, Failure failure, int status, const char *text, Refusal refusal = Refusal::Unspecified) {
            QTest::newRow(name) << failure << status << refusal << QString::fromUtf8(text);
        };
        row("no connection", Failure::NoConnection, 0, "科目列表加载失败:无法连接到服务器,请检查网络连接后重试.");
        row("lost", Failure::ConnectionLost, 0, "科目列表加载失败:与服务器的连接在回答之前断开了,发出的数据可能已经送达服务器,请稍后重试.");
        row("time-out", Failure::TimedOut, 0, "科目列表加载失败:服务器长时间没有响应,请检查网络连接后重试.");
        row("too slow", Failure::TooSlow, 0, "科目列表加载失败:网络传输太慢,传输没有完成,请检查网络连接后重试.");
        row("cut off", Failure::Interrupted, 200, "科目列表加载失败:网络连接中断,数据没有接收完整,请重试.");
        row("500", Failure::ServerFault, 500, "科目列表加载失败:服务器出现故障(错误 500),请稍后重试.");
        row("404", Failure::NotFound, 404, "科目列表加载失败:服务器上没有找到所需的文件(错误 404),请联系客服.");
        row("403", Failure::Refused, 403, "科目列表加载失败:服务器拒绝了请求(错误 403),请联系客服.");
        row("405", Failure::Refused, 405, "科目列表加载失败:服务器拒绝了请求(错误 405),请联系客服.");
        row("429", Failure::Refused, 429, "科目列表加载失败:服务器暂时拒绝了请求(错误 429),请稍后重试.");
        row("not what was asked", Failure::BadReply, 200, "科目列表加载失败:服务器返回的内容不正确(状态 200),请联系客服.");
        row("loop", Failure::BadReply, 0, "科目列表加载失败:服务器的转向地址形成了循环,请联系客服.", Refusal::RedirectLoop);
        row("6th hop", Failure::BadReply, 0, "科目列表加载失败:服务器转向的次数超过了 5 次,请联系客服.", Refusal::TooManyRedirects);
        row("file", Failure::BadReply, 0, "科目列表加载失败:服务器转向了本机的文件(file://),已拒绝,请联系客服.", Refusal::RedirectToFile);
        row("ftp", Failure::BadReply, 0, "科目列表加载失败:服务器转向了不是 http 或 https 的地址,已拒绝,请联系客服.", Refusal::RedirectToOther);
        row("down to http", Failure::BadReply, 0, "科目列表加载失败:服务器从加密的 https 转向了不加密的 http,已拒绝,请联系客服.", Refusal::RedirectDown);
        row("upload redirected", Failure::BadReply, 303, "科目列表加载失败:服务器把上传转向了别处(错误 303),数据没有上传,请联系客服.", Refusal::UploadRedirected);
        row("html", Failure::BadReply, 200, "科目列表加载失败:服务器返回的是网页而不是所需的文件,网络可能需要先登录.", Refusal::HtmlPage);
        row("unreadable", Failure::BadReply, 200, "科目列表加载失败:服务器返回的内容无法读取,请联系客服.", Refusal::Unreadable);
        row("empty", Failure::BadReply, 200, "科目列表加载失败:服务器返回的内容是空的,请稍后重试.", Refusal::Empty);
        row("too large", Failure::BadReply, 200, "科目列表加载失败:服务器返回的数据超过了允许的大小,已停止接收,请联系客服.", Refusal::TooLarge);
        row("short", Failure::BadReply, 200, "科目列表加载失败:服务器发送的文件比它说的长度短,没有接收完整,请重试.", Refusal::Incomplete);
    }
    void messages()
    {
        QFETCH(Failure, failure);
        QFETCH(int, status);
        QFETCH(Refusal, refusal);
        QFETCH(QString, text);
        WebRequest::Outcome outcome = WebRequest::failed(failure, status);
        outcome.refusal = refusal;
        QCOMPARE(WebRequest::message(outcome, QStringLiteral("科目列表加载失败")), text);
        // Every kind in words of its own.
        static QSet<QString> seen;
        QVERIFY2(!seen.contains(WebRequest::reason(outcome)), qPrintable(text));
        seen.insert(WebRequest::reason(outcome));
        if (status >= 400)
            QCOMPARE(int(WebRequest::ofStatus(status).failure), int(failure));
    }
};

QTEST_MAIN(tst_WebRequest)
#include "tst_webrequest.moc"
