// The lesson list of the video section (VideoFilesUi) on categories of 40, 100, 333, 3,333 and
// 10,000 lessons, in a page of the size the section gives it, shown on the platform it runs on:
//  1. opening a category: from the call the tree's click makes until its lessons are read and
//     the first screen of rows is painted; the longest stretch of the GUI thread meanwhile
//     (wall and CPU time, bench/common/GuiStretch.h) and the most CPU of any stretch;
//  2. on the largest category, the scroll bar drawn to its end (the last screen painted), and
//     then 200 steps of a page up, one per turn: the most CPU of one stretch;
//  3. on the largest category brought into sight whole (a page down per turn from its top to its
//     end), the page made wider and narrower again, 10 resizes, one per turn: the longest
//     stretch (wall and CPU) and the most CPU of one stretch.
// Each run opens the categories in a fresh page (a category read once is kept by its page).
// Usage: bench_lessonlist [--repeats R] [--bank DIR]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

#include "BenchCommon.h"
#include "GuiStretch.h"
#include "video/VideoFilesUi.h"
#include "video/VideoTableWidgetCell.h"
#include "widgets/Theme.h"

namespace {
QTextStream out(stdout);
using BenchCommon::figures;
using BenchCommon::line;

QElapsedTimer programClock;
const int kSizes[] = {40, 100, 333, 3333, 10000};

QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
}

void phase(const QString &what)
{
    out << "  [" << programClock.elapsed() << " ms] " << what << "\n";
    out.flush();
}

// Waits until the predicate holds, the event loop turning; false after two minutes.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A few turns of the event loop: what is shown is painted.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A row is in the page's screen.
bool rowsInSight(VideoFilesUi &page)
{
    auto *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    for (VideoTableWidgetCell *row : page.shownRows()) {
        if (row->isVisible() && QRect(row->mapTo(area->viewport(), QPoint(0, 0)), row->size()).intersects(area->viewport()->rect()))
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    programClock.start();
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 5);
    QTemporaryDir temporary;
    const QString folder = BenchCommon::programFolder(args, temporary.path());
    BenchCommon::writeConfig();
    BankBuilder::SyntheticSize size;
    size.questions = 1000;
    size.options = 4000;
    size.chapters = 30;
    size.journalRows = 100;
    const bool opened = BenchCommon::openSyntheticBank(folder, size, [](BankBuilder &b) {
        // The page opens its first category by itself: one lesson, not measured.
        const int opening = b.addVideoCategory(QStringLiteral("导学"));
        if (opening < 0 || b.addVideoLesson(opening, QStringLiteral("导学"), QString(), QString(), QStringLiteral("http://lessons.invalid/0.mp4")) < 0)
            return false;
        for (int lessons : kSizes) {
            const int category = b.addVideoCategory(QStringLiteral("%1讲").arg(lessons));
            if (category < 0)
                return false;
            for (int i = 1; i <= lessons; ++i) {
                if (b.addVideoLesson(category, QStringLiteral("第%1讲 中医基础理论").arg(i), QStringLiteral("张老师"),
                                     QStringLiteral("45分钟"), QStringLiteral("http://lessons.invalid/%1/%2.mp4").arg(lessons).arg(i)) < 0)
                    return false;
            }
        }
        return true;
    });
    if (!opened)
        return 1;
    Theme::current().use(Theme::knownSkin(QStringLiteral("blue")));
    if (!GuiStretch::install())
        out << "(the event loop is not glib's: no GUI-thread stretches measured)\n";
    out << "load " << load() << ", " << repeats << " runs, platform " << QGuiApplication::platformName() << "\n";

    const int categories = int(sizeof kSizes / sizeof kSizes[0]);
    QVector<QVector<double>> firstScreen(categories), wall(categories), cpu(categories), mostCpu(categories);
    QVector<double> endWall, endCpu, pagesMostCpu, stepCpu, resizeWall, resizeCpu, resizeMostCpu;
    for (int run = 0; run < repeats; ++run) {
        VideoFilesUi page;
        page.resize(825, 525);
        page.show();
        if (!waitFor([&] { return !page.isLoading() && page.categoryCount() >= categories + 1; })) {
            out << "the categories were not shown\n";
            return 1;
        }
        settle();
        // The benchmark's categories come last.
        const int firstOfOurs = page.categoryCount() - categories;
        for (int k = 0; k < categories; ++k) {
            const int c = (k + run) % categories; // another order each run
            settle();
            phase(QStringLiteral("opening the category of %1 lessons").arg(kSizes[c]));
            GuiStretch::restart();
            QElapsedTimer clock;
            clock.start();
            page.loadCategory(firstOfOurs + c);
            if (!waitFor([&] { return !page.isLoading() && page.lessonCount() == kSizes[c] && rowsInSight(page); })) {
                out << "the lessons were not shown\n";
                return 1;
            }
            page.repaint();
            firstScreen[c] << clock.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents(); // the last stretch ends here
            const GuiStretch::Stretch longest = GuiStretch::longest();
            wall[c] << longest.wallMs;
            cpu[c] << longest.cpuMs;
            mostCpu[c] << longest.mostCpuMs;
        }
        // The largest category: the scroll bar drawn to its end, then a page up per turn.
        page.loadCategory(firstOfOurs + categories - 1);
        settle();
        QScrollBar *bar = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"))->verticalScrollBar();
        phase(QStringLiteral("scroll bar to the end of %1 lessons").arg(kSizes[categories - 1]));
        GuiStretch::restart();
        const int before = page.shownRows().size();
        bar->setValue(bar->maximum());
        page.repaint();
        QCoreApplication::processEvents();
        endWall << GuiStretch::longest().wallMs;
        endCpu << GuiStretch::longest().mostCpuMs;
        if (run == 0)
            out << "  rows made: " << before << " before the scroll bar was drawn to its end, " << page.shownRows().size()
                << " after\n";
        settle();
        phase(QStringLiteral("200 pages up"));
        GuiStretch::restart();
        double stepMost = 0;
        for (int step = 0; step < 200; ++step) {
            const double cpu0 = GuiStretch::Detail::threadCpuMs();
            bar->setValue(bar->value() - bar->pageStep());
            const double cpu1 = GuiStretch::Detail::threadCpuMs();
            QCoreApplication::processEvents();
            stepMost = std::max(stepMost, cpu1 - cpu0);
            if (run == 0 && GuiStretch::Detail::threadCpuMs() - cpu0 > 40)
                out << "  step " << step << ": " << cpu1 - cpu0 << " ms in the scroll, " << GuiStretch::Detail::threadCpuMs() - cpu1 << " ms after\n";
        }
        stepCpu << stepMost;
        settle();
        pagesMostCpu << GuiStretch::longest().mostCpuMs;
        if (run == 0)
            out << "  rows made after 200 pages up: " << page.shownRows().size() << "\n";

        // Every lesson brought into sight, a page down per turn, then the page resized.
        phase(QStringLiteral("every lesson of %1 brought into sight").arg(kSizes[categories - 1]));
        bar->setValue(0);
        settle();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QCoreApplication::processEvents();
        }
        settle();
        if (run == 0)
            out << "  rows made after every lesson was in sight: " << page.shownRows().size() << "\n";
        phase(QStringLiteral("10 resizes at the end of %1 lessons").arg(kSizes[categories - 1]));
        GuiStretch::restart();
        for (int step = 0; step < 10; ++step) {
            page.resize(step % 2 == 0 ? 1025 : 825, 525);
            QCoreApplication::processEvents();
        }
        settle();
        resizeWall << GuiStretch::longest().wallMs;
        resizeCpu << GuiStretch::longest().cpuMs;
        resizeMostCpu << GuiStretch::longest().mostCpuMs;
    }

    for (int c = 0; c < categories; ++c) {
        out << kSizes[c] << " lessons:\n";
        out << line(QStringLiteral("  click to first screen painted"), figures(firstScreen[c]));
        out << line(QStringLiteral("  longest GUI-thread stretch, wall"), figures(wall[c]));
        out << line(QStringLiteral("  longest GUI-thread stretch, its CPU"), figures(cpu[c]));
        out << line(QStringLiteral("  most CPU of one stretch"), figures(mostCpu[c]));
    }
    out << kSizes[categories - 1] << " lessons, scroll bar to the end:\n";
    out << line(QStringLiteral("  longest stretch, wall"), figures(endWall));
    out << line(QStringLiteral("  most CPU of one stretch"), figures(endCpu));
    out << line(QStringLiteral("  200 pages up, most CPU of one stretch"), figures(pagesMostCpu));
    out << line(QStringLiteral("  200 pages up, most CPU of one step's scroll"), figures(stepCpu));
    out << kSizes[categories - 1] << " lessons, every one brought into sight, 10 resizes:\n";
    out << line(QStringLiteral("  longest stretch, wall"), figures(resizeWall));
    out << line(QStringLiteral("  longest stretch, its CPU"), figures(resizeCpu));
    out << line(QStringLiteral("  most CPU of one stretch"), figures(resizeMostCpu));
    out << "load " << load() << "\n";
    return 0;
}
