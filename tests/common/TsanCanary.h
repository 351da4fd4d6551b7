#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <thread>

// The race checker's canaries at the level of the test that includes this (tools/run-tsan.sh runs
// its tsanCanary with SD_TSAN_CANARY set; otherwise it is skipped): a race on purpose between a
// thread of the layer's work and the GUI thread, of each kind, that each pass of the checker must
// report here, where the options and suppressions of this program's runs are in effect. "plain":
// an int written on the worker thread while the GUI thread reads it; "qvalue": a QString assigned
// there while the GUI thread copies it (assigned and copied in Qt's own code). Nothing orders
// them: the worker pauses after its write so that the GUI thread's reads fall in between.
namespace Canary {
inline int g_plain = 0;
inline QString g_text = QStringLiteral("before");
inline QString kind()
{
    return qEnvironmentVariable("SD_TSAN_CANARY");
}
inline void raceOnWorker()
{
    if (kind() == QLatin1String("plain"))
        g_plain = g_plain + 1;
    else
        g_text = QString::number(g_plain + 67890); // QString::operator=, out of line
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
}
inline int readOnGui()
{
    const QString seen = g_text;
    return g_plain + seen.size();
}
} // namespace Canary
