/*
 * Out-of-line destructor and play-time text of the engine interface.
 */
#include "video/playback/MediaPlayback.h"

MediaPlayback::~MediaPlayback() = default;

QString MediaPlayback::formatPlayTime(int seconds)
{
    auto part = [](int v) { return v < 10 ? QStringLiteral("0%1").arg(v) : QStringLiteral("%1").arg(v); };
    // Example: 3725 seconds gives h 1, m 2 and s 5, so "01:02:05". Hours are not capped: 360000
    // gives "100:00:00".
    const int h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    return QStringLiteral("%1:%2:%3").arg(part(h), part(m), part(s));
}
