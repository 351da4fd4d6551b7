// Peak memory of every HTTP client of the program meeting a reply of 200 MB (a broken or hostile
// server): the JSON answers (link list, subject catalogue, repair information), feedback, the
// synchronisation's download and its upload's answer, the package download and a lesson; each
// with its length announced and again chunked (no length: the body counted as it arrives).
// Then the synchronisation's download of real records (120 MB by default, under its bound of
// 128 MB) through the dialog, imported into a bank. Each client runs in a child process of its
// own (this program with --client), whose peak resident memory above what it held before the
// request is printed with how the request ended; the loopback server runs in the parent and
// makes the large bodies as it sends them, so no copy of a body counts anywhere.
//
//   bench_replymemory [--megabytes N] [--sync-megabytes M]   (defaults 200 and 120)

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#include "BankBuilder.h"
#include "TestHttpServer.h"
#include "core/Account.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "dataservices/DataSynchronizationDialog.h"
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

// The peak from here on; what the process holds now.
double resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    return statusMb("VmRSS:");
}

// A synchronisation download of real records of about megabytes MB, newer than the bank's.
QByteArray syncDocument(int megabytes, int *rows)
{
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n <Table Table_Name=\"tQueLog\">\n";
    const qint64 size = qint64(megabytes) * 1024 * 1024;
    int i = 0;
    while (doc.size() < size) {
        ++i;
        const bool answer = i % 3 == 0;
        doc += QStringLiteral("  <TableDataList id=\"%1\">\n   <queId>%2</queId>\n   <type>%3</type>\n"
                              "   <userStatus>%4</userStatus>\n   <userAnswer>%5</userAnswer>\n"
                              "   <userTimer>%6</userTimer>\n   <userNote>%7</userNote>\n"
                              "   <userFav>%8</userFav>\n  </TableDataList>\n")
                   .arg(i)
                   .arg(1 + (i * 7) % 5000)
                   .arg(answer ? QStringLiteral("001") : QStringLiteral("004"))
                   .arg(answer ? QStringLiteral("1") : QStringLiteral("0"))
                   .arg(answer ? QStringLiteral("A") : QString())
                   .arg(time)
                   .arg(answer ? QString() : QStringLiteral("手机端笔记 %1").arg(i))
                   .arg(i % 2)
                   .toUtf8();
    }
    doc += " </Table>\n</root>\n";
    *rows = i;
    return doc;
}

// The synchronisation through its dialog on a bank built in the current folder: the growth of
// the peak from the start of the synchronisation to its end.
int runSyncDialog()
{
    BankBuilder::SyntheticSize size;
    size.questions = 5000;
    size.options = 20000;
    size.chapters = 60;
    size.journalRows = 0;
    QString error;
    const QString folder = QDir::currentPath();
    if (!BankBuilder::buildSynthetic(size, folder, SqliteClass::bankKey(), &error)) {
        std::printf("-\tbank: %s\n", error.toUtf8().constData());
        return 0;
    }
    SqliteClass *db = SqliteClass::getSqliteClass();
    const SqliteClass::OpenResult opened = db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
    if (!opened || !db->execSql(QStringLiteral("update sysConfig set value='[]' where key='sysDataSynchronization'"))) {
        std::printf("-\tthe bank did not open\n");
        return 0;
    }
    PublicData *shared = PublicData::getPublicData();
    shared->subjectCode = QStringLiteral("ZYYS01");
    shared->sysDataSynchronization.clear();
    Account::current().setMachineId(QStringLiteral("bench"));

    QEventLoop loop;
    QString ending;
    auto *dialog = new DataSynchronizationDialog;
    QObject::connect(dialog, &DataSynchronizationDialog::sendDataSychronizationType, &loop, [&] {
        ending = QStringLiteral("done");
        loop.quit();
    });
    QObject::connect(dialog, &DataSynchronizationDialog::sendSynchronizationFailed, &loop, [&](const QString &text) {
        ending = text;
        loop.quit();
    });
    QCoreApplication::processEvents();
    const double before = resetPeak();
    QElapsedTimer clock;
    clock.start();
    dialog->setAutoStart(true);
    QTimer::singleShot(1800000, &loop, [&] {
        ending = QStringLiteral("no end within 30 minutes");
        loop.quit();
    });
    loop.exec();
    const double peak = statusMb("VmHWM:");
    std::printf("%.1f\t%s in %.1f s\n", peak - before, ending.toUtf8().constData(), clock.elapsed() / 1000.0);
    delete dialog;
    return 0;
}

// Runs one client against base (the hosts of Config.ini in the current folder point there too)
// and prints "<peak growth MB>\t<ending>".
int runClient(const QString &client, const QString &base)
{
    if (client == "sync dialog")
        return runSyncDialog();
    QEventLoop loop;
    QString ending;
    const auto over = [&](const QString &text) {
        ending = text;
        loop.quit();
    };
    const double before = resetPeak();

    WebDownload download;
    LoginBaseClass feedback;
    NetworkManager sync;
    LessonDownloader lesson;
    QObject::connect(&download, &WebDownload::sendGetJsonFinish, [&](const QByteArray &body) {
        over(QStringLiteral("done, %1 bytes").arg(body.size()));
    });
    QObject::connect(&download, &WebDownload::sendDownFileFinish, [&] { over(QStringLiteral("done")); });
    QObject::connect(&download, &WebDownload::sendNetworkError, [&] { over(download.userMessage(QStringLiteral("下载失败"))); });
    QObject::connect(&feedback, &LoginBaseClass::sendUserFinish, [&](FeedbackAnswer answer, const QString &msg) {
        over(answer == FeedbackAnswer::Accepted ? QStringLiteral("done") : msg);
    });
    QObject::connect(&sync, &NetworkManager::sendReplyFinished, [&](int, const ReplyBody &body) {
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

// Runs client in a child process whose program folder's hosts point at server; its line.
QString runChild(const QString &client, const TestHttpServer &server)
{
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
    return line.isEmpty() ? QStringLiteral("(no result) ") + QString::fromUtf8(child.readAllStandardError().right(300)) : line;
}

int argument(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at > 0 ? qMax(1, args.value(at + 1).toInt()) : fallback;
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
    const int megabytes = argument(args, QStringLiteral("--megabytes"), 200);
    const int syncMegabytes = argument(args, QStringLiteral("--sync-megabytes"), 120);
    TestHttpServer server;
    if (!server.start()) {
        out << "the loopback server did not start" << Qt::endl;
        return 1;
    }
    out << "reply of " << megabytes << " MB; bounds: small answers " << WebRequest::kSmallReplyBytes / 1024 / 1024
        << " MB, JSON answers " << WebRequest::kJsonReplyBytes / 1024 / 1024 << " MB, synchronisation download "
        << WebRequest::kSyncReplyBytes / 1024 / 1024 << " MB, download read buffer "
        << WebRequest::kStreamBufferBytes / 1024 / 1024 << " MB" << Qt::endl;
    out << "client\tframing\tpeak memory growth (MB)\tending" << Qt::endl;
    for (const bool chunked : {false, true}) {
        TestHttpServer::Reply json = TestHttpServer::Reply::json(QByteArray());
        json.fillSize = qint64(megabytes) * 1024 * 1024;
        json.chunked = chunked;
        TestHttpServer::Reply file = TestHttpServer::Reply::file(QByteArray());
        file.fillSize = json.fillSize;
        file.chunked = chunked;
        for (const QString &path : {QStringLiteral("/big.json"), QStringLiteral("/getRec.php"), QStringLiteral("/recInput.php"),
                                    QStringLiteral("/other/feedback.php")})
            server.route("*", path, json);
        for (const QString &path : {QStringLiteral("/big.zip"), QStringLiteral("/big.mp4")})
            server.route("*", path, file);
        for (const QString &client : kClients) {
            out << client << '\t' << (chunked ? "chunked" : "announced") << '\t' << runChild(client, server) << Qt::endl;
            server.clearRequests();
        }
    }

    // The synchronisation's download of real records through the dialog.
    int rows = 0;
    const QByteArray document = syncDocument(syncMegabytes, &rows);
    server.clearRoutes();
    server.route("GET", "/getRec.php", TestHttpServer::Reply::text(document));
    server.route("POST", "/recInput.php", TestHttpServer::Reply::json("{\"status\":\"Y\",\"sysTime\":\"2024-06-01 08:00:00\"}"));
    for (const bool chunked : {false, true}) {
        TestHttpServer::Reply reply = TestHttpServer::Reply::text(document);
        reply.chunked = chunked;
        server.route("GET", "/getRec.php", reply);
        const QString line = runChild(QStringLiteral("sync dialog"), server);
        const double growth = line.section('\t', 0, 0).toDouble();
        out << "sync dialog, " << rows << " rows, " << QString::number(document.size() / 1048576.0, 'f', 1) << " MB\t"
            << (chunked ? "chunked" : "announced") << '\t' << line << "\t(" << QString::number(growth * 1048576.0 / document.size(), 'f', 2)
            << QStringLiteral(" × the body)") << Qt::endl;
    }
    return 0;
}
