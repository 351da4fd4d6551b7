/*
 * Runs a step function one deadline-bounded slice per event-loop turn, through a zero-interval
 * timer on a runner owned by the application object. A static list of guarded pointers lets isIdle
 * and finishAll find the runners that are still live. A runner finishes by clearing its step,
 * stopping its timer and deleting itself later.
 */
#include "core/SlicedWork.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVector>

namespace {
class SliceRunner : public QObject
{
public:
    explicit SliceRunner(std::function<bool(const QDeadlineTimer &)> step)
        : QObject(QCoreApplication::instance())
        , m_step(std::move(step))
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Each timeout gives the step 8 ms; a true return ends the work.
            if (m_step && m_step(QDeadlineTimer(SlicedWork::kSliceMs)))
                finish();
        });
        m_timer.start();
        runners().append(this);
    }
    ~SliceRunner() override
    {
        runners().removeOne(this);
        runToEnd(); // the application ends: what is left is done now
    }
    void runToEnd()
    {
        // No deadline here, so the step is called until it reports that it is done.
        while (m_step && !m_step(QDeadlineTimer(QDeadlineTimer::Forever))) {
        }
        finish();
    }
    bool isWorking() const { return bool(m_step); }
    // Guarded pointers turn null once their runner is deleted, so entries left behind are skipped.
    static QVector<QPointer<SliceRunner>> &runners()
    {
        static QVector<QPointer<SliceRunner>> all;
        return all;
    }

private:
    void finish()
    {
        // Clearing the step makes isWorking false at once, before deleteLater takes effect.
        m_step = nullptr;
        m_timer.stop();
        deleteLater();
    }

    QTimer m_timer;
    std::function<bool(const QDeadlineTimer &)> m_step;
};
} // namespace

namespace SlicedWork {

void run(std::function<bool(const QDeadlineTimer &deadline)> step)
{
    if (!step)
        return;
    if (!QCoreApplication::instance()) {
        while (!step(QDeadlineTimer(QDeadlineTimer::Forever))) {
        }
        return;
    }
    new SliceRunner(std::move(step)); // owned by the application object; deletes itself when done
}

bool isIdle()
{
    for (const QPointer<SliceRunner> &runner : SliceRunner::runners()) {
        if (runner && runner->isWorking())
            return false;
    }
    return true;
}

void finishAll()
{
    // The loop works on a copy because a step may start new work, which appends to the list.
    const QVector<QPointer<SliceRunner>> waiting = SliceRunner::runners();
    for (const QPointer<SliceRunner> &runner : waiting) {
        if (runner)
            runner->runToEnd();
    }
}

} // namespace SlicedWork
