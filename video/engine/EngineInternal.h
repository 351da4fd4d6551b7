#pragma once
// Internals of the media engine: queues, clocks, the playback record VideoState and the
// functions that the read thread, the decoder threads, the audio callback and the GUI side
// share. Only the engine's own sources and its tests include this header; the player uses
// MediaEngine.h.

#include "video/engine/SoundReadings.h"
#include "video/playback/LessonScramble.h"

#include <QString>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/avfft.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <SDL/SDL.h>
#include <SDL/SDL_thread.h>

namespace mediaengine {

// SDL 1.2 event numbers used by the engine (SDL_USEREVENT is 24).
enum EngineEvent {
    ReadFailedEvent = SDL_USEREVENT + 2, // 26: reading or decoding failed; stop the engine
};

// Decoded frames queued for the outputs; a decoder that has filled its queue goes on once it is
// down to the refill mark and fills it in one go (each wake of a thread costs, most on a busy or
// virtual machine: a picture decoder wakes about every 7 pictures, a sound decoder every 11
// frames).
constexpr int PictureQueueSize = 10;
constexpr int PictureRefillAt = 3;
// Of pictures at a low rate (slides), about this many seconds are decoded ahead of the screen,
// not PictureQueueSize pictures: each queued picture is memory touched afresh at every start.
constexpr double PicturesAheadSeconds = 1.0;
constexpr int SubtitleQueueSize = 16;
constexpr int SampleQueueSize = 16;
constexpr int SampleRefillAt = 5;
constexpr int FrameQueueSlots = 16;
constexpr int MaxQueueBytes = 15 * 1024 * 1024;
constexpr int MinFrames = 25;
// The longest the read thread waits for a wake before it looks again.
constexpr int ReaderIdleMs = 1000;
constexpr double SyncThresholdMin = 0.04;
constexpr double SyncThresholdMax = 0.1;
constexpr double FrameDupThreshold = 0.1;
// A picture this far (seconds) or more ahead of the master clock waits for it, however short
// its time (pictures that begin after the sound, shown from their first on).
constexpr double FarAheadThreshold = 0.5;
constexpr double NoSyncThreshold = 10.0;
constexpr double RefreshRate = 0.01;
// The longest the GUI side waits between two looks while playing pictures: the turns come when
// pictures are due, and while a picture stays on screen (a slide held for seconds) four times a
// second, for the position. A picture not yet due is looked at again within the time of the
// picture on screen (at 25 pictures a second every 40 ms, as always; at 5 a second every 200 ms),
// and every 40 ms where the time of the pictures is not known (a stream without a frame rate).
constexpr double PictureWait = 0.25;
constexpr double MovingPictureWait = 0.04;
// After a seek the place sought stands for the position until the clock has passed it by this
// much (more than the clock of the sound wavers from one audio callback to the next).
constexpr double LandedMargin = 0.1;
constexpr double VisualRefreshInterval = 0.02;
// A sound frame that starts this much (seconds) after the end of the one played before it
// follows a gap in the sound: the clock runs on through the gap, and the frame plays when it
// reaches it.
constexpr double SoundGap = 0.25;
constexpr int SampleRingSize = 512 * 1024;
constexpr int AudioMinBufferSamples = 512;
// The sound device's buffer: about 15 callbacks a second (4,096 samples at 44.1 kHz).
constexpr int AudioMaxCallbacksPerSec = 15;
// Packets the lesson's picture decoder (the sound decoder without a picture) takes without a
// single frame before the lesson is told unreadable (scrambled with another constant, or not
// what its container says).
constexpr int UndecodablePackets = 200;

inline double systemTime() { return av_gettime_relative() / 1000000.0; }

// ---- packet queue ---------------------------------------------------------------------------

struct QueuedPacket {
    AVPacket *packet = nullptr; // null for a flush marker
    bool flushMarker = false;
    int serial = 0;
    // A flush marker of a seek by time: the place sought (seconds). The decoder drops what ends
    // before it among the frames of the marker's serial; NaN: nothing is dropped.
    double skipBefore = NAN;
    QueuedPacket *next = nullptr;
};

struct MediaPacketQueue {
    QueuedPacket *first = nullptr;
    QueuedPacket *last = nullptr;
    std::atomic<int> packetCount{0};
    // Packets with a payload among them (not the flush markers, nor the empty packet that ends
    // the stream): whether more comes out of the decoder than it holds now.
    std::atomic<int> payloadCount{0};
    std::atomic<int> byteSize{0};
    std::atomic<int> abortRequest{1};
    std::atomic<int> serial{0};
    SDL_mutex *mutex = nullptr;
    SDL_cond *cond = nullptr;
};

int packetQueueInit(MediaPacketQueue *q);
void packetQueueStart(MediaPacketQueue *q);
// Takes the packet's reference (the packet is left blank); -1 when aborted or out of memory.
int packetQueuePut(MediaPacketQueue *q, AVPacket *packet);
// Starts a new serial; skipBefore: see QueuedPacket.
int packetQueuePutFlush(MediaPacketQueue *q, double skipBefore = NAN);
int packetQueuePutEndOfStream(MediaPacketQueue *q, AVPacket *scratch, int streamIndex);
// 1 with a packet (or a flush marker: *flushMarker set, and *skipBefore its place sought), 0
// when empty and not blocking, -1 when aborted.
int packetQueueGet(MediaPacketQueue *q, AVPacket *packet, bool block, int *serial, bool *flushMarker,
                   double *skipBefore = nullptr);
void packetQueueFlush(MediaPacketQueue *q);
void packetQueueAbort(MediaPacketQueue *q);
void packetQueueDestroy(MediaPacketQueue *q);

// ---- frame queue ----------------------------------------------------------------------------

struct QueuedFrame {
    AVFrame *frame = nullptr;
    AVSubtitle sub{};
    bool hasSubtitle = false;
    int serial = 0;
    double pts = NAN;
    double duration = 0;
    int64_t bytePosition = -1;
    int width = 0;
    int height = 0;
    AVRational sar{0, 1};
    // Sound: the first frame of a start or a seek, starting more than SoundGap after the place
    // the playback starts there (sound that begins after the pictures, a seek into a gap in the
    // sound): it waits until the clock reaches it.
    bool startsLate = false;
};

struct DecodedFrameQueue {
    QueuedFrame queue[FrameQueueSlots];
    int readIndex = 0;
    int writeIndex = 0;
    std::atomic<int> size{0};
    int maxSize = 0;
    int refillAt = 0;
    int keepLast = 0;
    // The most frames the producer queues (the last shown one counted; 0: maxSize).
    int fillLimit = 0;
    // Written by the queue's reader only; atomic because frameQueueRemaining() is also asked
    // by the GUI thread (the end of playback) while the sound device's thread reads samples.
    std::atomic<int> readIndexShown{0};
    SDL_mutex *mutex = nullptr;
    SDL_cond *cond = nullptr;
    MediaPacketQueue *packets = nullptr;
};

// A producer that finds the queue full waits until it is down to refillAt frames (the last
// shown one counted), so that it wakes once for several frames; -1: one below full.
int frameQueueInit(DecodedFrameQueue *f, MediaPacketQueue *packets, int capacity, int keepLast, int refillAt = -1);
// Holds fewer frames than the queue has room for: the producer waits once limit frames are
// queued (at least two above the refill mark, at most the queue's size).
void frameQueueLimit(DecodedFrameQueue *f, int limit);
void frameQueueDestroy(DecodedFrameQueue *f);
void frameQueueSignal(DecodedFrameQueue *f);
QueuedFrame *frameQueuePeek(DecodedFrameQueue *f);
QueuedFrame *frameQueuePeekNext(DecodedFrameQueue *f);
QueuedFrame *frameQueuePeekLast(DecodedFrameQueue *f);
QueuedFrame *frameQueuePeekWritable(DecodedFrameQueue *f);
QueuedFrame *frameQueuePeekReadable(DecodedFrameQueue *f);
// Waits until a frame is there to read, or the deadline (av_gettime_relative() microseconds)
// has passed, or the queue is aborted; whether a frame is there. The producer's push wakes it
// (a producer waits only while the queue is full, a reader only while it is empty).
bool waitForFrame(DecodedFrameQueue *f, int64_t deadline);
void frameQueuePush(DecodedFrameQueue *f);
void frameQueueNext(DecodedFrameQueue *f);
int frameQueuePrevious(DecodedFrameQueue *f);
int frameQueueRemaining(DecodedFrameQueue *f);

// ---- clocks ---------------------------------------------------------------------------------

// The GUI tick, the audio callback and the decoder threads all read and set the clocks: every
// field but the pause flag is read and written under the clock's own lock, through the
// functions below.
struct PlaybackClock {
    double pts = NAN;
    double drift = NAN;
    double lastUpdated = 0;
    double speed = 1.0;
    int serial = -1;
    std::atomic<int> paused{0};
    const std::atomic<int> *followedSerial = nullptr; // null: the clock follows itself (external)
    mutable std::mutex lock;
};

double clockGet(const PlaybackClock *c);
void clockSetAt(PlaybackClock *c, double pts, int serial, double time);
void clockSet(PlaybackClock *c, double pts, int serial);
void clockSetSpeed(PlaybackClock *c, double speed);
void clockInit(PlaybackClock *c, const std::atomic<int> *followedSerial);
void clockSyncToSlave(PlaybackClock *c, const PlaybackClock *slave);
// Sets the clock anew at its current value (a pause or a resume starts counting from now).
void clockRestart(PlaybackClock *c);
int clockSerial(const PlaybackClock *c);
double clockPts(const PlaybackClock *c);
double clockSpeed(const PlaybackClock *c);
double clockLastUpdated(const PlaybackClock *c);

// Delay before the next picture, given the nominal duration of the one on screen, the video
// clock minus the master clock and the largest timestamp step that is not a discontinuity.
double presentationDelay(double nominal, double videoMinusMaster, double maxFrameDuration);
// Duration between the picture on screen and the next one.
double pictureDuration(const QueuedFrame *current, const QueuedFrame *next, double maxFrameDuration);

struct DisplayRect { int x, y, w, h; };
DisplayRect computeDisplayRect(int left, int top, int areaWidth, int areaHeight,
                               int pictureWidth, int pictureHeight, AVRational sar);

// ---- decoders -------------------------------------------------------------------------------

struct VideoState;

struct StreamDecoder {
    AVPacket *packet = nullptr;
    MediaPacketQueue *queue = nullptr;
    AVCodecContext *codec = nullptr;
    int packetSerial = -1;
    std::atomic<int> finished{0}; // serial of the queue the decoder has drained (GUI: the end)
    bool packetPending = false;
    int64_t startPts = AV_NOPTS_VALUE;
    AVRational startPtsTb{0, 1};
    int64_t nextPts = AV_NOPTS_VALUE;
    AVRational nextPtsTb{0, 1};
    SDL_Thread *thread = nullptr;
    VideoState *state = nullptr;
    // Sound of a lesson file: the judge that chooses the reading of each stored packet start
    // (null for other streams and plain files), whether the packet taken is dropped (every
    // reading rejected), and for a packet the judge leaves to this decoder, the readings to
    // offer in turn (LessonScramble::readings, the plain rule's first; 0 when there is none to
    // try).
    std::unique_ptr<SoundReadingJudge> judge;
    bool dropPacket = false;
    // Whether the decoder gave a frame in this playback, and the packets it took before.
    bool producedFrame = false;
    int packetsWithoutFrame = 0;
    int readingCount = 0;
    uint8_t readingStarts[LessonScramble::MaxReadings][2] = {};
    // The place sought of the serial the decoder is in (from that serial's flush marker: a newer
    // seek cannot change what an older one's decode-on drops); NaN: none.
    double skipBefore = NAN;
    int skipSerial = -1;
};

// Whether a frame of the decoder's current packet serial ending at endSeconds lies before the
// place its seek sought (decoded on to, not shown nor played).
bool beforeThePlaceSought(const StreamDecoder *d, double endSeconds);

struct AudioFormatParams {
    int sampleRate = 0;
    AVChannelLayout layout{};
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    int frameSize = 0;
    int bytesPerSec = 0;
};

enum ShowMode { ShowNone = -1, ShowVideo = 0, ShowWaves = 1, ShowSpectrum = 2 };
enum class PictureWay { Undecided, Convert, Overlay };
// What a picture converter was made for: source size and format, destination size and format.
struct ScalerKey {
    int srcWidth = 0, srcHeight = 0, srcFormat = -1, dstWidth = 0, dstHeight = 0, dstFormat = -1;
    bool operator==(const ScalerKey &o) const
    {
        return srcWidth == o.srcWidth && srcHeight == o.srcHeight && srcFormat == o.srcFormat && dstWidth == o.dstWidth
            && dstHeight == o.dstHeight && dstFormat == o.dstFormat;
    }
};

using FrameObserver = std::function<void(const AVFrame *frame)>;
// Where the read thread is in a seek (for the tests' observer, MediaEngine::setSeekObserver):
// request taken; the demuxer has sought, the queues not yet flushed; carried out.
enum class SeekStage : int { Taken, Sought, CarriedOut };

struct VideoState {
    SDL_Thread *readThread = nullptr;
    std::atomic<int> stopRequested{0};
    std::atomic<int> refreshNow{0};
    std::atomic<int> paused{0};
    int lastPaused = 0;
    std::atomic<int> attachmentsRequested{0};
    // The seek request: the last one wins. The GUI side writes it under seekLock and counts
    // it (seekRequest); the read thread takes a copy under the lock and clears seekPending only
    // when no newer request came while it sought.
    std::atomic<int> seekPending{0};
    std::mutex seekLock;
    int seekFlags = 0;
    int64_t seekTarget = 0;
    int seekRequest = 0;
    // Tests: called on the read thread when it has taken a seek request and when it has carried
    // it out (MediaEngine::setSeekObserver).
    std::function<void(SeekStage)> seekObserver;
    // Tests: whether the demuxer is to be taken as unable to carry out a seek to the target
    // (AV_TIME_BASE units or bytes), as it is for some files (MediaEngine::setSeekRefusal).
    std::function<bool(int64_t target)> seekRefusal;
    std::atomic<int> readPauseResult{0};
    // A seek finished while paused: the GUI side shows one picture of the new place.
    std::atomic<int> stepAfterSeek{0};
    // The request (seekRequest) the demuxer could not carry out last, 0 for none: the lesson
    // stays where it was.
    std::atomic<int> seekFailed{0};
    AVFormatContext *formatContext = nullptr;
    int realtime = 0;

    PlaybackClock audioClock, videoClock, externalClock;
    DecodedFrameQueue pictureQueue, subtitleQueue, sampleQueue;
    StreamDecoder audioDecoder, videoDecoder, subtitleDecoder;
    std::atomic<int> decodedWidth{0}, decodedHeight{0};

    // Streams and their indices: set and cleared by the read thread, looked at by the GUI tick
    // and the decoders (the master clock is the audio clock while an audio stream is open).
    std::atomic<int> audioStreamIndex{-1};
    double audioPtsEnd = NAN;
    int audioPtsSerial = -1;
    std::atomic<AVStream *> audioStream{nullptr};
    MediaPacketQueue audioPackets;
    int audioDeviceBufferSize = 0;
    uint8_t silence[512] = {};
    uint8_t *audioOutput = nullptr;
    uint8_t *resampleBuffer = nullptr;
    unsigned audioOutputSize = 0;
    unsigned resampleBufferCapacity = 0;
    int audioOutputIndex = 0;
    int audioUnplayedBytes = 0;
    AudioFormatParams audioSource, audioTarget;
    SwrContext *resampler = nullptr;
    bool audioDeviceOpen = false;
    // Whether audioOutput holds sound of a frame (not the silence played for want of one).
    bool audioOutputIsSound = false;
    // The serial of the sound's packet queue at which the sound has stopped: played out, at a
    // gap, or none at this place (an empty track, a seek past its end). The clock of the sound
    // then runs on from where the sound stopped; where none played at this place the pictures
    // lead. -1: the sound plays. Written by the audio callback.
    std::atomic<int> soundStoppedSerial{-1};
    int64_t callbackTime = 0;

    // The audio lock: the read thread sets up what the audio callback reads under it before
    // the device runs; the callback writes the sample ring, audioUnplayedBytes and
    // callbackTime under it, and the GUI side reads them under it (waves and spectrum). Not
    // SDL's own audio lock: SDL frees that one whenever the device closes.
    std::mutex audioLock;

    std::atomic<int> earlyDrops{0};
    int lateDrops = 0;
    std::atomic<int> showMode{ShowNone};
    int16_t sampleRing[SampleRingSize] = {};
    int sampleRingIndex = 0;
    int lastDisplayStart = 0;
    RDFTContext *rdft = nullptr;
    int rdftBits = 0;
    FFTSample *rdftData = nullptr;
    int spectrumColumn = 0;
    double lastVisualTime = 0;

    std::atomic<int> subtitleStreamIndex{-1};
    std::atomic<AVStream *> subtitleStream{nullptr};
    MediaPacketQueue subtitlePackets;

    double frameTimer = 0;
    // The serial of the place the picture timer was last started at (from the time a picture
    // was shown): until then it tells nothing of this place.
    int frameTimerSerial = -1;
    std::atomic<int> videoStreamIndex{-1};
    std::atomic<AVStream *> videoStream{nullptr};
    MediaPacketQueue videoPackets;
    double maxFrameDuration = 3600.0;
    SwsContext *subtitleScaler = nullptr;
    // The GUI side's drawing of pictures: converted by the library into the drawing area
    // (pictureScaler, to surfaceFormat at the display size), or, where the display has an
    // overlay of the video hardware, copied into it (overlay) for the display to scale.
    PictureWay pictureWay = PictureWay::Undecided;
    SwsContext *pictureScaler = nullptr;
    ScalerKey pictureScalerKey;
    AVPixelFormat surfaceFormat = AV_PIX_FMT_NONE;
    SDL_Overlay *overlay = nullptr;
    // A picture with a subtitle blended in (planar 4:2:0), and its converter.
    AVFrame *subtitledPicture = nullptr;
    SwsContext *subtitlePictureScaler = nullptr;
    SDL_Rect lastDisplayRect{0, 0, 0, 0};
    std::atomic<int> endOfFile{0};
    std::string fileName;
    int width = 0, height = 0, left = 0, top = 0;
    std::atomic<int> stepping{0};
    // Wakes the read thread (wakeReader): a seek, a pause, the stop, or a queue a decoder has
    // drained to half. The read thread looks at what it waits for under the lock before it
    // waits, so no wake is lost between its look and its wait.
    SDL_cond *continueReading = nullptr;
    SDL_mutex *continueReadingLock = nullptr;

    // Per playback settings and links to the engine.
    bool descramble = false;
    uint8_t scrambleByte = 0x80;
    const std::atomic<int> *volume = nullptr;
    // Sound packets of a lesson decoded by another reading of their start than the plain
    // rule's, sound packets dropped (every reading rejected), and readings the decoders
    // rejected while choosing (expected, not logged): counters of the engine, or null.
    std::atomic<int> *soundRestored = nullptr;
    std::atomic<int> *soundDropped = nullptr;
    std::atomic<int> *soundRejected = nullptr;
    FrameObserver frameObserver;
    FrameObserver audioFrameObserver;
    // Tests: the sound frames the audio callback takes (MediaEngine::setSoundTakenObserver).
    std::function<void(double seconds)> soundTakenObserver;
    // Facts of the open input for the GUI side, set by the read thread before inputOpen.
    int durationSeconds = 0;
    int64_t durationUs = AV_NOPTS_VALUE;
    int64_t startTimeUs = AV_NOPTS_VALUE;
    int64_t fileBytes = -1;
    std::atomic<bool> inputOpen{false};
    // Why the lesson cannot be played (Chinese, for the user): written once, by the first
    // reportFailure(), before ReadFailedEvent is pushed.
    std::string errorText;
    std::atomic<bool> failureReported{false};
};

// Wakes the read thread (see VideoState::continueReading).
void wakeReader(VideoState *is);

// Master clock: the clock of the sound while an audio stream is open (running on from where the
// sound stopped, when it has), the pictures' clock where no sound played at this place, else
// the external clock.
double masterClock(const VideoState *is);
// Whether the master clock is the pictures' own (no sound has played at this place): it then
// runs with the wall clock from the first picture shown, as the clock of the sound runs on from
// where the sound stopped (pictures a busy machine made late are dropped, never the clock held
// back by them).
bool picturesLead(const VideoState *is);
void togglePause(VideoState *is);
// Asks the read thread to seek (target in AV_TIME_BASE units, or bytes); replaces a request
// still pending.
void requestSeek(VideoState *is, int64_t target, bool byBytes);

// Decoders and audio (EngineDecode.cpp).
void decoderInit(StreamDecoder *d, AVCodecContext *codec, MediaPacketQueue *queue, VideoState *is);
int decoderStart(StreamDecoder *d, int (*body)(void *), VideoState *is);
void decoderAbort(StreamDecoder *d, DecodedFrameQueue *fq);
void decoderDestroy(StreamDecoder *d);
int videoDecodeThread(void *arg);
int audioDecodeThread(void *arg);
int subtitleDecodeThread(void *arg);
int openAudioDevice(VideoState *is, const AVChannelLayout *wantedLayout, int wantedSampleRate, AudioFormatParams *target);
void audioCallback(void *opaque, Uint8 *stream, int len);
// Stops the playback with a reason for the user (UTF-8, Chinese); only the first report counts.
void reportFailure(VideoState *is, const std::string &text);

// Read thread and stream components (EngineRead.cpp).
int readThreadMain(void *arg);
void closeStreamComponent(VideoState *is, int streamIndex);

// The drawing area of the GUI side (MediaEngineDisplay.cpp): the SDL surface the engine keeps,
// and a rectangle of it filled with a colour (nothing where it has no size).
SDL_Surface *surfaceOf(void *p);
void fillRect(SDL_Surface *screen, int x, int y, int w, int h, Uint32 color);

} // namespace mediaengine
