#include "core/BackgroundJob.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include "core/SqliteClass.h"

#include <memory>
#include <mutex>

namespace {
// A job as the pool holds it. The pool hands it to its thread under Qt's lock, which the race
// checker does not see: the job's own lock, held while it is handed over and taken first on
// its thread, shows that order, and nothing else (a lock shared by all hand-overs would order
// unrelated threads and hide their races).
class HandedOverTask : public QRunnable
{
public:
    HandedOverTask(std::function<void()> task, std::shared_ptr<std::mutex> handOver)
        : m_task(std::move(task))
        , m_handOver(std::move(handOver))
    {
    }
    void run() override
    {
        { std::lock_guard<std::mutex> taken(*m_handOver); }
        m_task();
    }

private:
    std::function<void()> m_task;
    std::shared_ptr<std::mutex> m_handOver;
};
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
    auto handOver = std::make_shared<std::mutex>();
    std::lock_guard<std::mutex> lock(*handOver);
    m_pool->start(new HandedOverTask(std::move(task), handOver));
}

void BackgroundJob::post(std::function<void()> delivery)
{
    // Called on a job's thread; this object stands until every job has ended. The delivery's
    // own lock shows the checker the order of the event queue (as for the job's start).
    auto handOver = std::make_shared<std::mutex>();
    std::lock_guard<std::mutex> lock(*handOver);
    QMetaObject::invokeMethod(this, [this, handOver, delivery = std::move(delivery)] {
        { std::lock_guard<std::mutex> taken(*handOver); }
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
