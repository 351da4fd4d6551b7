#pragma once
// Work that must stay on the GUI thread but would hold it too long in one piece (deleting a
// tree of tens of thousands of view items, say) is done a slice per turn of the event loop.
// Each slice gets a deadline and stops when it has passed; the work goes on after the event
// loop has handled what came in meanwhile. Work still left when the application object goes
// is finished then, in one piece.

#include <QDeadlineTimer>
#include <functional>

namespace SlicedWork {

// Milliseconds a slice may take.
constexpr int kSliceMs = 8;

// Calls step(deadline) once per turn of the event loop until it returns true (all done). The
// first slice runs in a later turn, not within this call. Without an application object
// the steps run here at once.
void run(std::function<bool(const QDeadlineTimer &deadline)> step);

// Runs every slice still waiting at once (tests and benchmarks).
void finishAll();
// No work is waiting for its slices.
bool isIdle();

} // namespace SlicedWork
