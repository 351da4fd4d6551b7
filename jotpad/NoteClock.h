#pragma once
// The clock the note book reads for a note's time stamp (V1). Tests put a clock of their own in
// its place (one that ticks once a second, say); a note's key never comes from it.

#include <QDateTime>

#include <functional>

namespace jotpad {
namespace NoteClock {

// The local date and time now (or the test's clock's).
QDateTime now();
// Replaces the clock until it is given an empty function. GUI thread.
void setForTesting(std::function<QDateTime()> clock);

} // namespace NoteClock
} // namespace jotpad
