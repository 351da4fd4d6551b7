// Programs with a data race in our own code, one per way our code shares memory between
// threads. tools/run-tsan.sh runs each and expects ThreadSanitizer to report it: a checker that
// stays silent here would stay silent about our code too (options or suppressions that hide
// too much).
//   tsan_canary plain|job|destroyed|vector|unrelated|qvalue
// qvalue is seen only by the second pass of tools/run-tsan.sh (see there).

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QVector>

#include "core/BackgroundJob.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// On purpose: the threads' accesses must overlap in time for the checker to see the race.
void pause(int msecs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}

// Two threads write one int.
int plainRace()
{
    static int counter = 0;
    std::thread other([] { counter = 1; pause(50); });
    pause(20);
    counter = 2;
    other.join();
    return counter;
}

// A job of the background owner writes what the owner's thread reads while the job runs.
int jobRace()
{
    static int progress = 0;
    BackgroundJob jobs;
    jobs.run([](JobControl &) { progress = 1; pause(50); });
    pause(20);
    const int seen = progress;
    jobs.wait();
    return seen;
}

// A thread destroys an object whose state the other reads.
struct Page
{
    volatile int state = 1; // volatile: the destructor's write is not optimised away
    ~Page() { state = 0; }
};

int destroyedRace()
{
    static Page *page = new Page;
    std::thread other([] { delete page; pause(50); });
    pause(20);
    const int seen = page->state;
    other.join();
    return seen;
}

// Two threads append to one container of Qt's headers.
int vectorRace()
{
    static QVector<int> values;
    values.reserve(16);
    std::thread other([] { values.append(1); pause(50); });
    pause(20);
    values.append(2);
    other.join();
    return values.size();
}

// A job writes what its owner reads while it runs; between the two, unrelated work is handed
// over (the job starts another job, the owner gets the delivery of a third). Nothing hands the
// value over: a lock shared by those hand-overs would hide the race.
int unrelatedHandOverRace()
{
    static int progress = 0;
    BackgroundJob side;
    BackgroundJob writer;
    BackgroundJob other;
    writer.run([&side](JobControl &) {
        progress = 1;
        side.run([](JobControl &) {});
        pause(80);
    });
    pause(20);
    int seen = -1;
    QEventLoop loop;
    other.run(&loop, [](JobControl &) { return 0; }, [&loop, &seen](int, const QString &) {
        seen = progress;
        loop.quit();
    });
    loop.exec();
    writer.wait();
    return seen;
}

// A job copy-assigns a QString its owner copies while the job runs (the kind of race that
// can free a text under the reader). The assignment runs in Qt's own code.
int qtValueRace()
{
    static QString text = QString::number(12345);
    BackgroundJob jobs;
    jobs.run([](JobControl &) {
        const QString made = QString::number(67890);
        text = made; // QString::operator=(const QString &), out of line
        pause(50);
    });
    pause(20);
    const QString seen = text;
    jobs.wait();
    return seen.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *which = argc > 1 ? argv[1] : "";
    if (!std::strcmp(which, "plain"))
        return plainRace() > 0 ? 0 : 1;
    if (!std::strcmp(which, "job"))
        return jobRace() >= 0 ? 0 : 1;
    if (!std::strcmp(which, "destroyed"))
        return destroyedRace() >= 0 ? 0 : 1;
    if (!std::strcmp(which, "vector"))
        return vectorRace() > 0 ? 0 : 1;
    if (!std::strcmp(which, "unrelated"))
        return unrelatedHandOverRace() >= 0 ? 0 : 1;
    if (!std::strcmp(which, "qvalue"))
        return qtValueRace() > 0 ? 0 : 1;
    std::fprintf(stderr, "usage: tsan_canary plain|job|destroyed|vector|unrelated|qvalue\n");
    return 2;
}
