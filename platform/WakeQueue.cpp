#include "platform/WakeQueue.h"

#include <QPointer>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

WakeInbox::WakeInbox()
    : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

WakeInbox::~WakeInbox()
{
    destroy(m_head.exchange(nullptr, std::memory_order_acquire));
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeInbox::destroy(Node *node)
{
    while (node)
        delete std::exchange(node, node->next);
}

bool WakeInbox::post(std::function<void()> function)
{
    if (m_fd < 0 || m_closed.load(std::memory_order_relaxed))
        return false;
    auto *node = new Node{std::move(function), nullptr};
    // Release only: this push orders what this thread did before it for the receiving thread,
    // and orders nothing of the other posting threads for this one. Once pushed, the node is the
    // receiver's (it may run and free it at once): what was on the list is told by the local.
    Node *head = m_head.load(std::memory_order_relaxed);
    do {
        node->next = head;
    } while (!m_head.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
    if (!head)
        signal(); // the first on an empty list wakes; those after it find the receiver awake
    return true;
}

void WakeInbox::signal()
{
    const eventfd_t one = 1;
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeInbox::clearSignal()
{
    eventfd_t count = 0;
    while (::read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

void WakeInbox::takeAll(std::deque<std::function<void()>> &into)
{
    Node *node = m_head.exchange(nullptr, std::memory_order_acquire);
    std::deque<std::function<void()>> taken; // the list holds the last posted first
    while (node) {
        taken.push_front(std::move(node->function));
        delete std::exchange(node, node->next);
    }
    for (auto &function : taken)
        into.push_back(std::move(function));
}

void WakeInbox::close()
{
    m_closed.store(true, std::memory_order_relaxed);
    // A post that saw the inbox open may still push after this: its node goes with the inbox.
    destroy(m_head.exchange(nullptr, std::memory_order_acquire));
}

WakeQueue::WakeQueue(QObject *parent)
    : QObject(parent)
    , m_inbox(std::make_shared<WakeInbox>())
{
    if (m_inbox->m_fd < 0) {
        qWarning("WakeQueue: no eventfd (errno %d): nothing is handed over to this thread", errno);
        m_inbox->close();
        return;
    }
    auto *notifier = new QSocketNotifier(m_inbox->m_fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &WakeQueue::wake);
}

WakeQueue::~WakeQueue()
{
    m_inbox->close();
    m_ready.clear(); // taken but not run: destroyed here, on this thread
}

void WakeQueue::wake()
{
    m_inbox->clearSignal(); // before the list is taken: a post after this wakes again
    runPosted();
}

void WakeQueue::runPosted()
{
    m_inbox->takeAll(m_ready);
    const QPointer<QObject> alive(this); // a function may delete this object
    while (alive && !m_ready.empty()) {
        std::function<void()> function = std::move(m_ready.front());
        m_ready.pop_front();
        // A function may run a nested event loop: while others wait here, the notifier stays
        // awake, so that loop runs them.
        if (!m_ready.empty())
            m_inbox->signal();
        function();
    }
}
