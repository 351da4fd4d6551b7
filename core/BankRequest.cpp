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

void ChannelBase::checkLetGo()
{
    if (isDropped() || m_ended || m_delivering > 0)
        return; // over, or let go of by one of its own handlers
    const std::vector<QPointer<QObject>> named = receivers();
    if (named.empty())
        return; // no handler to lose
    for (const QPointer<QObject> &receiver : named) {
        if (!receiver || receiver->thread() != QThread::currentThread())
            return; // a receiver goes (its page with the token), or is not the GUI thread's
    }
    // A page that goes with its token is still there now (its members go before it): whether
    // the receivers stand is asked in the next turn. Posted to a receiver, the question goes
    // with it when it is deleted before.
    QMetaObject::invokeMethod(
        named.front().data(),
        [named] {
            for (const QPointer<QObject> &receiver : named) {
                if (!receiver)
                    return;
            }
            qFatal("BankRequest: a request token with handlers was let go while its request was under "
                   "way and their receiver stands: the handlers never run. Keep the token (a member "
                   "of the page, WriteTokens, BankWriter::keepUntilEnded), or drop() it on purpose.");
        },
        Qt::QueuedConnection);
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
