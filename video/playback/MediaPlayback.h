#pragma once
// MediaPlayback: what the player window asks of the media engine. The engine (MediaEngine, on
// FFmpeg and SDL 1.2) is built as a module beside the executable and loaded when the first
// lesson is played (video/MediaModule.h), so the program does not load the codecs and the sound
// library at start. This layer is Qt only; the module and the program each hold a copy of it.
//
// Everything is called on the GUI thread. See video/engine/MediaEngine.h for the behaviour of
// each call and signal (positions in per mille and seconds, volume 0..128, end of file, errors).

#include <QObject>
#include <QString>
#include <QtGui/qwindowdefs.h>
#include <cstdint>

class MediaPlayback : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaPlayback() override;

    // Native window the engine draws into; takes effect at the next play().
    virtual void setWindowId(WId id) = 0;
    // Size in pixels of the drawing area; while playing, the picture is laid out anew.
    virtual void setDrawAreaSize(int width, int height) = 0;

    // Starts a playback (descramble: undo the lesson-file scrambling with scrambleByte; a
    // startPermille above 0 seeks there once). False when it cannot start (errorOccurred too).
    virtual bool play(const QString &fileName, bool descramble, std::uint8_t scrambleByte, int startPermille = 0) = 0;
    // Stops the playback and frees everything; safe to call at any time.
    virtual void stop() = 0;

    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    virtual void togglePause() = 0;
    virtual void seekPermille(int permille) = 0;
    virtual void seekBy(double seconds) = 0;
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;

    // Seconds of the position (the master clock, or the place sought while that has none; NaN
    // only when nothing plays) and whole seconds of the file (0 unknown).
    virtual double positionSeconds() const = 0;
    virtual int durationSeconds() const = 0;

    // Input from the host widget (Qt key codes; x, y in the drawing area).
    virtual void handleKey(int qtKey) = 0;
    virtual void handleMouseMove() = 0;
    virtual void handleMouseRelease(int x, int y) = 0;

    // "hh:mm:ss" text of whole seconds, each part below 10 written with a leading 0 ("00:00:00"
    // for 0).
    static QString formatPlayTime(int seconds);

signals:
    // Position report (at most every 30 ms while playing, and once when the file is open, right
    // after durationChanged): per mille, seconds, and the text "current/duration" for the time
    // label.
    void positionChanged(int permille, double seconds, const QString &timeText);
    // The file is open; whole seconds and their text.
    void durationChanged(int seconds, const QString &text);
    void pausedChanged(bool paused);
    // Every stream has played out; emitted once per end (again after a seek back).
    void endReached();
    // The file cannot be played; the playback stops (stopped() follows).
    void errorOccurred(const QString &message);
    void stopped();
    // Keys up and down: the control bar changes the volume (+1 up, -1 down) and calls setVolume.
    void volumeStepRequested(int direction);
    // Two button releases at the same pixel: the window toggles full screen.
    void fullScreenToggleRequested();
};

// The module's entry point, resolved by name: a new engine owned by parent. Signals of the
// engine connect by member pointer of this class or by name.
#define MEDIA_PLAYBACK_ENTRY "studymedia_createPlayback"
using MediaPlaybackFactory = MediaPlayback *(*)(QObject *parent);
