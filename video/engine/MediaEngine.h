#pragma once
// MediaEngine: plays one lesson file (plain or scrambled MP4) with FFmpeg and SDL 1.2. The program
// loads it from the media engine module and uses it as a MediaPlayback (video/MediaModule.h).
//
// Host it in a Qt widget:
//   MediaEngine engine;
//   engine.setWindowId(drawingArea->winId());            // SDL draws into that X11 window
//   engine.setDrawAreaSize(drawingArea->width(), drawingArea->height());
//   connect(&engine, &MediaEngine::positionChanged, bar, ...);   // slider and time label
//   connect(&engine, &MediaEngine::errorOccurred, ...);          // show the message
//   engine.setVolume(50);
//   engine.play(path, /*descramble*/ true, LessonScramble::scrambleByteSetting(), startPermille);
// Forward the area's resize events to setDrawAreaSize(), its key presses to handleKey(), its
// mouse moves and button releases to handleMouseMove() and handleMouseRelease().
//
// Everything is called on the GUI thread. The engine runs its own threads (reading, one
// decoder per stream, SDL's audio callback); the display refresh and the engine's events are
// handled on the GUI thread by a Qt timer: every 10 ms (or sooner when a picture is due) while
// playing, not at all while paused. One playback exists per process at a time (SDL 1.2 has one
// video surface and one audio device): play() stops any other engine first.
//
// Headless use (tests): SDL_VIDEODRIVER=dummy and SDL_AUDIODRIVER=dummy or disk; no window id.
//
// Positions: per mille of the file's duration (0..1000) and seconds of the master clock
// (the audio clock when the file has sound, else the external clock). Volume: 0..128.
// The end of the file does not stop the playback: the last picture stays, endReached() is
// emitted once, and a seek plays on from the new place. Position reports never pass the
// file's length and hold at it once the end is reached (also without a sound device, when the
// external clock leads). A file that cannot be opened or
// decoded stops the playback: errorOccurred() then stopped().
//
// The engine's parts: MediaEngine.cpp starts and stops a playback and runs its turns on the GUI
// thread; MediaEnginePosition.cpp the seeks and the position reports; MediaEngineDisplay.cpp the
// pictures' clock and their display; MediaEngineVisual.cpp the waves or spectrum of a lesson
// without pictures. The threads behind it: EngineRead.cpp opens the lesson and reads it,
// EngineDecode.cpp decodes and feeds the sound device, EngineQueues.cpp holds the queues and
// clocks between them (video/engine/EngineInternal.h).

#include "video/playback/MediaPlayback.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QtGui/qwindowdefs.h>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>

struct AVFrame;
union SDL_Event;

struct SDL_Rect;

namespace mediaengine {
struct VideoState;
struct QueuedFrame;
enum class SeekStage : int; // video/engine/EngineInternal.h
}

class MediaEngine : public MediaPlayback
{
    Q_OBJECT
public:
    explicit MediaEngine(QObject *parent = nullptr);
    ~MediaEngine() override;

    // Native window SDL draws into (SDL_WINDOWID); 0 lets SDL use its own (or dummy) surface.
    // Takes effect at the next play().
    void setWindowId(WId id) override;
    // Size in pixels of the drawing area; while playing, the picture is laid out anew.
    void setDrawAreaSize(int width, int height) override;

    // Starts a playback. descramble: undo the lesson-file scrambling with scrambleByte.
    // startPermille > 0: seek there once, at the first position report.
    // false when SDL cannot be started (errorOccurred is emitted too).
    bool play(const QString &fileName, bool descramble, std::uint8_t scrambleByte, int startPermille = 0) override;
    // Stops the playback and frees everything; safe to call at any time.
    void stop() override;

    bool isPlaying() const override { return m_state != nullptr; }
    // Paused for the user: also while a seek made paused runs the engine to show its picture
    // (a play asked then plays on from there).
    bool isPaused() const override;
    void togglePause() override;
    // Seeks to a per-mille position of the file (byte position when the duration is unknown).
    // Every seek by time decodes on from the key picture before its target: the picture shown
    // is the one at the target, paused or playing.
    void seekPermille(int permille) override;
    // Seeks by a step in seconds (keys right and left: +10, -10) from the last place asked while
    // that seek is under way, else from the position: the steps of a burst add up.
    void seekBy(double seconds) override;
    void setVolume(int volume) override;
    int volume() const override { return m_volume; }

    // Seconds from the lesson's start, within it: the master clock, never before the place of
    // the last seek, and that place while the seek is under way or paused after it (0 before
    // anything plays; NaN only when nothing plays). And whole seconds of the file (0 unknown).
    double positionSeconds() const override;
    int durationSeconds() const override { return m_durationSeconds; }

    // Input from the host widget (Qt key codes; x, y in the drawing area).
    void handleKey(int qtKey) override;
    void handleMouseMove() override;
    void handleMouseRelease(int x, int y) override;

    // Sound packets of the current (or last) playback: those of a lesson decoded with another
    // reading of their stored start than the plain rule's (see video/engine/SoundReadings.h),
    // and those dropped because no reading decodes (their frames are missing); and the
    // readings the decoders rejected while the engine chose (expected of the scrambled form:
    // counted here, not logged). Reset by play().
    int soundPacketsRestored() const { return m_soundRestored; }
    int soundPacketsDropped() const { return m_soundDropped; }
    int soundReadingsRejected() const { return m_soundRejected; }

    // Diagnostics and tests: seconds of the picture last shown (NaN before any).
    double shownPictureSeconds() const { return m_shownPictureSeconds; }

    // Tests: called on the read thread when it has taken a seek request, when the demuxer has
    // sought (before the queues are flushed), and when it has carried it out, before it looks
    // whether a newer one came meanwhile (a test holds it there). Takes effect at the next
    // play().
    using SeekObserver = std::function<void(mediaengine::SeekStage stage)>;
    void setSeekObserver(SeekObserver observer);
    // Tests: the seeks (by their target in AV_TIME_BASE units) that the demuxer is to be taken
    // as unable to carry out, as it is for some files. Called on the read thread; takes effect
    // at the next play().
    using SeekRefusal = std::function<bool(std::int64_t target)>;
    void setSeekRefusal(SeekRefusal refusal) { m_seekRefusal = std::move(refusal); }

    // Tests: pictures drawn through the display's YUV overlay, as where the display has one of
    // the video hardware, even where it would be SDL's own conversion. Takes effect at the next
    // play().
    void setDrawThroughOverlay(bool overlay) { m_drawThroughOverlay = overlay; }

    // Diagnostics and tests: called on the GUI thread with the seconds of every picture shown.
    using ShownPictureObserver = std::function<void(double seconds)>;
    void setShownPictureObserver(ShownPictureObserver observer) { m_shownPictureObserver = std::move(observer); }

    // Diagnostics and tests: called on the picture decoder thread with every decoded picture.
    using FrameObserver = std::function<void(const AVFrame *frame)>;
    void setFrameObserver(FrameObserver observer) { m_frameObserver = std::move(observer); }
    // The same for the sound: called on the audio decoder thread with every decoded frame.
    void setAudioFrameObserver(FrameObserver observer) { m_audioFrameObserver = std::move(observer); }
    // Tests: called on the sound device's thread with the seconds of every sound frame it takes
    // to play, before the clock of the sound is set from what it was handed (a test holds the
    // thread there, as a busy machine does). Takes effect at the next play().
    using SoundTakenObserver = std::function<void(double seconds)>;
    void setSoundTakenObserver(SoundTakenObserver observer) { m_soundTakenObserver = std::move(observer); }

    // The signals (position, duration, pause, end, error, stop, volume step, full screen)
    // are declared in MediaPlayback.

private:
    void tick();
    void handleEvent(const SDL_Event &event);
    void refresh(double *remaining);
    void displayPicture();
    // Draws a picture into the rectangle of the drawing area; false when the engine stopped.
    bool drawPicture(const AVFrame *picture, const SDL_Rect &rect);
    // The picture of the queued frame, with the subtitle due blended into a copy of it.
    const AVFrame *pictureWithSubtitle(const mediaengine::QueuedFrame *vp);
    void displayAudioVisual();
    int openVideoMode(bool force, int pictureWidth, int pictureHeight, int sarNum, int sarDen);
    void statusUpdate();
    void checkEnd();
    void scheduleTick(double remaining);
    void stopWithError(const QString &detail);
    // Asks for a seek to a time of the stream (AV_TIME_BASE units).
    void seekToTime(std::int64_t target);
    // The position in the stream's seconds: the master clock; after a seek by time, the place
    // sought until the lesson has played on past it, and never a moment before it (the clock has
    // no value until a frame of the new place has played, and the clock of the sound starts a
    // moment before the place sought).
    double streamSeconds() const;
    // Ends the place sought standing for the position once the clock has passed it, playing
    // (or the seek failed).
    void noteSeekLanded();
    void fillBlackBorders(int x, int y, int w, int h);

    mediaengine::VideoState *m_state = nullptr;
    // The engine's turns (a child named "engineTurn": tests count its timeouts).
    QTimer m_timer;
    WId m_windowId = 0;
    int m_drawWidth = 0, m_drawHeight = 0;
    int m_defaultWidth = 640, m_defaultHeight = 480;
    void *m_surface = nullptr; // SDL_Surface of the drawing area
    std::atomic<int> m_volume{50};
    std::atomic<int> m_soundRestored{0};
    std::atomic<int> m_soundDropped{0};
    std::atomic<int> m_soundRejected{0};
    int m_durationSeconds = 0;
    QString m_durationText;
    // The position's text, made again only when its whole second changes.
    QString m_positionText;
    int m_positionTextSeconds = -1;
    bool m_durationReported = false;
    int m_startPermille = 0;
    bool m_startSeekDone = false;
    qint64 m_lastStatusTime = 0;
    double m_turnStart = 0; // when the running turn began (the engine's clock, seconds)
    bool m_endReported = false;
    int m_endSerial = -1;
    std::int64_t m_soughtUs = 0; // the place of the last seek by time
    bool m_seekLanding = false;  // that place stands for the position (streamSeconds)
    double m_shownPictureSeconds = NAN;
    QElapsedTimer m_mouseMotion;
    int m_cursorShown = -1;
    double m_lastReleaseX = 1.1, m_lastReleaseY = 1.1;
    bool m_stopping = false;
    FrameObserver m_frameObserver;
    FrameObserver m_audioFrameObserver;
    SoundTakenObserver m_soundTakenObserver;
    SeekObserver m_seekObserver;
    SeekRefusal m_seekRefusal;
    ShownPictureObserver m_shownPictureObserver;
    bool m_drawThroughOverlay = false;
};
