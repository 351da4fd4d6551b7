// Times, on a bank whose knowledge tree holds 20,000 points (10 topics × 10 chapters × 10 sections
// × 20 points, a third of the points with one tag, a third with two), through the real test-site
// page, offscreen:
//  1. from the click on the tree tab until every row of the tree is made and painted, and until
//     the first topic is on screen;
//  2. the longest stretch of the GUI thread away from its event loop meanwhile, with its CPU
//     time (bench/common/GuiStretch.h);
//  3. the page's two reads alone (every kTree row, every kTags row).
// Its floor, run in turn with the page, round by round: the same two reads and the same rows
// made at once on the GUI thread into a plain tree widget of the page's size, painted.
// The first page meets the bank just opened (its pages not yet in the cache): the maximum.
// Usage: bench_testsites [--bank DIR] [--repeats N]
// GUI-thread stalls can also be taken with the gui-stall probe (see bench/papers/README.md).

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <cstdio>
#include <ctime>
#include <functional>

#include "core/BackgroundFree.h"
#include "core/SlicedWork.h"
#include "BenchCommon.h"
#include "GuiStretch.h"
#include "core/CatalogueStore.h"
#include "core/SqliteClass.h"
#include "papers/ReadTestSitesUi.h"
#include "widgets/PushButton.h"
#include "widgets/Theme.h"

namespace {
QTextStream out(stdout);
using BenchCommon::figures;
using BenchCommon::line;

constexpr int kTopics = 10, kChapters = 10, kSections = 10, kPoints = 20;

// Replaces the bank's knowledge tree by the large one unless it is there already; 1 when written.
int largeTree()
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    const int present = db->catalogue().knowledgeTree().valueOr({}).size();
    const int wanted = kTopics * (1 + kChapters * (1 + kSections * (1 + kPoints)));
    if (present == wanted)
        return 0;
    out << "writing the knowledge tree (" << wanted << " rows) ...\n";
    out.flush();
    if (!db->beginTransaction())
        return -1;
    QString failure;
    auto step = [&failure](const BankResult<> &done) {
        if (!done)
            failure = done.error();
        return done.ok();
    };
    bool ok = step(db->execSql(QStringLiteral("delete from kTree"))) && step(db->execSql(QStringLiteral("delete from kTags")));
    const QString node = QStringLiteral("insert into kTree (treeId, faId, name, con, descript) values (?, ?, ?, ?, ?)");
    const QString tag = QStringLiteral("insert into kTags (tId, treeId, tagName) values (?, ?, ?)");
    // A point's text as long as a real one (about 300 characters).
    const QString text = QStringLiteral("阴阳学说认为，世界是物质性的整体，宇宙间一切事物都包含着阴阳相互对立的两个方面。").repeated(8);
    int id = 0, tId = 0;
    for (int t = 0; t < kTopics && ok; ++t) {
        const int topic = ++id;
        ok = step(db->execSql(node, {topic, 0, QStringLiteral("第%1篇 中医基础理论").arg(t + 1), QString(), QString()}));
        for (int c = 0; c < kChapters && ok; ++c) {
            const int chapter = ++id;
            ok = step(db->execSql(node, {chapter, topic, QStringLiteral("第%1章 阴阳学说").arg(c + 1), QString(), QString()}));
            for (int s = 0; s < kSections && ok; ++s) {
                const int section = ++id;
                ok = step(db->execSql(node, {section, chapter, QStringLiteral("第%1节 阴阳的概念").arg(s + 1), QString(), QString()}));
                for (int p = 0; p < kPoints && ok; ++p) {
                    const int point = ++id;
                    ok = step(db->execSql(node, {point, section, QStringLiteral("考点%1 阴阳的对立制约").arg(point), text,
                                            QStringLiteral("每年必考")}));
                    for (int k = 0; k < point % 3 && ok; ++k)
                        ok = step(db->execSql(tag, {++tId, point, QStringLiteral("阴阳标签%1").arg(tId)}));
                }
            }
        }
    }
    if (!ok) {
        out << "cannot write the tree: " << failure << "\n";
        db->rollbackTransaction();
        return -1;
    }
    return db->commitTransaction() ? 1 : -1;
}
// Marks a phase on stderr with the time of the monotonic clock, so that the gui-stall probe's
// stretches (times from its t0_monotonic_ms) can be assigned to what the benchmark did.
void phase(const char *name)
{
    QElapsedTimer now;
    now.start();
    fprintf(stderr, "phase %.1f %s\n", now.msecsSinceReference() + 0.0, name);
}

// The floor: both reads, then every row made at once, in display order (each node under its
// parent, children in the order read), the points with their tags; painted. Milliseconds.
double floorTree(QTreeWidget &tree)
{
    QElapsedTimer clock;
    clock.start();
    const QVector<KnowledgeNode> nodes = SqliteClass::getSqliteClass()->catalogue().knowledgeTree().valueOr({});
    const QVector<KnowledgeTag> tags = SqliteClass::getSqliteClass()->catalogue().allKnowledgeTags().valueOr({});
    QHash<int, QVector<int>> children;
    for (int i = 0; i < nodes.size(); ++i)
        children[nodes.at(i).parentId].append(i);
    QHash<int, QStringList> tagsOf;
    for (const KnowledgeTag &tag : qAsConst(tags))
        tagsOf[tag.treeId].append(tag.tagName);
    QList<QTreeWidgetItem *> tops;
    std::function<void(QTreeWidgetItem *, int)> add = [&](QTreeWidgetItem *parent, int id) {
        for (int i : children.value(id)) {
            const KnowledgeNode &node = nodes.at(i);
            auto *item = parent ? new QTreeWidgetItem(parent, QStringList{node.name}) : new QTreeWidgetItem(QStringList{node.name});
            if (!parent)
                tops.append(item);
            if (!node.content.isEmpty())
                item->setData(0, 256, tagsOf.value(node.treeId));
            add(item, node.treeId);
        }
    };
    add(nullptr, 0);
    tree.addTopLevelItems(tops);
    tree.repaint();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    if (!GuiStretch::install())
        out << "(the event loop is not glib's: no GUI-thread stretches measured)\n";
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 7);
    QTemporaryDir temp;
    const QString folder = BenchCommon::programFolder(args, temp.path());
    BankBuilder::SyntheticSize size;
    size.questions = 2000;
    size.options = 8000;
    size.chapters = 60;
    size.journalRows = 100;
    if (!BenchCommon::openSyntheticBank(folder, size))
        return 1;
    const int written = largeTree();
    if (written < 0)
        return 1;
    if (written == 1) { // timed as a user meets it: the bank opened afresh
        SqliteClass::getSqliteClass()->closeDatabase();
        if (!BenchCommon::openSyntheticBank(folder, size))
            return 1;
    }

    QVector<double> complete, firstTopic, stalls, stallCpus, opened, deleted, deletedAll, deleteStalls, floors, ratios;
    // The GUI thread's CPU time for the page's constructor (the first opening of 考点 makes it in
    // one turn of the event loop) and for its first show.
    QVector<double> madeCpu, shownCpu;
    const auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    };
    QTreeWidget floorView;
    floorView.setHeaderHidden(true);
    floorView.resize(1000, 600);
    floorView.show();
    int points = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer made;
        made.start();
        const double cpu0 = threadCpuMs();
        auto *page = new ReadTestSitesUi;
        madeCpu << threadCpuMs() - cpu0;
        Theme::current().useColor(QStringLiteral("95,182,2,255"));
        page->resize(1000, 600);
        const double cpu1 = threadCpuMs();
        page->show();
        QCoreApplication::processEvents();
        shownCpu << threadCpuMs() - cpu1;
        opened << made.nsecsElapsed() / 1e6;
        QTreeWidget *tree = page->tree();
        QElapsedTimer clock;
        double first = -1;
        phase("tree tab");
        GuiStretch::restart();
        clock.start();
        page->tabButton(1)->click();
        // One turn of the event loop at a time, waiting for events as the program's own loop
        // does (the time-limited processEvents would keep the GUI thread spinning).
        while (page->isTreeLoading()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (first < 0 && tree->topLevelItemCount() > 1) {
                tree->repaint();
                first = clock.nsecsElapsed() / 1e6;
            }
        }
        tree->repaint();
        complete << clock.nsecsElapsed() / 1e6;
        firstTopic << (first < 0 ? complete.last() : first);
        QCoreApplication::processEvents();
        stalls << GuiStretch::longest().wallMs;
        stallCpus << GuiStretch::longest().cpuMs;
        points = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            points += (*it)->data(0, 256).isValid() ? 1 : 0;
        // The page goes at once; its rows are deleted in slices afterwards.
        phase("deleting the page with the whole tree");
        GuiStretch::restart();
        made.restart();
        delete page;
        deleted << made.nsecsElapsed() / 1e6;
        while (!SlicedWork::isIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        deletedAll << made.nsecsElapsed() / 1e6;
        QCoreApplication::processEvents();
        phase("last row of the tree deleted");
        deleteStalls << GuiStretch::longest().wallMs;
        BackgroundFree::waitForIdle();
        QCoreApplication::processEvents();

        // The floor, in turn with the page.
        phase("floor");
        floors << floorTree(floorView);
        ratios << complete.last() / floors.last();
        floorView.clear();
        QCoreApplication::processEvents();
    }
    // The two reads alone, on the GUI thread here (the page makes them on a thread of its own).
    QVector<double> treeRead, tagsRead;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer clock;
        clock.start();
        if (!SqliteClass::getSqliteClass()->catalogue().knowledgeTree())
            out << "the knowledge tree could not be read\n";
        treeRead << clock.nsecsElapsed() / 1e6;
        clock.restart();
        if (!SqliteClass::getSqliteClass()->catalogue().allKnowledgeTags())
            out << "the knowledge tags could not be read\n";
        tagsRead << clock.nsecsElapsed() / 1e6;
    }

    out << points << " knowledge points in the tree, " << repeats << " pages\n";
    out << line(QStringLiteral("click on the tab to the whole tree made and painted"), figures(complete));
    out << line(QStringLiteral("click on the tab to the first topic on screen"), figures(firstTopic));
    out << line(QStringLiteral("longest GUI-thread stretch while it loads"), figures(stalls));
    out << line(QStringLiteral("  its CPU time"), figures(stallCpus));
    out << line(QStringLiteral("floor: both reads and every row made at once, painted"), figures(floors));
    {
        const BenchCommon::Figures r = figures(ratios);
        out << QStringLiteral("ratio page (click to the whole tree) / floor: median %1 (min %2, max %3), in turn\n")
                   .arg(r.median, 0, 'f', 2)
                   .arg(r.min, 0, 'f', 2)
                   .arg(r.max, 0, 'f', 2);
    }
    out << line(QStringLiteral("page made and shown (about tab)"), figures(opened));
    out << line(QStringLiteral("  CPU of its constructor"), figures(madeCpu));
    out << line(QStringLiteral("  CPU of its first show"), figures(shownCpu));
    out << line(QStringLiteral("page with the whole tree deleted (the delete itself)"), figures(deleted));
    out << line(QStringLiteral("page with the whole tree deleted, until its last row is gone"), figures(deletedAll));
    out << line(QStringLiteral("longest GUI-thread stretch from the delete to the last row gone"), figures(deleteStalls));
    out << line(QStringLiteral("read of every kTree row"), figures(treeRead));
    out << line(QStringLiteral("read of every kTags row"), figures(tagsRead));
    out.flush();
    SqliteClass::getSqliteClass()->closeDatabase();
    return 0;
}
