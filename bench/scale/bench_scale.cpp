// Scale benchmark. Builds synthetic banks of 1,750, 17,500 and 175,000 questions (options,
// chapters and journal rows in the proportions of the data benchmark's bank: 4 options per
// question, one chapter per 83 questions, 0.4 journal rows per question; a third answered), opens
// each as the user's bank (its indexes made) and times, with the page cache the data layer gives
// it:
//   - the learning record of the home page (ChapterStore::recentChapters, the bank reader's thread),
//   - the longest wait of a chapter read (ChapterStore::childrenWithChoice, as the navigation of the
//     bank's page makes it on the GUI thread) while the learning record runs on another thread,
//   - the list of answered questions (loadDoneQuestions), its records kept as the record list
//     keeps them; and apart, freeing them (what happens when the list goes, off the GUI thread),
//   - the answer counts of the home page (questionStateCounts, the GUI thread),
//   - a search that finds nothing (every question's text read),
//   - the simulated exam's chapter tree through the bank reader (every level with its counts),
//     from the call to its end received on this thread,
//   - the data layer's indexes built after the first open of the bank (as after installing it:
//     dropped, the bank opened again, each index built in turn, SqliteClass::buildIndex), twice:
//     the whole build and its longest index (the longest an answer asked meanwhile waits).
// Each figure is the median of the runs after a first one that warms the cache; the last column
// divides it by the thousands of questions, so a cost that grows linearly keeps that column.
//
//   bench_scale [--bank DIR] [--repeats N] [--sizes 1750,17500,175000] [--only answered]
//   --bank DIR: keep / reuse the banks there (DIR/<size>/bank; default: a temporary folder)
//   --only answered: time the answered questions alone (to profile that read)

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

#include "core/MaintenanceStore.h"
#include "BankBuilder.h"
#include "BenchCommon.h"
#include "core/BankReader.h"
#include "core/DataDelivery.h"
#include "core/LocalZone.h"
#include "core/QuestionStore.h"
#include "core/ChapterStore.h"
#include "core/SqliteClass.h"

namespace {

QTextStream out(stdout);

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}


struct Timed {
    double wall = 0, cpu = 0;
};

// Median wall and CPU time of repeats runs, after one that is not counted.
Timed timed(int repeats, const std::function<bool()> &work, bool *ok)
{
    QVector<double> walls, cpus;
    for (int i = 0; i <= repeats; ++i) {
        QElapsedTimer t;
        const double cpu0 = cpuMs();
        t.start();
        if (!work())
            *ok = false;
        if (i == 0)
            continue;
        walls << t.nsecsElapsed() / 1e6;
        cpus << cpuMs() - cpu0;
    }
    const BenchCommon::Figures w = BenchCommon::figures(walls), c = BenchCommon::figures(cpus);
    return {w.median, c.median};
}

void row(const QString &what, int questions, const Timed &t)
{
    out << QStringLiteral("  %1 %2 ms (CPU %3 ms)  %4 ms per 1,000 questions\n")
               .arg(what, -46)
               .arg(t.wall, 9, 'f', 2)
               .arg(t.cpu, 9, 'f', 2)
               .arg(t.wall / (questions / 1000.0), 8, 'f', 3);
    out.flush();
}

bool measure(const QString &folder, int questions, int repeats, bool answeredOnly)
{
    BankBuilder::SyntheticSize size;
    size.questions = questions;
    size.options = 4 * questions;
    size.chapters = qMax(21, questions * 600 / 50000);
    size.journalRows = questions * 2 / 5;
    if (!BenchCommon::openSyntheticBank(folder, size))
        return false;
    SqliteClass *db = SqliteClass::getSqliteClass();
    const QuestionStateCounts counts = db->maintenance().questionStateCounts().valueOr({});
    out << QStringLiteral("%1 questions (%2 answered), %3 chapters, bank %4 MB, page cache %5 MB\n")
               .arg(questions)
               .arg(counts.done)
               .arg(size.chapters)
               .arg(QFileInfo(folder + QStringLiteral("/bank/DarezedAD.db")).size() / 1e6, 0, 'f', 1)
               .arg(db->pageCacheKiB() / 1024.0, 0, 'f', 1);
    bool ok = true;
    if (!answeredOnly) {
        row(QStringLiteral("learning record (recentChapters)"), questions, timed(repeats, [db] {
                const BankResult<QVector<RecentChapter>> list = db->chapters().recentChapters();
                return list && list->size() == 11;
            }, &ok));

        // The same eleven chapters by one statement grouping every answered question by chapter,
        // as the record was read before: for comparison.
        const std::function<bool()> grouped = [db] {
            SqlLock lock(db);
            QSqlQuery q(db->database());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("select max(c.userTime),a.cateId,a.cateName,c.queId, a.faId from tCate a,"
                                       "tCateList b,tQue c where a.cateId = b.cateId and b.cateListId = c.cateListId "
                                       "and c.userStatus != '0' and c.IsDel != '1' group by a.cateId order by "
                                       "c.userTime desc")))
                return false;
            int rows = 0;
            while (rows < 11 && q.next())
                ++rows;
            return rows == 11;
        };
        row(QStringLiteral("  the same by grouping every answer"), questions, timed(repeats, grouped, &ok));

        // A chapter read of the GUI thread while the learning record runs over and over on another
        // thread (for at least half a second): the longest and the median time of the read.
        const auto during = [&](const QString &what, const std::function<bool()> &background) {
            std::atomic<bool> done{false};
            std::atomic<bool> threadOk{true};
            std::thread reader([&] {
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < 3 * repeats || t.elapsed() < 500; ++i) {
                    if (!background())
                        threadOk = false;
                }
                done = true;
            });
            QVector<double> waits;
            while (!done) {
                QElapsedTimer t;
                t.start();
                if (!db->chapters().childrenWithChoice(0))
                    ok = false;
                waits << t.nsecsElapsed() / 1e6;
            }
            reader.join();
            ok = ok && threadOk;
            const BenchCommon::Figures w = BenchCommon::figures(waits);
            out << QStringLiteral("  %1 longest %2 ms, median %3 ms (%4 reads)\n")
                       .arg(what, -46)
                       .arg(w.max, 0, 'f', 2)
                       .arg(w.median, 0, 'f', 3)
                       .arg(waits.size());
            out.flush();
        };
        during(QStringLiteral("chapter read during the learning record"), [db] {
            return db->chapters().recentChapters().ok();
        });
        during(QStringLiteral("  during the grouping statement"), grouped);
    }

    // The answered questions as the record list takes them: every record kept. Freeing them is
    // timed apart, after the read: the list frees its records when it goes, off the GUI thread.
    struct Keeping : DroppingDelivery {
        QuestionRecords kept;
        void deliverListQuestion(ListKind, int, MainQuestion record) override { kept.append(std::move(record)); }
    };
    QVector<double> readWall, readCpu, freeWall, freeCpu;
    for (int i = 0; i <= repeats; ++i) {
        Keeping list;
        QElapsedTimer t;
        double cpu0 = cpuMs();
        t.start();
        if (!db->questions().loadRecordList(ListKind::Done, list).ok())
            ok = false;
        const double wall = t.nsecsElapsed() / 1e6, cpu = cpuMs() - cpu0;
        cpu0 = cpuMs();
        t.restart();
        list.kept = {};
        if (i == 0)
            continue; // warms the cache
        readWall << wall;
        readCpu << cpu;
        freeWall << t.nsecsElapsed() / 1e6;
        freeCpu << cpuMs() - cpu0;
    }
    row(QStringLiteral("answered questions (loadDoneQuestions), kept"), questions,
        {BenchCommon::figures(readWall).median, BenchCommon::figures(readCpu).median});
    row(QStringLiteral("  freeing them when the list goes"), questions,
        {BenchCommon::figures(freeWall).median, BenchCommon::figures(freeCpu).median});
    if (!answeredOnly) {
        row(QStringLiteral("answer counts (questionStateCounts)"), questions, timed(repeats, [db] {
                return db->maintenance().questionStateCounts().ok();
            }, &ok));
        row(QStringLiteral("search finding nothing"), questions, timed(repeats, [db] {
                const BankResult<QVector<SearchHit>> hits = db->questions().searchQuestions(QStringLiteral("无此词语"));
                return hits && hits->isEmpty();
            }, &ok));
        row(QStringLiteral("simulated-exam chapter tree (bank reader)"), questions, timed(repeats, [] {
                bool done = false;
                bool treeOk = false;
                QObject receiver;
                BankRequest<int, ChapterTreeLevel> tree = BankReader::instance().chapterTree();
                tree.onPart(&receiver, [](ChapterTreeLevel) {})
                    .then(&receiver, [&](int result) {
                        treeOk = result > 0; // the number of rows read
                        done = true;
                    })
                    .orElse(&receiver, [&](const BankError &error) {
                        qWarning().noquote() << "the chapter tree's read failed:" << error.text;
                        done = true;
                    });
                while (!done)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                BankReader::instance().waitForIdle();
                return treeOk;
            }, &ok));
    }
    if (!answeredOnly) {
        for (int run = 0; run < 2 && ok; ++run) {
            // As after installing the bank: no index of the data layer, the page cache empty.
            QStringList names;
            {
                BankResult<BankStatement> q =
                    db->run(QStringLiteral("select name from sqlite_master where type='index' and name like 'sd!_%' escape '!'"));
                while (q && q->next())
                    names << q->value(0).toString();
            }
            for (const QString &name : qAsConst(names))
                ok = db->execSql(QStringLiteral("drop index %1").arg(name)).ok() && ok;
            db->closeDatabase();
            ok = db->openDatabase(folder + QStringLiteral("/bank"), SqliteClass::bankKey(), SqliteClass::BankAt::Folder).ok() && ok;
            const BankResult<QStringList> missing = db->missingIndexes();
            ok = ok && missing;
            if (!ok)
                break;
            QElapsedTimer whole;
            whole.start();
            const double cpu0 = cpuMs();
            Timed longest;
            QString longestName;
            for (const QString &name : *missing) {
                QElapsedTimer t;
                const double c0 = cpuMs();
                t.start();
                ok = db->buildIndex(name).ok() && ok;
                const Timed one{t.nsecsElapsed() / 1e6, cpuMs() - c0};
                if (one.cpu > longest.cpu) {
                    longest = one;
                    longestName = name;
                }
            }
            row(QStringLiteral("indexes after installing: %1 built").arg(missing->size()), questions,
                Timed{whole.nsecsElapsed() / 1e6, cpuMs() - cpu0});
            row(QStringLiteral("  the longest, %1").arg(longestName), questions, longest);
        }
    }
    if (!ok)
        out << "  a read failed (its failure is in the log)\n";
    db->closeDatabase();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's local times, as studydesk's start sets them (no zone-file check per time read).
    LocalZone::pinForRun();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir temporary;
    const QString root = QDir(BenchCommon::programFolder(args, temporary.path())).absolutePath();
    const int repeats = BenchCommon::repeats(args, 5);
    QList<int> sizes{1750, 17500, 175000};
    const int at = args.indexOf(QStringLiteral("--sizes"));
    if (at > 0 && at + 1 < args.size()) {
        sizes.clear();
        for (const QString &n : args.at(at + 1).split(QLatin1Char(',')))
            sizes << n.toInt();
    }
    // "--only answered": the answered questions alone (for a profile of that read).
    const int only = args.indexOf(QStringLiteral("--only"));
    const bool answeredOnly = only > 0 && args.value(only + 1) == QLatin1String("answered");
    bool ok = true;
    for (int questions : qAsConst(sizes))
        ok = measure(root + QStringLiteral("/%1").arg(questions), questions, repeats, answeredOnly) && ok;
    return ok ? 0 : 1;
}
