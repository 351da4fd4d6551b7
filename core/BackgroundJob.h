#pragma once
// One-off work off the GUI thread. A BackgroundJob owns the threads its jobs run on: each job
// is a function run there, and what it returns comes back, with the error text the job set,
// to a function called on the owner's thread. That function is called only while its
// receiver still stands; a receiver destroyed first gets nothing. Jobs can poll a stop flag;
// the owner asks them to stop and waits for them when it is destroyed, so no job outlives the
// data its owner keeps for it. A serial owner runs its jobs one after the other in the order
// handed over.
//
//   m_jobs.run(this, [ids](JobControl &job) { ...; if (!r) job.setError(r.error()); return n; },
//              [this](int n, const QString &error) { ... });
//
// Pages read the bank through core/BankReader, which runs its requests as jobs of a parallel
// BackgroundJob and delivers each to the page that asked; GUI-thread work in slices is
// SlicedWork.

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/HandedOver.h"

class QThreadPool;
class WakeQueue;

// What a running job sees of its owner: whether it should stop, and where its error goes.
class JobControl
{
public:
    explicit JobControl(std::shared_ptr<std::atomic<bool>> stop)
        : m_stop(std::move(stop))
    {
    }
    // Set when the owner stops its jobs (stop(), destruction): end at the next safe point.
    bool stopRequested() const { return m_stop->load(std::memory_order_relaxed); }
    // The job failed with this text (told to the receiver with the result).
    void setError(const QString &text) { m_error = text; }
    const QString &error() const { return m_error; }

private:
    std::shared_ptr<std::atomic<bool>> m_stop;
    QString m_error;
};

class BackgroundJob : public QObject
{
    Q_OBJECT
public:
    enum Order { Serial, Parallel };
    explicit BackgroundJob(QObject *parent = nullptr, Order order = Serial);
    // Asks the running jobs to stop and waits for them; their results are not delivered.
    ~BackgroundJob() override;

    // Runs work(JobControl &) on the owner's threads; then, on the owner's thread, calls
    // done(result, error) (done(error) for work returning nothing) if receiver still stands
    // and the job was not stopped. receiver lives on the owner's thread.
    template <class Work, class Done>
    void run(QObject *receiver, Work work, Done done);
    // Runs work(JobControl &) with nothing delivered (the owner still waits for it); may be
    // called from any thread.
    template <class Work>
    void run(Work work);

    // How long a thread without a job waits for the next one before it ends (5 s unless set).
    void setThreadExpiry(int msecs);

    // Jobs handed over whose delivery has not happened yet.
    bool isBusy() const { return m_pending > 0; }
    // Sets the stop flag of every job handed over so far and drops their deliveries; jobs
    // handed over later run as usual. Does not wait.
    void stop();
    // Waits until every job handed over so far has ended (their deliveries stay queued), or
    // for msecs at most; false when a job still runs then.
    bool wait(int msecs = -1);
    // wait(), then makes the queued deliveries now (for an owner that is about to go and
    // must see its last results, such as a save whose failure is told).
    void finish();

    // The thread pool hands a job over under Qt's own lock, which ThreadSanitizer does not
    // see: each job's start goes as a HandedOver function, so the checker sees the order Qt
    // keeps for that hand-over, and no other. Deliveries come back through this owner's
    // WakeQueue (platform/WakeQueue.h), which the checker follows, not through Qt's event queue.

private:
    void start(std::function<void()> task);
    void post(std::function<void()> delivery);

    QThreadPool *m_pool;
    WakeQueue *m_deliveries;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::atomic<int> m_pending{0};
};

template <class Work, class Done>
void BackgroundJob::run(QObject *receiver, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &, JobControl &>;
    Q_ASSERT(!receiver || receiver->thread() == thread());
    const QPointer<QObject> guard(receiver);
    auto stopFlag = m_stop;
    ++m_pending;
    start([this, guard, stopFlag, work = std::move(work), done = std::move(done)]() mutable {
        JobControl control(stopFlag);
        if constexpr (std::is_void_v<Result>) {
            work(control);
            post([guard, stopFlag, done = std::move(done), error = control.error()]() mutable {
                if (guard && !stopFlag->load())
                    done(error);
            });
        } else {
            // Moved into the delivery, so that what the job made is freed on the owner's thread
            // when it is dropped (a document moved there, say).
            auto result = std::make_shared<Result>(work(control));
            post([guard, stopFlag, done = std::move(done), result = std::move(result), error = control.error()]() mutable {
                if (guard && !stopFlag->load())
                    done(std::move(*result), error);
            });
        }
    });
}

template <class Work>
void BackgroundJob::run(Work work)
{
    ++m_pending;
    auto stopFlag = m_stop;
    start([this, stopFlag, work = std::move(work)]() mutable {
        JobControl control(stopFlag);
        work(control);
        --m_pending; // nothing to deliver: no event to this object's thread
    });
}
