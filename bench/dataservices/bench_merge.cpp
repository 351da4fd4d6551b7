// The repair merge on a large bank: a 50,000-question package merged into a user's bank with
// 10,000 answers, the package having 5 % of the questions changed, 2 % new and 1 % gone. The
// floor is the plain copy of the same package through ATTACH and INSERT ... SELECT (every
// table but the user's emptied and refilled, in one transaction) on the same files. Peak
// memory is the process's resident high-water mark over each step.
//
//   bench_merge [--dir DIR] [--runs N]

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

#include "BankBuilder.h"
#include "core/MergeStore.h"
#include "core/SqliteClass.h"

namespace {
// Reads VmHWM, the resident high-water mark in kB, from /proc/self/status, or returns -1 if the
// file cannot be opened or has no such line. For example, "VmHWM:   81234 kB" loses its
// six-character tag, is trimmed to "81234 kB", and its first word gives 81234.
long residentPeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Writing "5" to clear_refs resets the high-water mark to the current resident size, so a later
// VmHWM reflects only what comes after. If the open fails, the mark still holds earlier peaks.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs one statement on the shared connection and prints any error to stderr. Callers chain these
// calls with &&, so the first failure skips the remaining statements.
bool run(const QString &statement)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    const BankResult<> run = db->execSql(statement);
    if (run)
        return true;
    std::fprintf(stderr, "[Error:]%s\n", qPrintable(run.error()));
    return false;
}

// Builds one synthetic bank and copies it to user.db and package.db. It then gives the user
// answers and turns the package's copy into a changed release. Both copies start from the same
// rows, so their differences are only the ones made here.
bool makeFiles(const QString &dir)
{
    BankBuilder::SyntheticSize size; // 50,000 questions
    size.journalRows = 10000;
    if (!BankBuilder::buildSynthetic(size, dir + "/base", SqliteClass::bankKey()))
        return false;
    QFile::remove(dir + "/user.db");
    QFile::remove(dir + "/package.db");
    if (!QFile::copy(dir + "/base/DarezedAD.db", dir + "/user.db") || !QFile::copy(dir + "/base/DarezedAD.db", dir + "/package.db"))
        return false;
    SqliteClass *db = SqliteClass::getSqliteClass();
    // The user: 10,000 answered questions.
    bool ok = db->openDatabase(dir + "/user.db", SqliteClass::bankKey(), SqliteClass::BankAt::File).ok();
    // One question in five by id gets an answer, for example ids 5, 10, 15.
    ok = ok && run("update tQue set userAnswer = 'A', userStatus = '1', userTime = '2024-01-01 00:00:00:000' where queId % 5 = 0");
    // The package: 5 % changed, 2 % new, 1 % gone; no user state.
    ok = ok && db->openDatabase(dir + "/package.db", SqliteClass::bankKey(), SqliteClass::BankAt::File).ok();
    // The package's user state is cleared first, so the merge finds only the user's answers to
    // keep. The delete runs after the insert. This is harmless because 1,000,000 is a multiple of
    // 100, so a new row keeps its source's remainder, 3 or 53, and never 7.
    ok = ok && run("update tQue set userAnswer = null, userStatus = '0', userNote = null, userFav = null")
        && run("update tQue set queText = queText || '（修订）' where queId % 20 = 1")
        && run("insert into tQue (queId, cateListId, queText, answer, prompt, ord, IsDel) "
               "select queId + 1000000, cateListId, queText || '（新）', answer, prompt, ord, IsDel from tQue where queId % 50 = 3")
        && run("delete from tQue where queId % 100 = 7");
    // The connection is closed before the base folder is removed.
    db->closeDatabase();
    QDir(dir + "/base").removeRecursively();
    return ok;
}

// ms is wall time, and peakKb is the rise of the high-water mark over the step.
struct Figures {
    qint64 ms = 0;
    long peakKb = 0;
    bool ok = false;
};

// A fresh copy of user.db for every run, so each merge starts from the same bank.
Figures mergeOnce(const QString &dir)
{
    Figures f;
    QFile::remove(dir + "/target.db");
    QFile::copy(dir + "/user.db", dir + "/target.db");
    resetPeak();
    const long before = residentPeakKb();
    QElapsedTimer clock;
    clock.start();
    f.ok = SqliteClass::getSqliteClass()->merge().mergeDatabases(dir + "/target.db", dir + "/package.db").ok();
    f.ms = clock.elapsed();
    f.peakKb = residentPeakKb() - before;
    SqliteClass::getSqliteClass()->closeDatabase();
    return f;
}

// Times the whole plain copy, including the open, the attach and the table listing.
Figures floorOnce(const QString &dir)
{
    Figures f;
    QFile::remove(dir + "/target.db");
    QFile::copy(dir + "/user.db", dir + "/target.db");
    SqliteClass *db = SqliteClass::getSqliteClass();
    resetPeak();
    const long before = residentPeakKb();
    QElapsedTimer clock;
    clock.start();
    f.ok = db->openDatabase(dir + "/target.db", SqliteClass::bankKey(), SqliteClass::BankAt::File).ok();
    f.ok = f.ok && db->execSql("ATTACH DATABASE ? AS pkg KEY ?", {dir + "/package.db", SqliteClass::bankKey()}).ok();
    // Table names are read from the attached package under the connection's lock, before the
    // transaction starts.
    QStringList tables;
    {
        SqlLock lock(db);
        QSqlQuery q(db->database());
        q.exec("select name from pkg.sqlite_master where type = 'table' and name not like 'sqlite%'");
        while (q.next())
            tables << q.value(0).toString();
    }
    // One transaction, so every emptied table is refilled in the same commit.
    f.ok = f.ok && run("BEGIN");
    for (const QString &t : qAsConst(tables)) {
        // Tables the connection counts as the user's keep their rows and are neither emptied nor
        // refilled.
        if (db->userTables().contains(t))
            continue;
        f.ok = f.ok && run(QStringLiteral("delete from main.\"%1\"").arg(t))
            && run(QStringLiteral("insert into main.\"%1\" select * from pkg.\"%1\"").arg(t));
    }
    f.ok = f.ok && run("COMMIT") && run("DETACH DATABASE pkg");
    f.ms = clock.elapsed();
    f.peakKb = residentPeakKb() - before;
    db->closeDatabase();
    return f;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"dir", "Work folder (kept; the banks are built once).", "dir"});
    parser.addOption({"runs", "Runs of each kind.", "n", "3"});
    parser.process(app);
    QTemporaryDir temp;
    // Without --dir, the banks live in a temporary folder and are rebuilt on every start.
    const QString dir = parser.isSet("dir") ? parser.value("dir") : temp.path();
    QDir().mkpath(dir);
    // An existing package.db in a kept folder means the build is skipped.
    if (!QFile::exists(dir + "/package.db")) {
        QElapsedTimer build;
        build.start();
        if (!makeFiles(dir)) {
            std::fprintf(stderr, "could not build the banks\n");
            return 1;
        }
        std::printf("banks built in %lld ms\n", build.elapsed());
    }
    for (int i = 0; i < parser.value("runs").toInt(); ++i) {
        const Figures merge = mergeOnce(dir);
        const Figures floor = floorOnce(dir);
        // The ratio divides merge time by floor time. A floor of 0 ms would make it infinite.
        std::printf("run %d: merge %lld ms (%s), peak +%ld KB; floor %lld ms (%s), peak +%ld KB; ratio %.2f\n", i + 1,
                    merge.ms, merge.ok ? "ok" : "FAILED", merge.peakKb, floor.ms, floor.ok ? "ok" : "FAILED", floor.peakKb,
                    double(merge.ms) / double(floor.ms));
    }
    return 0;
}
