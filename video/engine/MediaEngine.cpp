// The GUI side of the media engine: starting and stopping a playback, the display refresh,
// the engine's SDL events, the position reports and the input from the host widget.
#include "video/engine/MediaEngine.h"
#include "video/engine/EngineInternal.h"
#include "video/playback/Logging.h"

#include <QDebug>
#include <QFileInfo>
#include <climits>
#include <dlfcn.h>
#include <mutex>
#include <vector>

using namespace mediaengine;

namespace {
MediaEngine *s_activeEngine = nullptr;

// ALSA, which SDL opens for the sound, prints its errors (no sound card, no such device) on
// the console: they are kept off it. SDL's failure to open a device is logged once.
void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}
void quietSoundLibrary()
{
    static const bool done = [] {
        void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        using SetHandler = int (*)(void (*)(const char *, int, const char *, int, const char *, ...));
        if (auto set = alsa ? reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr)
            set(ignoreAlsaError);
        return true; // the library stays loaded: SDL uses the same one
    }();
    Q_UNUSED(done);
}
constexpr int PausedPollMs = 200;     // while paused: only engine events are looked at
constexpr qint64 StatusIntervalUs = 30000;
constexpr int CursorHideMs = 5000;

SDL_Surface *surfaceOf(void *p) { return static_cast<SDL_Surface *>(p); }

void fillRect(SDL_Surface *screen, int x, int y, int w, int h, Uint32 color)
{
    if (w <= 0 || h <= 0)
        return;
    SDL_Rect rect{Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    SDL_FillRect(screen, &rect, color);
}

// Blends a subtitle rectangle into a planar YUV 4:2:0 picture: luma with the rectangle's
// alpha, chroma with the mean alpha of each 2x2 block.
void blendSubtitle(AVFrame *dst, const AVSubtitleRect *r)
{
    const int x0 = FFMAX(0, r->x), y0 = FFMAX(0, r->y);
    const int x1 = FFMIN(dst->width, r->x + r->w), y1 = FFMIN(dst->height, r->y + r->h);
    if (x0 >= x1 || y0 >= y1)
        return;
    const uint8_t *srcY = r->data[0], *srcU = r->data[1], *srcV = r->data[2], *srcA = r->data[3];
    for (int y = y0; y < y1; ++y) {
        uint8_t *row = dst->data[0] + y * dst->linesize[0];
        const uint8_t *sy = srcY + (y - r->y) * r->linesize[0];
        const uint8_t *sa = srcA + (y - r->y) * r->linesize[3];
        for (int x = x0; x < x1; ++x) {
            const int a = sa[x - r->x];
            row[x] = uint8_t((sy[x - r->x] * a + row[x] * (255 - a)) / 255);
        }
    }
    for (int cy = y0 / 2; cy < (y1 + 1) / 2; ++cy) {
        uint8_t *rowU = dst->data[1] + cy * dst->linesize[1];
        uint8_t *rowV = dst->data[2] + cy * dst->linesize[2];
        const int sy = cy - r->y / 2;
        if (sy < 0 || sy >= (r->h + 1) / 2)
            continue;
        for (int cx = x0 / 2; cx < (x1 + 1) / 2; ++cx) {
            const int sx = cx - r->x / 2;
            if (sx < 0 || sx >= (r->w + 1) / 2)
                continue;
            int sum = 0, n = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int ly = 2 * sy + dy, lx = 2 * sx + dx;
                    if (ly < r->h && lx < r->w) {
                        sum += srcA[ly * r->linesize[3] + lx];
                        ++n;
                    }
                }
            }
            const int a = n ? sum / n : 0;
            const int u = srcU[sy * r->linesize[1] + sx], v = srcV[sy * r->linesize[2] + sx];
            rowU[cx] = uint8_t((u * a + rowU[cx] * (255 - a)) / 255);
            rowV[cx] = uint8_t((v * a + rowV[cx] * (255 - a)) / 255);
        }
    }
}

// The pixel format of a drawing surface, in the library's terms; AV_PIX_FMT_NONE when it is
// none the library writes.
AVPixelFormat surfacePixelFormat(const SDL_Surface *surface)
{
    const SDL_PixelFormat *f = surface->format;
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    switch (f->BitsPerPixel) {
    case 32:
        if (f->Rmask == 0x00ff0000 && f->Gmask == 0x0000ff00 && f->Bmask == 0x000000ff)
            return little ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_0RGB;
        if (f->Rmask == 0x000000ff && f->Gmask == 0x0000ff00 && f->Bmask == 0x00ff0000)
            return little ? AV_PIX_FMT_RGB0 : AV_PIX_FMT_0BGR;
        break;
    case 24:
        if (f->Rmask == 0xff0000 && f->Gmask == 0x00ff00 && f->Bmask == 0x0000ff)
            return little ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
        if (f->Rmask == 0x0000ff && f->Gmask == 0x00ff00 && f->Bmask == 0xff0000)
            return little ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_BGR24;
        break;
    case 16:
        if (f->Rmask == 0xf800 && f->Gmask == 0x07e0 && f->Bmask == 0x001f)
            return little ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB565BE;
        break;
    case 15:
        if (f->Rmask == 0x7c00 && f->Gmask == 0x03e0 && f->Bmask == 0x001f)
            return little ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB555BE;
        break;
    default:
        break;
    }
    return AV_PIX_FMT_NONE;
}

// Real-time inputs with the external clock as master: run the clock a little slower when the
// queues run low and a little faster when they fill up.
void adjustExternalClockSpeed(VideoState *is)
{
    PlaybackClock *c = &is->externalClock;
    const bool low = (is->videoStreamIndex >= 0 && is->videoPackets.packetCount <= 2)
        || (is->audioStreamIndex >= 0 && is->audioPackets.packetCount <= 2);
    const bool high = (is->videoStreamIndex < 0 || is->videoPackets.packetCount > 10)
        && (is->audioStreamIndex < 0 || is->audioPackets.packetCount > 10);
    const double speed = clockSpeed(c);
    if (low)
        clockSetSpeed(c, FFMAX(0.900, speed - 0.001));
    else if (high)
        clockSetSpeed(c, FFMIN(1.010, speed + 0.001));
    else if (speed != 1.0)
        clockSetSpeed(c, speed + 0.001 * (1.0 - speed) / std::fabs(1.0 - speed));
}
} // namespace

MediaEngine::MediaEngine(QObject *parent) : MediaPlayback(parent)
{
    m_timer.setParent(this);
    m_timer.setObjectName(QStringLiteral("engineTurn"));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &MediaEngine::tick);
}

MediaEngine::~MediaEngine()
{
    // No signals to a half-destroyed owner.
    blockSignals(true);
    stop();
}

void MediaEngine::setWindowId(WId id)
{
    m_windowId = id;
}

void MediaEngine::setDrawAreaSize(int width, int height)
{
    m_drawWidth = FFMAX(0, width);
    m_drawHeight = FFMAX(0, height);
    if (m_state && m_surface) {
        if (openVideoMode(true, 0, 0, 0, 1) < 0)
            return;
        m_state->refreshNow = 1;
        scheduleTick(0);
    }
}

bool MediaEngine::play(const QString &fileName, bool descramble, std::uint8_t scrambleByte, int startPermille)
{
    stop();
    if (s_activeEngine && s_activeEngine != this)
        s_activeEngine->stop();

    m_durationSeconds = 0;
    m_durationText.clear();
    m_durationReported = false;
    m_startPermille = startPermille;
    m_startSeekDone = false;
    m_lastStatusTime = 0;
    m_endReported = false;
    m_endSerial = -1;
    m_soughtUs = 0;
    m_seekLanding = false;
    m_shownPictureSeconds = NAN;
    m_stopping = false;
    m_cursorShown = -1;
    m_mouseMotion.invalidate();
    m_lastReleaseX = m_lastReleaseY = 1.1;

    // Nothing of the media and sound libraries on the console: what matters is told to the
    // user (errorOccurred) or logged in the media category by the engine itself.
    av_log_set_level(AV_LOG_QUIET);
    quietSoundLibrary();
    avformat_network_init();
    if (m_windowId)
        qputenv("SDL_WINDOWID", QByteArray("0x") + QByteArray::number(qulonglong(m_windowId), 16));
    // No SDL timer subsystem: the engine uses none of its timers, and its thread would wake
    // every millisecond (CPU while paused). No parachute: crashes stay with the debugger.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE)) {
        qCWarning(lcMedia) << "media engine: SDL cannot start:" << SDL_GetError();
        avformat_network_deinit();
        emit errorOccurred(QStringLiteral("无法启动视频播放：电脑的显示或声音设备无法使用。"));
        return false;
    }
    SDL_EventState(SDL_ACTIVEEVENT, SDL_IGNORE);
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    // SDL_USEREVENT stays on: the decoders and the read thread speak through it.

    auto *is = new VideoState;
    is->fileName = fileName.toUtf8().left(1023).toStdString();
    is->descramble = descramble;
    is->scrambleByte = scrambleByte;
    is->volume = &m_volume;
    m_soundRestored = 0;
    m_soundDropped = 0;
    m_soundRejected = 0;
    is->soundRestored = &m_soundRestored;
    is->soundDropped = &m_soundDropped;
    is->soundRejected = &m_soundRejected;
    is->frameObserver = m_frameObserver;
    is->audioFrameObserver = m_audioFrameObserver;
    is->seekObserver = m_seekObserver;
    is->seekRefusal = m_seekRefusal;
    bool ok = frameQueueInit(&is->pictureQueue, &is->videoPackets, PictureQueueSize, 1, PictureRefillAt) == 0
        && frameQueueInit(&is->subtitleQueue, &is->subtitlePackets, SubtitleQueueSize, 0) == 0
        && frameQueueInit(&is->sampleQueue, &is->audioPackets, SampleQueueSize, 1, SampleRefillAt) == 0
        && packetQueueInit(&is->videoPackets) == 0 && packetQueueInit(&is->audioPackets) == 0
        && packetQueueInit(&is->subtitlePackets) == 0;
    if (ok) {
        is->continueReading = SDL_CreateCond();
        is->continueReadingLock = SDL_CreateMutex();
    }
    ok = ok && is->continueReading && is->continueReadingLock;
    clockInit(&is->videoClock, &is->videoPackets.serial);
    clockInit(&is->audioClock, &is->audioPackets.serial);
    clockInit(&is->externalClock, nullptr);
    is->audioPtsSerial = -1;
    m_state = is;
    s_activeEngine = this;
    if (ok) {
        is->readThread = SDL_CreateThread(readThreadMain, is);
        ok = is->readThread != nullptr;
    }
    if (!ok) {
        stopWithError(QStringLiteral("内存不足"));
        return true; // started and stopped at once, like a file that cannot be read
    }
    scheduleTick(0);
    return true;
}

void MediaEngine::stop()
{
    if (m_stopping)
        return;
    if (!m_state && s_activeEngine != this)
        return;
    m_stopping = true;
    m_timer.stop();
    if (VideoState *is = m_state) {
        is->stopRequested = 1;
        wakeReader(is);
        if (is->readThread)
            SDL_WaitThread(is->readThread, nullptr);
        packetQueueDestroy(&is->videoPackets);
        packetQueueDestroy(&is->audioPackets);
        packetQueueDestroy(&is->subtitlePackets);
        frameQueueDestroy(&is->pictureQueue);
        frameQueueDestroy(&is->sampleQueue);
        frameQueueDestroy(&is->subtitleQueue);
        if (is->continueReading)
            SDL_DestroyCond(is->continueReading);
        if (is->continueReadingLock)
            SDL_DestroyMutex(is->continueReadingLock);
        sws_freeContext(is->pictureScaler);
        sws_freeContext(is->subtitleScaler);
        sws_freeContext(is->subtitlePictureScaler);
        av_frame_free(&is->subtitledPicture);
        if (is->overlay)
            SDL_FreeYUVOverlay(is->overlay);
        if (is->rdft)
            av_rdft_end(is->rdft);
        av_freep(&is->rdftData);
        av_channel_layout_uninit(&is->audioSource.layout);
        av_channel_layout_uninit(&is->audioTarget.layout);
        delete is;
        m_state = nullptr;
    }
    m_surface = nullptr;
    avformat_network_deinit();
    SDL_Quit();
    if (s_activeEngine == this)
        s_activeEngine = nullptr;
    m_stopping = false;
    emit stopped();
}

void MediaEngine::stopWithError(const QString &detail)
{
    const QString path = m_state ? QString::fromStdString(m_state->fileName) : QString();
    qCWarning(lcMedia) << "media engine stops:" << path << detail;
    // The user is told the lesson's file name and why, in the program's words.
    emit errorOccurred(QStringLiteral("视频文件无法播放：%1（%2）").arg(QFileInfo(path).fileName(), detail));
    stop();
}

bool MediaEngine::isPaused() const
{
    // While a seek made paused shows its picture the engine runs, and for the user it is paused.
    return m_state && (m_state->paused || m_state->stepping);
}

void MediaEngine::togglePause()
{
    VideoState *is = m_state;
    if (!is)
        return;
    if (is->stepping && !is->paused) {
        // A seek made while paused is showing its picture: play goes on from there.
        is->stepping = 0;
        emit pausedChanged(false);
        scheduleTick(0);
        return;
    }
    // Played out: play resumes from the start.
    if (is->paused && m_endReported)
        seekPermille(0);
    mediaengine::togglePause(is);
    is->stepping = 0;
    if (!is->paused)
        is->stepAfterSeek = 0; // a picture due after a seek made paused: playing shows it
    wakeReader(is); // the read thread passes the pause to the demuxer
    emit pausedChanged(is->paused);
    scheduleTick(0);
}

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

void MediaEngine::setVolume(int volume)
{
    m_volume = FFMAX(0, FFMIN(SDL_MIX_MAXVOLUME, volume));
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

void MediaEngine::handleKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Space:
    case Qt::Key_P:
        togglePause();
        break;
    case Qt::Key_Up:
        emit volumeStepRequested(1);
        break;
    case Qt::Key_Down:
        emit volumeStepRequested(-1);
        break;
    case Qt::Key_Right:
        seekBy(10.0);
        break;
    case Qt::Key_Left:
        seekBy(-10.0);
        break;
    default:
        break;
    }
}

void MediaEngine::handleMouseMove()
{
    m_mouseMotion.start();
}

void MediaEngine::handleMouseRelease(int x, int y)
{
    qCDebug(lcMedia) << "SDL_MOUSEBUTTONUP :oldx:" << m_lastReleaseX << m_lastReleaseY << x << y;
    if (double(x) == m_lastReleaseX && double(y) == m_lastReleaseY) {
        m_lastReleaseX = m_lastReleaseY = 0;
        emit fullScreenToggleRequested();
    } else {
        m_lastReleaseX = x;
        m_lastReleaseY = y;
    }
}

// ---- the event loop, driven by the timer ------------------------------------------------------

void MediaEngine::scheduleTick(double remaining)
{
    if (!m_state)
        return;
    int ms;
    if (m_state->paused && !m_state->seekPending && !m_state->refreshNow && !m_state->stepAfterSeek)
        ms = PausedPollMs;
    else // not before the picture is due (a turn of the event loop that finds nothing to do costs)
        ms = int(std::ceil(FFMAX(0.0, FFMIN(PictureWait, remaining)) * 1000.0));
    m_timer.start(ms);
}

void MediaEngine::tick()
{
    if (!m_state)
        return;
    SDL_PumpEvents();
    SDL_Event event;
    while (m_state && SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0)
        handleEvent(event);
    VideoState *is = m_state;
    if (!is)
        return;
    if (is->stepAfterSeek.exchange(0) && is->paused) {
        // A seek while paused: resume until one picture of the new place is shown.
        mediaengine::togglePause(is);
        is->stepping = 1;
    }
    if (!m_durationReported && is->inputOpen) {
        m_durationReported = true;
        m_durationSeconds = is->durationSeconds;
        m_durationText = formatPlayTime(m_durationSeconds);
        emit durationChanged(m_durationSeconds, m_durationText);
        if (!m_state)
            return;
        // The label shows the start (or the place a stored position seeks) and the length at once.
        statusUpdate();
        if (!m_state)
            return;
    }
    // Playing pictures, the next turn comes when the next picture is due; sooner while none is
    // decoded, and for the waves and spectrum of a lesson without pictures.
    double remaining = is->showMode == ShowVideo ? PictureWait : RefreshRate;
    // The next turn is due a while after this moment, not after the work of this turn (or the
    // turns would come later and later behind the pictures' times).
    m_turnStart = systemTime();
    if (is->showMode != ShowNone && (!is->paused || is->refreshNow)) {
        if (!is->paused && is->realtime && !is->audioStream)
            adjustExternalClockSpeed(is);
        refresh(&remaining);
    }
    if (!m_state)
        return;

    // The cursor hides after five seconds without motion over the picture.
    if (m_mouseMotion.isValid()) {
        const int show = m_mouseMotion.elapsed() > CursorHideMs ? 0 : 1;
        if (show != m_cursorShown) {
            SDL_ShowCursor(show);
            m_cursorShown = show;
        }
    }
    checkEnd();
    noteSeekLanded();
    scheduleTick(remaining - (systemTime() - m_turnStart));
}

void MediaEngine::handleEvent(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_SPACE: handleKey(Qt::Key_Space); break;
        case SDLK_p: handleKey(Qt::Key_P); break;
        case SDLK_UP: handleKey(Qt::Key_Up); break;
        case SDLK_DOWN: handleKey(Qt::Key_Down); break;
        case SDLK_RIGHT: handleKey(Qt::Key_Right); break;
        case SDLK_LEFT: handleKey(Qt::Key_Left); break;
        default: break;
        }
        break;
    case SDL_MOUSEMOTION:
        handleMouseMove();
        break;
    case SDL_MOUSEBUTTONUP:
        handleMouseRelease(event.button.x, event.button.y);
        break;
    case SDL_QUIT:
        stop();
        break;
    case ReadFailedEvent:
        if (m_state && event.user.data1 == m_state)
            stopWithError(QString::fromStdString(m_state->errorText));
        break;
    case SDL_VIDEORESIZE:
        if (m_state) {
            m_drawWidth = event.resize.w;
            m_drawHeight = event.resize.h;
            if (openVideoMode(true, 0, 0, 0, 1) < 0)
                return;
            m_state->refreshNow = 1;
        }
        break;
    default:
        break;
    }
}

int MediaEngine::openVideoMode(bool force, int pictureWidth, int pictureHeight, int sarNum, int sarDen)
{
    VideoState *is = m_state;
    if (pictureWidth > 0 && pictureHeight > 0) {
        const DisplayRect r = computeDisplayRect(0, 0, INT_MAX, pictureHeight, pictureWidth, pictureHeight,
                                                 AVRational{sarNum, sarDen});
        m_defaultWidth = r.w;
        m_defaultHeight = r.h;
    }
    int w = m_drawWidth > 0 ? m_drawWidth : m_defaultWidth;
    const int h = m_drawHeight > 0 ? m_drawHeight : m_defaultHeight;
    w = FFMIN(16383, w);
    SDL_Surface *screen = surfaceOf(m_surface);
    if (screen && is->width == screen->w && screen->w == w && is->height == screen->h && screen->h == h && !force)
        return 0;
    const Uint32 flags = SDL_HWSURFACE | SDL_ASYNCBLIT | SDL_HWACCEL | SDL_RESIZABLE;
    screen = SDL_SetVideoMode(w, h, 0, flags);
    // Overlays need at least 16 bits per pixel; a palette surface (the dummy driver) gets 32.
    if (screen && screen->format->BitsPerPixel < 16)
        screen = SDL_SetVideoMode(w, h, 32, flags);
    if (!screen) {
        m_surface = nullptr;
        qCWarning(lcMedia) << "media engine: no picture surface:" << w << h << SDL_GetError();
        stopWithError(QStringLiteral("无法显示画面"));
        return -1;
    }
    SDL_WM_SetCaption(is->fileName.c_str(), is->fileName.c_str());
    // A new surface: the way pictures reach it is decided again at the next picture.
    if (is->overlay) {
        SDL_FreeYUVOverlay(is->overlay);
        is->overlay = nullptr;
    }
    is->pictureWay = PictureWay::Undecided;
    m_surface = screen;
    is->width = screen->w;
    is->height = screen->h;
    return 0;
}

void MediaEngine::refresh(double *remaining)
{
    VideoState *is = m_state;
    if (is->showMode != ShowVideo && is->audioStream) {
        const double time = systemTime();
        if (is->refreshNow || is->lastVisualTime + VisualRefreshInterval < time) {
            displayAudioVisual();
            is->lastVisualTime = time;
        }
        *remaining = FFMIN(*remaining, is->lastVisualTime + VisualRefreshInterval - time);
        if (!m_state)
            return;
    }

    if (is->videoStream) {
        DecodedFrameQueue *pq = &is->pictureQueue;
        int redisplay = 0;
        if (is->refreshNow)
            redisplay = frameQueuePrevious(pq);
        // A seek asked and not yet carried out: what is queued is of the place left, or of an
        // older seek's decode-on; none of it is shown any more (the read thread's flush ends its
        // serial, and it is dropped below); look again soon.
        const bool seekAsked = is->seekPending && !redisplay;
        if (seekAsked || frameQueueRemaining(pq) == 0)
            *remaining = FFMIN(*remaining, RefreshRate); // look again soon for a picture decoded
    retry:
        if (frameQueueRemaining(pq) > 0) {
            QueuedFrame *lastvp = frameQueuePeekLast(pq);
            QueuedFrame *vp = frameQueuePeek(pq);
            if (vp->serial != is->videoPackets.serial) {
                frameQueueNext(pq);
                redisplay = 0;
                goto retry;
            }
            if (seekAsked)
                goto report; // as for a picture not due yet
            if (lastvp->serial != vp->serial && !redisplay) {
                is->frameTimer = systemTime();
                is->frameTimerSerial = vp->serial;
            }
            if (!is->paused) {
                const double master = masterClock(is);
                if (std::isnan(master) && is->audioStream && clockSerial(&is->videoClock) == vp->serial && !redisplay
                    && !is->stepping) {
                    // A picture of this place is on screen; the next ones wait until the clock of
                    // the sound tells where the sound is, or that none plays here (pictures that
                    // begin after the sound would run ahead of it).
                    *remaining = FFMIN(*remaining, RefreshRate);
                    goto report;
                }
                const double lastDuration = pictureDuration(lastvp, vp, is->maxFrameDuration);
                const double delay = redisplay ? 0.0
                    : presentationDelay(lastDuration, clockGet(&is->videoClock) - master, is->maxFrameDuration);
                const double time = systemTime();
                if (time < is->frameTimer + delay && !redisplay) {
                    *remaining = FFMIN(is->frameTimer + delay - time, *remaining);
                    // The picture on screen stays (a slide held for seconds): the position
                    // goes on being told meanwhile.
                    goto report;
                }
                is->frameTimer += delay;
                // Where the pictures' clock is the master, the picture timer is that clock from
                // the first picture shown at this place on: a picture shown late tells its time
                // as of when it was due, and the late ones after it are dropped until the
                // pictures are back on time. (Started again from now, the clock would lose what
                // a busy machine held this thread back by, and the sound still to come would
                // begin that much late.)
                const bool ownClock = picturesLead(is) && is->frameTimerSerial == vp->serial
                    && clockSerial(&is->videoClock) == vp->serial;
                if (delay > 0 && time - is->frameTimer > SyncThresholdMax && !ownClock) {
                    is->frameTimer = time;
                    is->frameTimerSerial = vp->serial;
                }

                SDL_mutexP(pq->mutex);
                if (!redisplay && !std::isnan(vp->pts)) {
                    clockSetAt(&is->videoClock, vp->pts, vp->serial, ownClock ? FFMIN(time, is->frameTimer) : time);
                    clockSyncToSlave(&is->externalClock, &is->videoClock);
                }
                SDL_mutexV(pq->mutex);

                if (frameQueueRemaining(pq) > 1) {
                    QueuedFrame *nextvp = frameQueuePeekNext(pq);
                    const double duration = pictureDuration(vp, nextvp, is->maxFrameDuration);
                    if (!is->stepping && time > is->frameTimer + duration) {
                        if (!redisplay)
                            ++is->lateDrops;
                        frameQueueNext(pq);
                        redisplay = 0;
                        goto retry;
                    }
                }

                if (is->subtitleStream) {
                    DecodedFrameQueue *sq = &is->subtitleQueue;
                    const double videoPts = clockPts(&is->videoClock);
                    while (frameQueueRemaining(sq) > 0) {
                        QueuedFrame *sp = frameQueuePeek(sq);
                        QueuedFrame *sp2 = frameQueueRemaining(sq) > 1 ? frameQueuePeekNext(sq) : nullptr;
                        if (sp->serial != is->subtitlePackets.serial
                            || videoPts > sp->pts + sp->sub.end_display_time / 1000.0
                            || (sp2 && videoPts > sp2->pts + sp2->sub.start_display_time / 1000.0))
                            frameQueueNext(sq);
                        else
                            break;
                    }
                }
            }
            // Display.
            if (is->showMode == ShowVideo)
                displayPicture();
            if (!m_state)
                return;
            // The next picture is due about a picture's time after this one was due (counted
            // from the picture timer, not from now: a turn that comes a little late does not
            // push every later picture back until one has to be dropped).
            if (vp->duration > 0)
                *remaining = FFMIN(*remaining, FFMAX(0.0, is->frameTimer + vp->duration - m_turnStart));
            frameQueueNext(pq);
            if (is->stepping && !is->paused) {
                mediaengine::togglePause(is);
                emit pausedChanged(true);
                if (!m_state)
                    return;
            }
        }
    }
    is->refreshNow = 0;
report:
    const qint64 now = av_gettime_relative();
    if (!m_lastStatusTime || now - m_lastStatusTime >= StatusIntervalUs)
        statusUpdate();
}

void MediaEngine::fillBlackBorders(int x, int y, int w, int h)
{
    VideoState *is = m_state;
    SDL_Surface *screen = surfaceOf(m_surface);
    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    const int left = x - is->left, right = is->width - w - left;
    const int top = y - is->top, bottom = is->height - h - top;
    fillRect(screen, is->left, is->top, left, is->height, black);
    fillRect(screen, is->left + is->width - right, is->top, right, is->height, black);
    fillRect(screen, is->left + left, is->top, is->width - left - right, top, black);
    fillRect(screen, is->left + left, is->top + is->height - bottom, is->width - left - right, bottom, black);
    SDL_UpdateRect(screen, is->left, is->top, is->width, is->height);
}

bool MediaEngine::drawPicture(const AVFrame *picture, const SDL_Rect &rect)
{
    VideoState *is = m_state;
    SDL_Surface *screen = surfaceOf(m_surface);
    if (is->pictureWay == PictureWay::Undecided) {
        // Where the display scales YUV pictures itself (an overlay of the video hardware), the
        // picture goes to it as it is; elsewhere the library converts it straight into the
        // drawing area, at its size and in its pixel format (the display's own software
        // conversion costs several times more).
        is->overlay = SDL_CreateYUVOverlay(picture->width, picture->height, SDL_YV12_OVERLAY, screen);
        if (is->overlay && (is->overlay->hw_overlay || m_drawThroughOverlay)) {
            is->pictureWay = PictureWay::Overlay;
        } else {
            if (is->overlay)
                SDL_FreeYUVOverlay(is->overlay);
            is->overlay = nullptr;
            is->surfaceFormat = surfacePixelFormat(screen);
            is->pictureWay = is->surfaceFormat != AV_PIX_FMT_NONE ? PictureWay::Convert : PictureWay::Overlay;
        }
    }
    if (is->pictureWay == PictureWay::Overlay) {
        if (is->overlay && (is->overlay->w != picture->width || is->overlay->h != picture->height)) {
            SDL_FreeYUVOverlay(is->overlay);
            is->overlay = nullptr;
        }
        if (!is->overlay)
            is->overlay = SDL_CreateYUVOverlay(picture->width, picture->height, SDL_YV12_OVERLAY, screen);
        SDL_Overlay *o = is->overlay;
        if (!o || o->pitches[0] < picture->width) {
            stopWithError(QStringLiteral("画面尺寸%1×%2无法显示").arg(picture->width).arg(picture->height));
            return false;
        }
        const ScalerKey key{picture->width, picture->height, picture->format, picture->width, picture->height,
                            AV_PIX_FMT_YUV420P};
        if (!is->pictureScaler || !(key == is->pictureScalerKey)) {
            sws_freeContext(is->pictureScaler);
            is->pictureScaler = sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format),
                                               picture->width, picture->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                               nullptr, nullptr, nullptr);
            is->pictureScalerKey = key;
        }
        if (!is->pictureScaler) {
            stopWithError(QStringLiteral("画面无法转换"));
            return false;
        }
        SDL_LockYUVOverlay(o);
        // YV12: the second plane is V, the third U.
        uint8_t *data[4] = {o->pixels[0], o->pixels[2], o->pixels[1], nullptr};
        int linesize[4] = {o->pitches[0], o->pitches[2], o->pitches[1], 0};
        sws_scale(is->pictureScaler, picture->data, picture->linesize, 0, picture->height, data, linesize);
        SDL_UnlockYUVOverlay(o);
        SDL_Rect at = rect;
        SDL_DisplayYUVOverlay(o, &at);
        return true;
    }
    // Converted and scaled into the drawing area as the window shows it. The converter is made
    // again only when what it converts changes (the library's own cache takes a 32-bit format
    // without alpha for another one and would make it anew for every picture).
    const ScalerKey key{picture->width, picture->height, picture->format, rect.w, rect.h, is->surfaceFormat};
    if (!is->pictureScaler || !(key == is->pictureScalerKey)) {
        sws_freeContext(is->pictureScaler);
        is->pictureScaler = sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format), rect.w,
                                           rect.h, is->surfaceFormat, SWS_BICUBIC, nullptr, nullptr, nullptr);
        is->pictureScalerKey = key;
    }
    if (!is->pictureScaler) {
        stopWithError(QStringLiteral("画面无法转换"));
        return false;
    }
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0)
        return true; // the surface is busy: this picture is not drawn
    const int bytes = screen->format->BytesPerPixel;
    uint8_t *data[4] = {static_cast<uint8_t *>(screen->pixels) + rect.y * screen->pitch + rect.x * bytes, nullptr,
                        nullptr, nullptr};
    int linesize[4] = {screen->pitch, 0, 0, 0};
    sws_scale(is->pictureScaler, picture->data, picture->linesize, 0, picture->height, data, linesize);
    if (SDL_MUSTLOCK(screen))
        SDL_UnlockSurface(screen);
    SDL_UpdateRect(screen, rect.x, rect.y, rect.w, rect.h);
    return true;
}

const AVFrame *MediaEngine::pictureWithSubtitle(const QueuedFrame *vp)
{
    VideoState *is = m_state;
    if (!is->subtitleStream || frameQueueRemaining(&is->subtitleQueue) <= 0)
        return vp->frame;
    QueuedFrame *sp = frameQueuePeek(&is->subtitleQueue);
    if (!sp->hasSubtitle || vp->pts < sp->pts + sp->sub.start_display_time / 1000.0)
        return vp->frame;
    // A copy of the picture in planar 4:2:0, the subtitle blended in (the queued picture stays
    // as decoded: it may be shown again).
    if (!is->subtitledPicture)
        is->subtitledPicture = av_frame_alloc();
    AVFrame *out = is->subtitledPicture;
    const AVFrame *in = vp->frame;
    if (!out)
        return in;
    if (out->width != in->width || out->height != in->height || out->format != AV_PIX_FMT_YUV420P) {
        av_frame_unref(out);
        out->width = in->width;
        out->height = in->height;
        out->format = AV_PIX_FMT_YUV420P;
        if (av_frame_get_buffer(out, 0) < 0)
            return in;
    }
    is->subtitlePictureScaler = sws_getCachedContext(is->subtitlePictureScaler, in->width, in->height,
                                                     AVPixelFormat(in->format), in->width, in->height,
                                                     AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (!is->subtitlePictureScaler)
        return in;
    sws_scale(is->subtitlePictureScaler, in->data, in->linesize, 0, in->height, out->data, out->linesize);
    for (unsigned i = 0; i < sp->sub.num_rects; ++i)
        blendSubtitle(out, sp->sub.rects[i]);
    return out;
}

void MediaEngine::displayPicture()
{
    VideoState *is = m_state;
    QueuedFrame *vp = frameQueuePeek(&is->pictureQueue);
    if (!vp->frame || !vp->frame->data[0])
        return;
    if (!m_surface && openVideoMode(false, vp->width, vp->height, vp->sar.num, vp->sar.den) < 0)
        return;
    const DisplayRect r = computeDisplayRect(is->left, is->top, is->width, is->height, vp->width, vp->height, vp->sar);
    SDL_Rect rect{Sint16(r.x), Sint16(r.y), Uint16(r.w), Uint16(r.h)};
    if (!drawPicture(pictureWithSubtitle(vp), rect))
        return;
    m_shownPictureSeconds = vp->pts;
    if (m_shownPictureObserver)
        m_shownPictureObserver(vp->pts);
    if (rect.x != is->lastDisplayRect.x || rect.y != is->lastDisplayRect.y || rect.w != is->lastDisplayRect.w
        || rect.h != is->lastDisplayRect.h || is->refreshNow) {
        fillBlackBorders(r.x, r.y, r.w, r.h);
        is->lastDisplayRect = rect;
    }
}

void MediaEngine::displayAudioVisual()
{
    VideoState *s = m_state;
    if (!m_surface && openVideoMode(false, 0, 0, 0, 1) < 0)
        return;
    SDL_Surface *screen = surfaceOf(m_surface);
    int rdftBits = 1;
    while ((1 << rdftBits) < 2 * s->height)
        ++rdftBits;
    const int nbFreq = 1 << (rdftBits - 1);
    const bool waves = s->showMode == ShowWaves;

    // The audio callback writes the ring: take the samples to draw under the audio lock, then
    // draw from the copy.
    std::unique_lock<std::mutex> ringLock(s->audioLock);
    const int channels = FFMAX(1, s->audioTarget.layout.nb_channels);
    int start;
    if (!s->paused) {
        const int used = waves ? s->width : 2 * nbFreq;
        int delay = s->audioUnplayedBytes / (2 * channels);
        if (s->callbackTime) {
            const int64_t diff = av_gettime_relative() - s->callbackTime;
            delay -= int(diff * s->audioTarget.sampleRate / 1000000);
        }
        delay += 2 * used;
        if (delay < used)
            delay = used;
        start = (s->sampleRingIndex - delay * channels) % SampleRingSize;
        if (start < 0)
            start += SampleRingSize;
        if (waves) {
            int best = INT_MIN;
            const int x = start;
            for (int i = 0; i < 1000; i += channels) {
                const int idx = (SampleRingSize + x - i) % SampleRingSize;
                const int a = s->sampleRing[idx];
                const int b = s->sampleRing[(idx + 4 * channels) % SampleRingSize];
                const int c = s->sampleRing[(idx + 5 * channels) % SampleRingSize];
                const int d = s->sampleRing[(idx + 9 * channels) % SampleRingSize];
                const int score = a - d;
                if (best < score && (b ^ c) < 0) {
                    best = score;
                    start = idx;
                }
            }
        }
        s->lastDisplayStart = start;
    } else {
        start = s->lastDisplayStart;
    }
    // Samples per channel drawn: one a column for the waves, 2 * nbFreq for the spectrum.
    const int span = FFMAX(0, waves ? s->width : 2 * nbFreq);
    std::vector<int16_t> window(size_t(span) * size_t(channels));
    for (size_t j = 0; j < window.size(); ++j)
        window[j] = s->sampleRing[(size_t(start) + j) % SampleRingSize];
    ringLock.unlock();

    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    if (s->showMode == ShowWaves) {
        fillRect(screen, s->left, s->top, s->width, s->height, black);
        const Uint32 white = SDL_MapRGB(screen->format, 0xff, 0xff, 0xff);
        const int h = s->height / channels;
        const int h2 = (h * 9) / 20;
        for (int ch = 0; ch < channels; ++ch) {
            const int y1 = s->top + ch * h + h / 2;
            for (int x = 0; x < s->width; ++x) {
                int y = (window[size_t(x) * channels + ch] * h2) >> 15;
                int ys = y1;
                if (y < 0) {
                    y = -y;
                    ys = y1 - y;
                }
                fillRect(screen, s->left + x, ys, 1, y, white);
            }
        }
        const Uint32 blue = SDL_MapRGB(screen->format, 0x00, 0x00, 0xff);
        for (int ch = 1; ch < channels; ++ch)
            fillRect(screen, s->left, s->top + ch * h, s->width, 1, blue);
        SDL_UpdateRect(screen, s->left, s->top, s->width, s->height);
        return;
    }

    const int shown = FFMIN(channels, 2);
    if (rdftBits != s->rdftBits) {
        if (s->rdft)
            av_rdft_end(s->rdft);
        av_freep(&s->rdftData);
        s->rdft = av_rdft_init(rdftBits, DFT_R2C);
        s->rdftBits = rdftBits;
        s->rdftData = static_cast<FFTSample *>(av_malloc_array(nbFreq, 4 * sizeof(FFTSample)));
    }
    if (!s->rdft || !s->rdftData) {
        av_log(nullptr, AV_LOG_ERROR, "Failed to allocate buffers for RDFT, switching to waves display\n");
        s->showMode = ShowWaves;
        return;
    }
    FFTSample *data[2] = {s->rdftData, s->rdftData + 2 * nbFreq};
    for (int ch = 0; ch < shown; ++ch) {
        for (int x = 0; x < 2 * nbFreq; ++x) {
            const double w = (x - nbFreq) * (1.0 / nbFreq);
            data[ch][x] = FFTSample(window[size_t(x) * channels + ch] * (1.0 - w * w));
        }
        av_rdft_calc(s->rdft, data[ch]);
    }
    if (s->spectrumColumn < s->left || s->spectrumColumn >= s->left + s->width)
        s->spectrumColumn = s->left;
    const double w = 1 / std::sqrt(double(nbFreq));
    for (int y = 0; y < s->height && 2 * y + 1 < 2 * nbFreq; ++y) {
        int a = int(std::sqrt(w * std::sqrt(double(data[0][2 * y]) * data[0][2 * y] + double(data[0][2 * y + 1]) * data[0][2 * y + 1])));
        int b = shown == 2 ? int(std::sqrt(w * std::hypot(double(data[1][2 * y]), double(data[1][2 * y + 1])))) : a;
        a = FFMIN(a, 255);
        b = FFMIN(b, 255);
        const Uint32 color = SDL_MapRGB(screen->format, Uint8(a), Uint8(b), Uint8((a + b) / 2));
        fillRect(screen, s->spectrumColumn, s->top + s->height - 1 - y, 1, 1, color);
    }
    SDL_UpdateRect(screen, s->spectrumColumn, s->top, 1, s->height);
    if (!s->paused) {
        ++s->spectrumColumn;
        if (s->spectrumColumn >= s->left + s->width)
            s->spectrumColumn = s->left;
    }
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
    emit positionChanged(permille, master, QStringLiteral("%1/%2").arg(formatPlayTime(int(master)), m_durationText));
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
