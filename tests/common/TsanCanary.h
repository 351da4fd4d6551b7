#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>

// The race checker's canaries at the level of the test that includes this (tools/run-tsan.sh runs
// its tsanCanary with SD_TSAN_CANARY set; otherwise it is skipped): a race on purpose between a
// thread of the layer's work and the GUI thread, of each kind, that each pass of the checker must
// report here, where the options and suppressions of this program's runs are in effect. "plain":
// an int written on the worker thread while the GUI thread reads it; "qvalue": a QString assigned
// there while the GUI thread copies it (assigned and copied in Qt's own code). Nothing orders
// them: the worker pauses after its write so that the GUI thread's reads fall in between. The
// text's copy must come after its assignment (a copy before it only counts a reference that the
// assignment lets go of in Qt's code, unseen), so there the worker waits until the GUI thread
// has copied a new text, however busy the machine: it waits on a relaxed atomic flag, in which
// the checker sees no hand-over.
namespace Canary {
inline int g_plain = 0;
inline QString g_text = QStringLiteral("before");
inline std::atomic<bool> g_assigned{false};
inline std::atomic<bool> g_copied{false};
inline QString kind()
{
    return qEnvironmentVariable("SD_TSAN_CANARY");
}
inline void raceOnWorker()
{
    if (kind() == QLatin1String("plain")) {
        g_plain = g_plain + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return;
    }
    g_text = QString::number(g_plain + 67890); // QString::operator=, out of line
    g_assigned.store(true, std::memory_order_relaxed);
    // Once the GUI thread has copied an assigned text, later calls no longer wait.
    for (int i = 0; i < 30000 && !g_copied.load(std::memory_order_relaxed); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
inline int readOnGui()
{
    const bool assigned = g_assigned.load(std::memory_order_relaxed);
    const QString seen = g_text;
    if (assigned)
        g_copied.store(true, std::memory_order_relaxed);
    return g_plain + seen.size();
}
} // namespace Canary
