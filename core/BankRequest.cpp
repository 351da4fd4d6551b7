#include "core/BankRequest.h"

#include "core/BackgroundJob.h"

#include <QThread>

namespace {
// A turn of the GUI event loop hands over a request's parts for at most this long.
const qint64 kDrainNsPerTurn = 8 * 1000 * 1000;
} // namespace

namespace BankRequestDetail {

std::atomic<void (*)(ChannelBase *)> ChannelBase::beforeQueueForTests{nullptr};

ChannelBase::ChannelBase(QObject *context)
    : m_context(context)
    , m_contextThread(context ? context->thread() : nullptr)
{
}

ChannelBase::~ChannelBase() = default;

void ChannelBase::drop()
{
    m_dropped.store(true);
    freeQueued();
    if (QThread::currentThread() == m_contextThread)
        releaseHandlersWhenIdle();
}

void ChannelBase::releaseHandlersWhenIdle()
{
    if (m_delivering == 0 && (m_ended || isDropped()))
        releaseHandlers();
}

void ChannelBase::markWorkEnded()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_workEnded.store(true);
    m_workEndedChanged.notify_all();
}

bool ChannelBase::waitForWork(int msecs)
{
    std::unique_lock<std::mutex> lock(m_lock);
    const auto ended = [this] { return m_workEnded.load(); };
    if (msecs < 0) {
        m_workEndedChanged.wait(lock, ended);
        return true;
    }
    return m_workEndedChanged.wait_for(lock, std::chrono::milliseconds(msecs), ended);
}

bool ChannelBase::stopped() const
{
    return isDropped() || (m_control && m_control->stopRequested());
}

void ChannelBase::fail(const QString &text, int code)
{
    if (isDropped())
        return;
    beforeQueue();
    std::lock_guard<std::mutex> lock(m_lock);
    setFailureLocked(BankError{text, code});
}

void ChannelBase::beforeQueue()
{
    if (auto seam = beforeQueueForTests.load())
        seam(this);
}

void ChannelBase::scheduleLocked()
{
    if (m_drainQueued)
        return;
    QObject *context = m_context.data();
    if (!context)
        return; // the reader is gone: nothing is handed over any more
    m_drainQueued = true;
    // The event queue orders the wake under Qt's lock, which the race checker does not see:
    // HandedOver shows it that order, and nothing of other requests.
    QMetaObject::invokeMethod(
        context, HandedOver<std::function<void()>>([self = shared_from_this()] { self->drain(); }),
        Qt::QueuedConnection);
}

void ChannelBase::drain()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_drainQueued = false;
    }
    QElapsedTimer turn;
    turn.start();
    for (;;) {
        if (isDropped()) {
            freeQueued(); // queued after the drop, while it was checked
            return;
        }
        if (!deliverNext())
            return;
        if (turn.nsecsElapsed() >= kDrainNsPerTurn) {
            // The rest follows in the next turn of the event loop.
            std::lock_guard<std::mutex> lock(m_lock);
            scheduleLocked();
            return;
        }
    }
}

} // namespace BankRequestDetail
