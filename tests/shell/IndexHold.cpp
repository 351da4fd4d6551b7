/*
 * Pauses the bank writer's thread in a test hook until the test thread releases it. One mutex and
 * one condition variable carry the handshake both ways.
 */
#include "IndexHold.h"

#include <QByteArray>

#include <condition_variable>
#include <mutex>

#include "core/BankWriter.h"

namespace IndexHold {
namespace {
std::mutex g_lock;
std::condition_variable g_changed;
bool g_holding = false; // guarded by g_lock
bool g_released = true; // guarded by g_lock

// On the bank writer's thread, before each piece of work.
void atWrite(const char *call)
{
    // Only the index build is held; every other piece of work passes straight through.
    if (qstrcmp(call, "buildIndex") != 0)
        return;
    std::unique_lock<std::mutex> held(g_lock);
    if (g_released)
        return;
    g_holding = true;
    g_changed.notify_all();
    // Wakes only once release() sets g_released, even after spurious wakeups.
    g_changed.wait(held, [] { return g_released; });
    g_holding = false;
}
} // namespace

void arm()
{
    std::lock_guard<std::mutex> held(g_lock);
    g_holding = false;
    g_released = false;
    BankWriter::beforeWorkForTests = &atWrite;
}

bool isHolding()
{
    std::lock_guard<std::mutex> held(g_lock);
    return g_holding;
}

void release()
{
    {
        std::lock_guard<std::mutex> held(g_lock);
        g_released = true;
    }
    g_changed.notify_all();
}

void disarm()
{
    release();
    BankWriter::beforeWorkForTests = nullptr;
}
} // namespace IndexHold
