// Synchronisation benchmark on the synthetic bank (50,000 questions) with 50,000 journal rows
// not yet uploaded, against the loopback test service:
//   1. import of a download of 10,000 rows (worker mode 0),
//   2. export of the 50,000 journal rows into the synchronisation document (worker mode 1),
//   3. one whole synchronisation through the dialog: download and import of 10,000 rows,
//      export and upload of 50,000 rows, the state stored.
// For each: wall time, the growth of the peak resident memory, and the longest stretch in
// which the GUI thread did not get to its event loop, with the GUI thread's CPU time in it
// (bench/common/GuiStretch.h). The whole synchronisation runs --repeats times (default 3), each
// on the bank as before the first, and the medians are printed. Each phase is marked on stderr
// ("phase <monotonic ms> <name>") for the gui-stall probe.
//
//   bench_sync [--bank DIR] [--repeats N]   (DIR keeps the generated bank between runs)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "BankBuilder.h"
#include "BenchCommon.h"
#include "GuiStretch.h"
#include "TestHttpServer.h"
#include "core/Account.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/SqliteClass.h"
#include "dataservices/DataSynchronizationDialog.h"
#include "dataservices/SyncWorker.h"
#include "dataservices/ReadAndWriteAddDataXML.h"
#include "platform/DesktopDefaults.h"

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

// Marks a phase on stderr with the time of the monotonic clock, so that the gui-stall probe's
// stretches (times from its t0_monotonic_ms) can be assigned to what the benchmark did.
void phase(const char *name)
{
    QElapsedTimer now;
    now.start();
    fprintf(stderr, "phase %.1f %s\n", now.msecsSinceReference() + 0.0, name);
}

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
    GuiStretch::Stretch stall;
};

void report(const QString &name, const Phase &p, const QString &extra = QString())
{
    out << qSetFieldWidth(44) << Qt::left << name << qSetFieldWidth(0)
        << QStringLiteral("%1 ms   peak +%2 MB   longest GUI-thread stretch %3 ms (CPU %4 ms), most CPU in one %5 ms %6")
               .arg(p.ms, 0, 'f', 0)
               .arg(p.peakGrowthMb, 0, 'f', 1)
               .arg(p.stall.wallMs, 0, 'f', 1)
               .arg(p.stall.cpuMs, 0, 'f', 1)
               .arg(p.stall.mostCpuMs, 0, 'f', 1)
               .arg(extra)
        << Qt::endl;
}

// Runs the worker in one step with the event loop going; the phase's figures.
Phase runWorker(SyncWorker &worker, SyncWorker::Step step, QString *document = nullptr)
{
    resetPeak();
    const double before = peakMb();
    QEventLoop loop;
    QObject::connect(&worker, &SyncWorker::sendThreadOver, &loop,
                     [&](const SyncWorker::Result &result) {
                         if (!result.ok())
                             out << "worker failed: " << worker.getMessage() << Qt::endl;
                         if (document)
                             *document = result.document;
                         loop.quit();
                     });
    QElapsedTimer t;
    GuiStretch::restart();
    t.start();
    worker.setStep(step);
    worker.start();
    loop.exec();
    worker.wait();
    Phase p;
    p.ms = t.nsecsElapsed() / 1e6;
    p.peakGrowthMb = peakMb() - before;
    p.stall = GuiStretch::longest();
    worker.disconnect(&loop);
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    // The X connection as studydesk makes it (no OpenGL integration): the first dialog of the
    // process makes its first native window.
    DesktopDefaults::skipGlIntegration();
    QApplication app(argc, argv);
    if (!GuiStretch::install())
        out << "(the event loop is not glib's: no GUI-thread stretches measured)" << Qt::endl;
    QString bankDir;
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 3);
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
    const SqliteClass::OpenResult opened = db->openDatabase(bankDir, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
    if (!opened) {
        out << "open: [Error:]" << opened.error << Qt::endl;
        return 1;
    }
    if (const BankResult<> indexed = db->buildMissingIndexes(); !indexed) {
        out << "indexes: [Error:]" << indexed.error() << Qt::endl;
        return 1;
    }
    const BankResult<> cleared = db->execSql(QStringLiteral("update sysConfig set value='[]' where key='sysDataSynchronization'"));
    if (!cleared) {
        out << "clear: " << cleared.error() << Qt::endl;
        return 1;
    }

    TestHttpServer server;
    server.start();
    PublicData *shared = PublicData::getPublicData();
    shared->setConfigValue(ConfigKeys::SyncHost, server.baseUrl());
    shared->subjectCode = QStringLiteral("ZYYS01");
    Account::current().setMachineId(QStringLiteral("bench"));
    shared->sysDataSynchronization.clear();

    const QByteArray download = downloadDocument(10000);
    out << "download document: " << download.size() / 1024 << " KB, 10,000 rows" << Qt::endl;

    // 1. import
    {
        phase("import");
        SyncWorker worker;
        worker.setReplyText(QString::fromUtf8(download));
        const Phase p = runWorker(worker, SyncWorker::Step::Import);
        report(QStringLiteral("import of 10,000 rows (worker)"), p);
    }
    // 2. export
    {
        phase("export");
        QVector<SyncTableData> tables(1);
        tables.first().tableName = QStringLiteral("tQueLog");
        SyncWorker worker;
        worker.setTableList(tables);
        QString document;
        const Phase p = runWorker(worker, SyncWorker::Step::Export, &document);
        report(QStringLiteral("export of %1 journal rows (worker)").arg(worker.tableList().constFirst().rows.size()), p,
               QStringLiteral("(document %1 KB)").arg(document.toUtf8().size() / 1024));
    }
    // 3. the whole synchronisation through the dialog, each time on the bank as before the
    // first (nothing imported or uploaded yet)
    server.route("GET", QStringLiteral("/getRec.php"), TestHttpServer::Reply::text(download));
    qint64 uploaded = 0;
    server.route("POST", QStringLiteral("/recInput.php"), [&uploaded](const TestHttpServer::Request &r) {
        uploaded = r.body.size();
        return TestHttpServer::Reply::json("{\"status\":\"Y\",\"sysTime\":\"2024-06-01 08:00:00\"}");
    });
    QVector<double> times, peaks, stretches, stretchCpus, mostCpus;
    for (int i = 0; i < repeats; ++i) {
        db->closeDatabase();
        QFile::remove(QDir(bankDir).filePath(QStringLiteral("DarezedAD.db")));
        QFile::copy(pristine, QDir(bankDir).filePath(QStringLiteral("DarezedAD.db")));
        if (!db->openDatabase(bankDir, SqliteClass::bankKey(), SqliteClass::BankAt::Folder)
            || !db->execSql(QStringLiteral("update sysConfig set value='[]' where key='sysDataSynchronization'"))) {
            out << "reopen failed" << Qt::endl;
            return 1;
        }
        shared->sysDataSynchronization.clear();
        QCoreApplication::processEvents();
        resetPeak();
        const double before = peakMb();
        QEventLoop loop;
        auto *dialog = new DataSynchronizationDialog;
        QObject::connect(dialog, &DataSynchronizationDialog::sendDataSychronizationType, &loop, &QEventLoop::quit);
        phase("dialog: show and start");
        GuiStretch::restart();
        QElapsedTimer t;
        t.start();
        dialog->show();
        dialog->setAutoStart(true);
        loop.exec();
        Phase p;
        p.ms = t.nsecsElapsed() / 1e6;
        p.peakGrowthMb = peakMb() - before;
        p.stall = GuiStretch::longest();
        phase("dialog: done");
        report(QStringLiteral("dialog: 10,000 down, 50,000 up, state stored"), p,
               QStringLiteral("(upload body %1 KB)").arg(uploaded / 1024));
        delete dialog;
        times << p.ms;
        peaks << p.peakGrowthMb;
        stretches << p.stall.wallMs;
        stretchCpus << p.stall.cpuMs;
        mostCpus << p.stall.mostCpuMs;
    }
    out << "whole synchronisation through the dialog, " << repeats << " runs:" << Qt::endl;
    out << BenchCommon::line(QStringLiteral("  time"), BenchCommon::figures(times));
    out << BenchCommon::line(QStringLiteral("  peak memory growth"), BenchCommon::figures(peaks), QStringLiteral("MB"));
    out << BenchCommon::line(QStringLiteral("  longest GUI-thread stretch"), BenchCommon::figures(stretches));
    out << BenchCommon::line(QStringLiteral("    its CPU time"), BenchCommon::figures(stretchCpus));
    out << BenchCommon::line(QStringLiteral("  most CPU time of one GUI-thread stretch (target 50 ms)"),
                             BenchCommon::figures(mostCpus));
    return 0;
}
