// Peak memory of every HTTP client of the program meeting a reply of 200 MB (a broken or hostile
// server): the JSON answers (link list, subject catalogue, repair information), feedback, the
// synchronisation's download and its upload's answer, the package download and a lesson. Each
// client runs in a child process of its own (this program with --client), whose peak resident
// memory above what it held before the request is printed with how the request ended; the
// loopback server runs in the parent, so its copies of the body count nowhere.
//
//   bench_replymemory [--megabytes N]   (the reply's size, default 200)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#include "TestHttpServer.h"
#include "core/PublicIniData.h"
#include "dataservices/LoginBaseClass.h"
#include "dataservices/NetworkManager.h"
#include "dataservices/WebDownload.h"
#include "dataservices/WebRequest.h"
#include "video/LessonDownloader.h"

namespace {

const QStringList kClients{"json answer", "feedback", "sync download", "sync upload answer", "package", "lesson"};

// A field of /proc/self/status in MB.
double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Runs one client against base (the hosts of Config.ini in the current folder point there too)
// and prints "<peak growth MB>\t<ending>".
int runClient(const QString &client, const QString &base)
{
    QEventLoop loop;
    QString ending;
    const auto over = [&](const QString &text) {
        ending = text;
        loop.quit();
    };
    // The peak from here on.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const double before = statusMb("VmRSS:");

    WebDownload download;
    LoginBaseClass feedback;
    NetworkManager sync;
    LessonDownloader lesson;
    QObject::connect(&download, &WebDownload::sendGetJsonFinish, [&](const QByteArray &body) {
        over(QStringLiteral("done, %1 bytes").arg(body.size()));
    });
    QObject::connect(&download, &WebDownload::sendDownFileFinish, [&] { over(QStringLiteral("done")); });
    QObject::connect(&download, &WebDownload::sendNetworkError, [&] { over(download.userMessage(QStringLiteral("下载失败"))); });
    QObject::connect(&feedback, &LoginBaseClass::sendUserFinish, [&](int ret, const QString &msg) {
        over(ret == 0 ? QStringLiteral("done") : msg);
    });
    QObject::connect(&sync, &NetworkManager::sendReplyFinished, [&](int, const QByteArray &body) {
        over(sync.outcome().ok() ? QStringLiteral("done, %1 bytes").arg(body.size())
                                 : WebRequest::message(sync.outcome(), QStringLiteral("数据同步失败")));
    });
    QObject::connect(&lesson, &LessonDownloader::sendDownloadFinished, [&] { over(QStringLiteral("done")); });
    QObject::connect(&lesson, &LessonDownloader::sendNetworkError, [&] { over(lesson.userMessage()); });
    QObject::connect(&lesson, &LessonDownloader::sendDownloadFailed, [&](const QString &m) { over(m); });

    if (client == "json answer") {
        download.getJson(base + QStringLiteral("/big.json"));
    } else if (client == "feedback") {
        feedback.UserFeedBack(QStringLiteral("意见"), QStringLiteral("2024-01-01 00:00:00"));
    } else if (client == "sync download") {
        sync.setNetWorkType(NetworkManager::Get, base + QStringLiteral("/getRec.php?sysTime=0"));
        sync.get();
    } else if (client == "sync upload answer") {
        sync.setNetWorkType(NetworkManager::Post, base + QStringLiteral("/recInput.php"));
        sync.setPostData(QByteArray("type=client&data=%3CTable%2F%3E"));
        sync.post();
    } else if (client == "package") {
        if (download.downloadFile(base + QStringLiteral("/big.zip"), QDir::currentPath() + QStringLiteral("/files")) != 0)
            over(download.getErrorString());
    } else if (client == "lesson") {
        if (lesson.downloadFile(base + QStringLiteral("/big.mp4"), QDir::currentPath() + QStringLiteral("/lessons")) != 0)
            over(lesson.userMessage());
    }
    if (ending.isEmpty()) {
        QTimer::singleShot(600000, &loop, [&] { over(QStringLiteral("no end within 10 minutes")); });
        loop.exec();
    }
    const double peak = statusMb("VmHWM:");
    std::printf("%.1f\t%s\n", peak - before, ending.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int clientAt = args.indexOf(QStringLiteral("--client"));
    if (clientAt > 0 && clientAt + 2 < args.size())
        return runClient(args.at(clientAt + 1), args.at(clientAt + 2));

    QTextStream out(stdout);
    const int megabytesAt = args.indexOf(QStringLiteral("--megabytes"));
    const int megabytes = megabytesAt > 0 ? qMax(1, args.value(megabytesAt + 1).toInt()) : 200;
    const QByteArray body(megabytes * 1024 * 1024, '7');
    TestHttpServer server;
    if (!server.start()) {
        out << "the loopback server did not start" << Qt::endl;
        return 1;
    }
    for (const QString &path : {QStringLiteral("/big.json"), QStringLiteral("/getRec.php"), QStringLiteral("/recInput.php"),
                                QStringLiteral("/other/feedback.php")})
        server.route("*", path, TestHttpServer::Reply::json(body));
    for (const QString &path : {QStringLiteral("/big.zip"), QStringLiteral("/big.mp4")})
        server.route("*", path, TestHttpServer::Reply::file(body));

    out << "reply of " << megabytes << " MB; bounds: small answers " << WebRequest::kSmallReplyBytes / 1024 / 1024
        << " MB, JSON answers " << WebRequest::kJsonReplyBytes / 1024 / 1024 << " MB, synchronisation download "
        << WebRequest::kSyncReplyBytes / 1024 / 1024 << " MB, download read buffer "
        << WebRequest::kStreamBufferBytes / 1024 / 1024 << " MB" << Qt::endl;
    out << "client\tpeak memory growth (MB)\tending" << Qt::endl;
    for (const QString &client : kClients) {
        QTemporaryDir folder;
        {
            ConfigIni ini(folder.path() + QStringLiteral("/Config.ini"));
            for (const QString &key : {ConfigKeys::ApiHost, ConfigKeys::DownloadHost, ConfigKeys::SyncHost})
                ini.setValue(key, server.baseUrl());
        }
        QProcess child;
        child.setWorkingDirectory(folder.path());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client"), client, server.baseUrl()});
        QEventLoop wait; // the server answers on its own thread; this loop only waits
        QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &wait, &QEventLoop::quit);
        if (child.state() != QProcess::NotRunning)
            wait.exec();
        const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        out << client << '\t' << (line.isEmpty() ? QStringLiteral("(no result) ") + child.readAllStandardError().right(300) : line)
            << Qt::endl;
        server.clearRequests();
    }
    return 0;
}
