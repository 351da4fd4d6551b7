#pragma once
// A request to the bank reader (core/BankReader.h) or the bank writer (core/BankWriter.h) as the
// page that made it holds it: the token through which what the request brings back reaches that
// page, and no other.
//
//   m_sections = BankReader::instance().chapterSections(chapterId);
//   m_sections.then(this, [this](QVector<ChapterRow> rows) { show(rows); })
//       .orElse(this, [this](const BankError &error) { qCWarning(lcCore) << error.text; });
//
// The token is kept (a member of the page, WriteTokens, or BankWriter::keepUntilEnded): a token
// that is dropped ends its request, so handlers attached to a token nobody keeps would never
// run. The compiler holds every call to that: a request is [[nodiscard]], and then, onPart and
// orElse take a kept token only (`reader.examDate().then(...)` does not compile). What it
// cannot hold stops a build with assertions (the debug and test builds):
// * handlers attached to a token that holds no request (a member token before the request is
//   put in it: the request put in afterwards comes without them);
// * a token kept in a local variable (`auto token = reader.examDate(); token.then(this, ...);`
//   at the end of a function): when a token with handlers goes while its request is under way,
//   and the receivers it names still stand in the next turn of the event loop, its handlers
//   were thrown away unseen. A token that goes with its page (its receiver), or is dropped on
//   purpose (drop(), another request assigned to it, or in a handler of its own request), is
//   not such a fault.
//
// Delivery
// * Everything arrives on the GUI thread, in the order the request made it: the parts of a
//   streaming request (onPart: the search's batches of hits, the records of a list, the
//   sections of a paper, progress), then one end: the result (then) or the failure (orElse).
//   Handlers are attached right after the call, in the same turn of the event loop (nothing
//   arrives before the event loop runs again).
// * A handler runs only while its receiver and the token stand. Dropping the token (destroying
//   it with its page, assigning another request to it, drop()) ends the request: nothing more
//   of it is delivered, what it had queued is freed off the GUI thread, and its work stops at
//   its next row. Nobody waits for that work: its thread ends it on its own.
// * A receiver that is gone ends the request as a dropped token does.
// * Results and parts are values (question records too, core/Records.h); a page that keeps
//   them moves them out of its handler's argument.
// * A handler may drop the token, put a new request in its place or delete its page later
//   (deleteLater); deliveries share the GUI thread's turns: a long stream hands over parts for
//   a few milliseconds per turn of the event loop, so the window keeps answering.
// * A failure carries the data layer's text of what failed ("[Error:]..."), taken on the
//   thread that failed. A page logs it and, where it tells the user, tells it in its own words
//   through widgets/UserNotice.h.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/BackgroundFree.h"
#include "core/BankResult.h"

class JobControl;
class QThread;
class WakeInbox;


// The part type of a request that delivers only its end.
struct NoParts
{
};

namespace BankRequestDetail {

// What the reader's thread and the page share of one request. Thread-safe where it says so.
class ChannelBase : public std::enable_shared_from_this<ChannelBase>
{
public:
    explicit ChannelBase(QObject *context);
    virtual ~ChannelBase();
    ChannelBase(const ChannelBase &) = delete;
    ChannelBase &operator=(const ChannelBase &) = delete;

    // Any thread. Nothing more is delivered; what is queued is freed off the GUI thread; the
    // work stops at its next row.
    void drop();
    bool isDropped() const { return m_dropped.load(); }
    // GUI thread: the end (result or failure) has been handed to the page.
    bool isEnded() const { return m_ended; }
    // Any thread: the work has ended (what it made may still wait to be handed over).
    bool isWorkEnded() const { return m_workEnded.load(); }

    // The work's side (the reader's thread).
    void attach(const JobControl *control) { m_control = control; }
    void markWorkEnded();
    // Any thread: waits until the work has ended; false when it still runs after msecs.
    bool waitForWork(int msecs);
    // True once the request is dropped or the reader stops: end at the next row.
    bool stopped() const;
    // A failure with the given text and result code.
    void fail(const QString &text, int code = -1);
    // A failure of the data layer in the form its failures are told in ("[Error:]" and its text),
    // with the database's result code.
    void fail(const BankError &error) { fail(QStringLiteral("[Error:]") + error.text, error.code); }

    // Called on the reader's thread between a request's check and its queueing (tests).
    static std::atomic<void (*)(ChannelBase *)> beforeQueueForTests;

    // GUI thread, as the token lets go of the request (builds with assertions): when the request
    // is under way, not let go of inside one of its own handlers, and every receiver its handlers
    // name still stands in the next turn of the event loop, the program stops there: the token
    // was not kept, and the handlers would never have run.
    void checkLetGo();

    // GUI thread (builds with assertions): handlers were attached to this request in this turn
    // of the event loop (they cannot have run yet).
    void noteHandlersAttached();
    bool handlersAttachedThisTurn() const;
    // GUI thread (builds with assertions), as a token puts this request in place of one that was
    // given handlers in this turn: when this request still has none in the next turn, the
    // program stops there: the handlers meant for it went with the request it replaced.
    void checkGetsHandlers();

protected:
    // With the lock held: the GUI thread is asked to deliver when it is not yet asked.
    void scheduleLocked();
    // Runs the test seam, outside the lock.
    void beforeQueue();
    // GUI thread: hands over one item; false when nothing is left to hand over now.
    virtual bool deliverNext() = 0;
    // Any thread: takes what is queued and frees it off the GUI thread.
    virtual void freeQueued() = 0;
    // GUI thread, with no handler of this request running: lets go of the handlers and of the
    // receivers' guards. The work may hold the request last and free it on its own thread; by
    // then nothing in it refers to the page's objects (a guard let go of there would race with
    // its object's deletion on the GUI thread).
    virtual void releaseHandlers() = 0;
    // GUI thread: releaseHandlers() once the request is over and no handler runs.
    void releaseHandlersWhenIdle();
    int m_delivering = 0; // GUI thread: handlers of this request running (nested loops count)
    virtual void setFailureLocked(BankError error) = 0;
    // GUI thread: the receivers named by the handlers attached (none without handlers).
    virtual std::vector<QPointer<QObject>> receivers() const = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_workEndedChanged; // with m_lock
    bool m_ended = false; // GUI thread
    quint64 m_handlersTurn = 0; // GUI thread: the turn handlers were last attached in (0: none)

private:
    // GUI thread: hands over what is queued, for a few milliseconds at most.
    void drain();

    // Where deliveries run: the reader, on the GUI thread, woken through its queue
    // (platform/WakeQueue.h, one for all its requests). The reader outlives the work, but a token
    // may outlive the reader (a page that goes after it): its queue then refuses the wake, and
    // nothing more is handed over. The thread is only compared with, never asked.
    std::shared_ptr<WakeInbox> m_wake;
    QThread *const m_contextThread;
    std::atomic<bool> m_dropped{false};
    std::atomic<bool> m_workEnded{false};
    bool m_drainQueued = false; // guarded by m_lock: on the wake list, not yet drained
    const JobControl *m_control = nullptr;
};

template <class Result, class Part>
class Channel final : public ChannelBase
{
public:
    using ChannelBase::ChannelBase;

    // The work's side. False (and the part freed here) once the request is over.
    bool post(Part part)
    {
        if (isDropped())
            return false;
        beforeQueue();
        std::lock_guard<std::mutex> lock(m_lock);
        m_parts.push_back(std::move(part));
        scheduleLocked();
        return true;
    }
    // Several parts under one lock, one wake of the GUI thread.
    bool postMany(std::vector<Part> parts)
    {
        if (parts.empty())
            return !isDropped();
        if (isDropped())
            return false;
        beforeQueue();
        std::lock_guard<std::mutex> lock(m_lock);
        for (Part &part : parts)
            m_parts.push_back(std::move(part));
        scheduleLocked();
        return true;
    }
    void finish(Result result)
    {
        if (isDropped())
            return;
        beforeQueue();
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_result || m_failure)
            return;
        m_result.emplace(std::move(result));
        scheduleLocked();
    }

    // The page's side (GUI thread).
    std::function<void(Part &&)> onPart;
    QPointer<QObject> partReceiver;
    std::function<void(Result &&)> onResult;
    QPointer<QObject> resultReceiver;
    std::function<void(const BankError &)> onFailure;
    QPointer<QObject> failureReceiver;

protected:
    void setFailureLocked(BankError error) override
    {
        if (m_result || m_failure)
            return;
        m_failure.emplace(std::move(error));
        scheduleLocked();
    }

    bool deliverNext() override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_parts.empty()) {
            Part part = std::move(m_parts.front());
            m_parts.pop_front();
            lock.unlock();
            if (onPart) {
                if (!partReceiver) {
                    drop(); // the page is gone
                    return false;
                }
                ++m_delivering;
                onPart(std::move(part));
                --m_delivering;
                releaseHandlersWhenIdle(); // the handler may have dropped the request
            }
            return true;
        }
        if (!m_result && !m_failure)
            return false;
        std::optional<Result> result = std::exchange(m_result, std::nullopt);
        std::optional<BankError> failure = std::exchange(m_failure, std::nullopt);
        lock.unlock();
        m_ended = true;
        ++m_delivering;
        if (result && onResult && resultReceiver)
            onResult(std::move(*result));
        else if (failure && onFailure && failureReceiver)
            onFailure(*failure);
        --m_delivering;
        releaseHandlersWhenIdle();
        return false;
    }

    std::vector<QPointer<QObject>> receivers() const override
    {
        std::vector<QPointer<QObject>> named;
        if (onPart)
            named.push_back(partReceiver);
        if (onResult)
            named.push_back(resultReceiver);
        if (onFailure)
            named.push_back(failureReceiver);
        return named;
    }

    void releaseHandlers() override
    {
        onPart = nullptr;
        partReceiver.clear();
        onResult = nullptr;
        resultReceiver.clear();
        onFailure = nullptr;
        failureReceiver.clear();
    }

    void freeQueued() override
    {
        std::deque<Part> parts;
        std::optional<Result> result;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            parts.swap(m_parts);
            result = std::exchange(m_result, std::nullopt);
            m_failure.reset();
        }
        if (!parts.empty() || result)
            BackgroundFree::destroy(std::make_pair(std::move(parts), std::move(result)));
    }

private:
    std::deque<Part> m_parts;         // guarded by m_lock
    std::optional<Result> m_result;   // guarded by m_lock
    std::optional<BankError> m_failure; // guarded by m_lock
};

} // namespace BankRequestDetail

template <class Result, class Part = NoParts>
class [[nodiscard]] BankRequest
{
public:
    using Channel = BankRequestDetail::Channel<Result, Part>;

    // No request: nothing pending.
    BankRequest() = default;
    explicit BankRequest(std::shared_ptr<Channel> channel)
        : m_channel(std::move(channel))
    {
    }
    BankRequest(BankRequest &&other) noexcept
        : m_channel(std::move(other.m_channel))
    {
    }
    // The request held so far is dropped.
    BankRequest &operator=(BankRequest &&other) noexcept
    {
        if (this != &other) {
#ifndef QT_NO_DEBUG
            if (m_channel && other.m_channel && m_channel->handlersAttachedThisTurn())
                other.m_channel->checkGetsHandlers();
#endif
            drop();
            m_channel = std::move(other.m_channel);
        }
        return *this;
    }
    BankRequest(const BankRequest &) = delete;
    BankRequest &operator=(const BankRequest &) = delete;
    ~BankRequest()
    {
#ifndef QT_NO_DEBUG
        if (m_channel)
            m_channel->checkLetGo();
#endif
        drop();
    }

    // handler(Part): each part, in order.
    template <class Handler>
    BankRequest &onPart(QObject *receiver, Handler handler) &
    {
        checkHolds("onPart");
        checkReceiver(receiver, "onPart");
        if (m_channel) {
#ifndef QT_NO_DEBUG
            m_channel->noteHandlersAttached();
#endif
            m_channel->partReceiver = receiver;
            m_channel->onPart = [handler = std::move(handler)](Part &&part) mutable { handler(std::move(part)); };
        }
        return *this;
    }
    // handler(Result): the result, once, after the parts.
    template <class Handler>
    BankRequest &then(QObject *receiver, Handler handler) &
    {
        checkHolds("then");
        checkReceiver(receiver, "then");
        if (m_channel) {
#ifndef QT_NO_DEBUG
            m_channel->noteHandlersAttached();
#endif
            m_channel->resultReceiver = receiver;
            m_channel->onResult = [handler = std::move(handler)](Result &&result) mutable {
                handler(std::move(result));
            };
        }
        return *this;
    }
    // handler(const BankError &): the failure, once, after the parts delivered before it.
    template <class Handler>
    BankRequest &orElse(QObject *receiver, Handler handler) &
    {
        checkHolds("orElse");
        checkReceiver(receiver, "orElse");
        if (m_channel) {
#ifndef QT_NO_DEBUG
            m_channel->noteHandlersAttached();
#endif
            m_channel->failureReceiver = receiver;
            m_channel->onFailure = std::move(handler);
        }
        return *this;
    }
    // Handlers on a token that nobody keeps: it is dropped at the end of the statement, which
    // ends its request, so they would never run. Keep the token first.
    // A handler is run for its receiver while that stands: one without a receiver never runs.
    template <class Handler>
    BankRequest &onPart(std::nullptr_t, Handler handler) & = delete;
    template <class Handler>
    BankRequest &then(std::nullptr_t, Handler handler) & = delete;
    template <class Handler>
    BankRequest &orElse(std::nullptr_t, Handler handler) & = delete;
    template <class Handler>
    void onPart(QObject *receiver, Handler handler) && = delete;
    template <class Handler>
    void then(QObject *receiver, Handler handler) && = delete;
    template <class Handler>
    void orElse(QObject *receiver, Handler handler) && = delete;

    // From the call until its end has been handed over (or the request dropped).
    bool isPending() const { return m_channel && !m_channel->isDropped() && !m_channel->isEnded(); }
    // From the call until its work has ended (its parts and end may still wait to be handed
    // over), unless dropped.
    bool isWorking() const { return m_channel && !m_channel->isDropped() && !m_channel->isWorkEnded(); }
    // Waits until the request's work has ended (what it made stays queued for the page); false
    // when it still runs after msecs. Not for pages, which never wait: only for an owner that
    // must not go before work that holds the bank's connection (the repair merge).
    bool waitForWork(int msecs = -1) { return !m_channel || m_channel->waitForWork(msecs); }
    // Nothing more of the request reaches the page; its work stops at its next row.
    void drop()
    {
        if (m_channel) {
            m_channel->drop();
            m_channel.reset();
        }
    }

private:
    // Handlers meet a token that holds no request (never made, moved away or dropped): they
    // would never run.
    void checkHolds(const char *where) const
    {
        Q_ASSERT_X(m_channel, where,
                   "handlers attached to a request token that holds no request would never run: "
                   "put the request in the token first");
        Q_UNUSED(where);
    }
    // A handler whose receiver is null (a pointer not yet set) would never run.
    static void checkReceiver(const QObject *receiver, const char *where)
    {
        Q_ASSERT_X(receiver, where,
                   "a handler without a receiver would never run: name the object it belongs to");
        Q_UNUSED(receiver);
        Q_UNUSED(where);
    }

    std::shared_ptr<Channel> m_channel;
};
