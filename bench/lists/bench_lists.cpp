// Times, on the large synthetic bank (50,000 questions, or --questions N in the same proportions)
// and through the real pages, offscreen:
//  1. the search page: a one-character search ("脾", a hit in nearly every question), from the
//     click on the search button to the first hits painted and to the last row listed;
//  2. review by period with 20,000 answered questions (two fifths of the bank): from initData (the page shown) to the
//     today view listed and painted;
// with the peak memory of each (VmHWM, reset before each run) and the longest stretch in which
// the GUI thread did not return to its event loop (with its CPU time). The page's search runs in
// turn with its floor, the data layer's search alone (every hit read and kept, as the page keeps
// them), round by round, each after the frees of the last search are done, and the ratio is
// printed.
// Usage: bench_lists [--bank DIR] [--repeats N] [--questions N]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QSqlQuery>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "BenchCommon.h"
#include "GuiStretch.h"
#include "core/BackgroundFree.h"
#include "bankhome/FindQuestionWidget.h"
#include "bankhome/SearchHitModel.h"
#include "cells/ScrollAreaCellForm.h"
#include "widgets/SearchLineEdit.h"
#include "core/DataDelivery.h"
#include "core/LocalZone.h"
#include "core/PublicData.h"
#include "core/QuestionStore.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "reports/NewKnowWidget.h"
#include "widgets/Theme.h"

namespace {
QTextStream out(stdout);
const QString kSkin = QStringLiteral("95,182,2,255");

using BenchCommon::figures;
using BenchCommon::line;

// Peak resident memory of the process in MB since the last reset.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &l : status.readAll().split('\n')) {
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// CPU time of the whole process and of the calling (GUI) thread, in ms: on a machine shared
// with other builds the wall times vary with the load, these much less.
double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double processCpuMs() { return cpuMs(CLOCK_PROCESS_CPUTIME_ID); }
double guiCpuMs() { return cpuMs(CLOCK_THREAD_CPUTIME_ID); }

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Notes when the result table is first painted with rows.
class PaintWatch : public QObject
{
public:
    QElapsedTimer *clock = nullptr;
    QAbstractItemModel *model = nullptr;
    double at = -1;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at < 0 && model->rowCount() > 0)
            at = clock->nsecsElapsed() / 1e6;
        return false;
    }
};


// Marks a phase on stderr with the time of the monotonic clock, so that the gui-stall probe's
// stretches (times from its t0_monotonic_ms) can be assigned to what the benchmark did.
void phase(const char *name)
{
    QElapsedTimer now;
    now.start();
    fprintf(stderr, "phase %.1f %s\n", now.msecsSinceReference() + 0.0, name);
}

// One turn of the event loop, waiting for an event when there is none (as the program's own
// loop does). The overload with a time limit drops WaitForMoreEvents and would keep the GUI
// thread spinning, taking a core from the bank reader's thread.
void spin()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LocalZone::pinForRun(); // as studydesk does at start
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    out.setCodec("UTF-8");
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 5);
    QTemporaryDir temp;
    const QString folder = BenchCommon::programFolder(args, temp.path());
    BenchCommon::writeConfig();
    // The bank: the default synthetic bank, or one of --questions N in its proportions (four
    // options per question, a chapter per 83 questions), as the scale benchmark builds them.
    BankBuilder::SyntheticSize size;
    const int sizeAt = args.indexOf(QStringLiteral("--questions"));
    if (sizeAt > 0 && sizeAt + 1 < args.size()) {
        size.questions = args.at(sizeAt + 1).toInt();
        size.options = 4 * size.questions;
        size.chapters = qMax(21, size.questions * 600 / 50000);
        size.journalRows = size.questions * 2 / 5;
    }
    const int answeredCount = size.questions * 2 / 5;
    if (!BenchCommon::openSyntheticBank(folder, size))
        return 1;
    SqliteClass *db = SqliteClass::getSqliteClass();
    Theme::current().use(Theme::knownSkin(QStringLiteral("blue")));
    out << "Qt " << qVersion() << ", " << QThread::idealThreadCount() << " cores, " << repeats << " repeats\n";
    if (!GuiStretch::install())
        out << "(the event loop is not glib's: no GUI-thread stretches measured)\n";

    // 1. One-character search: the page and its floor in turn, round by round.
    {
        FindQuestionWidget page;
        Theme::current().useColor(kSkin);
        page.resize(1000, 700);
        page.show();
        QCoreApplication::processEvents();
        auto *view = page.resultView();
        const QString keyword = QStringLiteral("脾");
        QVector<double> first, last, lastCpu, lastGuiCpu, peak, stall, stallCpu, mostCpu, clear, clearCpu;
        QVector<double> alone, aloneCpu, ratio, ratioCpu;
        int hits = 0;
        // Each side starts with the machine as the user's next search finds it after a pause:
        // no free of an earlier search still running.
        auto settle = [] {
            BackgroundFree::waitForIdle();
            QCoreApplication::processEvents();
        };
        for (int i = 0; i <= repeats; ++i) {
            // The page: from the click on the search button to the last row listed.
            QElapsedTimer clearClock;
            clearClock.start();
            const double clearCpu0 = guiCpuMs();
            phase("search: page switch");
            page.clearData(); // a page switch with the last search's rows listed
            const double clearMs = clearClock.nsecsElapsed() / 1e6, clearCpuMs = guiCpuMs() - clearCpu0;
            settle();
            QElapsedTimer clock;
            PaintWatch watch;
            watch.clock = &clock;
            watch.model = page.resultModel();
            view->viewport()->installEventFilter(&watch);
            page.searchBox()->setText(keyword);
            page.searchBox()->hidePopup();
            resetPeak();
            const double cpu0 = processCpuMs(), gui0 = guiCpuMs();
            GuiStretch::restart();
            clock.start();
            phase("search: click on the search button");
            page.on_btnSearch_clicked();
            while (page.isSearching())
                spin();
            view->viewport()->repaint();
            const double end = clock.nsecsElapsed() / 1e6;
            const double cpu = processCpuMs() - cpu0, guiCpu = guiCpuMs() - gui0;
            QCoreApplication::processEvents(); // the last stretch ends here
            const GuiStretch::Stretch longest = GuiStretch::longest();
            view->viewport()->removeEventFilter(&watch);
            hits = page.resultModel()->rowCount();
            const double pagePeak = peakMb();

            // The floor: the data layer's search alone, every hit read and kept as the page keeps
            // it (no page, no delivery); the hits are freed after the timing.
            settle();
            phase("search: the data layer alone");
            QElapsedTimer t;
            const double c0 = processCpuMs();
            t.start();
            BankResult<QVector<SearchHit>> found = db->questions().searchQuestions(keyword);
            const double aloneMs = t.nsecsElapsed() / 1e6, aloneCpuMs = processCpuMs() - c0;
            if (!found)
                out << "the search failed: " << found.error() << "\n";
            QVector<SearchHit> kept = found ? std::move(*found) : QVector<SearchHit>();
            if (kept.size() != hits)
                out << "the data layer found " << kept.size() << " hits, the page listed " << hits << "\n";
            BackgroundFree::destroy(std::move(kept));

            if (i == 0)
                continue; // the first round warms the caches
            clear << clearMs;
            clearCpu << clearCpuMs;
            first << watch.at;
            last << end;
            lastCpu << cpu;
            lastGuiCpu << guiCpu;
            peak << pagePeak;
            stall << longest.wallMs;
            stallCpu << longest.cpuMs;
            mostCpu << longest.mostCpuMs;
            alone << aloneMs;
            aloneCpu << aloneCpuMs;
            ratio << end / aloneMs;
            ratioCpu << cpu / aloneCpuMs;
        }
        // Clicks on hits with every hit listed: the question shown in the viewer (the first
        // click also opens the viewer beside the list).
        QVector<double> clicks, clickStalls, clickStallCpu;
        {
            page.clearData();
            page.on_btnSearch_clicked();
            while (page.isSearching())
                spin();
            QCoreApplication::processEvents();
            for (int i = 0; i <= 2 * repeats; ++i) {
                const QModelIndex index = page.resultModel()->index(i * 3, 1);
                GuiStretch::restart();
                QElapsedTimer t;
                t.start();
                view->setCurrentIndex(index);
                phase("search: click on a hit");
                QSignalSpy shown(&page, &FindQuestionWidget::hitShown);
                page.on_tableView_clicked(index);
                if (!shown.wait(10000))
                    out << "(a hit's question did not arrive)\n";
                view->viewport()->repaint();
                page.viewer()->repaint();
                const double ms = t.nsecsElapsed() / 1e6;
                QCoreApplication::processEvents(); // the last stretch ends here
                QCoreApplication::processEvents();
                if (i == 0)
                    out << line(QStringLiteral("  first click on a hit (viewer opens), to painted"), figures({ms}));
                else
                    clicks << ms;
                clickStalls << GuiStretch::longest().wallMs;
                clickStallCpu << GuiStretch::longest().mostCpuMs;
            }
            page.clearData();
            QCoreApplication::processEvents();
        }
        // A new search while the last one's hits are listed, and while its reading has ended but
        // most of its hits still wait to be listed: the click itself (old hits dropped).
        QVector<double> newSearch, newSearchQueued;
        for (int i = 0; i <= repeats; ++i) {
            page.on_btnSearch_clicked();
            while (page.isSearching())
                spin();
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            phase("search: new search, hits listed");
            page.on_btnSearch_clicked();
            const double listed = t.nsecsElapsed() / 1e6;
            while (page.isReading())
                QThread::msleep(1); // the search's work ends; its hits wait in the queue
            t.restart();
            phase("search: new search, hits queued");
            page.on_btnSearch_clicked();
            const double queued = t.nsecsElapsed() / 1e6;
            while (page.isSearching())
                spin();
            if (i > 0) {
                newSearch << listed;
                newSearchQueued << queued;
            }
        }
        out << QStringLiteral("search \"脾\": %1 hits, page and data layer in turn, %2 rounds\n").arg(hits).arg(repeats);
        out << line(QStringLiteral("  the data layer's search alone, hits kept (no page)"), figures(alone));
        out << line(QStringLiteral("    its CPU time"), figures(aloneCpu));
        out << line(QStringLiteral("  click to first hits painted"), figures(first));
        out << line(QStringLiteral("  click to last row listed"), figures(last));
        out << line(QStringLiteral("    CPU time of the process meanwhile"), figures(lastCpu));
        out << line(QStringLiteral("    CPU time of the GUI thread meanwhile"), figures(lastGuiCpu));
        out << line(QStringLiteral("  longest GUI-thread stretch"), figures(stall));
        out << line(QStringLiteral("    its CPU time"), figures(stallCpu));
        out << line(QStringLiteral("  most CPU time of one GUI-thread stretch"), figures(mostCpu));
        out << line(QStringLiteral("  click on a hit to the question shown and painted"), figures(clicks));
        out << line(QStringLiteral("  longest GUI-thread stretch of a click on a hit"), figures(clickStalls));
        out << line(QStringLiteral("    most CPU time of one stretch"), figures(clickStallCpu));
        out << line(QStringLiteral("  new search with all hits listed: the click"), figures(newSearch));
        out << line(QStringLiteral("  new search with the last one's hits queued: the click"),
                    figures(newSearchQueued));
        out << line(QStringLiteral("  peak memory (VmHWM)"), figures(peak), QStringLiteral("MB"));
        out << line(QStringLiteral("  page switch (clearData) with all hits listed"), figures(clear));
        out << line(QStringLiteral("    its CPU time"), figures(clearCpu));
        const BenchCommon::Figures r = figures(ratio), rc = figures(ratioCpu);
        out << QStringLiteral("  ratio page / data layer (click to last row listed / search alone), wall: median %1 "
                              "(min %2, max %3); ratio of medians %4 (target 1.5)\n")
                   .arg(r.median, 0, 'f', 2)
                   .arg(r.min, 0, 'f', 2)
                   .arg(r.max, 0, 'f', 2)
                   .arg(figures(last).median / figures(alone).median, 0, 'f', 2);
        out << QStringLiteral("  ratio page / data layer, CPU time of the process: median %1 (min %2, max %3)\n")
                   .arg(rc.median, 0, 'f', 2)
                   .arg(rc.min, 0, 'f', 2)
                   .arg(rc.max, 0, 'f', 2);
        page.clearData();
    }

    // 2. Review with two fifths of the questions answered (20,000 of 50,000), a tenth of them today.
    {
        const QDateTime now = QDateTime::currentDateTime();
        auto transaction = std::make_unique<SqlLock>(db); // held from begin to commit
        QString failure;
        auto step = [&failure](const BankResult<> &done) {
            if (!done)
                failure = done.error();
            return done.ok();
        };
        bool ok = step(db->beginTransaction());
        {
            ok = ok && step(db->execSql(QStringLiteral("update tQue set userStatus='0', userTime=''")));
        }
        QList<int> ids;
        {
            if (BankResult<BankStatement> q = db->run(QStringLiteral("select queId from tQue where IsDel != '1' order by queId limit ?"),
                                                      {answeredCount})) {
                while (q->next())
                    ids << q->value(0).toInt();
            }
        }
        for (int i = 0; ok && i < ids.size(); ++i) {
            const QDateTime t = now.addDays(-(i % 10 == 0 ? 0 : i % 60)).addSecs(-(i % 3600));
            ok = step(db->execSql(QStringLiteral("update tQue set userStatus=?, userTime=? where queId=?"),
                                  {i % 3 ? QStringLiteral("3") : QStringLiteral("2"),
                                   t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz")), ids.at(i)}));
        }
        ok = ok && step(db->commitTransaction());
        if (!ok || ids.size() < answeredCount) {
            out << "cannot mark " << answeredCount << " questions answered: " << failure << "\n";
            return 1;
        }
        transaction.reset();
        {
            DroppingDelivery nothing; // records dropped as they come
            QVector<double> times, cpus;
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer t;
                const double cpu0 = processCpuMs();
                t.start();
                const BankResult<int> listed = db->questions().loadRecordList(ListKind::Done, nothing);
                if (!listed)
                    out << "the list failed: " << listed.error() << "\n";
                times << t.nsecsElapsed() / 1e6;
                cpus << processCpuMs() - cpu0;
            }
            out << line(QStringLiteral("  the data layer's load alone (worker side, no page)"), figures(times));
            out << line(QStringLiteral("    its CPU time"), figures(cpus));
        }
        NewKnowWidget page;
        Theme::current().useColor(kSkin);
        page.resize(1000, 700);
        page.show();
        QCoreApplication::processEvents();
        QVector<double> today, todayCpu, todayGuiCpu, all, allStalls, allStallCpu, peak, stall, stallCpu, firstRecords,
            clear, clearCpu;
        int loaded = 0, shown = 0;
        for (int i = 0; i <= repeats; ++i) {
            QElapsedTimer clearClock;
            clearClock.start();
            const double clearCpu0 = guiCpuMs();
            phase("review: page switch");
            page.clearData(); // a page switch with all answered questions listed
            if (i > 0) {
                clear << clearClock.nsecsElapsed() / 1e6;
                clearCpu << guiCpuMs() - clearCpu0;
            }
            QCoreApplication::processEvents();
            resetPeak();
            GuiStretch::restart();
            QElapsedTimer clock;
            const double cpu0 = processCpuMs(), gui0 = guiCpuMs();
            clock.start();
            phase("review: initData");
            page.initData();
            double firstRecord = -1;
            while (page.isLoading()) {
                spin();
                if (firstRecord < 0 && page.loadedCount() > 0)
                    firstRecord = clock.nsecsElapsed() / 1e6;
            }
            firstRecords << firstRecord;
            page.table()->viewport()->repaint();
            const double ms = clock.nsecsElapsed() / 1e6;
            const double cpu = processCpuMs() - cpu0, guiCpu = guiCpuMs() - gui0;
            QCoreApplication::processEvents(); // the last stretch ends here
            QCoreApplication::processEvents();
            loaded = page.loadedCount();
            shown = page.shownCount();
            const double loadPeak = peakMb();
            const double loadStall = GuiStretch::longest().wallMs;
            const double loadStallCpu = GuiStretch::longest().mostCpuMs;
            QCoreApplication::processEvents();
            GuiStretch::restart();
            QElapsedTimer allClock;
            allClock.start();
            phase("review: click on 全部");
            page.periodButton(3)->click();
            page.table()->viewport()->repaint();
            const double allMs = allClock.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const double allStall = GuiStretch::longest().wallMs;
            const double allCpu = GuiStretch::longest().mostCpuMs;
            if (i == 0)
                continue;
            today << ms;
            todayCpu << cpu;
            todayGuiCpu << guiCpu;
            all << allMs;
            allStalls << allStall;
            allStallCpu << allCpu;
            peak << qMax(loadPeak, peakMb());
            stall << loadStall;
            stallCpu << loadStallCpu;
        }
        out << "review: " << loaded << " answered, " << shown << " today\n";
        out << line(QStringLiteral("  initData to the first record received"), figures(firstRecords));
        out << line(QStringLiteral("  initData to the today view painted"), figures(today));
        out << line(QStringLiteral("    CPU time of the process meanwhile"), figures(todayCpu));
        out << line(QStringLiteral("    CPU time of the GUI thread meanwhile"), figures(todayGuiCpu));
        out << line(QStringLiteral("  longest GUI-thread stretch during the load"), figures(stall));
        out << line(QStringLiteral("    most CPU time of one stretch"), figures(stallCpu));
        out << line(QStringLiteral("  click on \"全部\" to all rows painted"), figures(all));
        out << line(QStringLiteral("  longest GUI-thread stretch of the click on \"全部\""), figures(allStalls));
        out << line(QStringLiteral("    most CPU time of one stretch"), figures(allStallCpu));
        out << line(QStringLiteral("  page switch (clearData) with all listed"), figures(clear));
        out << line(QStringLiteral("    its CPU time"), figures(clearCpu));
        out << line(QStringLiteral("  peak memory (VmHWM)"), figures(peak), QStringLiteral("MB"));
    }
    return 0;
}
