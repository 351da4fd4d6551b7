// Transfers as the world brings them, with what they cost and how they end.
//
// Upload: a synchronisation journal (12.35 MB by default, what 30,000 rows make) sent to a
// loopback server that reads it slowly (8 KiB/s by default), directly and, with --nginx, through
// nginx with "proxy_request_buffering off" (nginx started on a free loopback port with a
// temporary configuration), in the parts the synchronisation sends it in, each after the answer
// to the last: by the synchronisation's client (NetworkManager, the time-out of Config.ini, 30 s
// by default), and with --floor, in runs alternated with it, by a plain QNetworkAccessManager
// post (no time-out, no watch of progress): the floor does the same transfer and skips what the
// client adds. With --sync the whole synchronisation runs through its dialog on a bank of that
// many journal rows (--rows, 30,000 by default), download, export and the state stored per part
// included. Each run is a child process of its own (this program with --child); it prints how
// the upload ended, its wall time and its CPU time (user and system).
//
// Lessons (--lessons): lesson downloads cut, changed or unanswered as servers do it (no length
// and cut, HEAD silent, reset or closed before a resume, a changed lesson whose 206 carries no
// validator, a body cut by a reset after Qt sent the request again, a .part longer than the
// file), each ending as the server's file or as a .part with the reason; it counts the finished
// files that differ from the server's.
//
//   bench_transfers [--megabytes-x100 1235] [--read-kib 8] [--timeout-ms 30000] [--runs 1]
//                   [--nginx [--nginx-only]] [--floor] [--sync [--sync-only]] [--rows 30000]
//                   [--lessons] [--no-upload]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

#include "BankBuilder.h"
#include "TestHttpServer.h"
#include "core/Account.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/SyncWorker.h"
#include "dataservices/WebRequest.h"
#include "video/LessonDownloader.h"

namespace {

int argument(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at > 0 ? args.value(at + 1).toInt() : fallback;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A form body like the synchronisation's: its fields, then the encoded journal of about bytes.
QByteArray journalBody(qint64 bytes)
{
    QByteArray body = "type=client&macId=bench&keMu=ZYYS01&mobi=13900001111&IDCard=&data=";
    const QByteArray row = "%3CTableDataList+id%3D%22{n}%22%3E%3CqueId%3E1%3C%2FqueId%3E%3Ctype%3E001%3C%2Ftype%3E"
                           "%3CuserStatus%3E1%3C%2FuserStatus%3E%3CuserAnswer%3EA%3C%2FuserAnswer%3E"
                           "%3CuserTimer%3E2024-06-01+08%3A00%3A00%3A000%3C%2FuserTimer%3E%3C%2FTableDataList%3E";
    body.reserve(int(bytes + row.size()));
    for (int n = 1; body.size() < bytes; ++n)
        body += QByteArray(row).replace("{n}", QByteArray::number(n));
    return body;
}

// The synchronisation through its dialog on a bank of rows journal rows in the current folder.
QString runSync(int rows)
{
    BankBuilder::SyntheticSize size;
    size.questions = 5000;
    size.options = 20000;
    size.chapters = 60;
    size.journalRows = rows;
    size.images = 0;
    QString error;
    const QString folder = QDir::currentPath();
    if (!BankBuilder::buildSynthetic(size, folder, SqliteClass::bankKey(), &error))
        return QStringLiteral("bank: ") + error;
    SqliteClass *db = SqliteClass::getSqliteClass();
    const SqliteClass::OpenResult opened = db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
    if (!opened || !db->execSql(QStringLiteral("update sysConfig set value='[]' where key='sysDataSynchronization'")))
        return QStringLiteral("the bank did not open");
    PublicData *shared = PublicData::getPublicData();
    shared->subjectCode = QStringLiteral("ZYYS01");
    shared->sysDataSynchronization.clear();
    Account::current().setMachineId(QStringLiteral("bench"));
    QEventLoop loop;
    QString ending;
    DataSynchronizationDialog dialog;
    QObject::connect(&dialog, &DataSynchronizationDialog::sendDataSychronizationType, &loop, [&] {
        ending = QStringLiteral("done");
        loop.quit();
    });
    QObject::connect(&dialog, &DataSynchronizationDialog::sendSynchronizationFailed, &loop, [&](const QString &text) {
        ending = text;
        loop.quit();
    });
    dialog.setAutoStart(true);
    loop.exec();
    return ending;
}

// The upload in this process: "<ending>\t<wall s>\t<cpu s>".
int runChild(const QString &kind, const QString &address, qint64 bytes, int rows)
{
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    if (kind == "sync") {
        const QString ending = runSync(rows);
        std::printf("%s\t%.1f\t%.2f\n", ending.toUtf8().constData(), clock.elapsed() / 1000.0, cpuSeconds() - cpuBefore);
        return 0;
    }
    const QByteArray body = journalBody(bytes);
    NetworkManager client;
    QNetworkAccessManager plain;
    QString ending;
    int parts = 0;
    for (qint64 at = 0; at < body.size() && ending.isEmpty(); at += SyncWorker::kUploadPartBytes, ++parts) {
        const QByteArray part = body.mid(int(at), SyncWorker::kUploadPartBytes);
        QEventLoop loop;
        if (kind == "client") {
            QObject::connect(&client, &NetworkManager::sendReplyFinished, &loop, [&](int, const ReplyBody &) {
                if (!client.outcome().ok())
                    ending = WebRequest::message(client.outcome(), QStringLiteral("数据同步失败"));
                loop.quit();
            });
            client.setNetWorkType(NetworkManager::Post, address);
            client.setPostData(part);
            client.post();
            loop.exec();
            QObject::disconnect(&client, nullptr, &loop, nullptr);
        } else {
            QNetworkRequest request{QUrl(address)};
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
            QNetworkReply *reply = plain.post(request, part);
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                if (reply->error() != QNetworkReply::NoError)
                    ending = reply->errorString();
                reply->deleteLater();
                loop.quit();
            });
            loop.exec();
        }
    }
    if (ending.isEmpty())
        ending = QStringLiteral("done, %1 parts").arg(parts);
    std::printf("%s\t%.1f\t%.2f\n", ending.toUtf8().constData(), clock.elapsed() / 1000.0, cpuSeconds() - cpuBefore);
    return 0;
}

QString runUpload(const QString &kind, const QString &base, qint64 bytes, int rows, int timeoutMs)
{
    QTemporaryDir folder;
    {
        ConfigIni ini(folder.path() + QStringLiteral("/Config.ini"));
        ini.setValue(ConfigKeys::RequestTimeoutMs, QString::number(timeoutMs));
        ini.setValue(ConfigKeys::SyncHost, base);
    }
    QProcess child;
    child.setWorkingDirectory(folder.path());
    if (qEnvironmentVariableIsSet("BENCH_TRANSFERS_LOG"))
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel); // the child's warnings, as they come
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind, base + QStringLiteral("/recInput.php"),
                                                          QString::number(bytes), QString::number(rows)});
    QEventLoop wait; // the servers answer on threads (and processes) of their own
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &wait, &QEventLoop::quit);
    if (child.state() != QProcess::NotRunning)
        wait.exec();
    const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    return line.isEmpty() ? QStringLiteral("(no result) ") + QString::fromUtf8(child.readAllStandardError().right(300)) : line;
}

QString nginxBinary()
{
    for (const QString &path : {QStringLiteral("/usr/sbin/nginx"), QStringLiteral("/usr/bin/nginx")}) {
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return QStandardPaths::findExecutable(QStringLiteral("nginx"));
}

// nginx on a free loopback port: "/recInput.php" goes on to upstream as it comes (no request
// buffering), "/nohead/" serves lessons from root and drops every HEAD unanswered, "/gzipstatic/"
// sends the lesson's ".gz" beside it compressed whatever was asked, "/gzipon/" compresses the
// lesson's type where the client takes it.
struct Nginx {
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;

    bool start(quint16 upstream, const QString &lessons)
    {
        for (const char *sub : {"logs", "temp"})
            QDir().mkpath(dir.path() + "/" + sub);
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        port = probe.serverPort();
        probe.close();
        const QString conf = QStringLiteral(
            "daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/logs/nginx.pid;\n"
            "error_log %1/logs/error.log;\nevents { worker_connections 64; }\n"
            "http {\n  access_log %1/logs/access.log;\n  client_body_temp_path %1/temp;\n"
            "  proxy_temp_path %1/temp;\n  fastcgi_temp_path %1/temp;\n"
            "  server {\n    listen 127.0.0.1:%2;\n    client_max_body_size 200m;\n"
            "    location /getRec.php {\n      proxy_pass http://127.0.0.1:%3;\n    }\n"
            "    location /recInput.php {\n      proxy_pass http://127.0.0.1:%3;\n      proxy_http_version 1.1;\n"
            "      proxy_request_buffering off;\n      proxy_read_timeout 600s;\n      proxy_send_timeout 600s;\n    }\n"
            "    location /nohead/ {\n      alias %4/;\n      if ($request_method = HEAD) { return 444; }\n    }\n"
            "    location /gzipstatic/ {\n      alias %4/;\n      gzip_static always;\n    }\n"
            "    location /gzipon/ {\n      alias %4/;\n      gzip on;\n      gzip_min_length 0;\n"
            "      gzip_types video/mp4 application/octet-stream;\n    }\n"
            "  }\n}\n")
                                 .arg(dir.path())
                                 .arg(port)
                                 .arg(upstream)
                                 .arg(lessons);
        QFile file(dir.path() + "/nginx.conf");
        if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0)
            return false;
        file.close();
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(nginxBinary(), {"-p", dir.path(), "-c", dir.path() + "/nginx.conf"});
        if (!process.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(200))
                return true;
            if (process.state() != QProcess::Running)
                return false;
            QThread::msleep(50); // nginx tells nothing when it listens: its port is asked again
        }
        return false;
    }
    ~Nginx()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(2000);
        }
    }
};

QByteArray lessonBytes(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = seed;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xff);
    }
    return data;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct LessonTally {
    int runs = 0;
    int finished = 0;
    int differing = 0;
    int parts = 0;
};

// One download of url into folder with a downloader that may have served before; how it ended.
QString download(LessonDownloader &d, const QString &url, const QString &folder)
{
    QEventLoop loop;
    QString ending;
    const auto over = [&](const QString &text) {
        ending = text;
        loop.quit();
    };
    QObject::connect(&d, &LessonDownloader::sendDownloadFinished, &loop, [&] { over(QStringLiteral("finished")); });
    QObject::connect(&d, &LessonDownloader::sendNetworkError, &loop, [&] { over(d.userMessage()); });
    QObject::connect(&d, &LessonDownloader::sendDownloadFailed, &loop, [&](const QString &m) { over(m); });
    if (d.downloadFile(url, folder) != 0)
        return d.userMessage();
    QTimer::singleShot(600000, &loop, [&] { over(QStringLiteral("no end within 10 minutes")); });
    loop.exec();
    QObject::disconnect(&d, nullptr, &loop, nullptr);
    return ending;
}

// Runs the lesson cases; prints one line each and the totals.
void runLessons(QTextStream &out, TestHttpServer &server, Nginx *nginx, const QString &nginxLessons)
{
    const QByteArray small = lessonBytes(1024 * 1024, 11);
    const QByteArray large = lessonBytes(40 * 1024 * 1024, 23);
    const QByteArray changed = lessonBytes(40 * 1024 * 1024, 37);
    LessonTally tally;
    const auto judge = [&](const QString &name, const QString &ending, const QString &file, const QByteArray &served) {
        ++tally.runs;
        QString verdict;
        if (ending == QLatin1String("finished")) {
            ++tally.finished;
            const bool same = readFile(file) == served;
            tally.differing += same ? 0 : 1;
            verdict = same ? QStringLiteral("finished, the server's file") : QStringLiteral("FINISHED, DIFFERS FROM THE SERVER'S");
        } else {
            ++tally.parts;
            verdict = QStringLiteral(".part of %1 bytes kept: %2").arg(QFileInfo(file + QStringLiteral(".part")).size()).arg(ending);
        }
        out << name << '\t' << verdict << Qt::endl;
    };

    // A fresh lesson without a length, cut at some point: a .part with the interruption.
    for (const auto &c : {qMakePair(QByteArray("1 MiB"), 300 * 1000), qMakePair(QByteArray("40 MiB"), 20 * 1024 * 1024)}) {
        const QByteArray &body = c.first == "1 MiB" ? small : large;
        TestHttpServer::Reply reply = TestHttpServer::Reply::file(body);
        reply.closeDelimited = true;
        reply.cutAfter = c.second;
        server.route("GET", "/fresh.mp4", reply);
        QTemporaryDir dir;
        LessonDownloader d;
        judge(QStringLiteral("fresh, no length, cut at %1 of %2").arg(c.second).arg(QString::fromLatin1(c.first)),
              download(d, server.baseUrl() + "/fresh.mp4", dir.path()), dir.path() + "/fresh.mp4", body);
        // The next download resumes it (the answer's Content-Range gives the length).
        server.route("GET", "/fresh.mp4", TestHttpServer::Reply::file(body));
        judge(QStringLiteral("  then resumed from a server with its length"), download(d, server.baseUrl() + "/fresh.mp4", dir.path()),
              dir.path() + "/fresh.mp4", body);
    }
    // A resume whose server drops HEAD (silence, reset, close): the resume asks none.
    for (const char *head : {"silent", "reset", "closed"}) {
        TestHttpServer::Reply dropped = TestHttpServer::Reply::file(large);
        if (QByteArray(head) == "silent") {
            dropped = TestHttpServer::Reply::silence();
        } else {
            dropped.dropWithoutReply = true;
            dropped.reset = QByteArray(head) == "reset";
        }
        server.route("HEAD", "/head.mp4", dropped);
        server.route("GET", "/head.mp4", TestHttpServer::Reply::file(large));
        QTemporaryDir dir;
        QFile part(dir.path() + "/head.mp4.part");
        part.open(QIODevice::WriteOnly);
        part.write(large.left(20 * 1024 * 1024));
        part.close();
        LessonDownloader d;
        judge(QStringLiteral("resume, HEAD %1").arg(QString::fromLatin1(head)), download(d, server.baseUrl() + "/head.mp4", dir.path()),
              dir.path() + "/head.mp4", large);
    }
    // A lesson changed on the server, which ignores If-Range and sends its 206 without a validator.
    {
        QTemporaryDir dir;
        TestHttpServer::Reply first = TestHttpServer::Reply::file(large);
        first.etag = "\"v1\"";
        first.cutAfter = 20 * 1024 * 1024;
        server.route("GET", "/changed.mp4", first);
        LessonDownloader d;
        download(d, server.baseUrl() + "/changed.mp4", dir.path()); // a .part of v1's first 20 MiB
        server.route("GET", "/changed.mp4", [&changed](const TestHttpServer::Request &request) {
            TestHttpServer::Reply reply = TestHttpServer::Reply::file(changed);
            const QByteArray range = request.header("Range");
            if (range.isEmpty()) {
                reply.etag = "\"v2\"";
                return reply;
            }
            const int from = range.mid(6, range.indexOf('-') - 6).toInt();
            reply.body = changed.mid(from);
            reply.status = 206;
            reply.honourRange = false;
            reply.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(changed.size() - 1) + '/'
                                                       + QByteArray::number(changed.size())});
            return reply;
        });
        judge(QStringLiteral("changed lesson, If-Range ignored, 206 without a validator"),
              download(d, server.baseUrl() + "/changed.mp4", dir.path()), dir.path() + "/changed.mp4", changed);
    }
    // A .part longer than the file by less than the bytes asked again.
    {
        QTemporaryDir dir;
        QFile part(dir.path() + "/shorter.mp4.part");
        part.open(QIODevice::WriteOnly);
        part.write(small.left(500000));
        part.close();
        const QByteArray file = small.left(500000 - 8000);
        server.route("GET", "/shorter.mp4", TestHttpServer::Reply::file(file));
        LessonDownloader d;
        judge(QStringLiteral("part longer than the file by 8,000 bytes"), download(d, server.baseUrl() + "/shorter.mp4", dir.path()),
              dir.path() + "/shorter.mp4", file);
    }
    // A body cut by a reset after Qt sent the request again (a kept connection dropped).
    {
        server.route("GET", "/first.mp4", TestHttpServer::Reply::file(small.left(1000)));
        TestHttpServer::Reply cut = TestHttpServer::Reply::file(small);
        cut.dropOnKeptConnection = true;
        cut.cutAfter = 300000;
        cut.reset = true;
        server.route("GET", "/resent.mp4", cut);
        int finished = 0;
        for (int round = 0; round < 54; ++round) {
            QTemporaryDir dir;
            LessonDownloader d;
            download(d, server.baseUrl() + "/first.mp4", dir.path());
            const QString ending = download(d, server.baseUrl() + "/resent.mp4", dir.path());
            ++tally.runs;
            if (ending == QLatin1String("finished")) {
                ++tally.finished;
                ++finished;
                tally.differing += readFile(dir.path() + "/resent.mp4") == small ? 0 : 1;
            } else {
                ++tally.parts;
            }
        }
        out << "cut by a reset after a resend, 54 runs\t" << finished << " finished" << Qt::endl;
    }
    // Through nginx, whose HEAD is dropped unanswered (return 444).
    if (nginx) {
        QTemporaryDir dir;
        QFile part(dir.path() + "/lesson.mp4.part");
        part.open(QIODevice::WriteOnly);
        part.write(large.left(20 * 1024 * 1024));
        part.close();
        QFile served(nginxLessons + "/lesson.mp4");
        served.open(QIODevice::WriteOnly);
        served.write(large);
        served.close();
        LessonDownloader d;
        judge(QStringLiteral("resume through nginx, HEAD dropped (return 444)"),
              download(d, QStringLiteral("http://127.0.0.1:%1/nohead/lesson.mp4").arg(nginx->port), dir.path()),
              dir.path() + "/lesson.mp4", large);
    }
    // Through nginx, compressing: the ".gz" beside the lesson sent whatever was asked
    // ("gzip_static always"), and compression on for the lesson's type ("gzip on"); fresh and
    // resumed from a ".part" of half the lesson.
    if (nginx) {
        QFile served(nginxLessons + "/lesson.mp4");
        served.open(QIODevice::WriteOnly);
        served.write(large);
        served.close();
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {"-k", "-f", nginxLessons + "/lesson.mp4"});
        if (!gzip.waitForFinished(60000) || gzip.exitCode() != 0)
            out << "gzip did not make lesson.mp4.gz" << Qt::endl;
        for (const QString &place : {QStringLiteral("gzipstatic"), QStringLiteral("gzipon")}) {
            for (const bool resumed : {false, true}) {
                QTemporaryDir dir;
                if (resumed) {
                    QFile part(dir.path() + "/lesson.mp4.part");
                    part.open(QIODevice::WriteOnly);
                    part.write(large.left(20 * 1024 * 1024));
                    part.close();
                }
                LessonDownloader d;
                judge(QStringLiteral("%1 through nginx, /%2/").arg(resumed ? "resume" : "fresh", place),
                      download(d, QStringLiteral("http://127.0.0.1:%1/%2/lesson.mp4").arg(nginx->port).arg(place), dir.path()),
                      dir.path() + "/lesson.mp4", large);
            }
        }
    }
    out << "lessons: " << tally.runs << " runs, " << tally.finished << " finished, " << tally.differing
        << " finished files that differ from the server's, " << tally.parts << " left as a .part with the reason" << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int childAt = args.indexOf(QStringLiteral("--child"));
    if (childAt > 0 && childAt + 4 < args.size())
        return runChild(args.at(childAt + 1), args.at(childAt + 2), args.at(childAt + 3).toLongLong(), args.at(childAt + 4).toInt());

    QTextStream out(stdout);
    const qint64 bytes = qint64(argument(args, QStringLiteral("--megabytes-x100"), 1235)) * 10000;
    const int readKib = argument(args, QStringLiteral("--read-kib"), 8);
    const int timeoutMs = argument(args, QStringLiteral("--timeout-ms"), 30000);
    const int runs = argument(args, QStringLiteral("--runs"), 1);
    const int rows = argument(args, QStringLiteral("--rows"), 30000);
    TestHttpServer server;
    if (!server.start()) {
        out << "the loopback server did not start" << Qt::endl;
        return 1;
    }
    server.route("POST", "/recInput.php", TestHttpServer::Reply::json("{\"status\":\"Y\",\"sysTime\":\"2024-06-01 08:00:00\"}"));
    server.route("GET", "/getRec.php",
                 TestHttpServer::Reply::text("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n <Table Table_Name=\"tQueLog\"/>\n</root>\n"));
    QTemporaryDir nginxLessons;
    QScopedPointer<Nginx> nginx;
    if (args.contains(QStringLiteral("--nginx"))) {
        nginx.reset(new Nginx);
        if (nginxBinary().isEmpty() || !nginx->start(server.port(), nginxLessons.path())) {
            out << "nginx did not start" << Qt::endl;
            return 1;
        }
    }
    if (!args.contains(QStringLiteral("--no-upload"))) {
        // A slow server on a fast link: it reads a quarter of its pace every 250 ms from the
        // system's own receive buffer.
        server.setReadPace(readKib * 1024 / 4, 250, false);
        out << "upload of " << bytes << " bytes to a server reading " << readKib << " KiB/s, time-out " << timeoutMs << " ms"
            << Qt::endl;
        out << "run\tpath\tsender\tending\twall (s)\tCPU (s)" << Qt::endl;
        for (int run = 1; run <= runs; ++run) {
            QStringList paths;
            if (!args.contains(QStringLiteral("--nginx-only")))
                paths << server.baseUrl();
            if (nginx)
                paths << QStringLiteral("http://127.0.0.1:%1").arg(nginx->port);
            for (const QString &base : paths) {
                const QString via = base == server.baseUrl() ? QStringLiteral("direct") : QStringLiteral("nginx");
                QStringList kinds;
                if (!args.contains(QStringLiteral("--sync-only")))
                    kinds << QStringLiteral("client");
                if (args.contains(QStringLiteral("--floor")))
                    kinds << QStringLiteral("floor");
                if (args.contains(QStringLiteral("--sync")) || args.contains(QStringLiteral("--sync-only")))
                    kinds << QStringLiteral("sync");
                for (const QString &kind : kinds)
                    out << run << '\t' << via << '\t' << kind << '\t' << runUpload(kind, base, bytes, rows, timeoutMs) << Qt::endl;
            }
        }
        server.setReadPace(0, 0);
    }
    if (args.contains(QStringLiteral("--lessons")))
        runLessons(out, server, nginx.data(), nginxLessons.path());
    return 0;
}
