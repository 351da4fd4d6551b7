// The download service against the loopback test server: the JSON GET, the streamed download
// with progress, and failures that never count as finished and never leave a file under the
// final name. (Copying and removing folders: tests/core/tst_fileops.)

#include <QDirIterator>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include "dataservices/ContentDecoder.h"
#include "dataservices/WebDownload.h"
#include "platform/DurableFile.h"
#include "core/PublicData.h"
#include "TestHttpServer.h"
#include "EventWait.h"

namespace {
// Everything a request reported, in order.
struct Recorder {
    explicit Recorder(WebDownload &d)
    {
        QObject::connect(&d, &WebDownload::sendGetJsonFinish, [this](const QByteArray &body) { events << "json"; json = body; });
        QObject::connect(&d, &WebDownload::sendDownFileFinish, [this](const QString &path) { events << "file"; file = path; });
        QObject::connect(&d, &WebDownload::sendNetworkError, [this](QNetworkReply::NetworkError e) { events << "error"; error = e; });
        QObject::connect(&d, &WebDownload::sendUpdateDataProgress, [this](qint64 received, qint64 total) {
            progress << qMakePair(received, total);
        });
    }
    bool done() const { return !events.isEmpty(); }
    QStringList events;
    QByteArray json;
    QString file;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QPair<qint64, qint64>> progress;
};

QByteArray content(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char('a' + (i * 7) % 26);
    return data;
}

QStringList filesIn(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}
} // namespace

class tst_WebDownload : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    // A program folder whose Config.ini shortens the request time-out.
    QScopedPointer<QTemporaryDir> m_program;
    QString m_startFolder;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QNetworkReply::NetworkError>();
        QVERIFY(m_server.start());
        PublicData::getPublicData()->version = QStringLiteral("14.044");
    }
    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        m_startFolder = QDir::currentPath();
        m_program.reset(new QTemporaryDir);
        write(m_program->filePath("Config.ini"), "[WebServices]\nRequestTimeoutMs=600\n");
        QVERIFY(QDir::setCurrent(m_program->path()));
    }
    void cleanup()
    {
        QDir::setCurrent(m_startFolder);
        m_program.reset();
    }

    void json_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("error");
        QTest::newRow("200") << "ok" << QStringList{"json"} << QByteArray(R"({"status":"0"})") << 0;
        // An answer of the web services is data: empty, or a web page, it is a failure.
        QTest::newRow("200, empty body") << "empty" << QStringList{"error"} << QByteArray() << int(QNetworkReply::ProtocolFailure);
        QTest::newRow("200, a web page") << "page" << QStringList{"error"} << QByteArray() << int(QNetworkReply::ProtocolFailure);
        QTest::newRow("404") << "404" << QStringList{"error"} << QByteArray() << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("500") << "500" << QStringList{"error"} << QByteArray() << int(QNetworkReply::InternalServerError);
        QTest::newRow("redirect followed") << "redirect" << QStringList{"json"} << QByteArray("{}") << 0;
        QTest::newRow("redirect to another scheme") << "ftp" << QStringList{"error"} << QByteArray() << -1;
        QTest::newRow("no answer") << "silent" << QStringList{"error"} << QByteArray() << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("dropped connection") << "drop" << QStringList{"error"} << QByteArray() << -1;
        QTest::newRow("cut-off body") << "cut" << QStringList{"error"} << QByteArray() << -1;
        QTest::newRow("nobody listening") << "closed" << QStringList{"error"} << QByteArray() << int(QNetworkReply::ConnectionRefusedError);
    }
    void json()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, events);
        QFETCH(QByteArray, body);
        QFETCH(int, error);
        TestHttpServer::Reply reply = TestHttpServer::Reply::json(R"({"status":"0"})");
        if (kind == "empty")
            reply = TestHttpServer::Reply::json("");
        else if (kind == "page")
            reply = TestHttpServer::Reply::text("<!DOCTYPE html><html><body>请先登录</body></html>");
        else if (kind == "404")
            reply = TestHttpServer::Reply::json(R"({"status":"0"})", 404);
        else if (kind == "500")
            reply = TestHttpServer::Reply::json(R"({"status":"0"})", 500);
        else if (kind == "redirect")
            reply = TestHttpServer::Reply::redirect("/other");
        else if (kind == "ftp")
            reply = TestHttpServer::Reply::redirect("ftp://127.0.0.1/other");
        else if (kind == "silent")
            reply = TestHttpServer::Reply::silence();
        else if (kind == "drop")
            reply.dropWithoutReply = true;
        else if (kind == "cut")
            reply = TestHttpServer::Reply::json(QByteArray(5000, 'x')), reply.cutAfter = 100;
        m_server.route("GET", "/client/indexUrl.php", reply);
        m_server.route("GET", "/other", TestHttpServer::Reply::json("{}"));

        WebDownload d;
        Recorder r(d);
        const QString url = kind == "closed" ? QStringLiteral("http://127.0.0.1:1/client/indexUrl.php?a=1")
                                             : m_server.url("/client/indexUrl.php?a=1").toString();
        QCOMPARE(d.getJson(url), 0);
        QVERIFY(d.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), TestSupport::kWaitGuardMs);
        QTest::qWait(50); // on purpose: a signal after the first would come in this time
        QCOMPARE(r.events, events);
        QCOMPARE(r.json, body);
        if (error > 0)
            QCOMPARE(int(r.error), error);
        QVERIFY(!d.isBusy());
        if (kind != "closed") {
            // (The network layer sends a GET once more when the connection drops.)
            QVERIFY(!m_server.requestsTo("/client/indexUrl.php").isEmpty());
            QVERIFY(m_server.requestsTo("/client/indexUrl.php").size() <= (kind == "drop" ? 2 : 1));
            const auto request = m_server.requestsTo("/client/indexUrl.php").first();
            QCOMPARE(request.header("kestract"), QByteArray("client"));
            QCOMPARE(request.header("kestraver"), QByteArray("14.044"));
            QCOMPARE(m_server.requestsTo("/other").size(), kind == "redirect" ? 1 : 0);
        }
        if (kind == "ok")
            QVERIFY(!r.progress.isEmpty());
        if (kind == "empty")
            QCOMPARE(d.userMessage(QStringLiteral("网址列表加载失败")),
                     QStringLiteral("网址列表加载失败：服务器返回的内容是空的，请稍后重试。"));
        if (kind == "page")
            QCOMPARE(d.userMessage(QStringLiteral("网址列表加载失败")),
                     QStringLiteral("网址列表加载失败：服务器返回的是网页而不是所需的文件，网络可能需要先登录。"));
    }

    // A whole file arrives under its decoded name in the (created) folder, with progress.
    void wholeFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encoding"); // how the server sends it whatever was asked
        QTest::newRow("plain") << "/pkg/installnew_ZYYS.zip" << "installnew_ZYYS.zip" << QByteArray();
        QTest::newRow("percent-encoded UTF-8")
            << "/pkg/installnew_N11_%E5%85%A8%E5%9B%BD_%E5%8F%A3%E8%85%94.zip" << "installnew_N11_全国_口腔.zip" << QByteArray();
        QTest::newRow("encoded slash stays in the folder") << "/pkg/a%2Fb.zip" << "b.zip" << QByteArray();
        QTest::newRow("compressed with gzip, with its length") << "/pkg/installnew_ZYYS.zip" << "installnew_ZYYS.zip"
                                                               << QByteArray("gzip");
    }
    void wholeFile()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QByteArray, encoding);
        QByteArray data = content(512 * 1024);
        if (!encoding.isEmpty()) {
            // As random as a package's compressed entries: compressed, about as large.
            QRandomGenerator random(5);
            for (char &c : data)
                c = char(random.generate() & 0xff);
        }
        m_server.setFallback([data, encoding](const TestHttpServer::Request &) {
            TestHttpServer::Reply reply = TestHttpServer::Reply::file(data);
            reply.contentEncoding = encoding;
            reply.chunkSize = 128 * 1024; // a server that streams (progress comes every ~100 ms)
            reply.chunkDelayMs = 120;
            return reply;
        });
        QTemporaryDir dir;
        const QString folder = dir.filePath("DataRecovery/inner");
        WebDownload d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server.baseUrl() + path, folder), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), TestSupport::kWaitGuardMs);
        QCOMPARE(r.events, QStringList{"file"});
        QCOMPARE(r.file, folder + "/" + name);
        QCOMPARE(read(r.file), data);
        QCOMPARE(filesIn(dir.path()), QStringList{"DataRecovery/inner/" + name});
        // Progress: rising, ending at the whole size.
        QVERIFY2(r.progress.size() >= 3, qPrintable(QString::number(r.progress.size())));
        for (int i = 1; i < r.progress.size(); ++i)
            QVERIFY(r.progress.at(i).first >= r.progress.at(i - 1).first);
        // (A compressed body's progress is that of its compressed bytes.)
        const qint64 sent = encoding.isEmpty() ? data.size() : TestHttpServer::Reply::gzip(data).size();
        QCOMPARE(r.progress.last(), qMakePair(sent, sent));
        QCOMPARE(m_server.requests().first().header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        // The file is asked for as its bytes are.
        QCOMPARE(m_server.requests().first().header("accept-encoding"), QByteArray("identity"));
        m_server.setFallback(nullptr);
    }

    // A finished download is told only once it would survive a power cut: its content synced
    // while it had not yet taken its name, the folder synced after it had.
    void finishedDownloadIsDurable()
    {
        const QByteArray data = content(300 * 1024);
        m_server.setFallback([data](const TestHttpServer::Request &) { return TestHttpServer::Reply::file(data); });
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.filePath("pkg")).absoluteFilePath();
        const QString target = folder + "/installnew_ZYYS.zip";
        struct Sync {
            char kind;
            QString path;
            bool named; // the download stood under its name at that sync
        };
        QVector<Sync> syncs;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            syncs.append({kind, QFileInfo(path).absoluteFilePath(), QFileInfo::exists(target)});
        });
        const auto stop = qScopeGuard([] { DurableFile::setSyncObserverForTesting({}); });
        WebDownload d;
        Recorder r(d);
        int syncsWhenTold = -1;
        QObject::connect(&d, &WebDownload::sendDownFileFinish, [&] { syncsWhenTold = syncs.size(); });
        QCOMPARE(d.downloadFile(m_server.baseUrl() + "/pkg/installnew_ZYYS.zip", folder), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), TestSupport::kWaitGuardMs);
        QCOMPARE(r.events, QStringList{"file"});
        QCOMPARE(read(target), data);
        const QVector<Sync> beforeTold = syncs.mid(0, syncsWhenTold);
        const auto contentSynced = std::find_if(beforeTold.cbegin(), beforeTold.cend(), [](const Sync &sync) {
            return sync.kind == 'f' && !sync.named;
        });
        QVERIFY2(contentSynced != beforeTold.cend(), "the download was not synced before it took its name");
        const auto folderSynced = std::find_if(contentSynced, beforeTold.cend(), [&](const Sync &sync) {
            return sync.kind == 'd' && sync.path == folder && sync.named;
        });
        QVERIFY2(folderSynced != beforeTold.cend(), "the folder was not synced after the download took its name, before it was told finished");
        m_server.setFallback(nullptr);
    }

    // Failures: the error signal alone, nothing under the final name, an older file untouched.
    void failedDownload_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("cut-off body") << "cut" << false;
        QTest::newRow("cut-off body, older file kept") << "cut" << true;
        QTest::newRow("404") << "404" << false;
        QTest::newRow("404, older file kept") << "404" << true;
        QTest::newRow("redirect to another scheme") << "redirect" << false;
        QTest::newRow("dropped connection") << "drop" << true;
        QTest::newRow("no answer, older file kept") << "silent" << true;
        QTest::newRow("compressed with gzip, with its length, cut at half") << "compressed cut" << false;
        QTest::newRow("compressed with gzip, cut at half, older file kept") << "compressed cut" << true;
        QTest::newRow("compressed with gzip, ended by the close, cut at half") << "compressed cut, no length" << false;
        QTest::newRow("not gzip as it says") << "not gzip" << false;
        QTest::newRow("a login page") << "login page" << true;
        QTest::newRow("an error page without its type") << "error page" << false;
    }
    void failedDownload()
    {
        QFETCH(QString, kind);
        QFETCH(bool, olderFile);
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(content(300 * 1024));
        if (kind == "cut") {
            reply.cutAfter = 100 * 1024;
            reply.chunkSize = 32 * 1024;
            reply.chunkDelayMs = 5;
        } else if (kind == "404")
            reply = TestHttpServer::Reply::text("no such package", 404);
        else if (kind == "redirect")
            reply = TestHttpServer::Reply::redirect("ftp://127.0.0.1/pkg/elsewhere.zip");
        else if (kind == "drop")
            reply.dropWithoutReply = true;
        else if (kind == "silent")
            reply = TestHttpServer::Reply::silence();
        else if (kind.startsWith("compressed cut")) {
            reply.contentEncoding = "gzip";
            reply.closeDelimited = kind.endsWith("no length");
            reply.cutAfter = TestHttpServer::Reply::gzip(reply.body).size() / 2;
        } else if (kind == "not gzip") {
            reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        } else if (kind == "login page") {
            // A hotel's or campus network's login page, larger than the head looked at.
            reply = TestHttpServer::Reply::text("<!DOCTYPE html>\n<html><head><title>登录</title></head><body>"
                                                + QByteArray(8000, ' ') + "</body></html>");
            reply.contentType = "text/html; charset=utf-8";
        } else if (kind == "error page") {
            reply = TestHttpServer::Reply::file("  <html><body>维护中</body></html>");
        }
        m_server.route("GET", "/pkg/ZYYS.zip", reply);
        QTemporaryDir dir;
        if (olderFile)
            write(dir.filePath("ZYYS.zip"), "the older package");
        WebDownload d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server.url("/pkg/ZYYS.zip").toString(), dir.path()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), TestSupport::kWaitGuardMs);
        QTest::qWait(50); // on purpose: a signal after the first would come in this time
        QCOMPARE(r.events, QStringList{"error"});
        if (kind == "404")
            QCOMPARE(r.error, QNetworkReply::ContentNotFoundError);
        // In the words every client uses for each.
        WebRequest::Outcome told;
        if (kind == "cut" || kind.startsWith("compressed cut"))
            told = WebRequest::failed(WebRequest::Failure::Interrupted, 200);
        else if (kind == "login page" || kind == "error page")
            told = WebRequest::refused(WebRequest::Refusal::HtmlPage, 200);
        else if (kind == "not gzip")
            told = WebRequest::refused(WebRequest::Refusal::Unreadable, 200);
        if (!told.ok())
            QCOMPARE(d.userMessage("数据包下载失败"), WebRequest::message(told, "数据包下载失败"));
        QCOMPARE(filesIn(dir.path()), olderFile ? QStringList{"ZYYS.zip"} : QStringList());
        if (olderFile)
            QCOMPARE(read(dir.filePath("ZYYS.zip")), QByteArray("the older package"));
        QVERIFY(m_server.requestsTo("/pkg/elsewhere.zip").isEmpty());
        // The object serves the next request.
        m_server.route("GET", "/pkg/ZYYS.zip", TestHttpServer::Reply::file("fresh"));
        r.events.clear();
        QCOMPARE(d.downloadFile(m_server.url("/pkg/ZYYS.zip").toString(), dir.path()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), TestSupport::kWaitGuardMs);
        QCOMPARE(r.events, QStringList{"file"});
        QCOMPARE(read(dir.filePath("ZYYS.zip")), QByteArray("fresh"));
    }

    // A request that met a connection the server had just closed (an idle one kept from the
    // last request, as before a package comes the repair's information) is sent again by Qt on
    // a new connection, and a body cut there by a reset is an interruption: no package file, no
    // JSON handed on, the interruption in the user's words. (Qt finishes such a reply without an
    // error now and then, one round in 5 to 30: many rounds.)
    void bodyCutAfterAResendIsAnError_data()
    {
        QTest::addColumn<QString>("request"); // "package" or "json"
        QTest::newRow("package") << "package";
        QTest::newRow("json") << "json";
    }
    void bodyCutAfterAResendIsAnError()
    {
        QFETCH(QString, request);
        m_server.route("GET", "/mobi/verDb.php", TestHttpServer::Reply::json(R"({"status":"0"})"));
        TestHttpServer::Reply cut = request == "package" ? TestHttpServer::Reply::file(content(300 * 1024))
                                                         : TestHttpServer::Reply::json("[" + QByteArray(300 * 1024, ' ') + "]");
        cut.dropOnKeptConnection = true;
        cut.cutAfter = 100 * 1024;
        cut.reset = true;
        m_server.route("GET", "/pkg/ZYYS.zip", cut);
        for (int round = 0; round < 60; ++round) {
            QTemporaryDir dir;
            WebDownload d;
            Recorder r(d);
            QCOMPARE(d.getJson(m_server.url("/mobi/verDb.php").toString()), 0);
            QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
            QCOMPARE(r.events, QStringList{"json"});
            r.events.clear();
            m_server.clearRequests();
            const QString url = m_server.url("/pkg/ZYYS.zip").toString();
            QCOMPARE(request == "package" ? d.downloadFile(url, dir.path()) : d.getJson(url), 0);
            QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
            QVERIFY2(r.events == QStringList{"error"}, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(r.events.join(' '))));
            QCOMPARE(d.userMessage(QStringLiteral("数据包下载失败")),
                     QStringLiteral("数据包下载失败：网络连接中断，数据没有接收完整，请重试。"));
            QCOMPARE(filesIn(dir.path()), QStringList());
            // Dropped on the kept connection, sent again on a new one.
            QVERIFY(m_server.requestsTo("/pkg/ZYYS.zip").size() >= 2);
        }
    }

    // Names that do not name a file in the folder: refused before anything is sent.
    void unusableTargets_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("ends in a slash") << "/pkg/";
        QTest::newRow("dot dot") << "/pkg/%2E%2E";
        QTest::newRow("an existing folder") << "/pkg/sub";
    }
    void unusableTargets()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("sub");
        WebDownload d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server.baseUrl() + path, dir.path()), -1);
        QVERIFY2(d.getErrorString().startsWith("[Error]open:[" + dir.path() + "/"), qPrintable(d.getErrorString()));
        QVERIFY(d.getErrorString().endsWith("] fail."));
        QTest::qWait(30); // on purpose: a request that should not go would reach the server in this time
        QVERIFY(m_server.requests().isEmpty());
        QVERIFY(r.events.isEmpty());
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    // Destroyed while a download runs: no file, no signal.
    void destroyedWhileRunning()
    {
        TestHttpServer::Reply slow = TestHttpServer::Reply::file(content(1000));
        slow.delayMs = 300;
        m_server.route("GET", "/pkg/slow.zip", slow);
        QTemporaryDir dir;
        bool signalled = false;
        {
            WebDownload d;
            QObject::connect(&d, &WebDownload::sendDownFileFinish, [&] { signalled = true; });
            QObject::connect(&d, &WebDownload::sendNetworkError, [&] { signalled = true; });
            QCOMPARE(d.downloadFile(m_server.url("/pkg/slow.zip").toString(), dir.path()), 0);
            QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, TestSupport::kWaitGuardMs);
        }
        // A fixed wait on purpose: nothing may be signalled after the end in this time.
        QTest::qWait(400);
        QVERIFY(!signalled);
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    // A new request abandons the pending one without a signal from it.
    void newRequestAbandonsThePendingOne()
    {
        TestHttpServer::Reply slow = TestHttpServer::Reply::file(content(1000));
        slow.delayMs = 300;
        m_server.route("GET", "/pkg/slow.zip", slow);
        m_server.route("GET", "/pkg/quick.zip", TestHttpServer::Reply::file("quick"));
        QTemporaryDir dir;
        WebDownload d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server.url("/pkg/slow.zip").toString(), dir.path()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requests().size(), 1, TestSupport::kWaitGuardMs);
        QCOMPARE(d.downloadFile(m_server.url("/pkg/quick.zip").toString(), dir.path()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), TestSupport::kWaitGuardMs);
        // A fixed wait on purpose: the first, slow download may end nothing in this time.
        QTest::qWait(400);
        QCOMPARE(r.events, QStringList{"file"});
        QCOMPARE(filesIn(dir.path()), QStringList{"quick.zip"});
    }

    // A compressed body decodes piece by piece into a few megabytes at most, however far past
    // the system's and the read buffers it goes: 64 MB of zeros (the highest ratio the encoding
    // has, about a thousand to one) in pieces of kPieceBytes, every byte as it was.
    void decoderKeepsEachPieceSmall_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::newRow("gzip") << QByteArray("gzip");
        QTest::newRow("deflate") << QByteArray("deflate");
    }
    void decoderKeepsEachPieceSmall()
    {
        QFETCH(QByteArray, encoding);
        constexpr int kPlainBytes = 64 * 1024 * 1024;
        const QByteArray plain(kPlainBytes, '\0');
        // deflate: the zlib stream that qCompress puts behind its length.
        const QByteArray packed = encoding == "gzip" ? TestHttpServer::Reply::gzip(plain) : qCompress(plain, 9).mid(4);
        QVERIFY2(packed.size() > 8 * ContentDecoder::kPieceBytes, qPrintable(QString::number(packed.size())));
        // What one piece can come to: a thousand and a few times its size, and the room its
        // buffer grows by.
        constexpr int kMostDecoded = ContentDecoder::kPieceBytes * 1032 + 64 * 1024;
        ContentDecoder decoder(encoding);
        QByteArray out;
        qint64 total = 0;
        int largest = 0;
        for (int at = 0; at < packed.size(); at += ContentDecoder::kPieceBytes) {
            QVERIFY(decoder.decode(packed.mid(at, ContentDecoder::kPieceBytes), &out));
            largest = qMax(largest, int(out.capacity()));
            QVERIFY2(largest <= 2 * kMostDecoded, qPrintable(QStringLiteral("%1 at %2").arg(largest).arg(at)));
            QVERIFY(total + out.size() <= kPlainBytes);
            QVERIFY(std::memcmp(out.constData(), plain.constData() + total, size_t(out.size())) == 0);
            total += out.size();
        }
        QVERIFY(decoder.ended());
        QCOMPARE(total, qint64(kPlainBytes));
    }
};

QTEST_MAIN(tst_WebDownload)
#include "tst_webdownload.moc"
