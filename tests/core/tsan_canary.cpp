// Programs with a data race in our own code, one per way our code shares memory between
// threads. tools/run-tsan.sh runs each and expects ThreadSanitizer to report it: a checker that
// stays silent here would stay silent about our code too (options or suppressions that hide
// too much).
//   tsan_canary plain|job|destroyed|vector|unrelated|qvalue|qmove|durable|bankjob|wake
// qvalue is seen only by the second pass of tools/run-tsan.sh (see there); qmove, the same race
// with the text's pointer written in our own code, by both. durable and bankjob put a race
// beside what every durable write and every bank job does (a sync to the disk, asking for the
// bank object): a lock taken there by every thread would order the racing threads and hide the
// race. wake is a bank request's work writing, after it handed a part over, what the page reads
// in that part's handler: the wake of the GUI thread orders what was queued before it, and must
// not order more.
//
// Where the order of two threads' steps matters, the later one waits for a relaxed atomic flag:
// the checker sees no hand-over in a relaxed load, so the wait orders the steps on a busy machine
// (where a pause may end before the other thread has even started) without hiding the race. A
// thread whose access must still be remembered when the other's comes waits the same way until
// the other has made it, rather than for a time.
//
// Each raced value stands alone in its 8 bytes (Alone): the checker remembers at most four
// accesses to each 8 bytes of memory, and a neighbour there read over and over (a flag polled
// while waiting) can push the racing write out of that memory before the racing read comes;
// the race then goes unseen, in some runs and not others.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "core/BackgroundJob.h"
#include "core/BankRequest.h"
#include "core/SqliteClass.h"
#include "platform/DurableFile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// A value alone in the 8 bytes the checker remembers accesses for (see above).
template <class T>
struct alignas(8) Alone
{
    T value{};
};
static_assert(sizeof(Alone<int>) == 8, "an int alone in its 8 bytes");

// On purpose: the threads' accesses must overlap in time for the checker to see the race.
void pause(int msecs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}

// Waits until flag is set (at most a minute), with no hand-over the checker sees.
void waitRelaxed(const std::atomic<bool> &flag)
{
    for (int i = 0; i < 60000 && !flag.load(std::memory_order_relaxed); ++i)
        pause(1);
}

// Two threads write one int.
int plainRace()
{
    static Alone<int> counter;
    std::thread other([] { counter.value = 1; pause(50); });
    pause(20);
    counter.value = 2;
    other.join();
    return counter.value;
}

// A job of the background owner writes what the owner's thread reads while the job runs.
int jobRace()
{
    static Alone<int> progress;
    BackgroundJob jobs;
    jobs.run([](JobControl &) { progress.value = 1; pause(50); });
    pause(20);
    const int seen = progress.value;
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
    static Alone<int> progress;
    BackgroundJob side;
    BackgroundJob writer;
    BackgroundJob other;
    writer.run([&side](JobControl &) {
        progress.value = 1;
        side.run([](JobControl &) {});
        pause(80);
    });
    pause(20);
    int seen = -1;
    QEventLoop loop;
    other.run(&loop, [](JobControl &) { return 0; }, [&loop, &seen](int, const QString &) {
        seen = progress.value;
        loop.quit();
    });
    loop.exec();
    writer.wait();
    return seen;
}

// A job copy-assigns a QString its owner copies while the job runs (the kind of race that
// can free a text under the reader). The assignment runs in Qt's own code.
// The owner copies only after the job has assigned: a copy made before would only count a
// reference of the old text, which the assignment then lets go of in Qt's code, unseen. What the
// checker sees is the owner's count of a reference to the new text, which the job made in Qt's
// code (its allocation); the job holds its own reference until the owner has copied: letting
// go of it first counts down on the job's thread in our code, and the checker, remembering
// that count in place of the allocation, would see two counts and no race.
int qtValueRace()
{
    static Alone<QString> text{QString::number(12345)};
    static std::atomic<bool> assigned{false};
    static std::atomic<bool> copied{false};
    BackgroundJob jobs;
    jobs.run([](JobControl &) {
        const QString made = QString::number(67890);
        text.value = made; // QString::operator=(const QString &), out of line
        assigned.store(true, std::memory_order_relaxed);
        waitRelaxed(copied);
    });
    waitRelaxed(assigned);
    const QString seen = text.value;
    copied.store(true, std::memory_order_relaxed);
    jobs.wait();
    return seen.size();
}

// A job moves a new text into a QString its owner copies while the job runs. The move is
// compiled into our code (it swaps the text's pointer), so the first pass sees this one too: a
// QString written on one thread while another copies it, where the copy-assignment above is
// made wholly in Qt's code, which the first pass does not check.
int qtValueMovedRace()
{
    static Alone<QString> text{QString::number(12345)};
    static std::atomic<bool> moved{false};
    static std::atomic<bool> copied{false};
    BackgroundJob jobs;
    jobs.run([](JobControl &) {
        text.value = QString::number(67890); // QString::operator=(QString &&), inline
        moved.store(true, std::memory_order_relaxed);
        waitRelaxed(copied);
    });
    waitRelaxed(moved);
    const QString seen = text.value;
    copied.store(true, std::memory_order_relaxed);
    jobs.wait();
    return seen.size();
}

// A writer's job writes what its owner reads, and then does what every job of its kind does
// (step); another job does the same step after it and hands its end to the owner, who reads
// the value there. Only a lock inside step, taken by both jobs, would order the write and the
// read.
template <class Step>
int besideRace(Step step)
{
    static Alone<int> progress;
    static std::atomic<bool> stepped{false};
    static std::atomic<bool> ownerRead{false};
    stepped.store(false, std::memory_order_relaxed);
    ownerRead.store(false, std::memory_order_relaxed);
    BackgroundJob writer;
    BackgroundJob other;
    writer.run([step](JobControl &) {
        progress.value = 1;
        step(0);
        stepped.store(true, std::memory_order_relaxed);
        // Runs on until the owner has read: a job that ended before would hand its end over
        // to the owner's thread and order the write before the read (on a busy machine a
        // pause ends before the owner reads).
        waitRelaxed(ownerRead);
    });
    int seen = -1;
    QEventLoop loop;
    other.run(&loop, [step](JobControl &) {
        waitRelaxed(stepped);
        step(1);
        return 0;
    }, [&loop, &seen](int, const QString &) {
        seen = progress.value;
        ownerRead.store(true, std::memory_order_relaxed);
        loop.quit();
    });
    loop.exec();
    writer.wait();
    return seen;
}

// Beside durable writes: each job syncs a file of its own to the disk.
int besideDurableSyncRace()
{
    QTemporaryDir folder;
    const QString files[] = {folder.filePath(QStringLiteral("a")), folder.filePath(QStringLiteral("b"))};
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !DurableFile::write(file, QByteArrayLiteral("x")))
            return -1;
    }
    return besideRace([files](int which) { DurableFile::syncPath(files[which]); });
}

// Beside bank jobs: each job asks for the bank object, as every reader and writer job does
// first (the object is made before, on the owner's thread).
int besideBankJobRace()
{
    SqliteClass::getSqliteClass();
    return besideRace([](int) { (void)SqliteClass::getSqliteClass(); });
}

// A request's work hands a part over and then writes what the page reads in that part's handler
// (once the work says it wrote). The part's hand-over orders what the work did before it; only
// an order wider than that (the wake waiting for the work's later steps or its end, a lock the
// work takes again) would order the write before the read.
int requestWakeRace()
{
    static Alone<int> progress;
    static std::atomic<bool> written{false};
    static std::atomic<bool> ownerRead{false};
    using Channel = BankRequestDetail::Channel<int, int>;
    QObject reader;
    QObject page;
    auto channel = std::make_shared<Channel>(&reader);
    BankRequest<int, int> request(channel);
    int seen = -1;
    QEventLoop loop;
    request.onPart(&page, [&loop, &seen](int) {
        waitRelaxed(written);
        seen = progress.value;
        ownerRead.store(true, std::memory_order_relaxed);
        loop.quit();
    });
    std::thread work([channel] {
        channel->post(1);
        progress.value = 1;
        written.store(true, std::memory_order_relaxed);
        waitRelaxed(ownerRead); // the work goes on until the page has read
        channel->finish(0);
        channel->markWorkEnded();
    });
    loop.exec();
    work.join();
    request.drop();
    return seen;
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
    if (!std::strcmp(which, "qmove"))
        return qtValueMovedRace() > 0 ? 0 : 1;
    if (!std::strcmp(which, "durable"))
        return besideDurableSyncRace() >= 0 ? 0 : 1;
    if (!std::strcmp(which, "bankjob"))
        return besideBankJobRace() >= 0 ? 0 : 1;
    if (!std::strcmp(which, "wake"))
        return requestWakeRace() >= 0 ? 0 : 1;
    std::fprintf(stderr, "usage: tsan_canary plain|job|destroyed|vector|unrelated|qvalue|qmove|durable|bankjob|wake\n");
    return 2;
}
