#include "platform/OnceOnThread.h"

#include <system_error>

OnceOnThread::~OnceOnThread()
{
    wait();
}

bool OnceOnThread::start(std::function<void()> work)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_job.valid())
        return false;
    try {
        m_job = std::async(std::launch::async, std::move(work)).share();
    } catch (const std::system_error &) {
        return false; // no thread: whoever needs the work's effect does it
    }
    return true;
}

bool OnceOnThread::started() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_job.valid();
}

void OnceOnThread::wait() const
{
    std::shared_future<void> job;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        job = m_job;
    }
    // Each waiting thread on a copy of its own: waited for outside the lock, so that a start()
    // or another wait() is not held up meanwhile.
    if (job.valid())
        job.wait();
}
