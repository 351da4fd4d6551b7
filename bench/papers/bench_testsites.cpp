// Times, on a bank whose knowledge tree holds 20,000 points (10 topics × 10 chapters × 10 sections
// × 20 points, a third of the points with one tag, a third with two), through the real test-site
// page, offscreen:
//  1. from the click on the tree tab until every row of the tree is made and painted, and until
//     the first topic is on screen;
//  2. the longest gap between two turns of the GUI thread's event loop meanwhile;
//  3. the page's two reads alone (every kTree row, every kTags row).
// The first page meets the bank just opened (its pages not yet in the cache): the maximum.
// Usage: bench_testsites [--bank DIR] [--repeats N]
// GUI-thread stalls can also be taken with the gui-stall probe (see bench/papers/README.md).

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <cstdio>

#include "core/BackgroundFree.h"
#include "core/SlicedWork.h"
#include "BenchCommon.h"
#include "core/SqliteClass.h"
#include "papers/ReadTestSitesUi.h"
#include "widgets/PushButton.h"

namespace {
QTextStream out(stdout);
using BenchCommon::figures;
using BenchCommon::line;

constexpr int kTopics = 10, kChapters = 10, kSections = 10, kPoints = 20;

// Replaces the bank's knowledge tree by the large one unless it is there already; 1 when written.
int largeTree()
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    QVector<KnowledgeNode> rows;
    db->getKnowledgeTree(rows);
    const int present = rows.size();
    const int wanted = kTopics * (1 + kChapters * (1 + kSections * (1 + kPoints)));
    if (present == wanted)
        return 0;
    out << "writing the knowledge tree (" << wanted << " rows) ...\n";
    out.flush();
    if (!db->beginTransaction())
        return -1;
    bool ok = db->execSql(QStringLiteral("delete from kTree")) == 0 && db->execSql(QStringLiteral("delete from kTags")) == 0;
    const QString node = QStringLiteral("insert into kTree (treeId, faId, name, con, descript) values (?, ?, ?, ?, ?)");
    const QString tag = QStringLiteral("insert into kTags (tId, treeId, tagName) values (?, ?, ?)");
    // A point's text as long as a real one (about 300 characters).
    const QString text = QStringLiteral("阴阳学说认为，世界是物质性的整体，宇宙间一切事物都包含着阴阳相互对立的两个方面。").repeated(8);
    int id = 0, tId = 0;
    for (int t = 0; t < kTopics && ok; ++t) {
        const int topic = ++id;
        ok = db->execSql(node, {topic, 0, QStringLiteral("第%1篇 中医基础理论").arg(t + 1), QString(), QString()}) == 0;
        for (int c = 0; c < kChapters && ok; ++c) {
            const int chapter = ++id;
            ok = db->execSql(node, {chapter, topic, QStringLiteral("第%1章 阴阳学说").arg(c + 1), QString(), QString()}) == 0;
            for (int s = 0; s < kSections && ok; ++s) {
                const int section = ++id;
                ok = db->execSql(node, {section, chapter, QStringLiteral("第%1节 阴阳的概念").arg(s + 1), QString(), QString()}) == 0;
                for (int p = 0; p < kPoints && ok; ++p) {
                    const int point = ++id;
                    ok = db->execSql(node, {point, section, QStringLiteral("考点%1 阴阳的对立制约").arg(point), text,
                                            QStringLiteral("每年必考")}) == 0;
                    for (int k = 0; k < point % 3 && ok; ++k)
                        ok = db->execSql(tag, {++tId, point, QStringLiteral("阴阳标签%1").arg(tId)}) == 0;
                }
            }
        }
    }
    if (!ok) {
        out << "cannot write the tree: " << db->lastErrorText() << "\n";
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchCommon::initProgram();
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

    QVector<double> complete, firstTopic, stalls, opened, deleted, deletedAll, deleteStalls;
    int points = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer made;
        made.start();
        auto *page = new ReadTestSitesUi;
        page->setSkinColor(QStringLiteral("95,182,2,255"));
        page->resize(1000, 600);
        page->show();
        QCoreApplication::processEvents();
        opened << made.nsecsElapsed() / 1e6;
        QTreeWidget *tree = page->tree();
        BenchCommon::StallProbe probe;
        QElapsedTimer clock;
        double first = -1;
        probe.start();
        clock.start();
        page->tabButton(1)->click();
        while (page->isTreeLoading()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (first < 0 && tree->topLevelItemCount() > 1) {
                tree->repaint();
                first = clock.nsecsElapsed() / 1e6;
            }
        }
        tree->repaint();
        complete << clock.nsecsElapsed() / 1e6;
        firstTopic << (first < 0 ? complete.last() : first);
        stalls << probe.stop();
        points = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            points += (*it)->data(0, 256).isValid() ? 1 : 0;
        // The page goes at once; its rows are deleted in slices afterwards.
        probe.start();
        phase("deleting the page with the whole tree");
        made.restart();
        delete page;
        deleted << made.nsecsElapsed() / 1e6;
        while (!SlicedWork::isIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        deletedAll << made.nsecsElapsed() / 1e6;
        phase("last row of the tree deleted");
        deleteStalls << probe.stop();
        BackgroundFree::waitForIdle();
        QCoreApplication::processEvents();
    }
    // The two reads alone, on the GUI thread here (the page makes them on a thread of its own).
    QVector<double> treeRead, tagsRead;
    for (int r = 0; r < repeats; ++r) {
        QVector<KnowledgeNode> nodes;
        QVector<KnowledgeTag> tags;
        QElapsedTimer clock;
        clock.start();
        SqliteClass::getSqliteClass()->getKnowledgeTree(nodes);
        treeRead << clock.nsecsElapsed() / 1e6;
        clock.restart();
        SqliteClass::getSqliteClass()->getAllKnowledgeTags(tags);
        tagsRead << clock.nsecsElapsed() / 1e6;
    }

    out << points << " knowledge points in the tree, " << repeats << " pages\n";
    out << line(QStringLiteral("click on the tab to the whole tree made and painted"), figures(complete));
    out << line(QStringLiteral("click on the tab to the first topic on screen"), figures(firstTopic));
    out << line(QStringLiteral("longest GUI-thread stretch while it loads"), figures(stalls));
    out << line(QStringLiteral("page made and shown (about tab)"), figures(opened));
    out << line(QStringLiteral("page with the whole tree deleted (the delete itself)"), figures(deleted));
    out << line(QStringLiteral("page with the whole tree deleted, until its last row is gone"), figures(deletedAll));
    out << line(QStringLiteral("longest GUI-thread stretch from the delete to the last row gone"), figures(deleteStalls));
    out << line(QStringLiteral("read of every kTree row"), figures(treeRead));
    out << line(QStringLiteral("read of every kTags row"), figures(tagsRead));
    out.flush();
    SqliteClass::getSqliteClass()->closeDatabase();
    return 0;
}
