#include "core/BackgroundJob.h"

#include "platform/WakeQueue.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <mutex>

namespace {
// A job as the pool holds it (the pool hands it to its thread under Qt's lock; see HandedOver).
class HandedOverTask : public QRunnable
{
public:
    explicit HandedOverTask(std::function<void()> task)
        : m_task(std::move(task))
    {
    }
    void run() override { m_task(); }

private:
    HandedOver<std::function<void()>> m_task;
};
} // namespace

BackgroundJob::BackgroundJob(QObject *parent, Order order)
    : QObject(parent)
    , m_pool(new QThreadPool(this))
    , m_deliveries(new WakeQueue(this))
    , m_stop(std::make_shared<std::atomic<bool>>(false))
{
    m_pool->setMaxThreadCount(order == Serial ? 1 : qMax(2, QThread::idealThreadCount()));
    m_pool->setExpiryTimeout(5000);
}

BackgroundJob::~BackgroundJob()
{
    stop();
    wait(); // the queued deliveries go with this object
}

void BackgroundJob::setThreadExpiry(int msecs)
{
    m_pool->setExpiryTimeout(msecs);
}

void BackgroundJob::start(std::function<void()> task)
{
    m_pool->start(new HandedOverTask(std::move(task)));
}

void BackgroundJob::post(std::function<void()> delivery)
{
    // Called on a job's thread; this object (and its queue) stands until every job has ended.
    // Deliveries still queued when it goes are destroyed with it, on its thread, unrun.
    m_deliveries->post([this, delivery = std::move(delivery)] {
        --m_pending;
        delivery();
    });
}

void BackgroundJob::stop()
{
    m_stop->store(true);
    m_stop = std::make_shared<std::atomic<bool>>(false);
}

bool BackgroundJob::wait(int msecs)
{
    return m_pool->waitForDone(msecs);
}

void BackgroundJob::finish()
{
    wait();
    m_deliveries->runPosted();
}
