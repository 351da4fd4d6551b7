/*
 * Reads the time from a test's function when one is set, else from the system clock.
 */
#include "jotpad/NoteClock.h"

namespace jotpad {
namespace NoteClock {

namespace {
std::function<QDateTime()> &testClock()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime now()
{
    const std::function<QDateTime()> &clock = testClock();
    // An empty function means no test clock is set.
    return clock ? clock() : QDateTime::currentDateTime();
}

void setForTesting(std::function<QDateTime()> clock)
{
    testClock() = std::move(clock);
}

} // namespace NoteClock
} // namespace jotpad
