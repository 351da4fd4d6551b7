// Every HTTP client of the program against the loopback server: the same time-out, the same
// redirect rule and the same words for each kind of failure.

#include <QtTest>

#include <functional>
#include <tuple>

#include "ServiceFixture.h"
#include "core/PublicIniData.h"
#include "dataservices/WebDownload.h"
#include "dataservices/LoginBaseClass.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/WebRequest.h"
#include "video/DownLoadVideoFilesQThread.h"

using WebRequest::Failure;
Q_DECLARE_METATYPE(WebRequest::Failure)

namespace {

const QByteArray kAnswer = R"({"status":0,"msg":"好"})";
constexpr int kTimeoutMs = 600;

// What one request of a client ended with: done, or the message the user is shown.
struct Ending {
    bool done = false;
    QString message;
};

// Sends one request with the client named and waits for its end.
Ending run(const QString &client, const QString &base, const QString &folder)
{
    Ending end;
    bool over = false;
    const QString address = base + QStringLiteral("/r");
    if (client == "link list" || client == "package") {
        WebDownload d;
        QObject::connect(&d, &WebDownload::sendGetJsonFinish, [&] { end.done = over = true; });
        QObject::connect(&d, &WebDownload::sendDownFileFinish, [&] { end.done = over = true; });
        QObject::connect(&d, &WebDownload::sendNetworkError, [&] {
            end.message = d.userMessage(QStringLiteral("下载失败"));
            over = true;
        });
        if (client == "link list")
            d.getJson(address);
        else if (d.downloadFile(address, folder) != 0)
            return end;
        QTest::qWaitFor([&] { return over; }, 15000);
        return end;
    }
    if (client == "synchronisation") {
        NetworkManager m;
        QObject::connect(&m, &NetworkManager::sendReplyFinished, [&] {
            if (m.outcome().ok())
                end.done = true;
            else
                end.message = WebRequest::message(m.outcome(), QStringLiteral("下载失败"));
            over = true;
        });
        m.setNetWorkType(NetworkManager::Get, address);
        m.get();
        QTest::qWaitFor([&] { return over; }, 15000);
        return end;
    }
    if (client == "feedback") {
        LoginBaseClass c;
        QObject::connect(&c, &LoginBaseClass::sendUserFinish, [&](int ret, const QString &msg) {
            end.done = ret == 0;
            // The client words its failures after "提交失败"; the reason is what counts here.
            end.message = ret == 0 ? QString() : msg.section(QStringLiteral("提交失败："), 1);
            if (!end.message.isEmpty())
                end.message = QStringLiteral("下载失败：") + end.message;
            over = true;
        });
        c.UserFeedBack(QStringLiteral("意见"), QStringLiteral("2024-01-01 00:00:00"));
        QTest::qWaitFor([&] { return over; }, 15000);
        return end;
    }
    // lesson
    DownLoadVideoFilesQThread v;
    const auto failed = [&] {
        end.message = v.userMessage().replace(QStringLiteral("视频下载失败："), QStringLiteral("下载失败："));
        over = true;
    };
    QObject::connect(&v, &DownLoadVideoFilesQThread::sendDownloadFinished, [&] { end.done = over = true; });
    QObject::connect(&v, &DownLoadVideoFilesQThread::sendNetworkError, failed);
    QObject::connect(&v, &DownLoadVideoFilesQThread::sendDownloadFailed, failed);
    if (v.downloadFile(address + QStringLiteral(".mp4"), folder) != 0)
        return end;
    QTest::qWaitFor([&] { return over; }, 15000);
    return end;
}

} // namespace

class tst_WebRequest : public QObject
{
    Q_OBJECT

private:
    ServiceFixture::LoopbackProgram m_loopback;
    TestHttpServer &m_server = m_loopback.server;

    // The reply of a case at every path a client asks for.
    void serve(const QString &kind)
    {
        TestHttpServer::Reply reply = TestHttpServer::Reply::json(kAnswer);
        if (kind == "silent") {
            reply = TestHttpServer::Reply::silence();
        } else if (kind == "slow") {
            // Longer than the time-out in all, but data keeps coming.
            reply.chunkSize = 4;
            reply.chunkDelayMs = kTimeoutMs / 3;
        } else if (kind == "redirect") {
            reply = TestHttpServer::Reply::redirect("/target");
        } else if (kind == "redirect loop") {
            reply = TestHttpServer::Reply();
        } else if (kind == "redirect to ftp") {
            reply = TestHttpServer::Reply::redirect("ftp://127.0.0.1/x");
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
                m_server.route("GET", path, [](const TestHttpServer::Request &r) {
                    return TestHttpServer::Reply::redirect(r.rawTarget);
                });
            else
                m_server.route("GET", path, reply);
        }
        m_server.route("GET", "/target", TestHttpServer::Reply::json(kAnswer));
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
    }
    void cleanup()
    {
        m_loopback.finish();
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
        const QList<std::tuple<QString, Failure, int>> kinds{
            {"answer", Failure::None, 200},
            {"slow", Failure::None, 200},
            {"redirect", Failure::None, 200},
            {"silent", Failure::TimedOut, 0},
            {"closed port", Failure::NoConnection, 0},
            {"drop", Failure::NoConnection, 0},
            {"cut", Failure::Interrupted, 200},
            {"500", Failure::ServerFault, 500},
            {"404", Failure::NotFound, 404},
            {"403", Failure::Refused, 403},
            {"redirect loop", Failure::BadReply, 0},
            {"redirect to ftp", Failure::BadReply, 0},
        };
        for (const QString &client : {"link list", "package", "synchronisation", "feedback", "lesson"}) {
            for (const auto &k : kinds) {
                QTest::addRow("%s, %s", qPrintable(client), qPrintable(std::get<0>(k)))
                    << client << std::get<0>(k) << std::get<1>(k) << std::get<2>(k);
            }
        }
    }
    void clients()
    {
        QFETCH(QString, client);
        QFETCH(QString, kind);
        QFETCH(Failure, failure);
        QFETCH(int, status);
        serve(kind);
        QTemporaryDir folder;
        const QString base = kind == "closed port" ? ShellFixtures::closedHost() : m_server.baseUrl();
        if (client == "feedback" && kind == "closed port")
            QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, base,
                                                 {{ConfigKeys::RequestTimeoutMs, QString::number(kTimeoutMs)}}));
        // Only this case's requests are counted below.
        m_server.clearRequests();
        QElapsedTimer clock;
        clock.start();
        const Ending end = run(client, base, folder.path());
        const QString expected =
            failure == Failure::None ? QString() : WebRequest::message(WebRequest::failed(failure, status), "下载失败");
        QCOMPARE(end.message, expected);
        QCOMPARE(end.done, failure == Failure::None);
        if (kind == "redirect")
            QCOMPARE(m_server.requestsTo("/target").size(), 1);
        if (kind == "redirect loop") {
            // The loop is left, and none is asked after the end. A client may ask more than once
            // (the lesson asks for the length, then the body, and tries again) and Qt may send a
            // request again on a closed connection; without the limit of kMaxRedirects, Qt's own
            // would let a single request follow the loop 50 times.
            const int asked = m_server.requests().size();
            QVERIFY2(asked < 50, qPrintable(QString::number(asked)));
            QTest::qWait(300);
            QCOMPARE(m_server.requests().size(), asked);
        }
        if (kind == "silent")
            QVERIFY2(clock.elapsed() >= kTimeoutMs - 50, qPrintable(QString::number(clock.elapsed())));
    }

    // The words of each failure, as the user reads them.
    void messages_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("no connection") << Failure::NoConnection << 0 << "科目列表加载失败：无法连接到服务器，请检查网络连接后重试。";
        QTest::newRow("time-out") << Failure::TimedOut << 0 << "科目列表加载失败：服务器长时间没有响应，请检查网络连接后重试。";
        QTest::newRow("cut off") << Failure::Interrupted << 200 << "科目列表加载失败：网络连接中断，数据没有接收完整，请重试。";
        QTest::newRow("500") << Failure::ServerFault << 500 << "科目列表加载失败：服务器出现故障（错误 500），请稍后重试。";
        QTest::newRow("404") << Failure::NotFound << 404 << "科目列表加载失败：服务器上没有找到所需的文件（错误 404），请稍后重试或联系客服。";
        QTest::newRow("403") << Failure::Refused << 403 << "科目列表加载失败：服务器拒绝了请求（错误 403），请稍后重试。";
        QTest::newRow("not what was asked") << Failure::BadReply << 200 << "科目列表加载失败：服务器返回的内容不正确，请稍后重试。";
    }
    void messages()
    {
        QFETCH(Failure, failure);
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(WebRequest::message(WebRequest::failed(failure, status), QStringLiteral("科目列表加载失败")), text);
        if (status >= 400)
            QCOMPARE(int(WebRequest::ofStatus(status).failure), int(failure));
    }
};

QTEST_MAIN(tst_WebRequest)
#include "tst_webrequest.moc"
