// Memory the heaps keep free after a large page went, given back at a quiet moment.

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "platform/FreedMemory.h"
#include "EventWait.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The process's resident memory in KiB (VmRSS).
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

class TestFreedMemory : public QObject
{
    Q_OBJECT

private slots:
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
