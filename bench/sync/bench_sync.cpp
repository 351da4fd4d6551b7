// Synchronisation benchmark on the synthetic bank (50,000 questions) with 50,000 journal rows
// not yet uploaded, against the loopback test service:
//   1. import of a download of 10,000 rows (worker mode 0),
//   2. export of the 50,000 journal rows into the synchronisation document (worker mode 1),
//   3. one whole synchronisation through the dialog: download and import of 10,000 rows,
//      export and upload of 50,000 rows, the state stored.
// For each: wall time, the growth of the peak resident memory, and the longest stretch in
// which the GUI thread did not get to its event loop (a 1 ms timer on the GUI thread).
//
//   bench_sync [--bank DIR]   (DIR keeps the generated bank between runs)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "BankBuilder.h"
#include "TestHttpServer.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "dataservices/DataSynchronizationThread.h"
#include "dataservices/ReadAndWriteAddDataXML.h"
#include "dataservices/ReadJsonAndWriteJson.h"

namespace {

QTextStream out(stdout);

// Peak resident set size of the process in MB.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Resets the peak so that each phase reports its own.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The longest gap between two ticks of a 1 ms timer on the GUI thread while it runs.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (m_last >= 0)
                m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs() const { return m_longest / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
};

QByteArray downloadDocument(int rows)
{
    // Rows newer than anything in the bank: every one is applied.
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n <Table Table_Name=\"tQueLog\">\n";
    for (int i = 1; i <= rows; ++i) {
        const int queId = 1 + (i * 7) % 50000;
        const bool answer = i % 3 == 0;
        doc += QStringLiteral("  <TableDataList id=\"%1\">\n   <queId>%2</queId>\n   <type>%3</type>\n"
                              "   <userStatus>%4</userStatus>\n   <userAnswer>%5</userAnswer>\n"
                              "   <userTimer>%6</userTimer>\n   <userNote>手机端笔记 %1 &amp; 记录</userNote>\n"
                              "   <userFav>%7</userFav>\n  </TableDataList>\n")
                   .arg(i)
                   .arg(queId)
                   .arg(answer ? QStringLiteral("001") : QStringLiteral("004"))
                   .arg(answer ? QStringLiteral("1") : QStringLiteral("0"))
                   .arg(answer ? QStringLiteral("A") : QString())
                   .arg(time)
                   .arg(i % 2)
                   .toUtf8();
    }
    doc += " </Table>\n</root>\n";
    return doc;
}

struct Phase {
    double ms = 0;
    double peakGrowthMb = 0;
    double stallMs = 0;
};

void report(const QString &name, const Phase &p, const QString &extra = QString())
{
    out << qSetFieldWidth(44) << Qt::left << name << qSetFieldWidth(0) << QStringLiteral("%1 ms   peak +%2 MB   longest GUI stall %3 ms %4")
                                                                             .arg(p.ms, 0, 'f', 0)
                                                                             .arg(p.peakGrowthMb, 0, 'f', 1)
                                                                             .arg(p.stallMs, 0, 'f', 1)
                                                                             .arg(extra)
        << Qt::endl;
}

// Runs the worker in one mode with the event loop going; the phase's figures.
Phase runWorker(DataSynchronizationThread &worker, int mode, QString *document = nullptr)
{
    resetPeak();
    const double before = peakMb();
    StallProbe probe;
    QEventLoop loop;
    QObject::connect(&worker, &DataSynchronizationThread::sendThreadOver, &loop,
                     [&](int ret, int, const QString &doc) {
                         if (ret < 0)
                             out << "worker failed: " << worker.getMessage() << Qt::endl;
                         if (document)
                             *document = doc;
                         loop.quit();
                     });
    QElapsedTimer t;
    t.start();
    worker.setMode(mode);
    worker.start();
    loop.exec();
    worker.wait();
    Phase p;
    p.ms = t.nsecsElapsed() / 1e6;
    p.peakGrowthMb = peakMb() - before;
    p.stallMs = probe.longestMs();
    worker.disconnect(&loop);
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString bankDir;
    const QStringList args = app.arguments();
    const int bankAt = args.indexOf(QStringLiteral("--bank"));
    QTemporaryDir temp;
    bankDir = bankAt > 0 && bankAt + 1 < args.size() ? args.at(bankAt + 1) : temp.path();
    QDir().mkpath(bankDir);
    QDir::setCurrent(bankDir);

    const QString pristine = QDir(bankDir).filePath(QStringLiteral("pristine.db"));
    if (!QFile::exists(pristine)) {
        out << "building the synthetic bank with 50,000 journal rows ..." << Qt::endl;
        BankBuilder::SyntheticSize size;
        size.journalRows = 50000;
        QString error;
        if (!BankBuilder::buildSynthetic(size, bankDir, SqliteClass::bankKey(), &error)) {
            out << "bank: " << error << Qt::endl;
            return 1;
        }
        QFile::copy(QDir(bankDir).filePath(QStringLiteral("DarezedAD.db")), pristine);
    }
    QFile::remove(QDir(bankDir).filePath(QStringLiteral("DarezedAD.db")));
    QFile::copy(pristine, QDir(bankDir).filePath(QStringLiteral("DarezedAD.db")));
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(bankDir, SqliteClass::bankKey(), 0) != 2) {
        out << "open: " << db->lastErrorText() << Qt::endl;
        return 1;
    }
    db->execSql(QStringLiteral("update sysConfig set value='[]' where key='sysDataSynchronization'"));

    TestHttpServer server;
    server.start();
    PublicData *shared = PublicData::getPublicData();
    shared->setConfigValue(ConfigKeys::SyncHost, server.baseUrl());
    shared->sysKeMu = QStringLiteral("ZYYS01");
    shared->macId = QStringLiteral("bench");
    shared->sysDataSynchronization.clear();

    const QByteArray download = downloadDocument(10000);
    out << "download document: " << download.size() / 1024 << " KB, 10,000 rows" << Qt::endl;

    // 1. import
    {
        DataSynchronizationThread worker;
        worker.setReplyText(QString::fromUtf8(download));
        const Phase p = runWorker(worker, 0);
        report(QStringLiteral("import of 10,000 rows (worker)"), p);
    }
    // 2. export
    {
        QList<SyncTableData *> tables{new SyncTableData};
        tables.first()->tableName = QStringLiteral("tQueLog");
        DataSynchronizationThread worker;
        worker.setTableList(tables);
        QString document;
        const Phase p = runWorker(worker, 1, &document);
        report(QStringLiteral("export of %1 journal rows (worker)").arg(tables.first()->rows.size()), p,
               QStringLiteral("(document %1 KB)").arg(document.toUtf8().size() / 1024));
        ReadJsonAndWriteJson::deleteTables(tables);
    }
    // 3. the whole synchronisation through the dialog
    {
        // The bank as before the import, nothing uploaded yet.
        db->closeDatabase();
        QFile::remove(QDir(bankDir).filePath(QStringLiteral("DarezedAD.db")));
        QFile::copy(pristine, QDir(bankDir).filePath(QStringLiteral("DarezedAD.db")));
        db->openDatabase(bankDir, SqliteClass::bankKey(), 0);
        server.route("GET", QStringLiteral("/getRec.php"), TestHttpServer::Reply::text(download));
        qint64 uploaded = 0;
        server.route("POST", QStringLiteral("/recInput.php"), [&uploaded](const TestHttpServer::Request &r) {
            uploaded = r.body.size();
            return TestHttpServer::Reply::json("{\"status\":\"Y\",\"sysTime\":\"2024-06-01 08:00:00\"}");
        });
        resetPeak();
        const double before = peakMb();
        StallProbe probe;
        QEventLoop loop;
        auto *dialog = new DataSynchronizationDialog;
        QObject::connect(dialog, &DataSynchronizationDialog::sendDataSychronizationType, &loop, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        dialog->show();
        dialog->setAutoStart(true);
        loop.exec();
        Phase p;
        p.ms = t.nsecsElapsed() / 1e6;
        p.peakGrowthMb = peakMb() - before;
        p.stallMs = probe.longestMs();
        report(QStringLiteral("dialog: 10,000 down, 50,000 up, state stored"), p,
               QStringLiteral("(upload body %1 KB)").arg(uploaded / 1024));
        delete dialog;
    }
    return 0;
}
