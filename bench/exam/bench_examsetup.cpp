// Times, on a synthetic bank with about 2,000 leaf chapters of which 500 are stored as chosen,
// through the real simulated-exam set-up page, offscreen:
//  1. from the page's construction until it is usable (tree built and expanded, totals of the
//     chosen chapters counted, overlay gone), and the longest stretch in which the GUI thread
//     kept input waiting meanwhile;
//  2. a click on a leaf chapter (tick or untick, totals updated, choice stored), until painted.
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

#include "BankBuilder.h"
#include "core/SqliteClass.h"
#include "exam/SimulatedExaminatinWidget.h"
#include "platform/DesktopDefaults.h"
#include "widgets/StudyResources.h"

namespace {
QTextStream out(stdout);

struct Figures {
    double median = 0, min = 0, max = 0;
};

Figures figures(QVector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.first(), times.last()};
}

QString line(const QString &what, const Figures &f)
{
    return QStringLiteral("%1: median %2 ms, min %3 ms, max %4 ms\n")
        .arg(what, -52)
        .arg(f.median, 0, 'f', 1)
        .arg(f.min, 0, 'f', 1)
        .arg(f.max, 0, 'f', 1);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    initStudyResources();
    DesktopDefaults::apply();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type != QtDebugMsg && !msg.contains(QLatin1String("QCssParser")) && !msg.contains(QLatin1String("propagateSizeHints")))
            fprintf(stderr, "%s\n", qPrintable(msg));
    });
    const QStringList args = app.arguments();
    const int bankArg = args.indexOf(QStringLiteral("--bank"));
    const int repeatArg = args.indexOf(QStringLiteral("--repeats"));
    const int repeats = repeatArg > 0 && repeatArg + 1 < args.size() ? qMax(1, args.at(repeatArg + 1).toInt()) : 5;
    QTemporaryDir temp;
    const QString folder = bankArg > 0 && bankArg + 1 < args.size() ? args.at(bankArg + 1) : temp.path();
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    const QString bank = folder + QStringLiteral("/bank");
    if (!QFile::exists(bank + QStringLiteral("/DarezedAD.db"))) {
        out << "building the synthetic bank in " << bank << " ...\n";
        out.flush();
        BankBuilder::SyntheticSize size;
        size.chapters = 2240; // about 2,000 leaves under three levels
        QString error;
        if (!BankBuilder::buildSynthetic(size, bank, SqliteClass::bankKey(), &error)) {
            out << "build failed: " << error << "\n";
            return 1;
        }
    }
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (db->openDatabase(bank, SqliteClass::bankKey(), 0) != 2 || db->loadQuestionTypes() != 0) {
        out << "cannot open the bank: " << db->lastErrorText() << "\n";
        return 1;
    }
    const QString leaves = QStringLiteral("select cateId from tCate where cateId not in (select faId from tCate)");
    db->execSql(QStringLiteral("update tCate set choose = '0'"));
    db->execSql(QStringLiteral("update tCate set choose = '1' where cateId in (%1 order by cateId limit 500)").arg(leaves));

    QVector<double> usable, stalls, clicks;
    int leafCount = 0;
    for (int r = 0; r < repeats; ++r) {
        double longest = 0;
        QElapsedTimer gap;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed() / 1e6);
            gap.restart();
        });
        QElapsedTimer clock;
        clock.start();
        gap.start();
        probe.start();
        auto *page = new SimulatedExaminatinWidget;
        page->setSkinColor(QStringLiteral("95,182,2,255"));
        page->resize(800, 450);
        page->show();
        while (page->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        page->repaint();
        usable << clock.nsecsElapsed() / 1e6;
        probe.stop();
        stalls << longest;

        auto *tree = page->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
        QList<QTreeWidgetItem *> items;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->childCount() == 0 && (*it)->parent() && (*it)->parent()->parent())
                items << *it;
        }
        leafCount = items.size();
        for (int i = 0; i < 40 && !items.isEmpty(); ++i) {
            QTreeWidgetItem *item = items.at((i * 97) % items.size());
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
