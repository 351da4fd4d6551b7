// Memory the heaps keep free after a large page went, given back at a quiet moment.

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include "platform/FreedMemory.h"
#include "EventWait.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The process's resident memory in KiB, read without allocating (an allocation between the
// blocks freed and the top of the heap would keep the top where it is).
qint64 residentKiB()
{
    char text[128] = {};
    const int fd = ::open("/proc/self/statm", O_RDONLY);
    if (fd < 0)
        return -1;
    const ssize_t read = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    const char *resident = read > 0 ? std::strchr(text, ' ') : nullptr; // size, then resident pages
    return resident ? std::atoll(resident + 1) * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

} // namespace

class TestFreedMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FreedMemory::giveBackAsFreed(); // as studydesk's start does
    }

    // A thread that frees what it read (a bank job's rows, a picture decoded) gives the top of its
    // heap back at once, even after a large block went before (which had the C library keep
    // twice that block's size free at every heap's top).
    void aThreadsFreedMemoryGoesBackAsFreed()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizer's allocator keeps freed memory of its own");
#else
        qint64 full = 0, freed = 0;
        std::thread reader([&] {
            std::unique_ptr<char[]> large(new char[16 * 1024 * 1024]);
            std::fill_n(large.get(), 16 * 1024 * 1024, 'x');
            large.reset();
            std::vector<std::unique_ptr<char[]>> rows(24 * 1024);
            for (auto &row : rows) {
                row.reset(new char[1000]);
                std::fill_n(row.get(), 1000, 'x');
            }
            full = residentKiB();
            rows.clear();
            freed = residentKiB();
        });
        reader.join();
        QVERIFY2(freed < full - 16 * 1024,
                 qPrintable(QStringLiteral("resident %1 KiB with the rows, %2 KiB once freed").arg(full).arg(freed)));
#endif
    }

    // Asks that come one after another (a page closing, the next one shown, a module left) are
    // one give-back, once they stop.
    void asksInARowGiveBackOnce()
    {
        const int before = FreedMemory::timesGivenBack();
        int asked = 0;
        QTimer asks;
        asks.setInterval(200);
        connect(&asks, &QTimer::timeout, [&] {
            FreedMemory::giveBackSoon();
            if (++asked == 5)
                asks.stop();
        });
        asks.start();
        QVERIFY(TestSupport::waitUntil([&] { return FreedMemory::timesGivenBack() > before; }));
        QCOMPARE(asked, 5); // none went back while the asks came
        // A later ask is a give-back of its own.
        FreedMemory::giveBackSoon();
        QVERIFY(TestSupport::waitUntil([&] { return FreedMemory::timesGivenBack() > before + 1; }));
        QCOMPARE(FreedMemory::timesGivenBack(), before + 2);
    }

    // What a large page freed, between blocks that are still in use, leaves the process.
    void freedPagesLeaveTheProcess()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizer's allocator keeps freed memory of its own");
#else
        // 64 MB of rows, every 16th kept (as a page's rows among what outlives it): the heap
        // cannot shrink from its top, the rows' pages between the kept ones are free.
        const int rows = 64 * 1024;
        std::vector<std::unique_ptr<char[]>> heap(rows);
        for (auto &row : heap) {
            row.reset(new char[1000]);
            std::fill_n(row.get(), 1000, 'x');
        }
        for (int i = 0; i < rows; ++i)
            if (i % 16 != 15)
                heap[i].reset();
        const qint64 freed = residentKiB();
        const int before = FreedMemory::timesGivenBack();
        FreedMemory::giveBackSoon();
        QVERIFY(TestSupport::waitUntil([&] { return FreedMemory::timesGivenBack() > before; }));
        const qint64 after = residentKiB();
        QVERIFY2(after < freed - 32 * 1024,
                 qPrintable(QStringLiteral("resident %1 KiB once freed, %2 KiB once given back").arg(freed).arg(after)));
#endif
    }
};

QTEST_GUILESS_MAIN(TestFreedMemory)
#include "tst_freedmemory.moc"
