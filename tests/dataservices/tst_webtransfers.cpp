// Transfers as large and as long as the program meets them, through every client that reads a
// reply whole: each reply counted as it arrives and refused the moment it passes its bound
// (whether its length is announced, it comes chunked or it ends with the connection's close),
// and transfers that keep moving finish however long they take, an upload to a server that
// reads it slowly among them.

#include <QTest>
#include <QThread>

#include "EventWait.h"
#include "ServiceFixture.h"
#include "WebClients.h"
#include "core/PublicIniData.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/WebRequest.h"

using WebRequest::Failure;
using WebRequest::Refusal;
using namespace WebClients;
Q_DECLARE_METATYPE(WebRequest::Failure)

namespace {
// An upload larger than the system's buffers on loopback (its send buffer grows to 4 MB).
constexpr int kLargeUploadBytes = 9 * 512 * 1024; // 4.5 MB
// The small upload to a slow reader: 768 KiB that the server reads 8 KiB every 250 ms, 24 s.
constexpr int kSlowUploadBytes = 768 * 1024;
constexpr int kSlowReadBytes = 8 * 1024;
constexpr int kSlowReadEveryMs = 250;
constexpr int kSlowUploadMs = kSlowUploadBytes / kSlowReadBytes * kSlowReadEveryMs;
// How long the GUI thread is held right after a request was made: loopback brings a whole reply
// of 17 MB in far less.
constexpr unsigned long kHeldAfterRequestMs = 300;
} // namespace

class tst_WebTransfers : public QObject
{
    Q_OBJECT

private:
    ServiceFixture::LoopbackProgram m_loopback;
    TestHttpServer &m_server = m_loopback.server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_loopback.start());
    }
    void init()
    {
        QVERIFY(m_loopback.renew());
    }
    void cleanup()
    {
        WebRequest::setMadeObserverForTesting({});
        WebRequest::setTooLargeObserverForTesting({});
        m_server.setReadPace(0, 0);
        m_loopback.finish();
    }

    // A reply read whole is counted as it arrives and ends, with its own words, the moment it
    // passes the bound of what it carries, whether its length was announced, or it comes
    // chunked, or it ends when the server closes the connection: refused before its bound and a
    // megabyte more came in (an announced length before its body comes). One at its bound is
    // taken. The machine takes the GUI thread away for a moment right after Qt started each
    // request, as a busy one does: the bound holds all the same (Qt's network thread goes on
    // meanwhile, and loopback brings a whole reply in that moment).
    // (The memory of each client with a reply of 200 MB is measured in bench/network.)
    void sizeBounds_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("framing");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("taken");
        const qint64 json = WebRequest::kJsonReplyBytes;
        const qint64 small = WebRequest::kSmallReplyBytes;
        const qint64 sync = WebRequest::kSyncReplyBytes;
        // Past the bound by more than the system's buffers hold, so that the server still sends
        // when the bound is passed (a reply ended by the close brings what the buffers held when
        // it closed in one piece).
        const qint64 more = 16 * 1024 * 1024;
        for (const char *framing : {"announced", "chunked", "closed"}) {
            QTest::addRow("link list at its bound, %s", framing) << "link list" << framing << json << json << true;
            QTest::addRow("link list past its bound, %s", framing) << "link list" << framing << json << json + more << false;
            QTest::addRow("feedback past its bound, %s", framing) << "feedback" << framing << small << small + more << false;
            QTest::addRow("upload's answer at its bound, %s", framing) << "upload" << framing << small << small << true;
            QTest::addRow("upload's answer past its bound, %s", framing) << "upload" << framing << small << small + more << false;
            QTest::addRow("synchronisation past its bound, %s", framing) << "synchronisation" << framing << sync << sync + more
                                                                         << false;
        }
    }
    void sizeBounds()
    {
        QFETCH(QString, client);
        QFETCH(QString, framing);
        QFETCH(qint64, bound);
        QFETCH(qint64, size);
        QFETCH(bool, taken);
        // What is tested is the count, not the time: the default time-out, which a loaded
        // machine does not reach while megabytes flow over loopback.
        QVERIFY(ServiceFixture::pointHostsAt(*m_loopback.program, m_server.baseUrl()));
        // A JSON answer of that size: the answer, then spaces made as they are sent.
        TestHttpServer::Reply reply = TestHttpServer::Reply::json(kAnswer);
        reply.fillSize = size - kAnswer.size();
        reply.chunked = framing == "chunked";
        reply.closeDelimited = framing == "closed";
        for (const QString &path : {QStringLiteral("/r"), QStringLiteral("/other/feedback.php")})
            m_server.route("*", path, reply);
        qint64 counted = -1;
        WebRequest::setTooLargeObserverForTesting([&counted](const QUrl &, qint64 bytes) { counted = bytes; });
        WebRequest::setMadeObserverForTesting([](QNetworkReply *reply) {
            // Qt's start of the request, where it left it for the event loop's next turn, and
            // then the machine takes the thread away.
            QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
            QThread::msleep(kHeldAfterRequestMs);
        });
        QTemporaryDir folder;
        // The guard of a transfer of up to 144 MB on a loaded machine (a piece of the read buffer
        // per turn of two threads): minutes, not seconds.
        const Ending end = run(client, m_server.baseUrl(), folder.path(), kAnswer, TestSupport::kWaitGuardMs * 10);
        WebRequest::setTooLargeObserverForTesting({});
        WebRequest::setMadeObserverForTesting({});
        QVERIFY2(end.over, "the request did not end");
        // The upload's body was handed over whole before its answer came: it may have arrived.
        WebRequest::Outcome tooLarge = WebRequest::refused(Refusal::TooLarge, 200);
        tooLarge.delivered = client == "upload";
        QCOMPARE(end.message, taken ? QString() : WebRequest::message(tooLarge, "下载失败"));
        QCOMPARE(end.done, taken);
        if (taken) {
            QCOMPARE(counted, qint64(-1));
        } else if (framing == "announced") {
            QCOMPARE(counted, qint64(0)); // judged before the body came
        } else {
            QVERIFY2(counted > bound && counted <= bound + 1024 * 1024, qPrintable(QString::number(counted)));
        }
    }

    // Transfers that keep moving finish however long they take: the synchronisation's download
    // and upload of 30,000 rows (7.9 MB down, 12.9 MB up), paced so that each takes several
    // time-outs; an upload to a server that reads it slower than the line brings it, one that
    // fits in the system's buffers and one larger than they are (Qt's count then stands still
    // for far longer than the time-out while the server reads steadily: the server's own
    // acknowledgements tell the progress); an answer that comes long after the upload was taken
    // (the wait is not judged as a slow transfer); a reply trickling a byte every 2 s still ends,
    // as too slow; a server that never answers an upload it read whole is told, after a bounded
    // wait, as one that may have the data.
    void longTransfers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("download of 30,000 rows, paced") << "download" << 3000 << Failure::None;
        QTest::newRow("upload of 30,000 rows, paced") << "upload" << 2000 << Failure::None;
        // The server's reads, 250 ms apart, reach the client's connection as acknowledgements in
        // steps of the system's choosing, and on a busy machine the server's own thread waits too
        // (1.2 s under the race checker, over 3 s in a whole sanitizer run beside other work, once
        // 7.4 s in a whole run from a fresh clone): the time-out is half of what the upload takes,
        // which what Qt alone counts stands still for whole (the system's buffers take all of it
        // at once).
        QTest::newRow("upload to a server reading 32 KiB/s") << "slow reader" << kSlowUploadMs / 2 << Failure::None;
        // The server's acknowledgements come in steps of what its system frees of the receive
        // buffer: on loopback 96 KiB (3 s at this pace), the first 128 KiB (4.0 s in 5 of 5
        // runs of a bare socket pair, which a time-out of 4 s met about one run in ten). 10 s
        // leaves room for a busy machine, while what Qt alone counts stands still for far longer
        // (over 30 s with the progress judged by it alone).
        QTest::newRow("upload larger than the socket buffers to a server reading 32 KiB/s") << "large to a slow reader" << 10000
                                                                                          << Failure::None;
        // The same steps at 8 KiB/s are 12 to 16 s apart, and the server reads the last 128 KiB
        // its system took for 16 s after it acknowledged them: at the least time-out the setting
        // takes (timeoutSetting in tst_webrequest), the upload still goes on and is answered.
        QTest::newRow("upload to a server reading 8 KiB/s, the least time-out") << "8 KiB/s reader" << 100 << Failure::None;
        // Answered past one time-out and well inside the wait for an answer (4 time-outs): on a busy
        // machine the server's thread and the client's timers both run late by seconds.
        QTest::newRow("answer long after the upload, coming slowly") << "late answer" << 2000 << Failure::None;
        // (Ended once nothing moved for kHeldSilenceMs: its system holds bytes it did not take.)
        QTest::newRow("server that stops reading before the end") << "stalled reader" << 1000 << Failure::TimedOut;
        QTest::newRow("a byte every 2 s") << "trickle" << 3000 << Failure::TooSlow;
        QTest::newRow("no answer to an upload read whole") << "unanswered upload" << 600 << Failure::TimedOut;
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
        QByteArray upload = kUploadBody + "&rows=" + QByteArray(kRows * 429, 'u'); // 12.9 MB
        TestHttpServer::Reply reply = TestHttpServer::Reply::text(kind == "download" ? download : kAnswer);
        if (kind == "download") {
            // More than 4 time-outs (13.5 s at least): 256 KiB every 450 ms.
            reply.chunkSize = 256 * 1024;
            reply.chunkDelayMs = 450;
        } else if (kind == "upload") {
            // The server takes 128 KiB every 40 ms; the last megabytes leave the system's
            // buffers with nothing to tell (on loopback they hold far more than over a slow link).
            m_server.setReadPace(128 * 1024, 40);
        } else if (kind == "slow reader") {
            // 768 KiB read 32 KiB a second: 24 s, all of it taken by the system's buffers at once.
            upload = kUploadBody + "&rows=" + QByteArray(kSlowUploadBytes, 'u');
            m_server.setReadPace(kSlowReadBytes, kSlowReadEveryMs);
        } else if (kind == "large to a slow reader") {
            // More than the system's buffers hold (on loopback they grow to 4 MB): Qt's count
            // stops once they are full and moves again only when a third of them was read.
            upload = kUploadBody + "&rows=" + QByteArray(kLargeUploadBytes, 'u');
            m_server.setReadPace(8 * 1024, 250);
        } else if (kind == "8 KiB/s reader") {
            // 256 KiB, twice what the server's system takes at once: 32 s.
            upload = kUploadBody + "&rows=" + QByteArray(256 * 1024, 'u');
            m_server.setReadPace(2 * 1024, 250, false);
        } else if (kind == "stalled reader") {
            // 1 MB, all of it in the system's buffers at once; the server reads 64 KiB of it and
            // then nothing more while the test runs.
            upload = kUploadBody + "&rows=" + QByteArray(1024 * 1024, 'u');
            m_server.setReadPace(64 * 1024, 600000);
        } else if (kind == "late answer") {
            // Taken at once, answered after 1.5 time-outs, the answer coming at 1.7 KB/s.
            upload = kUploadBody;
            reply = TestHttpServer::Reply::json(QByteArray(5000, ' ') + kAnswer);
            reply.delayMs = 3 * timeoutMs / 2;
            reply.chunkSize = 256;
            reply.chunkDelayMs = 150;
        } else if (kind == "unanswered upload") {
            upload = kUploadBody;
            reply = TestHttpServer::Reply::silence();
        } else {
            reply = TestHttpServer::Reply::text(QByteArray(20, ' ') + kAnswer);
            reply.chunkSize = 1;
            reply.chunkDelayMs = 2000;
        }
        const bool uploading = kind != "download" && kind != "trickle";
        m_server.route("*", "/getRec.php", reply);
        m_server.route("*", "/recInput.php", reply);
        Ending end;
        EndWait waiter(end);
        NetworkManager m;
        QList<qint64> awaiting; // the wait for the answer, as told
        QObject::connect(&m, &NetworkManager::sendAwaitingAnswer, [&](qint64 waitMs) { awaiting << waitMs; });
        QByteArray received;
        QObject::connect(&m, &NetworkManager::sendReplyFinished, [&](int, const ReplyBody &body) {
            received = body.toByteArray();
            end.done = m.outcome().ok();
            end.message = WebRequest::message(m.outcome(), QStringLiteral("数据同步失败"));
            waiter.over();
        });
        QElapsedTimer clock;
        clock.start();
        if (uploading) {
            m.setNetWorkType(NetworkManager::Post, m_server.baseUrl() + "/recInput.php");
            m.setPostData(upload);
            m.post();
            // A slow server comes late to the connection, as on a loaded machine: its pace holds
            // from its first read all the same.
            if (m_server.readPaceBytes() > 0)
                m_server.holdThread(300);
        } else {
            m.setNetWorkType(NetworkManager::Get, m_server.baseUrl() + "/getRec.php?sysTime=0");
            m.get();
        }
        waiter.wait(kind == "large to a slow reader" ? 600000 : 120000);
        m_server.setReadPace(0, 0);
        QVERIFY2(end.over, "the transfer did not end");
        WebRequest::Outcome expected = WebRequest::failed(failure);
        // The body was handed over whole: the server may have it, unless it was seen to stop
        // before the end (it cannot have stored what it did not read).
        expected.delivered = uploading && kind != "stalled reader";
        QCOMPARE(end.message, WebRequest::message(expected, QStringLiteral("数据同步失败")));
        if (failure == Failure::None) {
            // The download is longer than the whole-reply deadline of 4 time-outs that once cut
            // such transfers.
            if (kind == "download")
                QVERIFY2(clock.elapsed() > 4 * timeoutMs, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(received, kind == "download" ? download : kind == "late answer" ? QByteArray(5000, ' ') + kAnswer : kAnswer);
            if (uploading)
                QCOMPARE(m_server.requestsTo("/recInput.php").value(0).body, upload);
        }
        if (uploading && kind != "unanswered upload" && kind != "late answer") {
            // The answer came as soon as the server had read the whole body: the wait for it
            // began once the server had taken the last byte (told once), not before.
            QCOMPARE(awaiting.size(), awaiting.isEmpty() ? 0 : 1);
        }
        if (kind == "late answer" || kind == "unanswered upload")
            QCOMPARE(awaiting, QList<qint64>{WebRequest::kAnswerWaitTimeouts * timeoutMs});
        if (kind == "8 KiB/s reader") // it still reads what its system took last
            QVERIFY2(awaiting.value(0) >= WebRequest::kHeldSilenceMs, qPrintable(QString::number(awaiting.value(0))));
        if (kind == "unanswered upload") {
            QCOMPARE(m_server.requestsTo("/recInput.php").value(0).body, upload);
            QVERIFY(end.message.contains(QStringLiteral("发出的数据可能已经送达服务器")));
            QVERIFY(!end.message.contains(QStringLiteral("数据未同步")));
            // Waited for, and no longer than, the bound.
            QVERIFY2(clock.elapsed() >= WebRequest::kAnswerWaitTimeouts * timeoutMs, qPrintable(QString::number(clock.elapsed())));
        }
    }
};

QTEST_MAIN(tst_WebTransfers)
#include "tst_webtransfers.moc"
