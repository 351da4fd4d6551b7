#pragma once
// Work that one process does once, on a thread of its own, while the thread that asked for it
// goes on: started by the first start(), waited for (without working) where its effect is
// needed, and joined as the process ends at the latest.
//
//   OnceOnThread &job() { static OnceOnThread once; return once; }
//   job().start([] { loadTheLibrary(); });  // as early as it helps; later calls do nothing
//   job().wait();                           // before what needs it; at once when never started
//
// Thread-safe: start() and wait() may be called from any thread, at once; one call only starts
// the work. Where no thread can be had, start() starts nothing (and returns false): the work is
// then done where it is first needed, as it would be without this object. The object waits for
// the work as it goes (a function's static: as the process exits); a job that must be over before
// something else goes (the application object) calls wait() there.

#include <functional>
#include <future>
#include <mutex>

class OnceOnThread
{
public:
    OnceOnThread() = default;
    ~OnceOnThread();
    OnceOnThread(const OnceOnThread &) = delete;
    OnceOnThread &operator=(const OnceOnThread &) = delete;

    // Starts work on a thread of its own, unless a call before started it already. True for the
    // call that started it.
    bool start(std::function<void()> work);
    // Whether the work was started (it may still run).
    bool started() const;
    // Returns once the work has ended; at once where it was never started.
    void wait() const;

private:
    mutable std::mutex m_mutex;
    std::shared_future<void> m_job;
};
