// The GUI side of the media engine: seeks (by the per mille of the lesson, by a step in seconds),
// the position they leave, and the position and end reports.
#include "video/engine/MediaEngine.h"
#include "video/engine/EngineInternal.h"

#include <mutex>

using namespace mediaengine;

namespace {
// The lesson's first and last second (AV_TIME_BASE units); false when its length is unknown.
bool lessonSpan(const VideoState *is, int64_t *first, int64_t *last)
{
    if (is->durationUs == AV_NOPTS_VALUE || is->durationUs <= 0)
        return false;
    *first = is->startTimeUs != AV_NOPTS_VALUE ? is->startTimeUs : 0;
    *last = *first + is->durationUs;
    return true;
}
} // namespace

void MediaEngine::seekToTime(int64_t target)
{
    // The last request wins: a burst of seeks ends where its last one asked.
    m_soughtUs = target;
    m_seekLanding = true;
    requestSeek(m_state, target, false);
    m_endReported = false;
    scheduleTick(0);
}

void MediaEngine::seekPermille(int permille)
{
    VideoState *is = m_state;
    if (!is)
        return;
    if (!is->inputOpen) {
        // Not open yet: seek once the first position report is due.
        m_startPermille = permille;
        m_startSeekDone = false;
        return;
    }
    permille = FFMAX(0, FFMIN(1000, permille));
    int64_t first, last;
    if (lessonSpan(is, &first, &last)) {
        seekToTime(first + int64_t(is->durationUs * (permille / 1000.0)));
        return;
    }
    requestSeek(is, is->fileBytes * permille / 1000, true);
    m_soughtUs = 0; // no time to stand for the position
    m_seekLanding = false;
    m_endReported = false;
    scheduleTick(0);
}

void MediaEngine::seekBy(double seconds)
{
    VideoState *is = m_state;
    if (!is || !is->inputOpen)
        return;
    // From the last place asked while that seek is under way (steps in a row add up, whether
    // the read thread has taken the one before or not), else from the clock.
    double pos = streamSeconds() + seconds;
    // Never before the start nor past the end: a step past the end goes to the end.
    int64_t first, last;
    if (lessonSpan(is, &first, &last))
        pos = FFMAX(first / double(AV_TIME_BASE), FFMIN(last / double(AV_TIME_BASE), pos));
    else if (is->startTimeUs != AV_NOPTS_VALUE && pos < is->startTimeUs / double(AV_TIME_BASE))
        pos = is->startTimeUs / double(AV_TIME_BASE);
    seekToTime(llround(pos * AV_TIME_BASE));
}

double MediaEngine::streamSeconds() const
{
    const VideoState *is = m_state;
    const double sought = m_soughtUs / double(AV_TIME_BASE);
    // The clock of a stream has no value after a seek until a frame of the new place plays;
    // the clock of the sound then starts a moment before the place sought (the sound of its
    // frame before it), and wavers by a little: the position never goes back before it.
    const double master = is->seekPending ? NAN : masterClock(is);
    if (std::isnan(master))
        return sought;
    if (m_seekLanding)
        return isPaused() ? sought : FFMAX(master, sought);
    // Played on from there: never told before the place sought either (on a busy machine the
    // sound device takes its buffers late, and the clock of the sound, run on by the wall clock
    // between them, falls back a little when the next comes).
    return FFMAX(master, sought);
}

void MediaEngine::noteSeekLanded()
{
    VideoState *is = m_state;
    if (!m_seekLanding || !is)
        return;
    // A seek the demuxer could not carry out leaves the lesson where it was; the failure of a
    // request a newer one has replaced says nothing of the newer one.
    if (int failed = is->seekFailed.load()) {
        int current;
        {
            std::lock_guard<std::mutex> lock(is->seekLock);
            current = is->seekRequest;
        }
        is->seekFailed.compare_exchange_strong(failed, 0);
        if (failed == current) {
            m_seekLanding = false;
            m_soughtUs = 0; // the lesson is where it was: no place sought stands for it
            return;
        }
    }
    if (is->seekPending || isPaused())
        return;
    // Past the place sought by more than the clock of the sound wavers.
    const double master = masterClock(is);
    if (!std::isnan(master) && master >= m_soughtUs / double(AV_TIME_BASE) + LandedMargin)
        m_seekLanding = false;
}

double MediaEngine::positionSeconds() const
{
    if (!m_state)
        return NAN;
    double at = streamSeconds();
    // From the lesson's start (an MPEG stream's times start later), never past its end (the
    // external clock runs on there).
    int64_t first, last;
    if (lessonSpan(m_state, &first, &last))
        at = FFMAX(int64_t(0), FFMIN(last, llround(at * AV_TIME_BASE)) - first) / double(AV_TIME_BASE);
    return at;
}

void MediaEngine::setSeekObserver(SeekObserver observer)
{
    m_seekObserver = std::move(observer);
}

void MediaEngine::statusUpdate()
{
    VideoState *is = m_state;
    m_lastStatusTime = av_gettime_relative();
    if (!is->inputOpen)
        return;
    if (m_startPermille > 0 && !m_startSeekDone) {
        // The stored position: the reports tell the place sought from the first on.
        m_startSeekDone = true;
        seekPermille(m_startPermille);
        if (!m_state)
            return;
    }
    if (m_durationSeconds <= 0)
        return;
    // After a seek: the place sought until the lesson plays on from there.
    double master = streamSeconds();
    // Reports stay within the lesson, and hold at its length once it has played out: without
    // a sound device the master clock is the external clock, which runs on past the end.
    // Seconds from the lesson's start (an MPEG stream's times start later).
    // (Counted in whole microseconds: the place sought, 6 s, is told as 6 s, not a hair less.)
    if (is->startTimeUs != AV_NOPTS_VALUE)
        master = (llround(master * AV_TIME_BASE) - is->startTimeUs) / double(AV_TIME_BASE);
    const double length = is->durationUs != AV_NOPTS_VALUE && is->durationUs > 0
        ? is->durationUs / double(AV_TIME_BASE) : double(m_durationSeconds);
    if (m_endReported || master > length)
        master = length;
    master = FFMAX(0.0, master);
    const int permille = FFMIN(1000, int(master * 1000 / m_durationSeconds));
    // Every report, from the first at the lesson's start on (a long lesson's first seconds are
    // still 0 per mille).
    const int seconds = int(master);
    if (seconds != m_positionTextSeconds) {
        m_positionTextSeconds = seconds;
        m_positionText = QStringLiteral("%1/%2").arg(formatPlayTime(seconds), m_durationText);
    }
    emit positionChanged(permille, master, m_positionText);
}

void MediaEngine::checkEnd()
{
    VideoState *is = m_state;
    if (!is || !is->endOfFile || m_endReported || is->seekPending)
        return;
    const bool videoDone = is->videoStreamIndex < 0
        || (is->videoDecoder.finished == is->videoPackets.serial && frameQueueRemaining(&is->pictureQueue) == 0);
    const bool audioDone = is->audioStreamIndex < 0
        || (is->audioDecoder.finished == is->audioPackets.serial && frameQueueRemaining(&is->sampleQueue) == 0);
    if (!videoDone || !audioDone)
        return;
    m_endReported = true;
    statusUpdate();
    if (m_state)
        emit endReached();
}
