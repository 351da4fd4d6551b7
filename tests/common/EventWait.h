#pragma once
// Waits in a real event loop until a condition holds. The loop blocks until events come and the
// condition is looked at after each round of them, so the wait ends right after the event that
// made it true (a worker's result, a timer of the page, a reply) and never sleeps. The guard is
// only there to fail a test whose condition never comes: give it a margin that a busy machine
// cannot use up (seconds, not milliseconds).
//
// The loop is run round by round (not by QEventLoop::exec(), which returns at once in a program
// whose main window already asked the application to quit, as the shell tests' windows do).
// A condition that another thread makes true without sending this one an event (a request the
// loopback server recorded, a worker's flag) is looked at again every few milliseconds too.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace TestSupport {

// The guard of a wait for what a worker, a timer, another process or the window system does
// (waitUntil, QTRY_*_WITH_TIMEOUT): long enough that a loaded machine (a sanitizer build beside
// other builds on two cores) does not use it up. A wait that ends comes back at once; only a
// wait whose condition never comes runs to it.
constexpr int kWaitGuardMs = 30000;

template <typename Condition>
bool waitUntil(Condition condition, int guardMs = kWaitGuardMs)
{
    bool over = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&over] { over = true; });
    guard.start(guardMs);
    QTimer look; // wakes the loop for what other threads change
    look.start(10);
    while (!condition()) {
        if (over)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Two turns of the event loop: what a turn left for the next one (a zero-time timer that starts
// another) is done, in the real event loop.
inline bool nextTurns()
{
    bool turned = false;
    QTimer::singleShot(0, [&turned] { QTimer::singleShot(0, [&turned] { turned = true; }); });
    return waitUntil([&turned] { return turned; });
}

// Handles everything already queued for this thread (posted events, queued signals, deferred
// deletes, pending layouts) without waiting for anything new.
inline void drainEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace TestSupport
