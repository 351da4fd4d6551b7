// The lesson downloader against the loopback test server: fresh and resumed downloads, servers
// that ignore Range, dropped connections, error pages and wrong answers that never become a
// lesson file, the length query's time-out, and the file names taken from addresses.

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "EventWait.h"
#include "FullDisk.h"
#include "TestHttpServer.h"
#include "VideoFixture.h"
#include "platform/DurableFile.h"
#include "core/PublicData.h"
#include "dataservices/WebRequest.h"
#include "video/LessonDownloader.h"
#include "video/VideoLessonData.h"

namespace {
struct Recorder {
    explicit Recorder(LessonDownloader &d)
    {
        QObject::connect(&d, &LessonDownloader::sendDownloadFinished, [this](const QString &path) { events << "finished"; file = path; });
        QObject::connect(&d, &LessonDownloader::sendNetworkError, [this](QNetworkReply::NetworkError e) { events << "network"; error = e; });
        QObject::connect(&d, &LessonDownloader::sendDownloadFailed, [this](const QString &m) { events << "failed"; message = m; });
        QObject::connect(&d, &LessonDownloader::sendUpdateDataProgress, [this](qlonglong c, qlonglong t, qlonglong f) {
            progress << QList<qlonglong>{c, t, f};
        });
        QObject::connect(&d, &LessonDownloader::sendDownloadRestarted, [this](const QString &m) { restarts << m; });
    }
    bool done() const { return !events.isEmpty(); }
    QStringList events;
    QString file;
    QString message;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QList<qlonglong>> progress;
    QStringList restarts;
};

// What the user is told when a .part cannot be continued.
const QString kOtherVersion =
    QStringLiteral("已下载的部分与服务器上的视频文件不一致（文件可能已经更新），不能接着下载，将重新下载整个文件。");
const QString kLongerThanFile = QStringLiteral("已下载的部分比服务器上的视频文件还长，不能接着下载，将重新下载整个文件。");
// Where a resume without a validator asks from: the .part's end less the overlap.
QByteArray rangeFrom(qint64 partSize)
{
    return "bytes=" + QByteArray::number(partSize - qMin<qint64>(LessonDownloader::kOverlapBytes, partSize)) + '-';
}

// An MP4 file of size bytes (size > 2000): its type box, its movie and its media data, top-level
// boxes that cover it exactly.
QByteArray mp4(int size)
{
    const auto box = [](const QByteArray &type, const QByteArray &payload) {
        const quint32 length = quint32(payload.size() + 8);
        QByteArray out;
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((length >> shift) & 0xff);
        return out + type + payload;
    };
    const QByteArray ftyp = box("ftyp", QByteArray("isom") + QByteArray(4, '\0') + "isomiso2avc1mp41");
    const QByteArray moov = box("moov", VideoFixture::content(1000, 3));
    return ftyp + moov + box("mdat", VideoFixture::content(size - ftyp.size() - moov.size() - 8, 29));
}

// Bytes as random as a video's (a seeded generator): compressed, about as large.
QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char(random.generate() & 0xff);
    return data;
}

using VideoFixture::content;
using VideoFixture::filesIn;
using VideoFixture::readFile;

void write(const QString &path, const QByteArray &data)
{
    QVERIFY(VideoFixture::writeFile(path, data));
}
} // namespace

class TestVideoDownloader : public QObject
{
    Q_OBJECT
private:
    TestHttpServer *m_server = nullptr;
    QTemporaryDir *m_dir = nullptr;
    const QByteArray m_body = content(300000, 131);

    QString folder() const { return m_dir->path() + QStringLiteral("/lesson"); }

private slots:
    void initTestCase()
    {
        m_server = new TestHttpServer;
        QVERIFY(m_server->start());
        PublicData::getPublicData()->version = QStringLiteral("9.9");
    }
    void cleanupTestCase() { delete m_server; }
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_server->clearRoutes();
        m_server->clearRequests();
    }
    void cleanup() { delete m_dir; }

    void freshDownloadIsCompleteAndPlain()
    {
        m_server->route("GET", "/v/one.mp4", TestHttpServer::Reply::file(m_body));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/one.mp4", folder()), 0);
        QVERIFY(d.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"finished"});
        QVERIFY(!d.isBusy());
        QCOMPARE(r.file, folder() + "/one.mp4");
        QCOMPARE(readFile(r.file), m_body);
        QCOMPARE(filesIn(folder()), QStringList{"one.mp4"});
        QVERIFY(!r.progress.isEmpty());
        QCOMPARE(r.progress.last(), (QList<qlonglong>{m_body.size(), m_body.size(), 0}));
        // A plain GET: no range, no product headers.
        const auto requests = m_server->requestsTo("/v/one.mp4");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QVERIFY(requests.first().header("Range").isEmpty());
        QVERIFY(requests.first().header("kestract").isEmpty());
    }

    // The lesson's content is synced before the rename makes it the lesson, and the folder (and
    // its parent, as the folder may be new) after it: a power cut leaves the lesson whole or
    // not there, never an empty file under its name.
    void finishedLessonIsSyncedBeforeItsRename()
    {
        m_server->route("GET", "/v/one.mp4", TestHttpServer::Reply::file(m_body));
        const QString target = folder() + "/one.mp4";
        QStringList syncs;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &path) {
            syncs << QStringLiteral("%1 %2 %3")
                         .arg(QChar::fromLatin1(kind))
                         .arg(QDir(m_dir->path()).relativeFilePath(QFileInfo(path).absoluteFilePath()))
                         .arg(QFileInfo::exists(target) ? "lesson there" : "no lesson yet");
        });
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/one.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        DurableFile::setSyncObserverForTesting({});
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(syncs, (QStringList{"f lesson/" + VideoFiles::partialName("one.mp4") + " no lesson yet",
                                     "d lesson lesson there", "d . lesson there"}));
        QCOMPARE(readFile(target), m_body);
    }

    // A full disk stops the download and says so, with the lesson's folder.
    void fullDiskIsTold()
    {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full");
        m_server->route("GET", "/v/one.mp4", TestHttpServer::Reply::file(m_body));
        QVERIFY(QDir().mkpath(folder()));
        // Every write to the partial file ends in ENOSPC.
        QVERIFY(QFile::link("/dev/full", folder() + "/" + VideoFiles::partialName("one.mp4")));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/one.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"failed"});
        QCOMPARE(r.message, QStringLiteral("磁盘空间不足，无法写入“%1”，请先腾出磁盘空间").arg(folder()));
        QVERIFY(!QFileInfo::exists(folder() + "/one.mp4"));
    }

    // A disk that fills up on the way (the write that reaches the limit is cut short without an
    // error): told as a full disk with the lesson's folder; what came so far stays for a resume.
    void diskFillingUpIsTold()
    {
        m_server->route("GET", "/v/one.mp4", TestHttpServer::Reply::file(m_body));
        QVERIFY(QDir().mkpath(folder()));
        LessonDownloader d;
        Recorder r(d);
        {
            FullDisk::Limit full(folder(), 100000);
            QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/one.mp4", folder()), 0);
            QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        }
        QCOMPARE(r.events, QStringList{"failed"});
        QCOMPARE(r.message, QStringLiteral("磁盘空间不足，无法写入“%1”，请先腾出磁盘空间").arg(folder()));
        QVERIFY(!QFileInfo::exists(folder() + "/one.mp4"));
        QCOMPARE(readFile(folder() + "/" + VideoFiles::partialName("one.mp4")), m_body.left(100000));
    }

    void resumeAsksTheRestInOneRequest_data()
    {
        QTest::addColumn<bool>("honourRange");
        QTest::newRow("206 with Content-Range") << true;
        QTest::newRow("server ignores Range") << false;
    }
    void resumeAsksTheRestInOneRequest()
    {
        QFETCH(bool, honourRange);
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(m_body);
        reply.honourRange = honourRange;
        m_server->route("*", "/v/two.mp4", reply);
        write(folder() + "/two.mp4.part", m_body.left(100000));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/two.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(readFile(folder() + "/two.mp4"), m_body);
        QCOMPARE(filesIn(folder()), QStringList{"two.mp4"});
        // One GET, no length query first.
        const auto requests = m_server->requestsTo("/v/two.mp4");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).method, QByteArray("GET"));
        // No validator came with the file: the last bytes of the .part are asked again.
        QCOMPARE(requests.at(0).header("Range"), rangeFrom(100000));
        QVERIFY(requests.at(0).header("If-Range").isEmpty());
        QVERIFY(requests.at(0).header("kestract").isEmpty());
        // Progress counts the reply's bytes on top of what was on disk before them (none after
        // a 200).
        QCOMPARE(r.progress.last().at(2), honourRange ? 100000 - LessonDownloader::kOverlapBytes : 0);
        QCOMPARE(r.progress.last().at(0) + r.progress.last().at(2), qlonglong(m_body.size()));
    }

    // A resume asks nothing but the Range GET, so what a server does with HEAD does not matter:
    // one that refuses it (403, 405), answers it with a web page, an empty answer or a wrong
    // length, or drops it (its connection closed or reset, as nginx's "return 444" does, or no
    // answer at all) resumes all the same, and the .part is never cut or deleted on its word.
    void resumeAsksNoLength_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("kept"); // bytes on disk before the resume
        for (const char *head : {"web page", "empty", "403", "405", "shorter than the part", "the file's length", "silent",
                                 "closed", "reset"})
            QTest::newRow(head) << QString::fromLatin1(head) << 100000;
        QTest::newRow("403, the part is whole") << "403" << int(m_body.size());
        QTest::newRow("closed, the part is whole") << "closed" << int(m_body.size());
    }
    void resumeAsksNoLength()
    {
        QFETCH(QString, head);
        QFETCH(int, kept);
        TestHttpServer::Reply lengthReply = TestHttpServer::Reply::file(m_body);
        if (head == "web page") {
            lengthReply = TestHttpServer::Reply::text("<html><body>请先登录</body></html>");
            lengthReply.contentType = "text/html; charset=utf-8";
        } else if (head == "empty") {
            lengthReply = TestHttpServer::Reply::file(QByteArray());
        } else if (head == "403" || head == "405") {
            lengthReply = TestHttpServer::Reply::text("no", head.toInt());
        } else if (head == "shorter than the part") {
            lengthReply = TestHttpServer::Reply::file(m_body.left(50000));
        } else if (head == "silent") {
            lengthReply = TestHttpServer::Reply::silence();
        } else if (head == "closed" || head == "reset") {
            lengthReply.dropWithoutReply = true;
            lengthReply.reset = head == "reset";
        }
        m_server->route("HEAD", "/v/keep.mp4", lengthReply);
        m_server->route("GET", "/v/keep.mp4", TestHttpServer::Reply::file(m_body));
        write(folder() + "/keep.mp4.part", m_body.left(kept));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/keep.mp4", folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(readFile(folder() + "/keep.mp4"), m_body);
        QCOMPARE(filesIn(folder()), QStringList{"keep.mp4"});
        const auto requests = m_server->requestsTo("/v/keep.mp4");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).method, QByteArray("GET"));
        QCOMPARE(requests.at(0).header("Range"), rangeFrom(kept));
    }

    // A resume continues only the file the .part began with, and a lesson is whole only after
    // a complete body: a HEAD's length finishes nothing; a file changed on the server (told by
    // its ETag, by its Last-Modified, or by the bytes before the .part's end, asked again, where
    // neither the kept validator nor the server's 206 tells: no validator, a weak ETag, a server
    // that ignores If-Range and sends a 206 without one) and a .part longer than the file (by
    // more or less than the bytes asked again) start over, and the user is told; a whole body
    // cut short before it passed the .part leaves the .part as it was.
    void resumeContinuesOnlyTheSameFile_data()
    {
        QTest::addColumn<QString>("validator"); // what the server sends with the file: "ETag", "weak ETag", "Last-Modified", ""
        QTest::addColumn<QString>("server");    // what it does at the resume
        QTest::addColumn<QString>("told");      // what the user is told of a start over
        QTest::addColumn<QString>("ending");    // "finished" with the server's file, or the failure
        QTest::newRow("HEAD equal to the part") << "" << "HEAD equal to the part" << "" << "finished";
        QTest::newRow("unchanged, ETag") << "ETag" << "same file" << "" << "finished";
        QTest::newRow("unchanged, Last-Modified only") << "Last-Modified" << "same file" << "" << "finished";
        QTest::newRow("unchanged, neither") << "" << "same file" << "" << "finished";
        QTest::newRow("unchanged, weak ETag") << "weak ETag" << "same file" << "" << "finished";
        QTest::newRow("changed, ETag") << "ETag" << "other file" << kOtherVersion << "finished";
        QTest::newRow("changed, ETag, If-Range not heeded") << "ETag" << "other file, If-Range not heeded" << kOtherVersion
                                                           << "finished";
        QTest::newRow("changed, ETag, If-Range not heeded, 206 without a validator")
            << "ETag" << "other file, If-Range not heeded, no validator" << kOtherVersion << "finished";
        // Changed inside the .part, away from its end: the bytes asked again are the same, only
        // the validator of the 206 tells.
        QTest::newRow("changed inside the part, ETag, If-Range not heeded")
            << "ETag" << "file changed inside the part, If-Range not heeded" << kOtherVersion << "finished";
        QTest::newRow("changed inside the part, Last-Modified only, If-Range not heeded")
            << "Last-Modified" << "file changed inside the part, If-Range not heeded" << kOtherVersion << "finished";
        QTest::newRow("changed, Last-Modified only") << "Last-Modified" << "other file" << kOtherVersion << "finished";
        QTest::newRow("changed, Last-Modified only, If-Range not heeded, 206 without a validator")
            << "Last-Modified" << "other file, If-Range not heeded, no validator" << kOtherVersion << "finished";
        QTest::newRow("changed, neither") << "" << "other file" << kOtherVersion << "finished";
        QTest::newRow("changed, weak ETag") << "weak ETag" << "other file" << kOtherVersion << "finished";
        QTest::newRow("part longer than the file") << "" << "shorter file" << kLongerThanFile << "finished";
        QTest::newRow("part longer than the file, ETag") << "ETag" << "shorter file" << kLongerThanFile << "finished";
        QTest::newRow("part longer than the file by less than the bytes asked again")
            << "" << "slightly shorter file" << kLongerThanFile << "finished";
        QTest::newRow("part longer than the file by less than the bytes asked again, ETag")
            << "ETag" << "slightly shorter file" << kLongerThanFile << "finished";
        QTest::newRow("200 to a Range, cut before the part's length") << "" << "whole file cut at 60000" << "" << "network";
        QTest::newRow("200 to a Range, cut past the part's length") << "" << "whole file cut at 200000" << "" << "network";
        QTest::newRow("web page for the length, Range ignored") << "" << "web page for the length" << "" << "finished";
    }
    void resumeContinuesOnlyTheSameFile()
    {
        QFETCH(QString, validator);
        QFETCH(QString, server);
        QFETCH(QString, told);
        QFETCH(QString, ending);
        const QString path = "/v/same.mp4";
        const QString part = folder() + "/same.mp4.part";
        const QByteArray first = m_body;              // the file the .part began with
        // the file on the server afterwards: another one, or the same changed inside the .part
        // (away from the bytes asked again before its end)
        QByteArray second = content(300000, 7);
        if (server.startsWith("file changed inside the part")) {
            second = first;
            second.replace(40000, 2000, content(2000, 11));
        }
        const auto withValidator = [&](TestHttpServer::Reply reply, const QByteArray &tag) {
            if (validator == "ETag")
                reply.etag = "\"" + tag + "\"";
            else if (validator == "weak ETag")
                reply.etag = "W/\"" + tag + "\"";
            else if (validator == "Last-Modified")
                reply.lastModified = tag == "one" ? "Mon, 01 Jan 2024 08:00:00 GMT" : "Tue, 02 Jan 2024 08:00:00 GMT";
            return reply;
        };
        // The .part begins as a download cut off after 100,000 bytes (the validator kept beside it).
        // It comes from another address of the same file name: Qt now and then sends a GET
        // whose connection closed at once a second time, and that copy may reach the server
        // after the requests were cleared; it must not pass for the resume's.
        const QString cutPath = "/cut/same.mp4";
        TestHttpServer::Reply cut = withValidator(TestHttpServer::Reply::file(first), "one");
        cut.cutAfter = 100000;
        m_server->route("*", cutPath, cut);
        {
            LessonDownloader d;
            Recorder r(d);
            QCOMPARE(d.downloadFile(m_server->baseUrl() + cutPath, folder()), 0);
            QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
            QCOMPARE(r.events, QStringList{"network"});
        }
        QCOMPARE(readFile(part), first.left(100000));
        // A weak ETag may stand for other bytes: it is no validator.
        QCOMPARE(QFileInfo::exists(LessonDownloader::validatorPath(part)), !validator.isEmpty() && validator != "weak ETag");
        qint64 partSize = 100000;
        if (server == "HEAD equal to the part" || server.startsWith("whole file")) {
            // A .part of 150,000 bytes: half the file.
            write(part, first.left(150000));
            partSize = 150000;
        }

        m_server->clearRoutes();
        m_server->clearRequests();
        QByteArray expected = first;
        if (server == "same file") {
            m_server->route("*", path, withValidator(TestHttpServer::Reply::file(first), "one"));
        } else if (server == "HEAD equal to the part") {
            // A HEAD that says the .part is the whole file, which it is not.
            m_server->route("HEAD", path, TestHttpServer::Reply::file(first.left(150000)));
            m_server->route("GET", path, TestHttpServer::Reply::file(first));
        } else if (server == "other file") {
            expected = second;
            m_server->route("*", path, withValidator(TestHttpServer::Reply::file(second), "two"));
        } else if (server.startsWith("other file, If-Range not heeded") || server.startsWith("file changed inside the part")) {
            // A server that sends the range of its own (other) file whatever If-Range says, with
            // its validator or without one.
            expected = second;
            const bool bare = server.endsWith("no validator");
            m_server->route("*", path, [&, bare](const TestHttpServer::Request &request) {
                TestHttpServer::Reply reply = withValidator(TestHttpServer::Reply::file(second), "two");
                const QByteArray range = request.header("Range");
                if (request.method != "GET" || range.isEmpty())
                    return reply;
                if (bare)
                    reply = TestHttpServer::Reply::file(second);
                const int from = range.mid(6, range.indexOf('-') - 6).toInt();
                reply.body = second.mid(from);
                reply.status = 206;
                reply.honourRange = false;
                reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-'
                                                           + QByteArray::number(second.size() - 1) + '/'
                                                           + QByteArray::number(second.size())});
                return reply;
            });
        } else if (server == "shorter file" || server == "slightly shorter file") {
            // 40,000 bytes shorter than the .part, or fewer than the bytes asked again.
            expected = first.left(server == "shorter file" ? 60000 : partSize - LessonDownloader::kOverlapBytes / 2);
            m_server->route("*", path, withValidator(TestHttpServer::Reply::file(expected), "one"));
        } else if (server.startsWith("whole file cut at")) {
            TestHttpServer::Reply whole = TestHttpServer::Reply::file(first);
            whole.honourRange = false;
            whole.cutAfter = server.section(' ', -1).toInt();
            m_server->route("*", path, whole);
        } else if (server == "web page for the length") {
            TestHttpServer::Reply page = TestHttpServer::Reply::text("<html><body>请先登录</body></html>");
            page.contentType = "text/html; charset=utf-8";
            m_server->route("HEAD", path, page);
            TestHttpServer::Reply whole = TestHttpServer::Reply::file(first);
            whole.honourRange = false;
            m_server->route("GET", path, whole);
        }
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + path, folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        QCOMPARE(r.events, QStringList{ending});
        QCOMPARE(r.restarts, told.isEmpty() ? QStringList() : QStringList{told});
        if (ending == "finished") {
            QCOMPARE(readFile(folder() + "/same.mp4"), expected);
            QCOMPARE(filesIn(folder()), QStringList{"same.mp4"});
        } else if (server == "whole file cut at 60000") {
            // Cut before it passed the .part: the .part stays as it was, the body went.
            QCOMPARE(readFile(part), first.left(150000));
            QCOMPARE(filesIn(folder()), QStringList{"same.mp4.part"});
        } else {
            // Cut after it passed the .part: the longer prefix took the .part's place.
            QCOMPARE(readFile(part), first.left(200000));
            QCOMPARE(filesIn(folder()), QStringList{"same.mp4.part"});
        }
        const QList<TestHttpServer::Request> gets = [&] {
            QList<TestHttpServer::Request> out;
            for (const TestHttpServer::Request &request : m_server->requestsTo(path))
                if (request.method == "GET")
                    out << request;
            return out;
        }();
        QVERIFY(!gets.isEmpty());
        // The resume asks for the rest of the same file with the bytes before the end again,
        // and only while it is the same file when a validator was kept.
        QCOMPARE(gets.first().header("Range"), rangeFrom(partSize));
        if (validator == "ETag")
            QCOMPARE(gets.first().header("If-Range"), QByteArray("\"one\""));
        else if (validator == "Last-Modified")
            QCOMPARE(gets.first().header("If-Range"), QByteArray("Mon, 01 Jan 2024 08:00:00 GMT"));
        else
            QVERIFY2(gets.first().header("If-Range").isEmpty(), gets.first().header("If-Range").constData());
        // A start over asks for the whole file, once (If-Range brings it with the first answer).
        if (!told.isEmpty()) {
            const bool wholeAtOnce = server == "other file" && (validator == "ETag" || validator == "Last-Modified");
            QCOMPARE(gets.size(), wholeAtOnce ? 1 : 2);
            if (!wholeAtOnce)
                QVERIFY(gets.at(1).header("Range").isEmpty());
        } else {
            // No start over: every GET asks for the rest (Qt sends a GET again, with the same
            // headers, on a connection that broke under it, once at most).
            QVERIFY2(gets.size() <= 2, qPrintable(QString::number(gets.size())));
            for (const TestHttpServer::Request &get : gets)
                QCOMPARE(get.header("Range"), gets.first().header("Range"));
        }
    }

    // A whole body takes the .part's place durably: synced before its rename, the .part's
    // validator gone before it (a power cut leaves no file with another's validator), the
    // new validator written and synced before its own rename.
    void wholeBodyReplacesThePartDurably()
    {
        const QString path = "/v/new.mp4";
        const QString part = folder() + "/new.mp4.part";
        const QByteArray second = content(300000, 7);
        write(part, m_body.left(100000));
        write(LessonDownloader::validatorPath(part), "ETag\n\"one\"\n");
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(second);
        reply.etag = "\"two\"";
        m_server->route("*", path, reply);
        QStringList syncs;
        DurableFile::setSyncObserverForTesting([&](char kind, const QString &synced) {
            // What the .part and its validator hold at each sync.
            const QByteArray now = readFile(part);
            syncs << QStringLiteral("%1 %2 part:%3 validator:%4")
                         .arg(QChar::fromLatin1(kind))
                         .arg(QDir(m_dir->path()).relativeFilePath(QFileInfo(synced).absoluteFilePath()))
                         .arg(now.startsWith(second.left(1000)) ? "new" : now.startsWith(m_body.left(1000)) ? "old" : "none")
                         .arg(QString::fromLatin1(readFile(LessonDownloader::validatorPath(part)).simplified()));
        });
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + path, folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        DurableFile::setSyncObserverForTesting({});
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(r.restarts, QStringList{kOtherVersion});
        QCOMPARE(readFile(folder() + "/new.mp4"), second);
        QCOMPARE(syncs.mid(0, 5), (QStringList{
                                      "f lesson/new.mp4.part.new part:old validator:ETag \"one\"",
                                      "d lesson part:old validator:<missing>",
                                      "d lesson part:new validator:<missing>",
                                      "f lesson/new.mp4.part.validator.tmp part:new validator:<missing>",
                                      "d lesson part:new validator:ETag \"two\"",
                                  }));
    }

    // A lesson larger than any reply read whole resumes: a download has no size bound.
    void largeLessonResumes()
    {
        const QByteArray big = content(3 * 1024 * 1024, 17);
        m_server->route("*", "/v/big.mp4", TestHttpServer::Reply::file(big));
        write(folder() + "/big.mp4.part", big.left(1000));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/big.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(readFile(folder() + "/big.mp4"), big);
    }

    // A whole-file answer is the lesson by its own length, whatever a HEAD would say: one that
    // ends where its Content-Length says is the file; one cut short of it stays a .part.
    void wholeAnswerIsTheFileByItsOwnLength_data()
    {
        QTest::addColumn<int>("cutAfter"); // -1: complete
        QTest::newRow("complete, HEAD says longer") << -1;
        QTest::newRow("cut short of its length") << 200000;
    }
    void wholeAnswerIsTheFileByItsOwnLength()
    {
        QFETCH(int, cutAfter);
        const QByteArray file = m_body.left(m_body.size() - 100);
        TestHttpServer::Reply whole = TestHttpServer::Reply::file(file);
        whole.honourRange = false;
        whole.cutAfter = cutAfter;
        m_server->route("HEAD", "/v/short.mp4", TestHttpServer::Reply::file(m_body));
        m_server->route("GET", "/v/short.mp4", whole);
        write(folder() + "/short.mp4.part", m_body.left(1000));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/short.mp4", folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        if (cutAfter < 0) {
            QCOMPARE(r.events, QStringList{"finished"});
            QCOMPARE(readFile(folder() + "/short.mp4"), file);
            QCOMPARE(filesIn(folder()), QStringList{"short.mp4"});
        } else {
            QCOMPARE(r.events, QStringList{"network"});
            QCOMPARE(d.userMessage(), WebRequest::message(WebRequest::failed(WebRequest::Failure::Interrupted, 200), "视频下载失败"));
            QCOMPARE(filesIn(folder()), QStringList{"short.mp4.part"});
            QCOMPARE(readFile(folder() + "/short.mp4.part"), file.left(cutAfter));
        }
    }

    // A complete answer without a body is told as empty (not as a broken connection), and a
    // .part it met stays as it was.
    void emptyAnswerIsToldAsEmpty_data()
    {
        QTest::addColumn<int>("kept");
        QTest::newRow("fresh") << 0;
        QTest::newRow("resume, server ignores Range") << 2000;
    }
    void emptyAnswerIsToldAsEmpty()
    {
        QFETCH(int, kept);
        TestHttpServer::Reply empty = TestHttpServer::Reply::file(QByteArray());
        empty.honourRange = false;
        m_server->route("*", "/v/empty.mp4", empty);
        if (kept > 0)
            write(folder() + "/empty.mp4.part", m_body.left(kept));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/empty.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"failed"});
        QCOMPARE(r.message, WebRequest::message(WebRequest::refused(WebRequest::Refusal::Empty, 200), "视频下载失败"));
        QCOMPARE(filesIn(folder()), kept > 0 ? QStringList{"empty.mp4.part"} : QStringList());
        if (kept > 0)
            QCOMPARE(readFile(folder() + "/empty.mp4.part"), m_body.left(kept));
    }

    // A .part that holds the whole file is finished by the Range GET's answer: only its last
    // bytes are fetched again, to check them (with the kept validator in If-Range).
    void finishedPartialIsOnlyChecked_data()
    {
        QTest::addColumn<bool>("validator");
        QTest::newRow("no validator") << false;
        QTest::newRow("ETag") << true;
    }
    void finishedPartialIsOnlyChecked()
    {
        QFETCH(bool, validator);
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(m_body);
        if (validator)
            reply.etag = "\"v1\"";
        m_server->route("*", "/v/done.mp4", reply);
        write(folder() + "/done.mp4.part", m_body);
        if (validator)
            write(folder() + "/done.mp4.part.validator", "ETag\n\"v1\"\n");
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/done.mp4", folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(readFile(folder() + "/done.mp4"), m_body);
        QCOMPARE(filesIn(folder()), QStringList{"done.mp4"});
        const auto requests = m_server->requestsTo("/v/done.mp4");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).header("Range"), rangeFrom(m_body.size()));
        QCOMPARE(requests.at(0).header("If-Range"), validator ? QByteArray("\"v1\"") : QByteArray());
    }

    // A first download without an announced length is whole only by the protocol's own end (a
    // chunked body's last chunk): one that ends with the connection's close may have been cut
    // there, so it stays a .part, told as an interruption, and the next download's Range answer
    // tells the length and finishes it.
    // A body that is not an MP4 file (and an MP4 file cut, also between its boxes) is whole
    // only so; an MP4 file whose boxes cover it exactly is whole by them, from an HTTP/1.0
    // server that ignores Range too, at the first try.
    void downloadWithoutALengthIsWholeOnlyByItsEnd_data()
    {
        QTest::addColumn<QString>("framing"); // "chunked", "closed", or "HTTP/1.0" (closed, Range ignored)
        QTest::addColumn<bool>("isMp4");      // the file is an MP4 file
        QTest::addColumn<int>("cutAfter");    // -1: the whole body
        QTest::newRow("chunked, whole") << "chunked" << false << -1;
        QTest::newRow("chunked, cut at half") << "chunked" << false << 150000;
        QTest::newRow("ended by the close, whole") << "closed" << false << -1;
        QTest::newRow("ended by the close, cut at half") << "closed" << false << 150000;
        QTest::newRow("MP4, ended by the close, whole") << "closed" << true << -1;
        QTest::newRow("MP4, ended by the close, cut at half") << "closed" << true << 150000;
        QTest::newRow("MP4, ended by the close, cut before its media data") << "closed" << true << 1040;
        QTest::newRow("MP4, HTTP/1.0 ignoring Range, whole") << "HTTP/1.0" << true << -1;
        QTest::newRow("MP4, HTTP/1.0 ignoring Range, cut at half every time") << "HTTP/1.0" << true << 150000;
        QTest::newRow("HTTP/1.0 ignoring Range, whole") << "HTTP/1.0" << false << -1;
    }
    void downloadWithoutALengthIsWholeOnlyByItsEnd()
    {
        QFETCH(QString, framing);
        QFETCH(bool, isMp4);
        QFETCH(int, cutAfter);
        const QByteArray file = isMp4 ? mp4(m_body.size()) : m_body;
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(file);
        reply.chunked = framing == "chunked";
        reply.closeDelimited = framing != "chunked";
        reply.http10 = framing == "HTTP/1.0";
        reply.honourRange = framing != "HTTP/1.0";
        reply.cutAfter = cutAfter;
        reply.chunkSize = 16 * 1024; // pieces that come apart, a cut among them
        reply.chunkDelayMs = 5;
        m_server->route("GET", "/v/nolength.mp4", reply);
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/nolength.mp4", folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        const QByteArray came = cutAfter < 0 ? file : file.left(cutAfter);
        if ((framing == "chunked" || isMp4) && cutAfter < 0) {
            QCOMPARE(r.events, QStringList{"finished"});
            QCOMPARE(readFile(folder() + "/nolength.mp4"), file);
            QCOMPARE(m_server->requestsTo("/v/nolength.mp4").size(), 1);
            return;
        }
        QCOMPARE(r.events, QStringList{"network"});
        QCOMPARE(d.userMessage(), WebRequest::message(WebRequest::failed(WebRequest::Failure::Interrupted, 200), "视频下载失败"));
        QCOMPARE(filesIn(folder()), QStringList{"nolength.mp4.part"});
        QCOMPARE(readFile(folder() + "/nolength.mp4.part"), came);
        if (framing == "HTTP/1.0") {
            // The same server again: the whole body again, without a length, as it came.
            r.events.clear();
            QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/nolength.mp4", folder()), 0);
            QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
            QCOMPARE(r.events, QStringList{"network"});
            QCOMPARE(filesIn(folder()), QStringList{"nolength.mp4.part"});
            QCOMPARE(readFile(folder() + "/nolength.mp4.part"), came);
        }
        // The next download asks for the rest: the answer's Content-Range gives the length.
        m_server->route("GET", "/v/nolength.mp4", TestHttpServer::Reply::file(file));
        r.events.clear();
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/nolength.mp4", folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(readFile(folder() + "/nolength.mp4"), file);
        QCOMPARE(filesIn(folder()), QStringList{"nolength.mp4"});
    }

    // A resume whose 206 gives the file's length as unknown ("*"): the lesson is whole by its
    // own structure (an MP4 file whose boxes cover it), else it stays a .part.
    void rangeOfAnUnknownLength_data()
    {
        QTest::addColumn<bool>("isMp4");
        QTest::addColumn<int>("cutAfter"); // bytes of the 206's body sent, -1: all
        QTest::newRow("MP4, whole") << true << -1;
        QTest::newRow("MP4, cut") << true << 100000;
        QTest::newRow("not MP4, whole") << false << -1;
    }
    void rangeOfAnUnknownLength()
    {
        QFETCH(bool, isMp4);
        QFETCH(int, cutAfter);
        const QByteArray file = isMp4 ? mp4(m_body.size()) : m_body;
        m_server->route("GET", "/v/star.mp4", [&](const TestHttpServer::Request &request) {
            const QByteArray range = request.header("Range");
            const int from = range.mid(6, range.indexOf('-') - 6).toInt();
            TestHttpServer::Reply reply = TestHttpServer::Reply::file(file.mid(from));
            reply.status = 206;
            reply.honourRange = false;
            reply.cutAfter = cutAfter;
            reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(file.size() - 1) + "/*"});
            return reply;
        });
        write(folder() + "/star.mp4.part", file.left(100000));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/star.mp4", folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        if (isMp4 && cutAfter < 0) {
            QCOMPARE(r.events, QStringList{"finished"});
            QCOMPARE(readFile(folder() + "/star.mp4"), file);
            QCOMPARE(filesIn(folder()), QStringList{"star.mp4"});
            return;
        }
        QCOMPARE(r.events, QStringList{"network"});
        QCOMPARE(d.userMessage(), WebRequest::message(WebRequest::failed(WebRequest::Failure::Interrupted, 200), "视频下载失败"));
        QCOMPARE(filesIn(folder()), QStringList{"star.mp4.part"});
        const QByteArray kept = readFile(folder() + "/star.mp4.part");
        QVERIFY(kept.size() >= 100000 && kept == file.left(kept.size()));
    }

    // A lesson its server sends compressed (gzip, with the compressed length; asked for as its
    // bytes are): decoded as it comes, whole at the body's own end; one cut stays a .part of the
    // lesson's own bytes; a .part is not continued by a range of compressed bytes, the lesson
    // starts over.
    void compressedLesson_data()
    {
        QTest::addColumn<int>("kept");     // bytes of the lesson on disk before
        QTest::addColumn<bool>("cut");     // the compressed body is cut at half
        QTest::addColumn<bool>("length");  // with its length (else ended by the close)
        QTest::newRow("gzip with a length, whole") << 0 << false << true;
        QTest::newRow("gzip with a length, cut at half") << 0 << true << true;
        QTest::newRow("gzip ended by the close, whole") << 0 << false << false;
        QTest::newRow("gzip ended by the close, cut at half") << 0 << true << false;
        QTest::newRow("gzip, resumed, whole") << 100000 << false << true;
        QTest::newRow("gzip, resumed, cut at half") << 100000 << true << true;
    }
    void compressedLesson()
    {
        QFETCH(int, kept);
        QFETCH(bool, cut);
        QFETCH(bool, length);
        // Larger than the connection's buffers, and as random as a video: compressed, about as large.
        const QByteArray file = noise(3 * 1024 * 1024, 41);
        const QByteArray packed = TestHttpServer::Reply::gzip(file);
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(file);
        reply.contentEncoding = "gzip";
        reply.closeDelimited = !length;
        reply.etag = "\"gz1\"";
        if (cut)
            reply.cutAfter = packed.size() / 2;
        m_server->route("GET", "/v/packed.mp4", reply);
        if (kept > 0)
            write(folder() + "/packed.mp4.part", file.left(kept));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/packed.mp4", folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        const auto requests = m_server->requestsTo("/v/packed.mp4");
        QVERIFY(!requests.isEmpty());
        for (const TestHttpServer::Request &request : requests)
            QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
        if (kept > 0) {
            QCOMPARE(r.restarts, QStringList{QStringLiteral("服务器以压缩的形式发送视频文件，已下载的部分不能接着下载，将重新下载整个文件。")});
            QCOMPARE(requests.size(), 2);
            QVERIFY(requests.at(1).header("Range").isEmpty());
        } else {
            QCOMPARE(requests.size(), 1);
        }
        if (!cut) {
            QCOMPARE(r.events, QStringList{"finished"});
            QCOMPARE(readFile(folder() + "/packed.mp4"), file);
            QCOMPARE(filesIn(folder()), QStringList{"packed.mp4"});
            return;
        }
        QCOMPARE(r.events, QStringList{"network"});
        QCOMPARE(d.userMessage(), WebRequest::message(WebRequest::failed(WebRequest::Failure::Interrupted, 200), "视频下载失败"));
        QCOMPARE(filesIn(folder()), (QStringList{"packed.mp4.part", "packed.mp4.part.validator"}));
        // The lesson's own bytes, never past what came (a whole body shorter than the .part
        // leaves the .part as it was).
        const QByteArray part = readFile(folder() + "/packed.mp4.part");
        QVERIFY(part.size() >= kept && part.size() < file.size());
        QVERIFY(part == file.left(part.size()));
    }

    // A download whose request met a connection the server had just closed (an idle one kept
    // from the last download) is sent again by Qt on a new connection, and a body cut there by
    // a reset is not the lesson: the bytes that came stay in the .part, told as an interruption.
    // (Qt finishes such a reply without an error now and then: many rounds.)
    void bodyCutAfterAResendIsNotTheLesson()
    {
        m_server->route("GET", "/v/first.mp4", TestHttpServer::Reply::file(m_body.left(1000)));
        TestHttpServer::Reply cut = TestHttpServer::Reply::file(m_body);
        cut.dropOnKeptConnection = true;
        cut.cutAfter = 120000;
        cut.reset = true;
        m_server->route("GET", "/v/cut.mp4", cut);
        for (int round = 0; round < 60; ++round) {
            QTemporaryDir dir;
            LessonDownloader d;
            Recorder r(d);
            // The first download leaves its connection open for the next.
            QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/first.mp4", dir.path()), 0);
            QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
            QCOMPARE(r.events, QStringList{"finished"});
            r.events.clear();
            m_server->clearRequests();
            QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/cut.mp4", dir.path()), 0);
            QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
            QVERIFY2(r.events == QStringList{"network"}, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(r.events.join(' '))));
            QCOMPARE(d.userMessage(), WebRequest::message(WebRequest::failed(WebRequest::Failure::Interrupted, 200), "视频下载失败"));
            QCOMPARE(filesIn(dir.path()), (QStringList{"cut.mp4.part", "first.mp4"}));
            const QByteArray kept = readFile(dir.path() + "/cut.mp4.part");
            QVERIFY(kept.size() <= 120000 && kept == m_body.left(kept.size()));
            // Dropped on the kept connection, sent again on a new one.
            QVERIFY(m_server->requestsTo("/v/cut.mp4").size() >= 2);
        }
    }

    void droppedConnectionKeepsThePrefixAndResumes()
    {
        TestHttpServer::Reply cut = TestHttpServer::Reply::file(m_body);
        cut.cutAfter = 120000;
        m_server->route("GET", "/v/cut.mp4", cut);
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/cut.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"network"});
        QVERIFY(!d.isBusy());
        QCOMPARE(filesIn(folder()), QStringList{"cut.mp4.part"});
        QCOMPARE(readFile(folder() + "/cut.mp4.part"), m_body.left(120000));

        m_server->clearRoutes();
        m_server->route("*", "/v/cut.mp4", TestHttpServer::Reply::file(m_body));
        Recorder again(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/cut.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(again.done(), 10000);
        QCOMPARE(again.events, QStringList{"finished"});
        QCOMPARE(readFile(folder() + "/cut.mp4"), m_body);
        QCOMPARE(m_server->requestsTo("/v/cut.mp4").last().header("Range"), rangeFrom(120000));
    }

    void wrongAnswersLeaveNoLessonFile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("message");
        // A web page in the words every client uses for it.
        const QString webPage = WebRequest::message(WebRequest::refused(WebRequest::Refusal::HtmlPage, 200), "视频下载失败");
        QTest::newRow("404") << 404 << QByteArray("text/plain") << QByteArray("not here") << "failed"
                             << WebRequest::message(WebRequest::ofStatus(404), "视频下载失败");
        QTest::newRow("500") << 500 << QByteArray("text/plain") << QByteArray("oops") << "failed"
                             << WebRequest::message(WebRequest::ofStatus(500), "视频下载失败");
        QTest::newRow("html page") << 200 << QByteArray("text/html; charset=utf-8")
                                   << QByteArray("<html><body>login</body></html>") << "failed" << webPage;
        QTest::newRow("html without its type") << 200 << QByteArray("application/octet-stream")
                                               << QByteArray("  <!DOCTYPE html><html></html>") << "failed" << webPage;
    }
    void wrongAnswersLeaveNoLessonFile()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(QString, event);
        QFETCH(QString, message);
        TestHttpServer::Reply reply = TestHttpServer::Reply::text(body, status);
        reply.contentType = type;
        m_server->route("GET", "/v/bad.mp4", reply);
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/bad.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QTest::qWait(50); // on purpose: anything more would arrive in this time
        QCOMPARE(r.events, QStringList{event});
        QCOMPARE(r.message, message);
        QVERIFY(!d.isBusy());
        QCOMPARE(filesIn(folder()), QStringList());
    }

    void errorPageOnResumeKeepsThePrefix()
    {
        m_server->route("*", "/v/gone.mp4", TestHttpServer::Reply::text("gone", 404));
        write(folder() + "/gone.mp4.part", m_body.left(5000));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/gone.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"failed"});
        QCOMPARE(filesIn(folder()), QStringList{"gone.mp4.part"});
        QCOMPARE(readFile(folder() + "/gone.mp4.part"), m_body.left(5000));
    }

    void rangeThatStartsElsewhereIsRefused()
    {
        // A server whose 206 does not continue where the file ends.
        m_server->route("*", "/v/odd.mp4", [this](const TestHttpServer::Request &request) {
            if (request.method == "HEAD")
                return TestHttpServer::Reply::file(m_body);
            TestHttpServer::Reply reply = TestHttpServer::Reply::file(m_body.mid(10));
            reply.status = 206;
            reply.honourRange = false;
            reply.headers.append({"Content-Range", QByteArray("bytes 10-") + QByteArray::number(m_body.size() - 1) + "/"
                                                       + QByteArray::number(m_body.size())});
            return reply;
        });
        write(folder() + "/odd.mp4.part", m_body.left(2000));
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/odd.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"failed"});
        QCOMPARE(readFile(folder() + "/odd.mp4.part"), m_body.left(2000));
    }

    void stopKeepsWhatArrivedAndResumes()
    {
        TestHttpServer::Reply slow = TestHttpServer::Reply::file(m_body);
        slow.chunkSize = 10000;
        slow.chunkDelayMs = 30;
        m_server->route("*", "/v/slow.mp4", slow);
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/slow.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!r.progress.isEmpty() && r.progress.last().at(0) >= 30000, 10000);
        d.stopDownload();
        QVERIFY(!d.isBusy());
        const qint64 kept = QFileInfo(folder() + "/slow.mp4.part").size();
        QVERIFY(kept >= 30000 && kept < m_body.size());
        QTest::qWait(200); // on purpose: a write after the stop would land in this time
        QCOMPARE(QFileInfo(folder() + "/slow.mp4.part").size(), kept); // nothing written after the stop
        QVERIFY(r.events.isEmpty());

        m_server->clearRoutes();
        m_server->route("*", "/v/slow.mp4", TestHttpServer::Reply::file(m_body));
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/slow.mp4", folder()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(r.done(), 10000);
        QCOMPARE(r.events, QStringList{"finished"});
        QCOMPARE(readFile(folder() + "/slow.mp4"), m_body);
    }

    // The resume's time-out is the setting of every request.
    void resumeHasATimeOut()
    {
        VideoFixture::ProgramFolder program; // the current directory, with its Config.ini
        write(program.path("Config.ini"), "[WebServices]\nRequestTimeoutMs=300\n");
        TestHttpServer::Reply late = TestHttpServer::Reply::file(m_body);
        late.delayMs = 3000;
        m_server->route("GET", "/v/late.mp4", late);
        write(folder() + "/late.mp4.part", m_body.left(100));
        LessonDownloader d;
        Recorder r(d);
        QElapsedTimer t;
        t.start();
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/late.mp4", folder()), 0);
        QVERIFY(TestSupport::waitUntil([&r] { return r.done(); }));
        // It gave up on the silence before the answer was due (the answer would have finished it).
        QVERIFY2(t.elapsed() < late.delayMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(r.events, QStringList{"network"});
        QVERIFY(!d.isBusy());
        QCOMPARE(readFile(folder() + "/late.mp4.part"), m_body.left(100));
    }

    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.mp4";
        QTest::newRow("no scheme") << "lessons/a.mp4";
        QTest::newRow("empty") << "";
    }
    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, url);
        LessonDownloader d;
        Recorder r(d);
        QCOMPARE(d.downloadFile(url, folder()), -1);
        QVERIFY(!d.isBusy());
        QVERIFY(!d.userMessage().isEmpty());
        QTest::qWait(20); // on purpose: a signal that should not come would come in this time
        QVERIFY(r.events.isEmpty());
        QCOMPARE(filesIn(m_dir->path()), QStringList());
    }

    void unwritableFolderFailsAtOnce()
    {
        write(m_dir->path() + "/blocker", "x"); // a file where the folder should be
        LessonDownloader d;
        QCOMPARE(d.downloadFile(m_server->baseUrl() + "/v/x.mp4", m_dir->path() + "/blocker"), -1);
        QVERIFY(!d.isBusy());
        QVERIFY(d.getErrorString().startsWith("[Error]open:["));
        QVERIFY(m_server->requests().isEmpty());
    }

    void fileNamesFromAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "http://h/a/b/lesson-1.mp4" << "lesson-1.mp4";
        QTest::newRow("escaped") << "http://h/a/%E7%AC%AC%E4%B8%80%E8%AE%B2.mp4" << QStringLiteral("第一讲.mp4");
        QTest::newRow("query") << "http://h/a/c.mp4?token=1&x=/y" << "c.mp4";
        QTest::newRow("escaped slash") << "http://h/a/..%2F..%2Fetc.mp4" << "etc.mp4";
        QTest::newRow("dot dot") << "http://h/a/%2E%2E" << "_";
        QTest::newRow("no name") << "http://h/" << "video.mp4";
    }
    void fileNamesFromAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(VideoFiles::downloadFileName(url), name);
    }

    void safeFolderNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("chinese") << QStringLiteral("藏象学说（上）：五脏") << QStringLiteral("藏象学说（上）：五脏");
        QTest::newRow("slashes") << "a/b\\c" << "a_b_c";
        QTest::newRow("dot dot") << ".." << "_";
        QTest::newRow("parent path") << "../../x" << "_.._x";
        QTest::newRow("blank") << "   " << "_";
        QTest::newRow("control") << QString("a\nb") << "a_b";
    }
    void safeFolderNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(VideoFiles::safeName(title), name);
    }

    void longTitlesStayDistinct()
    {
        const QString a = QString(120, QChar(0x4e2d)) + "A";
        const QString b = QString(120, QChar(0x4e2d)) + "B";
        QVERIFY(VideoFiles::safeName(a).toUtf8().size() <= 200);
        QVERIFY(VideoFiles::safeName(a) != VideoFiles::safeName(b));
    }
};

QTEST_MAIN(TestVideoDownloader)
#include "tst_videodownloader.moc"
