#pragma once
// Functions handed from any thread to the thread of one object, run there in the order they were
// handed, in whatever event loop that thread runs (nested loops too). The bank requests wake the
// GUI thread through it, and BackgroundJob hands its deliveries over through it.
//
//   m_wake = new WakeQueue(this);                                   // on the receiving thread
//   m_wake->post([this, result = std::move(result)] { show(result); }); // on any thread
//
// Why not Qt's event queue: Qt orders a thread's posted-event list under its own lock, which the
// race checker (tools/run-tsan.sh) does not see, so a post made from another thread looks like a
// race on that list, in Qt's code, where no suppression can name it. Here the posting thread
// touches no Qt code: it pushes the function on a lock-free list (each push publishes with
// release, and no push acquires another's, so unrelated posting threads stay unordered for the
// checker) and, when the list was empty, counts up an eventfd. A socket notifier of the
// receiving thread reads the eventfd and takes the list with acquire: what each posting thread
// did before its post is ordered before the function runs, and nothing it did after.
//
// What stands when:
// * The functions run on this object's thread while it stands; those still waiting when it goes
//   are destroyed with it, on its thread, unrun.
// * A thread that may post after this object went keeps inbox(): its posts are then refused
//   (post returns false and destroys the function on the posting thread).
// * A function posted while another one runs a nested event loop runs inside that loop.

#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

// What the posting threads share with the receiving one. Thread-safe.
class WakeInbox
{
public:
    WakeInbox();
    ~WakeInbox();
    WakeInbox(const WakeInbox &) = delete;
    WakeInbox &operator=(const WakeInbox &) = delete;

    // Any thread: the function runs on the receiving thread. False (the function destroyed here)
    // once the receiving object went, or when the eventfd could not be made.
    bool post(std::function<void()> function);

private:
    friend class WakeQueue;
    struct Node
    {
        std::function<void()> function;
        Node *next = nullptr;
    };
    static void destroy(Node *node);
    void signal();
    void clearSignal();
    // Receiving thread: what was posted so far, in the order it was posted, appended to into.
    void takeAll(std::deque<std::function<void()>> &into);
    void close();

    const int m_fd;
    std::atomic<Node *> m_head{nullptr};
    std::atomic<bool> m_closed{false};
};

class WakeQueue : public QObject
{
    Q_OBJECT
public:
    // Made on the thread the functions are to run on (the parent's, if any).
    explicit WakeQueue(QObject *parent = nullptr);
    ~WakeQueue() override;

    // Any thread, while this object stands (a thread that may post later keeps inbox()).
    bool post(std::function<void()> function) { return m_inbox->post(std::move(function)); }
    const std::shared_ptr<WakeInbox> &inbox() const { return m_inbox; }
    // This object's thread: runs what was posted so far, now.
    void runPosted();

private:
    void wake();

    const std::shared_ptr<WakeInbox> m_inbox;
    std::deque<std::function<void()>> m_ready; // taken from the inbox, not yet run
};
