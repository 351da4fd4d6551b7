// The local video library panel with a folder of many files, in a host the size of the player
// window, shown on the platform the program runs on:
//  1. adding the folder: from addFolder until the scan has ended, every row is made and the
//     view has painted (the folder row expanded, as a user looking at it has it);
//  2. closing the panel (deleting it with every row);
//  3. reopening the saved list: a new panel from "config.xml" until every row is made and
//     painted, then closing that one too;
// and for each the longest gap between two turns of the GUI thread's event loop. Each phase
// prints its start (ms since the program started), so stretches the gui-stall probe reports
// can be assigned to it.
// Usage: bench_videolibrary [--files N] [--repeats R] [--keep DIR]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

#include "BenchCommon.h"
#include "video/VideoFilesModel.h"
#include "video/VideoFilesNavigationForm.h"

namespace {
QTextStream out(stdout);
using BenchCommon::figures;
using BenchCommon::line;

QElapsedTimer programClock;

int intArgument(const QStringList &args, const QString &name, int fallback)
{
    const int at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? qMax(1, args.at(at + 1).toInt()) : fallback;
}

void phase(const QString &what)
{
    out << "  [" << programClock.elapsed() << " ms] " << what << "\n";
    out.flush();
}

// Waits until the predicate holds, the event loop turning; false after a minute.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Lets the view paint what it has (a few turns of the event loop).
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

VideoFilesNavigationForm *newPanel(QWidget &host, const QString &list)
{
    auto *panel = new VideoFilesNavigationForm(&host);
    panel->setListFile(list);
    panel->resize(panel->width(), host.height());
    panel->move(host.width() - panel->width(), 0);
    panel->setHoverIn(true);
    panel->show();
    return panel;
}
} // namespace

int main(int argc, char **argv)
{
    programClock.start();
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    const QStringList args = app.arguments();
    const int files = intArgument(args, QStringLiteral("--files"), 1000);
    const int repeats = BenchCommon::repeats(args, 5);
    const int keepAt = args.indexOf(QStringLiteral("--keep"));
    QTemporaryDir temporary;
    const QString root = keepAt > 0 && keepAt + 1 < args.size() ? args.at(keepAt + 1) : temporary.path();
    const QString folder = root + QStringLiteral("/lessons");
    QDir().mkpath(folder);
    if (QDir(folder).entryList(QDir::Files).size() != files) {
        out << "writing " << files << " files ...\n";
        out.flush();
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + QLatin1Char('/') + name);
        for (int i = 0; i < files; ++i) {
            QFile f(folder + QStringLiteral("/第%1讲 中医基础理论.mp4").arg(i + 1, 5, 10, QLatin1Char('0')));
            if (!f.open(QIODevice::WriteOnly)) {
                out << "cannot write " << f.fileName() << "\n";
                return 1;
            }
        }
    }
    const QString list = root + QStringLiteral("/config.xml");

    QWidget host;
    host.resize(825, 525);
    host.show();
    settle();

    BenchCommon::StallProbe probe;
    QVector<double> addTimes, addGaps, closeTimes, reopenTimes, reopenGaps, closeGaps;
    out << files << " files, " << repeats << " runs, platform " << QGuiApplication::platformName() << "\n";
    QElapsedTimer t;
    // Deletes the panel and takes the time of that and the longest GUI-thread gap around it.
    const auto closePanel = [&](VideoFilesNavigationForm *panel, const QString &name) {
        phase(name);
        probe.start();
        t.start();
        delete panel;
        QCoreApplication::processEvents();
        closeTimes << t.nsecsElapsed() / 1e6;
        settle();
        closeGaps << probe.stop();
    };
    for (int run = 0; run < repeats; ++run) {
        QFile::remove(list);

        VideoFilesNavigationForm *panel = newPanel(host, list);
        panel->loadFilesTree();
        settle();
        phase(QStringLiteral("adding the folder"));
        probe.start();
        t.start();
        panel->addFolder(folder);
        panel->tree()->expand(panel->model()->index(0, 0));
        if (!waitFor([&] { return !panel->isScanning() && !panel->model()->isFilling() && panel->folders().size() == 1; })) {
            out << "the folder was not added\n";
            return 1;
        }
        QCoreApplication::processEvents();
        addTimes << t.nsecsElapsed() / 1e6;
        settle();
        addGaps << probe.stop();
        if (panel->model()->rowCount(panel->model()->index(0, 0)) != files) {
            out << "rows: " << panel->model()->rowCount(panel->model()->index(0, 0)) << " of " << files << "\n";
            return 1;
        }

        closePanel(panel, QStringLiteral("closing the panel"));

        phase(QStringLiteral("reopening the saved list"));
        probe.start();
        t.start();
        panel = newPanel(host, list);
        if (panel->loadFilesTree() != 0) {
            out << "the list was not read\n";
            return 1;
        }
        panel->tree()->expand(panel->model()->index(0, 0));
        if (!waitFor([&] { return !panel->model()->isFilling(); }))
            return 1;
        QCoreApplication::processEvents();
        reopenTimes << t.nsecsElapsed() / 1e6;
        settle();
        reopenGaps << probe.stop();
        if (panel->model()->rowCount(panel->model()->index(0, 0)) != files) {
            out << "rows after reopening: " << panel->model()->rowCount(panel->model()->index(0, 0)) << "\n";
            return 1;
        }
        closePanel(panel, QStringLiteral("closing the reopened panel"));
    }
    phase(QStringLiteral("done"));
    out << line(QStringLiteral("adding the folder, every row made"), figures(addTimes));
    out << line(QStringLiteral("  longest GUI-thread gap meanwhile"), figures(addGaps));
    out << line(QStringLiteral("reopening the saved list, every row made"), figures(reopenTimes));
    out << line(QStringLiteral("  longest GUI-thread gap meanwhile"), figures(reopenGaps));
    out << line(QStringLiteral("closing the panel"), figures(closeTimes));
    out << line(QStringLiteral("  longest GUI-thread gap meanwhile"), figures(closeGaps));
    return 0;
}
