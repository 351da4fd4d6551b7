// The GUI side of the media engine: starting and stopping a playback (a failure stops it with
// the user's words), the pause and the volume, the engine's SDL events and the turns of its
// timer, and the input from the host widget. Its other parts: MediaEnginePosition.cpp (seeks
// and the position reports), MediaEngineDisplay.cpp (the pictures' clock and their display),
// MediaEngineVisual.cpp (the waves or spectrum of a lesson without pictures).
#include "video/engine/MediaEngine.h"
#include "video/engine/EngineInternal.h"
#include "video/playback/Logging.h"

#include <QDebug>
#include <QFileInfo>
#include <dlfcn.h>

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
constexpr int CursorHideMs = 5000;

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
    m_positionTextSeconds = -1;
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
    is->soundTakenObserver = m_soundTakenObserver;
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

void MediaEngine::setVolume(int volume)
{
    m_volume = FFMAX(0, FFMIN(SDL_MIX_MAXVOLUME, volume));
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
        m_positionTextSeconds = -1;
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
