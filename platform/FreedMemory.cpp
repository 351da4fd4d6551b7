#include "platform/FreedMemory.h"

#include "platform/HandedOver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Quiet for this long after the last ask: a page closing is often followed by the next one
// opening, whose allocations would take the freed memory again.
const int kQuietMs = 3000;

// Above this much free at the top of a heap it goes back as it is freed; blocks from this size
// are mapped one each and unmapped as they are freed.
const int kGivenBackAbove = 1024 * 1024;
const int kMappedFrom = 1024 * 1024;

std::atomic<bool> g_running{false};
std::atomic<int> g_givenBack{0};

void giveBackNow()
{
    if (g_running.exchange(true))
        return; // one at a time (what is freed while one runs goes back with the next)
    std::function<void()> trim = [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        ++g_givenBack;
        g_running = false;
    };
    QThreadPool::globalInstance()->start(HandedOver<std::function<void()>>(std::move(trim)));
}

} // namespace

void FreedMemory::giveBackAsFreed()
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, kGivenBackAbove);
    mallopt(M_MMAP_THRESHOLD, kMappedFrom);
#endif
}

void FreedMemory::giveBackSoon()
{
    static QPointer<QTimer> quiet;
    if (!quiet) {
        if (!QCoreApplication::instance())
            return;
        quiet = new QTimer(QCoreApplication::instance());
        quiet->setSingleShot(true);
        quiet->setInterval(kQuietMs);
        QObject::connect(quiet.data(), &QTimer::timeout, quiet.data(), &giveBackNow);
    }
    quiet->start();
}

int FreedMemory::timesGivenBack()
{
    return g_givenBack.load();
}
