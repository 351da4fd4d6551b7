#include "core/BankRequest.h"

#include "core/BackgroundJob.h"

#include "platform/WakeQueue.h"

#include <QCoreApplication>
#include <QThread>

namespace {
// A turn of the GUI event loop hands over a request's parts for at most this long.
const qint64 kDrainNsPerTurn = 8 * 1000 * 1000;
// The child of a context through which the requests' work wakes it.
const char kWakeName[] = "bankRequestWake";
} // namespace

namespace BankRequestDetail {

namespace {
// The context's queue of wakes: its child of that name, made with its first request.
std::shared_ptr<WakeInbox> wakeOf(QObject *context)
{
    if (!context)
        return nullptr;
    Q_ASSERT(QThread::currentThread() == context->thread());
    if (auto *queue = context->findChild<WakeQueue *>(QLatin1String(kWakeName), Qt::FindDirectChildrenOnly))
        return queue->inbox();
    auto *queue = new WakeQueue(context);
    queue->setObjectName(QLatin1String(kWakeName));
    return queue->inbox();
}
} // namespace

std::atomic<void (*)(ChannelBase *)> ChannelBase::beforeQueueForTests{nullptr};

ChannelBase::ChannelBase(QObject *context)
    : m_wake(wakeOf(context))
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

namespace {
// The turns of the GUI thread's event loop, counted while some request asks which turn it is:
// a call posted to the application ends the turn it was posted in.
quint64 g_turn = 1;
bool g_turnEndPosted = false;

bool onTheGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

quint64 currentTurn()
{
    if (!g_turnEndPosted) {
        g_turnEndPosted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                ++g_turn;
                g_turnEndPosted = false;
            },
            Qt::QueuedConnection);
    }
    return g_turn;
}
} // namespace

void ChannelBase::noteHandlersAttached()
{
    if (onTheGuiThread())
        m_handlersTurn = currentTurn();
}

bool ChannelBase::handlersAttachedThisTurn() const
{
    return onTheGuiThread() && m_handlersTurn != 0 && m_handlersTurn == currentTurn();
}

void ChannelBase::checkGetsHandlers()
{
    if (!onTheGuiThread())
        return;
    const std::weak_ptr<ChannelBase> weak = shared_from_this();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            const std::shared_ptr<ChannelBase> channel = weak.lock();
            if (!channel || channel->isDropped() || channel->m_handlersTurn != 0)
                return;
            qFatal("BankRequest: handlers were attached to the request a token held just before a new "
                   "request was put in it: they went with the old request and the new one has none. "
                   "Put the new request in the token first, then attach the handlers.");
        },
        Qt::QueuedConnection);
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
    // The context's queue orders, for the race checker too, what the work queued before this
    // wake before the drain on the GUI thread, and nothing the work does after it. A request that
    // nobody holds any more by then has nobody to hand anything to.
    if (!m_wake || !m_wake->post([channel = weak_from_this()] {
            if (const std::shared_ptr<ChannelBase> self = channel.lock())
                self->drain();
        }))
        return; // the reader is gone: nothing is handed over any more
    m_drainQueued = true;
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
