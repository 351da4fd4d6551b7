#pragma once
// Hand-overs between threads that the race checker (tools/run-tsan.sh) can follow. Used by
// core's BackgroundJob (its jobs' start) and by Jotpad's note list (its lists freed on the pool).

#include <atomic>
#include <utility>

// A function handed to another thread through Qt's thread pool or event queue, which order the
// hand-over under Qt's own locks, unseen by ThreadSanitizer. The hand-over's own flag, set once
// the function is in place and read first by the receiving thread, shows the checker that order
// and nothing else (nothing of any other hand-over). The flag is a member, so the receiver
// reaches it without reading anything handed over.
// The way back too: Qt destroys a queued function where its last reference goes, which may be
// the thread that posted it, once the receiving thread has run it (the event's reference to
// its slot object is dropped first, with a count the checker does not see either). A second
// flag, set once the call has ended and read first by the destructor, shows that order: what
// the call wrote (a result moved out of the function, say) is read by the destruction after it.
template <class F>
class HandedOver
{
public:
    ~HandedOver() { m_ran.load(std::memory_order_acquire); }
    explicit HandedOver(F function)
        : m_function(std::move(function))
    {
        m_ready.store(true, std::memory_order_release);
    }
    HandedOver(HandedOver &&other)
        : m_function(std::move(other.m_function))
    {
        m_ready.store(true, std::memory_order_release);
    }
    HandedOver(const HandedOver &other)
        : m_function(other.m_function)
    {
        m_ready.store(true, std::memory_order_release);
    }
    HandedOver &operator=(const HandedOver &) = delete;
    void operator()()
    {
        m_ready.load(std::memory_order_acquire);
        m_function();
        m_ran.store(true, std::memory_order_release);
    }

private:
    F m_function;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_ran{false};
};
