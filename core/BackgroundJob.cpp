#include "core/BackgroundJob.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include "core/SqliteClass.h"

#include <mutex>

namespace {
// The pool and the event queue hand work over under Qt's own locks, which ThreadSanitizer does
// not see; taking this lock on both sides of each hand-over shows it the order. One lock for
// all owners: the receiving side takes it before it reads anything of the job.
std::mutex g_handOver;
} // namespace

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
    m_pool->start(QRunnable::create([task = std::move(task)] {
        { std::lock_guard<std::mutex> taken(g_handOver); }
        task();
    }));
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
