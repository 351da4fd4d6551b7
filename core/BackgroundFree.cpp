#include "core/BackgroundFree.h"

#include <QRunnable>
#include <QThreadPool>

namespace {
// One thread: frees run in order and never compete with each other for the allocator.
class FreeingPool : public QThreadPool
{
public:
    FreeingPool()
    {
        setMaxThreadCount(1);
        setExpiryTimeout(5000);
    }
};
Q_GLOBAL_STATIC(FreeingPool, freeingPool)
} // namespace

namespace BackgroundFree {

void run(std::function<void()> freeIt)
{
    QThreadPool *pool = freeingPool();
    if (!pool) { // the program is ending: free here
        freeIt();
        return;
    }
    pool->start(QRunnable::create(std::move(freeIt)));
}

void waitForIdle()
{
    if (QThreadPool *pool = freeingPool())
        pool->waitForDone();
}

} // namespace BackgroundFree
