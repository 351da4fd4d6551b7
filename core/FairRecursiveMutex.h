#pragma once
// A recursive mutex that hands the lock over in arrival order. The question bank's one
// connection is shared by the bank reader's threads, the bank writer's thread and the jobs that
// replace or merge the bank; with an ordinary mutex a long read that lets the lock go and takes
// it again between slices can starve a short read or a write for seconds. Here every waiter gets
// its turn.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class FairRecursiveMutex
{
public:
    // True when this call took the lock, false when the thread already held it.
    bool lock()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard(m_state);
        if (m_owner == self) {
            ++m_depth;
            return false;
        }
        const std::uint64_t ticket = m_nextTicket++;
        m_turn.wait(guard, [&] { return m_serving == ticket; });
        m_owner = self;
        m_depth = 1;
        return true;
    }

    void unlock()
    {
        std::unique_lock<std::mutex> guard(m_state);
        if (--m_depth > 0)
            return;
        m_owner = std::thread::id();
        ++m_serving;
        guard.unlock();
        m_turn.notify_all();
    }

private:
    std::mutex m_state;
    std::condition_variable m_turn;
    std::thread::id m_owner;
    int m_depth = 0;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
};

// Holds a FairRecursiveMutex for a scope.
class FairLocker
{
public:
    explicit FairLocker(FairRecursiveMutex *mutex) : m_mutex(mutex) { m_mutex->lock(); }
    ~FairLocker() { m_mutex->unlock(); }
    FairLocker(const FairLocker &) = delete;
    FairLocker &operator=(const FairLocker &) = delete;

private:
    FairRecursiveMutex *m_mutex;
};
