// Times, on a synthetic bank with about 2,000 leaf chapters of which 500 are stored as chosen,
// through the real simulated-exam set-up page, offscreen:
//  1. from the page's construction until it is usable (tree built and expanded, totals of the
//     chosen chapters counted, overlay gone), and the longest stretch in which the GUI thread
//     kept input waiting meanwhile;
//  2. a click on a leaf chapter (tick or untick, totals updated, choice handed to the page's
//     writer), until painted; clicks 100 ms apart.
// Usage: bench_examsetup [--bank DIR] [--repeats N]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "BenchCommon.h"
#include "core/SqliteClass.h"
#include "exam/SimulatedExamWidget.h"
#include "widgets/Theme.h"

namespace {
QTextStream out(stdout);
using BenchCommon::figures;
using BenchCommon::line;
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 5);
    QTemporaryDir temp;
    const QString folder = BenchCommon::programFolder(args, temp.path());
    BankBuilder::SyntheticSize size;
    size.chapters = 2240; // about 2,000 leaves under three levels
    if (!BenchCommon::openSyntheticBank(folder, size))
        return 1;
    SqliteClass *db = SqliteClass::getSqliteClass();
    const QString leaves = QStringLiteral("select cateId from tCate where cateId not in (select faId from tCate)");
    if (!db->execSql(QStringLiteral("update tCate set choose = '0'"))
        || !db->execSql(QStringLiteral("update tCate set choose = '1' where cateId in (%1 order by cateId limit 500)").arg(leaves)))
        return 1;

    QVector<double> usable, stalls, clicks;
    int leafCount = 0;
    for (int r = 0; r < repeats; ++r) {
        BenchCommon::StallProbe probe;
        QElapsedTimer clock;
        clock.start();
        probe.start();
        auto *page = new SimulatedExamWidget;
        Theme::current().useColor(QStringLiteral("95,182,2,255"));
        page->resize(800, 450);
        page->show();
        while (page->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        page->repaint();
        usable << clock.nsecsElapsed() / 1e6;
        stalls << probe.stop();

        auto *tree = page->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QList<QTreeWidgetItem *> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->childCount() == 0 && (*it)->parent() && (*it)->parent()->parent())
                items << *it;
        }
        leafCount = items.size();
        for (int i = 0; i < 40 && !items.isEmpty(); ++i) {
            QTreeWidgetItem *item = items.at((i * 97) % items.size());
            // Clicks a tenth of a second apart, as a quick user's; the event loop runs between.
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            clock.restart();
            emit tree->itemClicked(item, 0);
            page->repaint();
            clicks << clock.nsecsElapsed() / 1e6;
        }
        delete page;
        QCoreApplication::processEvents();
    }
    out << leafCount << " leaf chapters, 500 stored as chosen, " << repeats << " pages\n";
    out << line(QStringLiteral("construction to usable page"), figures(usable));
    out << line(QStringLiteral("longest GUI-thread stretch while it loads"), figures(stalls));
    out << line(QStringLiteral("click on a chapter (tick/untick, stored, painted)"), figures(clicks));
    out.flush();
    db->closeDatabase();
    return 0;
}
