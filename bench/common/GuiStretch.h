#pragma once
// How long the GUI thread keeps input waiting, measured inside the benchmark as the shared
// gui-stall probe measures it: each stretch from the return of the event loop's poll to its
// next poll, with its wall time and the GUI thread's CPU time in it. The CPU time is the
// program's own work; the wall time also holds what a busy machine adds. Qt's event loop on
// this platform is glib's: its poll function is wrapped.
//
//   GuiStretch::install();            // once, after the QApplication is made
//   GuiStretch::restart();            // a new measurement starts now
//   ... the phase ...
//   GuiStretch::Stretch s = GuiStretch::longest();   // s.wallMs, s.cpuMs

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>

#include <glib.h>
#include <time.h>

namespace GuiStretch {

struct Stretch {
    double wallMs = 0; // the longest stretch's wall time
    double cpuMs = 0;  // the GUI thread's CPU time in that stretch
    double mostCpuMs = 0; // the most CPU time of any stretch of the measurement
};

namespace Detail {
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}
struct State {
    QElapsedTimer clock;
    GPollFunc realPoll = nullptr;
    qint64 lastExit = -1;
    double lastCpu = 0;
    Stretch longest;
};
inline State &state()
{
    static State s;
    return s;
}
inline gint poll(GPollFD *fds, guint count, gint timeout)
{
    State &s = state();
    const qint64 enter = s.clock.nsecsElapsed();
    const double cpu = threadCpuMs();
    if (s.lastExit >= 0) {
        const double wall = (enter - s.lastExit) / 1e6;
        const double used = cpu - s.lastCpu;
        if (wall > s.longest.wallMs) {
            s.longest.wallMs = wall;
            s.longest.cpuMs = used;
        }
        if (used > s.longest.mostCpuMs)
            s.longest.mostCpuMs = used;
    }
    const gint result = s.realPoll(fds, count, timeout);
    s.lastExit = s.clock.nsecsElapsed();
    s.lastCpu = threadCpuMs();
    return result;
}
} // namespace Detail

// False when the event loop is not glib's (no stretches are measured then).
inline bool install()
{
    Detail::State &s = Detail::state();
    if (s.realPoll)
        return true;
    if (!QAbstractEventDispatcher::instance() || !QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
        return false;
    s.clock.start();
    s.realPoll = g_main_context_get_poll_func(g_main_context_default());
    g_main_context_set_poll_func(g_main_context_default(), &Detail::poll);
    return true;
}

// Starts a new measurement: the stretch in progress counts from now.
inline void restart()
{
    Detail::State &s = Detail::state();
    s.longest = Stretch();
    s.lastExit = s.clock.isValid() ? s.clock.nsecsElapsed() : -1;
    s.lastCpu = Detail::threadCpuMs();
}

// The longest stretch since restart() (the one in progress not counted).
inline Stretch longest()
{
    return Detail::state().longest;
}

} // namespace GuiStretch
