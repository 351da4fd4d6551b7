// Installing a large subject package: a bank and an inner images archive of 5,000 pictures,
// about 200 MB in all. The install runs on PackageInstaller's thread while the GUI thread
// keeps a 1 ms timer; the longest gap between two ticks is the longest the GUI thread kept
// input waiting. The floor is QuaZip's whole-archive extraction of the same package (package,
// then images archive) on one thread, without checks, staging or bank proof, followed by one
// sync of the target's file system: the least an install that survives a power cut must do.
// Each timed step starts with nothing of its own or of the other's left unwritten (a sync
// before it), and the two alternate, the first of each run taking turns.
//
//   bench_unpack [--dir DIR] [--images N] [--size KB] [--runs N]

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <quazip/JlCompress.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "BankBuilder.h"
#include "ZipFixtures.h"
#include "core/SqliteClass.h"
#include "dataservices/SubjectPackage.h"

namespace {
bool addFileEntry(QuaZip &zip, const QString &name, const QString &path)
{
    QFile in(path);
    QuaZipFile out(&zip);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0, 0))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (out.write(chunk) != chunk.size())
            return false;
    }
    out.close();
    return out.getZipError() == 0;
}

// Writes package.zip into dir: DarezedAD.db and images.zip (pictures stored, as pictures do
// not compress).
bool makePackage(const QString &dir, int images, int sizeKb)
{
    const QString bankDir = dir + "/bank";
    BankBuilder::SyntheticSize size;
    size.questions = 5000;
    size.options = 20000;
    size.chapters = 60;
    size.journalRows = 100;
    size.images = 0;
    if (!BankBuilder::buildSynthetic(size, bankDir, SqliteClass::bankKey()))
        return false;
    QList<ZipFixtures::Entry> pictures;
    for (int i = 0; i < images; ++i)
        pictures << ZipFixtures::Entry{QStringLiteral("images/q%1.png").arg(i), ZipFixtures::noise(sizeKb * 1024, quint32(i)),
                                       false, true};
    if (!ZipFixtures::writeZip(dir + "/images.zip", pictures))
        return false;
    pictures.clear();
    QuaZip outer(dir + "/package.zip");
    if (!outer.open(QuaZip::mdCreate))
        return false;
    const bool ok = addFileEntry(outer, "DarezedAD.db", bankDir + "/DarezedAD.db")
        && addFileEntry(outer, "images.zip", dir + "/images.zip");
    outer.close();
    QFile::remove(dir + "/images.zip");
    QDir(bankDir).removeRecursively();
    return ok;
}

// Writes out what is waiting for the disk on dir's file system, so the next timed step does
// not pay for what the previous one (or the preparation) left.
void settle(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// CPU time of the whole process: the syncs wait for the disk (and for what other programs left
// unwritten on the same file system), which the wall time holds and this does not.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Run {
    qint64 ms = 0;
    double cpuMs = 0;
    qint64 longestStall = 0;
    bool ok = false;
};

struct FloorRun {
    qint64 ms = 0;
    double cpuMs = 0;
};

Run installOnce(const QString &dir)
{
    Run run;
    QFile::copy(dir + "/package.zip", dir + "/IniFilePath/package.zip");
    QDir(dir + "/data/installnew_BENCH").removeRecursively();
    settle(dir);
    PackageInstaller installer(dir + "/IniFilePath/package.zip", "data/installnew_BENCH", SqliteClass::bankKey());
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer tick;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        run.longestStall = std::max(run.longestStall, tick.restart());
    });
    QObject::connect(&installer, &PackageInstaller::sendInstalled, &loop, [&](bool ok, QString, QString detail) {
        run.ok = ok;
        if (!ok)
            std::fprintf(stderr, "install failed: %s\n", qPrintable(detail));
        loop.quit();
    });
    const double cpu0 = processCpuMs();
    clock.start();
    tick.start();
    timer.start();
    installer.start();
    loop.exec();
    run.ms = clock.elapsed();
    run.cpuMs = processCpuMs() - cpu0;
    timer.stop();
    return run;
}

FloorRun floorOnce(const QString &dir)
{
    const QString target = dir + "/floor";
    QDir(target).removeRecursively();
    settle(dir);
    FloorRun run;
    QElapsedTimer clock;
    const double cpu0 = processCpuMs();
    clock.start();
    JlCompress::extractDir(dir + "/package.zip", target);
    JlCompress::extractDir(target + "/images.zip", target);
    QFile::remove(target + "/images.zip");
    settle(target);
    run.ms = clock.elapsed();
    run.cpuMs = processCpuMs() - cpu0;
    QDir(target).removeRecursively();
    return run;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"dir", "Work folder (kept; the package is built once).", "dir"});
    parser.addOption({"images", "Pictures in the images archive.", "n", "5000"});
    parser.addOption({"size", "Size of one picture in KB.", "kb", "40"});
    parser.addOption({"runs", "Runs of each kind.", "n", "3"});
    parser.process(app);

    QTemporaryDir temp;
    // Absolute: the install runs with the work folder as the program folder.
    const QString dir = QDir(parser.isSet("dir") ? parser.value("dir") : temp.path()).absolutePath();
    QDir().mkpath(dir + "/IniFilePath");
    QDir::setCurrent(dir);
    if (!QFile::exists(dir + "/package.zip")) {
        QElapsedTimer build;
        build.start();
        if (!makePackage(dir, parser.value("images").toInt(), parser.value("size").toInt())) {
            std::fprintf(stderr, "could not build the package\n");
            return 1;
        }
        std::printf("package built in %lld ms\n", build.elapsed());
    }
    std::printf("package: %.1f MB, %d pictures\n", QFileInfo(dir + "/package.zip").size() / 1048576.0,
                parser.value("images").toInt());

    const int runs = parser.value("runs").toInt();
    QList<double> ratios, cpuRatios;
    bool allOk = true;
    for (int i = 0; i < runs; ++i) {
        Run run;
        FloorRun floor;
        if (i % 2 == 0) {
            run = installOnce(dir);
            floor = floorOnce(dir);
        } else {
            floor = floorOnce(dir);
            run = installOnce(dir);
        }
        allOk = allOk && run.ok;
        ratios << double(run.ms) / double(floor.ms);
        cpuRatios << run.cpuMs / floor.cpuMs;
        std::printf("run %d (%s first): install %lld ms (%s), CPU %.0f ms, longest GUI-thread stall %lld ms; floor (unzip "
                    "+ one sync) %lld ms, CPU %.0f ms; ratio %.2f, of the CPU %.2f\n",
                    i + 1, i % 2 == 0 ? "install" : "floor", run.ms, run.ok ? "ok" : "FAILED", run.cpuMs,
                    run.longestStall, floor.ms, floor.cpuMs, ratios.last(), cpuRatios.last());
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    if (!ratios.isEmpty())
        std::printf("median ratio %.2f, of the CPU %.2f (%lld runs; the install's CPU holds the GUI thread's 1 ms "
                    "timer)\n",
                    ratios.at(ratios.size() / 2), cpuRatios.at(cpuRatios.size() / 2), qint64(ratios.size()));
    QDir(dir + "/data").removeRecursively();
    return allOk ? 0 : 1;
}
