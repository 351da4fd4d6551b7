// The entry points of the media engine module (libstudymediaengine.so): the program resolves
// them by name when the first lesson is played or the scrambling tool first runs, so FFmpeg and
// SDL are loaded only then.
#include "video/engine/MediaEngine.h"
#include "video/engine/QFFmpeg.h"

extern "C" Q_DECL_EXPORT MediaPlayback *studymedia_createPlayback(QObject *parent)
{
    return new MediaEngine(parent);
}

extern "C" Q_DECL_EXPORT LessonRemuxer *studymedia_createRemuxer(std::uint8_t scrambleByte, QObject *parent)
{
    return new QFFmpeg(scrambleByte, parent);
}

// The entry points keep the signatures the program resolves them with.
[[maybe_unused]] static constexpr MediaPlaybackFactory kPlaybackEntry = &studymedia_createPlayback;
[[maybe_unused]] static constexpr LessonRemuxerFactory kRemuxerEntry = &studymedia_createRemuxer;
