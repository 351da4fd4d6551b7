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
// them. After its write the worker waits until the GUI thread has read what it wrote, however
// busy the machine: a read only after the worker's work ended would come after the hand-over of
// its end, ordered; and the text's copy must come after its assignment (a copy before it only
// counts a reference that the assignment lets go of in Qt's code, unseen). It waits on relaxed
// atomic flags, in which the checker sees no hand-over. The int stands alone in its 8 bytes: the
// checker remembers at most four accesses to each 8 bytes of memory, and flags polled beside it
// can push the write out of that memory before the read comes.
namespace Canary {
struct alignas(8) Plain
{
    int value = 0;
};
inline Plain g_plain;
inline QString g_text = QStringLiteral("before");
inline std::atomic<bool> g_written{false};
inline std::atomic<bool> g_read{false};
inline QString kind()
{
    return qEnvironmentVariable("SD_TSAN_CANARY");
}
inline void raceOnWorker()
{
    if (kind() == QLatin1String("plain"))
        g_plain.value = g_plain.value + 1;
    else
        g_text = QString::number(g_plain.value + 67890); // QString::operator=, out of line
    g_written.store(true, std::memory_order_relaxed);
    // Once the GUI thread has read after a write, later calls no longer wait.
    for (int i = 0; i < 30000 && !g_read.load(std::memory_order_relaxed); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
inline int readOnGui()
{
    const bool written = g_written.load(std::memory_order_relaxed);
    const QString seen = g_text;
    const int plain = g_plain.value;
    if (written)
        g_read.store(true, std::memory_order_relaxed);
    return plain + seen.size();
}
} // namespace Canary
