#include "core/BackgroundJob.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include "core/SqliteClass.h"

#include <mutex>

namespace {
// One lock for all owners and the bank reader's requests (handOverLock()).
std::mutex g_handOver;

// A job as the pool holds it. Unlike a runnable of QRunnable::create, it takes the hand-over
// lock before it reads anything of itself: the pool hands it to its thread under Qt's lock.
class HandedOverTask : public QRunnable
{
public:
    explicit HandedOverTask(std::function<void()> task)
        : m_task(std::move(task))
    {
    }
    void run() override
    {
        { std::lock_guard<std::mutex> taken(g_handOver); }
        m_task();
    }

private:
    std::function<void()> m_task;
};
} // namespace

std::mutex &BackgroundJob::handOverLock()
{
    return g_handOver;
}

void JobControl::takeBankError()
{
    m_error = SqliteClass::getSqliteClass()->lastErrorText();
}

BackgroundJob::BackgroundJob(QObject *parent, Order order)
    : QObject(parent)
    , m_pool(new QThreadPool(this))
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
    std::lock_guard<std::mutex> lock(g_handOver);
    m_pool->start(new HandedOverTask(std::move(task)));
}

void BackgroundJob::post(std::function<void()> delivery)
{
    // Called on a job's thread; this object stands until every job has ended.
    std::lock_guard<std::mutex> lock(g_handOver);
    QMetaObject::invokeMethod(this, [this, delivery = std::move(delivery)] {
        { std::lock_guard<std::mutex> taken(g_handOver); }
        --m_pending;
        delivery();
    }, Qt::QueuedConnection);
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
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
