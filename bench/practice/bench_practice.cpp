// Times, on the large synthetic bank and through the real pages, offscreen:
//  1. the chapter list: a click on a chapter with 40 sections in the chapter tree, until the
//     section cells (names, counts, rings) are painted;
//  2. chapter practice: a click on "下一页" / "上一页" with 50 questions per page, until the
//     first cells of the new page are on screen and until all 50 display cells are built,
//     laid out and painted, and the longest time the GUI thread stays away from its event
//     loop during a turn (what a click or keystroke meanwhile waits at most); the same with 5
//     questions per page for comparison.
// Usage: bench_practice [--bank DIR] [--repeats N]

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>


#include "BenchCommon.h"
#include "GuiStretch.h"
#include "practice/DelegateCellModel.h"
#include "practice/ExamQuestionsWidget.h"
#include "practice/NavModel.h"
#include "practice/NavView.h"
#include "core/PublicData.h"
#include "core/Records.h"
#include "practice/ChapterPracticePage.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"
#include "widgets/Theme.h"

namespace {
QTextStream out(stdout);
const QString kSkin = QStringLiteral("95,182,2,255");
const int kFortyId = 90000;

using BenchCommon::figures;
using BenchCommon::line;

int scalar(const QString &statement, const QVariantList &values = {})
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    BankResult<BankStatement> q = db->run(statement, values);
    if (!q || !q->next())
        return -1;
    return q->value(0).toInt();
}

// Notes the time of the first paint of the page's question list once armed.
class PaintWatch : public QObject
{
public:
    QElapsedTimer *clock = nullptr;
    ChapterPracticePage *page = nullptr;
    int awaitedFirst = -1;
    double at = -1;
    int paints = 0;
    QObject *contents = nullptr;
    int resizes = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == contents)
            ++paints;
        if (event->type() == QEvent::Resize && contents && watched->parent() == contents)
            ++resizes;
        if (event->type() == QEvent::Paint && watched == contents && at < 0 && page->firstNumber() == awaitedFirst
            && !page->cells().isEmpty())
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

// Runs the event loop until the page is built and nothing is left to do (layout, paint).
void waitForPage(ChapterPracticePage &page)
{
    bool worked = true;
    while (page.isLoading() || worked)
        worked = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 25);
    QTemporaryDir temp;
    const QString folder = BenchCommon::programFolder(args, temp.path());
    // The program folder: Config.ini with 50 questions per page.
    BenchCommon::writeConfig("questionCellCount=50\n");
    // A chapter with 40 sections: 40 of the synthetic sections move under it.
    const auto fortySections = [](BankBuilder &builder) {
        return builder.exec(QStringLiteral("insert into tCate (cateId, cateName, faId, ord, choose) values (?, ?, 1, 99, '0')"),
                            {kFortyId, QStringLiteral("第四十章 四十节")})
            && builder.exec(QStringLiteral("update tCate set faId = ? where cateId in (select cateId from tCate where "
                                           "cateId not in (select faId from tCate) and faId != 0 order by cateId limit 40)"),
                            {kFortyId});
    };
    if (!BenchCommon::openSyntheticBank(folder, BankBuilder::SyntheticSize(), fortySections))
        return 1;
    SqliteClass *db = SqliteClass::getSqliteClass();
    Theme::current().use(Theme::knownSkin(QStringLiteral("blue")));
    out << "Qt " << qVersion() << ", " << QThread::idealThreadCount() << " cores, " << repeats << " repeats\n";
    // How long the GUI thread stays away from its event loop (GuiStretch.h): the longest a
    // click or a keystroke waits before the program sees it, and the GUI thread's CPU time then.
    if (!GuiStretch::install())
        out << "(the event loop is not glib's: no GUI-thread stretches measured)\n";

    // 1. Chapter list.
    // Runs the event loop until the sections of the chosen chapter are in and painted.
    auto waitForSections = [](ExamQuestionsWidget &page) {
        bool worked = true;
        while (page.isLoading() || worked)
            worked = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
    };
    {
        // First opening: a new page shown, initData (the first chapter chosen), until its
        // sections are listed and painted; the longest GUI-thread stretch meanwhile.
        QVector<double> opened, stretches, stretchCpu;
        for (int i = 0; i <= repeats; ++i) {
            phase("chapter list: first opening");
            GuiStretch::restart();
            QElapsedTimer t;
            t.start();
            ExamQuestionsWidget page;
            Theme::current().useColor(kSkin);
            page.resize(1000, 700);
            page.show();
            page.initData();
            waitForSections(page);
            page.findChild<QListView *>(QStringLiteral("listView_cell"))->viewport()->repaint();
            const double ms = t.nsecsElapsed() / 1e6;
            const double longest = GuiStretch::longest().wallMs;
            const double longestCpu = GuiStretch::longest().mostCpuMs;
            phase("chapter list: first opening, sections painted");
            if (i > 0) { // the first one warms the caches
                opened << ms;
                stretches << longest;
                stretchCpu << longestCpu;
            } else {
                out << line(QStringLiteral("chapter list, first opening, cold (page made to sections painted)"),
                            figures({ms}));
                out << line(QStringLiteral("chapter list, first opening, cold, longest GUI-thread stretch"),
                            figures({longest}));
                out << line(QStringLiteral("  most CPU time of one stretch"), figures({longestCpu}));
            }
        }
        out << line(QStringLiteral("chapter list, first opening (page made to sections painted)"), figures(opened));
        out << line(QStringLiteral("chapter list, first opening, longest GUI-thread stretch"), figures(stretches));
        out << line(QStringLiteral("  most CPU time of one stretch"), figures(stretchCpu));
    }
    {
        ExamQuestionsWidget page;
        Theme::current().useColor(kSkin);
        page.resize(1000, 700);
        page.show();
        QCoreApplication::processEvents();
        QElapsedTimer opening;
        opening.start();
        page.initData();
        const double initMs = opening.nsecsElapsed() / 1e6;
        waitForSections(page);
        out << line(QStringLiteral("chapter list page, initData (asks for the first chapter's sections)"), figures({initMs}));
        NavModel *model = page.navModel();
        auto *tree = page.findChild<NavView *>(QStringLiteral("listView"));
        auto *cells = page.findChild<QListView *>(QStringLiteral("listView_cell"));
        int fortyRow = -1;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (NavModel::nodeAt(model->index(row))->id == kFortyId)
                fortyRow = row;
        }
        if (fortyRow < 0) {
            out << "no 40-section chapter in the tree\n";
            return 1;
        }
        auto click = [&](int row) {
            const QModelIndex index = model->index(row);
            tree->scrollTo(index);
            QCoreApplication::processEvents();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        };
        QVector<double> times, stretches, stretchCpu;
        for (int i = 0; i <= repeats; ++i) {
            click(1); // another chapter first, so every timed click loads the list afresh
            waitForSections(page);
            QElapsedTimer t;
            t.start();
            GuiStretch::restart();
            phase("chapter list: click on the 40-section chapter");
            click(fortyRow);
            waitForSections(page);
            cells->viewport()->repaint();
            const double ms = t.nsecsElapsed() / 1e6;
            if (i > 0) { // the first one warms the caches
                times << ms;
                stretches << GuiStretch::longest().wallMs;
                stretchCpu << GuiStretch::longest().mostCpuMs;
            }
        }
        out << "sections listed: " << page.sectionModel()->getCount() << " (" << page.chapterName() << ")\n";
        out << line(QStringLiteral("chapter list, 40 sections, click to cells painted"), figures(times));
        out << line(QStringLiteral("chapter list, 40 sections, longest GUI-thread stretch"), figures(stretches));
        out << line(QStringLiteral("  most CPU time of one stretch"), figures(stretchCpu));
    }

    // 2. Turning pages of 50 questions (and, for comparison, of 5).
    phase("set-up: the section with the most questions");
    const int leaf = scalar(QStringLiteral("select b.cateId from tCateList b, tQue a where a.cateListId = b.cateListId "
                                           "and a.IsDel != '1' group by b.cateId order by count(*) desc limit 1"));
    for (const int size : {50, 5}) {
        std::optional<ChapterRow> record = db->chapters().statistics(leaf).valueOr({});
        if (!record) {
            out << "no section to practise\n";
            return 1;
        }
        const int total = record->questions;
        record->answered = 0; // open at the first page
        // The first practice page of the process (the first with 50 per page): the page made
        // and shown, then its first page of questions asked for and built, each until the event
        // loop has nothing left to do, with the longest GUI-thread stretch and its CPU time.
        const bool firstOfProcess = size == 50;
        phase("practice page: made and shown");
        GuiStretch::restart();
        QElapsedTimer setUp;
        setUp.start();
        // Made and deleted later, as the module does with its pages.
        QPointer<ChapterPracticePage> round = new ChapterPracticePage;
        ChapterPracticePage &page = *round;
        Theme::current().useColor(kSkin);
        page.resize(1000, 700);
        page.show();
        bool worked = true;
        while (worked)
            worked = QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        const double madeMs = setUp.nsecsElapsed() / 1e6;
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        const GuiStretch::Stretch made = GuiStretch::longest();
        phase("practice page: first page asked for");
        GuiStretch::restart();
        setUp.restart();
        page.receiveQuestionConfigSlot(page.pictureName(), page.questionColour(), page.fontSize(), size, true);
        page.start(*record, SectionEntry::ChapterList, QStringLiteral("合成章节"));
        waitForPage(page);
        const double builtMs = setUp.nsecsElapsed() / 1e6;
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        const GuiStretch::Stretch built = GuiStretch::longest();
        phase("practice page: first page built");
        if (firstOfProcess) {
            out << QStringLiteral("first practice page of the process: made and shown %1 ms, longest GUI-thread "
                                  "stretch %2 ms (CPU %3 ms); first %4 questions asked for to built %5 ms, longest "
                                  "stretch %6 ms (CPU %7 ms) (target 50 ms)\n")
                       .arg(madeMs, 0, 'f', 1)
                       .arg(made.wallMs, 0, 'f', 1)
                       .arg(made.cpuMs, 0, 'f', 1)
                       .arg(size)
                       .arg(builtMs, 0, 'f', 1)
                       .arg(built.wallMs, 0, 'f', 1)
                       .arg(built.cpuMs, 0, 'f', 1);
        }
        auto *down = page.findChild<QPushButton *>(QStringLiteral("pushButton_down"));
        auto *up = page.findChild<QPushButton *>(QStringLiteral("pushButton_up"));
        QVector<double> next, previous, firstScreen, stretches, stretchCpu;
        int nextCells = 0, previousCells = 0;
        // One turn: the click, the first cells on screen (laid out and painted), then every
        // cell of the page built, laid out and painted.
        PaintWatch watch;
        watch.page = &page;
        // The question list's paints and its cells' resizes, through the application's filter.
        watch.contents = page.findChild<QWidget *>(QStringLiteral("scrollAreaWidgetContents"));
        qApp->installEventFilter(&watch);
        auto turn = [&](QPushButton *button, double *first, double *longest, double *longestCpu) {
            QElapsedTimer t;
            t.start();
            watch.clock = &t;
            watch.at = -1;
            watch.awaitedFirst = button == down ? page.lastNumber() + 1 : qMax(1, page.firstNumber() - size);
            GuiStretch::restart();
            phase(button == down ? "practice page: next page" : "practice page: previous page");
            QTest::mouseClick(button, Qt::LeftButton);
            waitForPage(page);
            phase("practice page: page built");
            *longest = GuiStretch::longest().wallMs;
            *longestCpu = GuiStretch::longest().mostCpuMs;
            *first = watch.at;
            return t.nsecsElapsed() / 1e6;
        };
        for (int i = 0; i <= repeats; ++i) {
            double first = 0, ignored = 0, longestNext = 0, longestPrevious = 0, cpuNext = 0, cpuPrevious = 0;
            const double forward = turn(down, &first, &longestNext, &cpuNext);
            nextCells = page.cells().size();
            const double backward = turn(up, &ignored, &longestPrevious, &cpuPrevious);
            previousCells = page.cells().size();
            if (i > 0) {
                next << forward;
                previous << backward;
                firstScreen << first;
                stretches << longestNext << longestPrevious;
                stretchCpu << cpuNext << cpuPrevious;
            }
        }
        out << "section " << leaf << " with " << total << " questions, " << size << " per page; next page " << nextCells
            << " cells, previous page " << previousCells << " cells\n";
        const QString pages = QStringLiteral("%1 per page: ").arg(size);
        out << line(pages + QStringLiteral("next page, click to its first cells on screen"), figures(firstScreen));
        out << line(pages + QStringLiteral("next page, click to all cells built"), figures(next));
        out << line(pages + QStringLiteral("previous page, click to all cells built"), figures(previous));
        out << line(pages + QStringLiteral("longest GUI-thread stretch per turn"), figures(stretches));
        out << line(pages + QStringLiteral("  most CPU time of one stretch per turn"), figures(stretchCpu));
        out << "over all turns: " << watch.paints << " paints of the question list, " << watch.resizes
            << " resizes of cells\n";
        qApp->removeEventFilter(&watch);
        // The page of this round goes as the module lets a page go (timed in 3. below).
        phase("leaving the page of the round: deleteLater");
        page.hide();
        page.deleteLater();
        while (round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (round)
                QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
        }
        phase("leaving the page of the round: gone");
    }

    // 3. Leaving a page of 50 questions: the module deletes it later (deleteLater); from then
    // until it is gone, the longest GUI-thread stretch and the time.
    {
        QVector<double> gone, stretches, stretchCpu;
        int cells = 0;
        for (int i = 0; i <= repeats; ++i) {
            std::optional<ChapterRow> record = db->chapters().statistics(leaf).valueOr({});
            if (!record)
                return 1;
            record->answered = 0;
            QPointer<ChapterPracticePage> page = new ChapterPracticePage;
            Theme::current().useColor(kSkin);
            page->resize(1000, 700);
            page->show();
            page->receiveQuestionConfigSlot(page->pictureName(), page->questionColour(), page->fontSize(), 50, true);
            page->start(*record, SectionEntry::ChapterList, QStringLiteral("合成章节"));
            waitForPage(*page);
            cells = page->cells().size();
            page->hide();
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            GuiStretch::restart();
            phase("leaving a 50-question page: deleteLater");
            page->deleteLater();
            // Outside exec() the deferred deletions are sent by hand, as the event loop would.
            while (page) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (page)
                    QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
            }
            const double ms = t.nsecsElapsed() / 1e6;
            phase("leaving a 50-question page: gone");
            if (i > 0) {
                gone << ms;
                stretches << GuiStretch::longest().wallMs;
                stretchCpu << GuiStretch::longest().mostCpuMs;
            }
        }
        out << "leaving a page of " << cells << " cells\n";
        out << line(QStringLiteral("50 per page: deleteLater to the page gone"), figures(gone));
        out << line(QStringLiteral("50 per page: longest GUI-thread stretch until the page is gone"), figures(stretches));
        out << line(QStringLiteral("  most CPU time of one stretch"), figures(stretchCpu));
    }
    out.flush();
    db->closeDatabase();
    return 0;
}
