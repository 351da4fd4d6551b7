// A lesson download interrupted and resumed against nginx, a real web server with Range
// support, started on a free loopback port with a temporary configuration: as it serves files,
// and behind the rule that drops every HEAD unanswered ("return 444", common in front of
// signed addresses).

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "core/PublicData.h"
#include "video/LessonDownloader.h"

namespace {
// Looks in the two usual system paths first, then on PATH; an empty result makes initTestCase skip
// the whole run.
QString nginxBinary()
{
    for (const QString &path : {QStringLiteral("/usr/sbin/nginx"), QStringLiteral("/usr/bin/nginx")}) {
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return QStandardPaths::findExecutable(QStringLiteral("nginx"));
}

quint16 freePort()
{
    // Asks the system for any free loopback port. The listener closes when probe goes out of
    // scope, so nginx can bind the returned port, or gets 0 if listening failed.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
} // namespace

class TestVideoNginx : public QObject
{
    Q_OBJECT
private:
    // Holds the served tree, the logs and the configuration. Every data row's download folder is
    // made under it too, so all of it is removed with the test object.
    QTemporaryDir m_dir;
    QProcess m_nginx;
    quint16 m_port = 0;
    // The bytes written as the lesson, kept so the finished download can be compared byte for
    // byte.
    QByteArray m_body;

    bool startNginx()
    {
        const QString root = m_dir.path();
        for (const char *sub : {"www/lessons", "logs", "temp"})
            QDir().mkpath(root + "/" + sub);
        // A lesson-sized file of varied bytes.
        m_body.resize(3 * 1024 * 1024 + 123);
        // Fixed seed of a xorshift generator, so every run serves the same content.
        quint32 x = 2463534242u;
        for (int i = 0; i < m_body.size(); ++i) {
            // The three shifts must keep this order and amounts; together they make the next
            // 32-bit state, whose low byte fills one position.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            m_body[i] = char(x & 0xff);
        }
        QFile lesson(root + "/www/lessons/lesson-1.mp4");
        if (!lesson.open(QIODevice::WriteOnly) || lesson.write(m_body) != m_body.size())
            return false;
        lesson.close();
        m_port = freePort();
        // limit_rate 1m slows each response to about 1 MB/s, so the roughly 3 MB file takes
        // seconds and the test can stop it at 700000 and 1800000 bytes. The /nohead/ location
        // serves the same folder but closes any HEAD with 444.
        const QString conf = QStringLiteral(
            "daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/logs/nginx.pid;\n"
            "error_log %1/logs/error.log;\nevents { worker_connections 64; }\n"
            "http {\n  access_log %1/logs/access.log;\n  client_body_temp_path %1/temp;\n"
            "  proxy_temp_path %1/temp;\n  fastcgi_temp_path %1/temp;\n"
            "  types { video/mp4 mp4; }\n"
            "  server {\n    listen 127.0.0.1:%2;\n    root %1/www;\n    limit_rate 1m;\n"
            "    location /nohead/ {\n      alias %1/www/lessons/;\n"
            "      if ($request_method = HEAD) { return 444; }\n    }\n  }\n}\n")
                                 .arg(root)
                                 .arg(m_port);
        QFile file(root + "/nginx.conf");
        if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0)
            return false;
        file.close();
        // nginx's own output goes straight to the test's console, so a start failure is visible
        // there.
        m_nginx.setProcessChannelMode(QProcess::ForwardedChannels);
        // -p sets the prefix, so relative paths resolve inside the temporary folder rather than in
        // system directories.
        m_nginx.start(nginxBinary(), {"-p", root, "-c", root + "/nginx.conf"});
        if (!m_nginx.waitForStarted(5000))
            return false;
        // Ready when the port answers. The outside server tells nothing when it listens: its
        // port is asked again after a pause, on purpose (with a margin for a busy machine).
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(200))
                return true;
            // A process that exited, for example on a configuration error, ends the wait at once
            // instead of after 30 s.
            if (m_nginx.state() != QProcess::Running)
                return false;
            QTest::qWait(50);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        if (nginxBinary().isEmpty())
            QSKIP("nginx is not installed (tools/install-deps.sh installs it)");
        QVERIFY(m_dir.isValid());
        QVERIFY2(startNginx(), "nginx did not start");
    }

    void cleanupTestCase()
    {
        // terminate asks nginx to stop; kill is used only if it is still running after 5 s.
        if (m_nginx.state() != QProcess::NotRunning) {
            m_nginx.terminate();
            if (!m_nginx.waitForFinished(5000)) {
                m_nginx.kill();
                m_nginx.waitForFinished(2000);
            }
        }
    }

    void interruptedDownloadResumesByteIdentical_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("files as served") << "/lessons/lesson-1.mp4";
        QTest::newRow("HEAD dropped unanswered") << "/nohead/lesson-1.mp4";
    }
    void interruptedDownloadResumesByteIdentical()
    {
        QFETCH(QString, path);
        const QString url = QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
        // Each data row gets its own folder (named by its tag), so a .part file from one row is
        // never resumed by the other.
        const QString folder = m_dir.path() + QStringLiteral("/VideoData/") + QString::fromLatin1(QTest::currentDataTag());
        LessonDownloader d;
        qlonglong received = 0;
        QString finished;
        QString failure;
        connect(&d, &LessonDownloader::sendUpdateDataProgress, this,
                [&](qlonglong current, qlonglong, qlonglong offset) { received = offset + current; });
        connect(&d, &LessonDownloader::sendDownloadFinished, this, [&](const QString &path) { finished = path; });
        connect(&d, &LessonDownloader::sendDownloadFailed, this, [&](const QString &m) { failure = m; });
        connect(&d, &LessonDownloader::sendNetworkError, this,
                [&](QNetworkReply::NetworkError e) { failure = QString::number(int(e)); });

        // Interrupted twice, then left to finish.
        for (const qlonglong stopAt : {700000LL, 1800000LL}) {
            QCOMPARE(d.downloadFile(url, folder), 0);
            QTRY_VERIFY_WITH_TIMEOUT(received >= stopAt || !failure.isEmpty(), 20000);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            d.stopDownload();
            QVERIFY(finished.isEmpty());
            // The stopped attempt must leave at least stopAt bytes in the .part file, and still
            // less than the whole lesson, to be resumed later.
            const qint64 kept = QFileInfo(folder + "/lesson-1.mp4.part").size();
            QVERIFY(kept >= stopAt && kept < m_body.size());
            QVERIFY(!QFileInfo::exists(folder + "/lesson-1.mp4"));
        }
        QCOMPARE(d.downloadFile(url, folder), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failure.isEmpty(), 30000);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(finished, folder + "/lesson-1.mp4");
        QFile result(finished);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QVERIFY(result.readAll() == m_body);
        QVERIFY(!QFileInfo::exists(folder + "/lesson-1.mp4.part"));

        // nginx answered the resumed requests with partial content; nothing asked for the length.
        QFile log(m_dir.path() + "/logs/access.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        // Only the second and third requests start past byte 0, so exactly two GETs for this path
        // are answered 206. Both rows write to the same log, but each counts its own path.
        QCOMPARE(lines.count("\"GET " + path.toLatin1() + " HTTP/1.1\" 206"), 2);
        QCOMPARE(lines.count("\"HEAD " + path.toLatin1()), 0);
    }
};

QTEST_MAIN(TestVideoNginx)
#include "tst_videonginx.moc"
