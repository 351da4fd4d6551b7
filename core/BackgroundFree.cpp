#include "core/BackgroundFree.h"

#include "core/BackgroundJob.h"

namespace {
// One thread: frees run in order and never compete with each other for the allocator.
Q_GLOBAL_STATIC(BackgroundJob, freeingJobs)
} // namespace

namespace BackgroundFree {

void run(std::function<void()> freeIt)
{
    BackgroundJob *jobs = freeingJobs();
    if (!jobs) { // the program is ending: free here
        freeIt();
        return;
    }
    jobs->run([freeIt = std::move(freeIt)](JobControl &) { freeIt(); });
}

void waitForIdle()
{
    if (BackgroundJob *jobs = freeingJobs())
        jobs->wait();
}

} // namespace BackgroundFree
