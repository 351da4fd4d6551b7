// Times, offscreen, the learning report (学习报告) of the computer-based exam over a history of
// 100, 1,000 and 10,000 records (sizes taken in turn, round by round):
//  1. opening: a new page of the module's size shown, its kind chosen (setType) until every
//     record is listed and the first screen painted: the wall time, the longest stretch in which
//     the GUI thread did not return to its event loop (wall and CPU) and the most CPU time of one
//     stretch;
//  2. End on the list, then Return: the last record reached and opened, until its report is
//     shown: the same stretches;
//  3. the row widgets the page holds after each (what the history costs in objects).
// Usage: bench_learnreport [--bank DIR] [--repeats N] [--sizes 100,1000,10000]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextStream>
#include <QMap>

#include "BenchCommon.h"
#include "GuiStretch.h"
#include "core/Kinds.h"
#include "core/Records.h"
#include "core/SqliteClass.h"
#include "reports/LearnReportCell.h"
#include "reports/LearnReportWidget.h"
#include "widgets/Theme.h"

namespace {
QTextStream out(stdout);

// The history of the computer-based exam: count records, a minute apart, each with its own
// report; the others go.
bool storeRecords(int count)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    SqlLock lock(db);
    if (!db->run(QStringLiteral("delete from ConfigTable where V2='0'")))
        return false;
    return bool(db->run(QStringLiteral("insert into ConfigTable (Key,V1,V2,V3,V4,V5) "
                                       "with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                                       "select strftime('%Y%m%d%H%M%S',1700000000+i*60,'unixepoch')||'000', "
                                       "strftime('%Y-%m-%d %H:%M:%S',1700000000+i*60,'unixepoch'), '0', "
                                       "'<p>记录'||i||'</p>', '10/5/2', cast(i as text) from n"),
                        {count}));
}

// Waits in the event loop until the condition holds; false after a minute.
template <typename Condition>
bool waitFor(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// A few turns more: what the last event left (the paint of the first screen) is done.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

int rowWidgets(const LearnReportWidget *page)
{
    return page->findChildren<LearnReportCell *>().size();
}

struct Series {
    QVector<double> wall, stretch, stretchCpu, mostCpu;
    int rows = 0;
};

void add(Series &s, double wall)
{
    const GuiStretch::Stretch longest = GuiStretch::longest();
    s.wall << wall;
    s.stretch << longest.wallMs;
    s.stretchCpu << longest.cpuMs;
    s.mostCpu << longest.mostCpuMs;
}

void print(const QString &what, const Series &s)
{
    using BenchCommon::figures;
    using BenchCommon::line;
    out << line(what + QStringLiteral(", until done"), figures(s.wall));
    out << line(QStringLiteral("  longest GUI-thread stretch"), figures(s.stretch));
    out << line(QStringLiteral("    its CPU time"), figures(s.stretchCpu));
    out << line(QStringLiteral("  most CPU time of one stretch"), figures(s.mostCpu));
    out << QStringLiteral("  row widgets held after it: %1\n").arg(s.rows);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchCommon::initProgram();
    registerRecordMetaTypes();
    const QStringList args = app.arguments();
    const int repeats = BenchCommon::repeats(args, 5);
    QList<int> sizes{100, 1000, 10000};
    const int sizesAt = args.indexOf(QStringLiteral("--sizes"));
    if (sizesAt > 0 && sizesAt + 1 < args.size()) {
        sizes.clear();
        for (const QString &size : args.at(sizesAt + 1).split(QLatin1Char(',')))
            sizes << size.toInt();
    }
    QTemporaryDir temp;
    const QString folder = BenchCommon::programFolder(args, temp.path());
    BenchCommon::writeConfig();
    const QString bank = folder + QStringLiteral("/bank");
    if (!QFile::exists(bank + QStringLiteral("/DarezedAD.db"))) {
        BankBuilder builder(bank, SqliteClass::bankKey());
        if (!builder.create() || !builder.finish()) {
            out << "bank: " << builder.errorString() << "\n";
            return 1;
        }
    }
    SqliteClass *db = SqliteClass::getSqliteClass();
    if (!db->openDatabase(bank, SqliteClass::bankKey(), SqliteClass::BankAt::Folder) || !db->buildMissingIndexes()) {
        out << "cannot open the bank\n";
        return 1;
    }
    if (!GuiStretch::install())
        out << "(the event loop is not glib's: no GUI-thread stretches measured)\n";
    Theme::current().useColor(QStringLiteral("95,182,2,255"));

    QMap<int, Series> opens, lasts;
    for (int round = 0; round <= repeats; ++round) {
        for (const int size : qAsConst(sizes)) {
            if (!storeRecords(size)) {
                out << "records not stored\n";
                return 1;
            }
            auto *page = new LearnReportWidget;
            page->resize(910, 466); // as the question-bank module shows it
            page->show();
            if (!QTest::qWaitForWindowExposed(page))
                out << "page not exposed\n";
            settle();
            auto *list = page->findChild<QTableWidget *>(QStringLiteral("tableWidget"));

            GuiStretch::restart();
            QElapsedTimer clock;
            clock.start();
            page->setType(ExamKind::ComputerExam);
            if (!waitFor([&] { return !page->isLoading() && list->rowCount() == size; })) {
                out << "the records were not listed\n";
                return 1;
            }
            settle();
            const double opened = clock.nsecsElapsed() / 1e6;
            if (round > 0)
                add(opens[size], opened);
            opens[size].rows = rowWidgets(page);

            // The last record by keys, opened.
            QApplication::setActiveWindow(page);
            list->setFocus(Qt::TabFocusReason);
            settle();
            auto *report = page->findChild<QTextEdit *>(QStringLiteral("textEdit"));
            const QString last = QStringLiteral("记录1");
            GuiStretch::restart();
            clock.restart();
            QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(list, Qt::Key_Return);
            if (!waitFor([&] { return !page->isLoading() && report && report->toPlainText() == last; })) {
                out << "the last record was not shown\n";
                return 1;
            }
            settle();
            if (round > 0)
                add(lasts[size], clock.nsecsElapsed() / 1e6);
            lasts[size].rows = rowWidgets(page);
            delete page;
            settle();
        }
    }
    for (const int size : qAsConst(sizes)) {
        print(QStringLiteral("%1 records: page opened, every record listed").arg(size), opens[size]);
        print(QStringLiteral("%1 records: Ctrl+End and Return, the last record shown").arg(size), lasts[size]);
    }
    return 0;
}
