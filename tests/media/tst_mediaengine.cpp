#include "video/playback/LessonScramble.h"
#include "video/engine/MediaEngine.h"
#include "MediaFixtures.h"
#include "video/engine/QFFmpeg.h"
#include "video/engine/EngineInternal.h"
#include "EventWait.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVector>
#include <QtEndian>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

using namespace MediaFixtures;

namespace {
// MD5 of a decoded yuv420p picture, laid out like ffmpeg's rawvideo (no line padding).
QString pictureHash(const AVFrame *f)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    const int w[3] = {f->width, (f->width + 1) / 2, (f->width + 1) / 2};
    const int h[3] = {f->height, (f->height + 1) / 2, (f->height + 1) / 2};
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h[p]; ++y)
            md5.addData(reinterpret_cast<const char *>(f->data[p] + y * f->linesize[p]), w[p]);
    return QString::fromLatin1(md5.result().toHex());
}

// Start (in samples) and MD5 of the samples of one decoded audio frame (every plane, no padding).
QString soundHash(const AVFrame *f, qint64 start)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    const auto format = AVSampleFormat(f->format);
    const int channels = f->ch_layout.nb_channels;
    const int planar = av_sample_fmt_is_planar(format);
    const int planes = planar ? channels : 1;
    const int bytes = f->nb_samples * av_get_bytes_per_sample(format) * (planar ? 1 : channels);
    for (int p = 0; p < planes; ++p)
        md5.addData(reinterpret_cast<const char *>(f->extended_data[p]), bytes);
    return QStringLiteral("%1 %2").arg(start).arg(QString::fromLatin1(md5.result().toHex()));
}

// Every audio frame of the file as the codec decodes it, hashed. With k from 0 to 255 each packet
// first goes through scrambling and descrambling with k: the sound the scrambled form can carry.
QStringList referenceSoundHashes(const QString &path, int k = -1)
{
    QStringList hashes;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return hashes;
    const int index = avformat_find_stream_info(ic, nullptr) >= 0
        ? av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    const AVCodec *codec = index >= 0 ? avcodec_find_decoder(ic->streams[index]->codecpar->codec_id) : nullptr;
    AVCodecContext *ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (ctx && avcodec_parameters_to_context(ctx, ic->streams[index]->codecpar) >= 0
        && avcodec_open2(ctx, codec, nullptr) >= 0) {
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(ctx, frame) >= 0) {
                hashes << soundHash(frame, av_rescale_q(frame->pts, ic->streams[index]->time_base,
                                                        AVRational{1, frame->sample_rate}));
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(ic, pkt) >= 0) {
            if (pkt->stream_index == index && k >= 0 && av_packet_make_writable(pkt) >= 0) {
                LessonScramble::scramble(pkt->data, pkt->size, std::uint8_t(k));
                LessonScramble::descramble(pkt->data, pkt->size, std::uint8_t(k));
            }
            if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) >= 0)
                drain();
            av_packet_unref(pkt);
        }
        avcodec_send_packet(ctx, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&pkt);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&ic);
    return hashes;
}

// Messages of the media library at the given level or worse (default: warnings), while an
// instance lives.
class LibraryLogCatcher
{
public:
    explicit LibraryLogCatcher(int level = AV_LOG_WARNING)
    {
        s_messages.clear();
        s_level = level;
        av_log_set_callback(&LibraryLogCatcher::callback);
    }
    ~LibraryLogCatcher() { av_log_set_callback(av_log_default_callback); }
    static QStringList messages()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_messages;
    }

private:
    static void callback(void *avcl, int level, const char *fmt, va_list args)
    {
        if (level > s_level)
            return;
        char line[1024];
        int prefix = 1;
        av_log_format_line(avcl, level, fmt, args, line, sizeof(line), &prefix);
        std::lock_guard<std::mutex> lock(s_mutex);
        s_messages << QString::fromUtf8(line).trimmed();
    }
    static std::mutex s_mutex;
    static QStringList s_messages;
    static std::atomic<int> s_level;
};
std::mutex LibraryLogCatcher::s_mutex;
QStringList LibraryLogCatcher::s_messages;
std::atomic<int> LibraryLogCatcher::s_level{AV_LOG_WARNING};

// Decoded sound frames of the plain file that the former reader of scrambled sound got wrong,
// by cause. That reader gave the playing decoder the plain rule's reading first and, while the
// decoder rejected the packet, the other readings in turn.
struct FormerReaderFaults {
    int packets = 0;
    // A wrong reading the decoder took without complaint: its frame differs.
    int wrongReadingTaken = 0;
    // The right reading, taken after rejected ones, yet the frame differs (the frame before it
    // being right): the rejected readings changed the decoder.
    int changedByRejections = 0;
};

FormerReaderFaults formerReaderFaults(const QString &plain, std::uint8_t k)
{
    FormerReaderFaults faults;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, plain.toUtf8().constData(), nullptr, nullptr) < 0)
        return faults;
    const int index = avformat_find_stream_info(ic, nullptr) >= 0
        ? av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    const AVCodec *codec = index >= 0 ? avcodec_find_decoder(ic->streams[index]->codecpar->codec_id) : nullptr;
    AVCodecContext *ctx[2] = {nullptr, nullptr}; // the plain file's decoder, the former reader's
    for (AVCodecContext *&c : ctx) {
        c = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (c && (avcodec_parameters_to_context(c, ic->streams[index]->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0))
            avcodec_free_context(&c);
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame[2] = {av_frame_alloc(), av_frame_alloc()};
    bool previousWrong = false;
    while (ctx[0] && ctx[1] && av_read_frame(ic, pkt) >= 0) {
        if (pkt->stream_index != index || pkt->size <= 0) {
            av_packet_unref(pkt);
            continue;
        }
        ++faults.packets;
        AVPacket *stored = av_packet_clone(pkt);
        av_packet_make_writable(stored);
        LessonScramble::scramble(stored->data, stored->size, k);
        std::uint8_t starts[LessonScramble::MaxReadings][2];
        const int readings = LessonScramble::readings(stored->data, stored->size, k, starts);
        int rejected = 0, sent = -1;
        ctx[1]->log_level_offset = AV_LOG_DEBUG; // its rejections are the point here
        for (int r = 0; r < readings && sent < 0; ++r) {
            stored->data[0] = starts[r][0];
            if (stored->size > 1)
                stored->data[1] = starts[r][1];
            sent = avcodec_send_packet(ctx[1], stored);
            rejected += sent < 0;
        }
        const bool wrong = sent < 0 || stored->data[0] != pkt->data[0] || (pkt->size > 1 && stored->data[1] != pkt->data[1]);
        const bool plainFrame = avcodec_send_packet(ctx[0], pkt) >= 0 && avcodec_receive_frame(ctx[0], frame[0]) >= 0;
        const bool formerFrame = sent >= 0 && avcodec_receive_frame(ctx[1], frame[1]) >= 0;
        if (plainFrame && formerFrame) {
            bool same = frame[0]->nb_samples == frame[1]->nb_samples;
            const int bytes = frame[0]->nb_samples * av_get_bytes_per_sample(AVSampleFormat(frame[0]->format));
            for (int c = 0; same && c < frame[0]->ch_layout.nb_channels; ++c)
                same = memcmp(frame[0]->extended_data[c], frame[1]->extended_data[c], size_t(bytes)) == 0;
            if (!same && wrong && rejected == 0)
                ++faults.wrongReadingTaken;
            else if (!same && !wrong && !previousWrong && rejected > 0)
                ++faults.changedByRejections;
        }
        av_frame_unref(frame[0]);
        av_frame_unref(frame[1]);
        previousWrong = wrong;
        av_packet_free(&stored);
        av_packet_unref(pkt);
    }
    av_frame_free(&frame[0]);
    av_frame_free(&frame[1]);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx[0]);
    avcodec_free_context(&ctx[1]);
    avformat_close_input(&ic);
    return faults;
}

// Collects what a playback reports.
struct Recorder {
    explicit Recorder(MediaEngine &e)
        : engine(e), positions(&e, &MediaEngine::positionChanged), ends(&e, &MediaEngine::endReached),
          errors(&e, &MediaEngine::errorOccurred), stops(&e, &MediaEngine::stopped),
          durations(&e, &MediaEngine::durationChanged), pauses(&e, &MediaEngine::pausedChanged)
    {
        e.setFrameObserver([this](const AVFrame *f) {
            std::lock_guard<std::mutex> lock(mutex);
            hashes << pictureHash(f);
        });
        e.setAudioFrameObserver([this](const AVFrame *f) {
            std::lock_guard<std::mutex> lock(mutex);
            sound << soundHash(f, f->pts); // the engine's decode step counts in samples
        });
    }
    // A test that ends early (a failed check) leaves the engine playing: its threads must not
    // call into a recorder that has gone.
    ~Recorder() { engine.stop(); }
    double maxSeconds() const
    {
        double m = -1;
        for (const auto &args : positions)
            m = qMax(m, args.at(1).toDouble());
        return m;
    }
    QStringList frameHashes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return hashes;
    }
    QStringList soundHashes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sound;
    }
    MediaEngine &engine;
    QSignalSpy positions, ends, errors, stops, durations, pauses;
    std::mutex mutex;
    QStringList hashes;
    QStringList sound;
};

// Holds the read thread at a stage of a seek, once armed, until released, so that a test asks
// for seeks while it stands there; counts the seeks carried out. Installed before play(); the
// holder releases the read thread when it goes (declare it after the engine).
class HeldSeek
{
public:
    HeldSeek(MediaEngine &engine, mediaengine::SeekStage stage) : m_gate(std::make_shared<Gate>(stage))
    {
        const std::shared_ptr<Gate> gate = m_gate; // the engine's copy outlives this holder
        engine.setSeekObserver([gate](mediaengine::SeekStage at) { gate->pass(at); });
    }
    ~HeldSeek() { release(); }
    // The next seek to reach the stage stands there.
    void arm()
    {
        m_gate->reached = false;
        m_gate->open = false;
        m_gate->armed = true;
    }
    bool waitReached() { return TestSupport::waitUntil([this] { return m_gate->reached.load(); }); }
    void release() { m_gate->open = true; }
    int carriedOut() const { return m_gate->carriedOut; }

private:
    struct Gate {
        explicit Gate(mediaengine::SeekStage s) : stage(s) {}
        void pass(mediaengine::SeekStage at)
        {
            if (at == mediaengine::SeekStage::CarriedOut)
                ++carriedOut;
            if (at != stage || !armed.exchange(false))
                return;
            reached = true;
            while (!open)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const mediaengine::SeekStage stage;
        std::atomic<bool> armed{false}, reached{false}, open{false};
        std::atomic<int> carriedOut{0};
    };
    std::shared_ptr<Gate> m_gate;
};

// Every picture the engine shows, in order (seconds of the stream).
struct ShownPictures {
    explicit ShownPictures(MediaEngine &e)
    {
        e.setShownPictureObserver([this](double seconds) { list << seconds; });
    }
    // The first picture shown from index from on that is more than a second away from near
    // (the place left); NaN when none is.
    double firstAwayFrom(int from, double near) const
    {
        for (int i = from; i < list.size(); ++i)
            if (qAbs(list.at(i) - near) > 1.0)
                return list.at(i);
        return NAN;
    }
    QList<double> list;
};
// Seconds this thread has run on a processor (field 0 of the kernel's account) or waited,
// runnable, for one (field 1, the run-queue wait: what a busy machine held it back by). NaN where
// the kernel does not tell.
static double processorAccount(int field)
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return NAN;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    bool ok = false;
    const double seconds = fields.size() > field ? fields.at(field).toLongLong(&ok) / 1e9 : NAN;
    return ok ? seconds : NAN;
}
double waitedForProcessor() { return processorAccount(1); }
double ranOnProcessor() { return processorAccount(0); }

// Plays the sound on SDL's disk device (into rawFile), which takes a buffer every delayMs. The
// device before is back on leaving.
class DiskSoundDevice
{
public:
    DiskSoundDevice(const QString &rawFile, int delayMs) : m_driver(qgetenv("SDL_AUDIODRIVER"))
    {
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(rawFile));
        qputenv("SDL_DISKAUDIODELAY", QByteArray::number(delayMs));
    }
    ~DiskSoundDevice()
    {
        qputenv("SDL_AUDIODRIVER", m_driver);
        qunsetenv("SDL_DISKAUDIOFILE");
        qunsetenv("SDL_DISKAUDIODELAY");
    }

private:
    const QByteArray m_driver;
};

// A buffer every 20 ms, several times as fast as it is heard: for checks of what is decoded, not
// of when it is heard; the pictures follow that clock as they follow the sound's.
class FastSoundDevice : public DiskSoundDevice
{
public:
    explicit FastSoundDevice(const QString &rawFile) : DiskSoundDevice(rawFile, 20) {}
};

// The pictures shown and the positions reported, each with the wall time it came at (seconds
// from the start of the recording) and this thread's wait for a processor and its time on one
// so far, read just after that time; beside them the same as read after the look before (or at
// the start), before that time: the thread can be held between the time and the reads (reading
// an account allocates, and in the sanitizer build an allocation can take a third of a second),
// so a hold is counted from the reading before a moment to the reading after one. With each
// picture shown: the engine's clock read at once (clockRead: the wall time around the read took
// no more than a millisecond, so the clock and the wall time are of the same moment).
struct TimedPlayback {
    explicit TimedPlayback(MediaEngine &e) : lastWaited(waitedForProcessor()), lastRan(ranOnProcessor())
    {
        wall.start();
        e.setShownPictureObserver([this, &e](double seconds) {
            const double before = now();
            const double clock = e.positionSeconds();
            const double after = now();
            pictures.append(withAccounts({seconds, before, clock, after - before <= 0.001}));
        });
        QObject::connect(&e, &MediaEngine::positionChanged, &e,
                         [this](int, double seconds, const QString &) { reports.append(withAccounts({seconds, now()})); });
    }
    double now() const { return wall.nsecsElapsed() / 1e9; }
    // Also the wall time each picture is decoded at (seconds of the stream of time base tb): when
    // it could be shown at the earliest; with the decoding thread's wait for a processor so far.
    // Replaces the engine's frame observer.
    void watchDecoding(MediaEngine &e, AVRational tb)
    {
        e.setFrameObserver([this, tb](const AVFrame *f) {
            const double waited = waitedForProcessor();
            std::lock_guard<std::mutex> lock(decodedMutex);
            decoded.append({f->pts * av_q2d(tb), now(), NAN, false, waited});
        });
    }
    struct At {
        double media, wall;
        double clock = NAN;
        bool clockRead = false;
        double waited = NAN;
        double ran = NAN;
        double waitedFrom = NAN; // (the same two as read before the wall time)
        double ranFrom = NAN;
    };
    // The wall time the picture at seconds was decoded at (NaN when it was not).
    double decodedAt(double seconds)
    {
        std::lock_guard<std::mutex> lock(decodedMutex);
        for (const At &d : decoded)
            if (qAbs(d.media - seconds) < 0.0005)
                return d.wall;
        return NAN;
    }
    // Whether the busy machine held the picture at seconds in its decoding thread past the wall
    // time at: the thread, which queues a picture for the showing thread after it is decoded and
    // before it decodes the next one, decoded the next one only after that moment, and was kept
    // from a processor in between (20 ms or more).
    bool decoderHeldPast(double seconds, double at)
    {
        std::lock_guard<std::mutex> lock(decodedMutex);
        for (int i = 0; i + 1 < decoded.size(); ++i) {
            if (qAbs(decoded.at(i).media - seconds) >= 0.0005)
                continue;
            const At &following = decoded.at(i + 1);
            return following.wall > at && following.waited - decoded.at(i).waited >= 0.02;
        }
        return false;
    }

    // A look with this thread's accounts: as read now, and as read after the look before.
    At withAccounts(At look)
    {
        look.waitedFrom = lastWaited;
        look.ranFrom = lastRan;
        look.waited = lastWaited = waitedForProcessor();
        look.ran = lastRan = ranOnProcessor();
        return look;
    }
    // Once the playback is over: this thread's accounts at its end.
    void close()
    {
        closing = {NAN, now(), NAN, false, waitedForProcessor(), ranOnProcessor()};
    }
    // What held this (the showing) thread back from a moment to another: its wait for a
    // processor, and its own time on one. A turn of the engine takes a few milliseconds; in the
    // sanitizer build a single free can take the thread a third of a second of processor time
    // (the sanitizer's allocator recycling the memory it holds back after frees, thousands of
    // pages touched anew), and on a busy machine as long again waiting for a processor: what
    // the program as users run it never does. Counted from its last look at or before the first
    // (a picture shown or a position reported, every 30 ms or sooner while playing, also where
    // no picture is shown; else the first look), as read before that look, to its first one at
    // or after the second (else the end of the playback), as read after it: more than it was
    // held back in between, never less. A clock or a turn gone wrong, or a thread that sleeps,
    // makes pictures late without either.
    double heldBetween(double start, double end) const
    {
        QList<At> looks = pictures + reports;
        std::sort(looks.begin(), looks.end(), [](const At &a, const At &b) { return a.wall < b.wall; });
        if (looks.isEmpty())
            return 0.0;
        At before = looks.first(), after = closing;
        for (const At &p : qAsConst(looks)) {
            if (p.wall <= start)
                before = p;
            if (p.wall >= end) {
                after = p;
                break;
            }
        }
        const double waited = std::isnan(before.waitedFrom) || std::isnan(after.waited) ? 0.0 : after.waited - before.waitedFrom;
        const double ran = std::isnan(before.ranFrom) || std::isnan(after.ran) ? 0.0 : after.ran - before.ranFrom;
        return waited + ran;
    }
    // Whether the busy machine made the picture at media late, where the engine's clock reaches
    // it at the wall time due: its decoder had it only about then, or this thread was held back
    // then. False for a picture never decoded.
    bool madeLate(double media, double due)
    {
        const double decoded = decodedAt(media);
        return !std::isnan(decoded) && (decoded >= due - 0.04 || heldBetween(due, due + 0.04) >= 0.04);
    }

    QElapsedTimer wall;
    QList<At> pictures, reports;
    At closing{NAN, NAN};
    double lastWaited, lastRan; // (as read after the last look)
    std::mutex decodedMutex;
    QList<At> decoded;
};

// Seconds of sound louder than about -30 dB (of the volume played at) in raw 16-bit samples,
// counted in blocks of 10 ms.
double loudSeconds(const QByteArray &raw, int sampleRate, int channels)
{
    const auto *samples = reinterpret_cast<const qint16 *>(raw.constData());
    const int count = raw.size() / 2;
    const int block = sampleRate / 100 * channels;
    int loud = 0;
    for (int start = 0; start + block <= count; start += block) {
        int peak = 0;
        for (int i = start; i < start + block; ++i)
            peak = qMax(peak, qAbs(int(samples[i])));
        loud += peak > 600;
    }
    return loud / 100.0;
}

// The time base of a lesson file's pictures and, when asked, where the lesson starts in its
// container's times (an MPEG stream's start later than 0). False without a picture stream.
bool readVideoTimes(const QString &file, AVRational &tb, double *start = nullptr)
{
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    const int video = avformat_find_stream_info(ic, nullptr) >= 0
        ? av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    if (video >= 0)
        tb = ic->streams[video]->time_base;
    if (start && ic->start_time != AV_NOPTS_VALUE)
        *start = ic->start_time / double(AV_TIME_BASE);
    avformat_close_input(&ic);
    return video >= 0;
}

} // namespace

class TestMediaEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void formatPlayTime_data();
    void formatPlayTime();
    void scrambledLessonPlaysEveryPictureToTheEnd_data();
    void scrambledLessonPlaysEveryPictureToTheEnd();
    void withoutDescramblingThePicturesDiffer();
    void scrambledLessonSoundsLikeThePlainFile_data();
    void scrambledLessonSoundsLikeThePlainFile();
    void soundWhereTheFormerReaderFailedIsExact_data();
    void soundWhereTheFormerReaderFailedIsExact();
    void loudOrNearSilentSoundIsExact_data();
    void loudOrNearSilentSoundIsExact();
    void plainFilesPlayToTheEnd_data();
    void plainFilesPlayToTheEnd();
    void seekToMiddle_data();
    void seekToMiddle();
    void pauseHoldsTheClockAndSeekWhilePausedSteps();
    void unplayableFilesStopWithMessage_data();
    void unplayableFilesStopWithMessage();
    void damagedPayloadStillPlays();
    void soundPastDamagedPacketsIsHeard_data();
    void soundPastDamagedPacketsIsHeard();
    void startStopCycles();
    void diskAudioFollowsVolume_data();
    void diskAudioFollowsVolume();
    void keysAndMouse();
    void arrowKeysSeekTenSeconds();
    void drawAreaResizeWhilePlaying();
    void clockStopsAtTheEnd_data();
    void clockStopsAtTheEnd();
    void everyContainerShowsItsClock_data();
    void everyContainerShowsItsClock();
    void lastSeekOfABurstWins_data();
    void lastSeekOfABurstWins();
    void stepPastTheEndGoesToTheEnd();
    void pausedSeekShowsThePictureAtTheLabelsTime();
    void playAfterTheEndStartsOver();
    void heAacLessonsPlayExact_data();
    void heAacLessonsPlayExact();
    void everySeekShowsThePictureAtItsTarget_data();
    void everySeekShowsThePictureAtItsTarget();
    void stepsAddUpFromTheLastPlaceAsked_data();
    void stepsAddUpFromTheLastPlaceAsked();
    void olderPicturesAreNotShownOnceASeekIsAsked_data();
    void olderPicturesAreNotShownOnceASeekIsAsked();
    void playAskedWhileAPausedSeekIsUnderWayIsKept_data();
    void playAskedWhileAPausedSeekIsUnderWayIsKept();
    void pausedSeekHoldsThePlaceSought();
    void seekAskedWhileTheReadThreadSeeksIsKept();
    void positionCountsFromTheStartWithinTheLesson_data();
    void positionCountsFromTheStartWithinTheLesson();
    void picturesOutlastingTheSoundKeepTheirPace_data();
    void picturesOutlastingTheSoundKeepTheirPace();
    void emptySoundTrackFollowsThePictures_data();
    void emptySoundTrackFollowsThePictures();
    void reportsTellTheTimeFromTheStart_data();
    void reportsTellTheTimeFromTheStart();
    void soundAfterASeekStartsAtThePlaceSought_data();
    void soundAfterASeekStartsAtThePlaceSought();
    void seekTheDemuxerCannotCarryOutLeavesTheLessonWhereItWas_data();
    void seekTheDemuxerCannotCarryOutLeavesTheLessonWhereItWas();
    void lessonShapesPlayAsTheirSourceTimesThem_data();
    void lessonShapesPlayAsTheirSourceTimesThem();
    void picturesFarPastTheSoundsEndPlayOn();
    void lastPictureShownHoweverLateItsDecoder_data();
    void lastPictureShownHoweverLateItsDecoder();

private:
    QTemporaryDir m_dir;
    QString m_clip, m_plainLesson, m_lesson, m_lesson40, m_videoOnly, m_audioOnly, m_withSubtitles, m_mkvWithSubtitles;
    QString m_audioWithCover;
    QStringList m_reference;
    QStringList m_referenceSound;
};

void TestMediaEngine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath("clip.mp4");
    QVERIFY(makeClip(m_clip));
    m_reference = referenceFrameHashes(m_clip);
    QCOMPARE(m_reference.size(), 20);

    m_lesson = m_dir.filePath("lesson.mp4");
    m_lesson40 = m_dir.filePath("lesson-40.mp4");
    // The same remuxing without scrambling: the plain file the lessons' sound is compared with.
    m_plainLesson = m_dir.filePath("lesson-plain.mp4");
    for (int k : {0x80, 0x40, -1}) {
        const QString out = k == 0x80 ? m_lesson : k == 0x40 ? m_lesson40 : m_plainLesson;
        QFFmpeg remuxer(std::uint8_t(qMax(k, 0)), nullptr);
        remuxer.setInputFileName(m_clip);
        remuxer.setOutput(out, k >= 0);
        QCOMPARE(remuxer.openInput(), 0);
        QVERIFY(remuxer.startRun());
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
        QVERIFY(QFileInfo(out).size() > 1000);
    }
    m_referenceSound = referenceSoundHashes(m_plainLesson);
    QVERIFY(m_referenceSound.size() > 80); // 2 s at 44.1 kHz, 1,024 samples a frame

    ClipOptions v;
    v.audio = false;
    v.seconds = 1;
    m_videoOnly = m_dir.filePath("video-only.mp4");
    QVERIFY(makeClip(m_videoOnly, v));
    ClipOptions a;
    a.video = false;
    a.seconds = 1;
    m_audioOnly = m_dir.filePath("audio-only.m4a");
    QVERIFY(makeClip(m_audioOnly, a));
    // The same sound with a cover picture (a video stream of one attached picture).
    m_audioWithCover = m_dir.filePath("audio-with-cover.m4a");
    QVERIFY(runFfmpeg({"-i", m_audioOnly, "-f", "lavfi", "-i", "color=c=red:s=64x64:d=0.1", "-map", "0:a", "-map", "1:v",
                       "-frames:v", "1", "-c:a", "copy", "-c:v", "mjpeg", "-pix_fmt", "yuvj420p",
                       "-disposition:v:0", "attached_pic", m_audioWithCover}));

    // A text subtitle track: decoded, not drawn (only bitmap subtitles are drawn).
    const QString srt = m_dir.filePath("subs.srt");
    QFile s(srt);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write("1\n00:00:00,200 --> 00:00:01,000\n第一句\n\n2\n00:00:01,000 --> 00:00:01,800\n第二句\n");
    s.close();
    m_withSubtitles = m_dir.filePath("subtitled.mp4");
    QVERIFY(runFfmpeg({"-i", m_clip, "-i", srt, "-map", "0", "-map", "1", "-c", "copy", "-c:s", "mov_text", m_withSubtitles}));
    // And in Matroska, as a plain lesson carries one: the subtitle packets are read, queued and
    // decoded beside the pictures and the sound, and flushed at every seek.
    m_mkvWithSubtitles = m_dir.filePath("subtitled.mkv");
    QVERIFY(runFfmpeg({"-i", m_clip, "-i", srt, "-map", "0", "-map", "1", "-c", "copy", "-c:s", "srt", m_mkvWithSubtitles}));
}

void TestMediaEngine::formatPlayTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "00:00:00";
    QTest::newRow("seconds") << 7 << "00:00:07";
    QTest::newRow("minutes") << 65 << "00:01:05";
    QTest::newRow("hours") << 3600 + 600 + 59 << "01:10:59";
    QTest::newRow("long") << 36000 << "10:00:00";
    QTest::newRow("very long") << 100 * 3600 << "100:00:00";
}

void TestMediaEngine::formatPlayTime()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(MediaEngine::formatPlayTime(seconds), text);
}

void TestMediaEngine::scrambledLessonPlaysEveryPictureToTheEnd_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<bool>("overlay");
    QTest::newRow("default constant 0x80") << 0x80 << false;
    QTest::newRow("constant 0x40 from the setting") << 0x40 << false;
    // The pictures drawn as on a display with an overlay of the video hardware.
    QTest::newRow("default constant, drawn through an overlay") << 0x80 << true;
}

void TestMediaEngine::scrambledLessonPlaysEveryPictureToTheEnd()
{
    QFETCH(int, k);
    QFETCH(bool, overlay);
    MediaEngine engine;
    engine.setDrawThroughOverlay(overlay);
    Recorder rec(engine);
    ShownPictures shown(engine);
    QVERIFY(engine.play(k == 0x80 ? m_lesson : m_lesson40, true, std::uint8_t(k)));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    QVERIFY(engine.isPlaying()); // the end does not stop the engine
    QCOMPARE(rec.frameHashes(), m_reference);
    QVERIFY2(shown.list.size() >= 5, qPrintable(QString::number(shown.list.size()))); // drawn, in order
    QVERIFY(std::is_sorted(shown.list.begin(), shown.list.end()));
    QVERIFY2(rec.maxSeconds() >= 1.9, qPrintable(QString::number(rec.maxSeconds())));
    QCOMPARE(rec.durations.count(), 1);
    QCOMPARE(rec.durations.first().at(0).toInt(), 2);
    QCOMPARE(rec.durations.first().at(1).toString(), QString("00:00:02"));
    QVERIFY(rec.positions.last().at(2).toString().endsWith("/00:00:02"));
    engine.stop();
    QCOMPARE(rec.stops.count(), 1);
    QVERIFY(!engine.isPlaying());
}

void TestMediaEngine::withoutDescramblingThePicturesDiffer()
{
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(m_lesson, false, LessonScramble::DefaultByte));
    // Read as it is stored, no picture decodes: the user is told the lesson cannot be read.
    QTRY_COMPARE_WITH_TIMEOUT(rec.stops.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 1);
    QVERIFY2(rec.errors.first().first().toString().contains(QStringLiteral("视频内容无法解码")),
             qPrintable(rec.errors.first().first().toString()));
    QCOMPARE(rec.ends.count(), 0);
    QVERIFY(rec.frameHashes() != m_reference);
    engine.stop();
}

void TestMediaEngine::scrambledLessonSoundsLikeThePlainFile_data()
{
    QTest::addColumn<int>("k");
    // With 0x80 the readings of a frame start differ in the element or by 2^16 or more in
    // level, which the engine tells apart; a smaller constant leaves readings closer together,
    // some of which decode wrongly.
    QTest::addColumn<bool>("exact");
    QTest::newRow("default constant 0x80") << 0x80 << true;
    QTest::newRow("constant 0x40 from the setting") << 0x40 << false;
}

void TestMediaEngine::scrambledLessonSoundsLikeThePlainFile()
{
    QFETCH(int, k);
    QFETCH(bool, exact);
    // Audio packets of the plain file: those starting with a zero byte followed by a byte at or
    // above K (AAC's global gain, which the reader must leave alone), and those whose start the
    // plain reading rule gets wrong (the engine then chooses another of their readings).
    int zeroThenHigh = 0, ambiguous = 0, packets = 0;
    for (const PacketRecord &p : readPackets(m_plainLesson)) {
        if (p.streamType != AVMEDIA_TYPE_AUDIO)
            continue;
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(p.data.constData());
        if (p.data.size() > 1 && bytes[0] == 0 && bytes[1] >= k)
            ++zeroThenHigh;
        ambiguous += LessonScramble::isAmbiguous(bytes, p.data.size(), std::uint8_t(k));
        ++packets;
    }
    QVERIFY2(zeroThenHigh > 10, qPrintable(QString::number(zeroThenHigh)));
    QVERIFY2(ambiguous > 0 && ambiguous * 20 < packets,
             qPrintable(QStringLiteral("%1 of %2 packets ambiguous").arg(ambiguous).arg(packets)));
    // The plain rule alone would change the sound: the fixture needs the other readings.
    const QStringList plainRule = referenceSoundHashes(m_plainLesson, k);
    QVERIFY(plainRule != m_referenceSound);
    auto differingFrames = [this](const QStringList &sound) {
        int n = 0;
        for (const QString &frame : m_referenceSound)
            n += !sound.contains(frame);
        return n;
    };

    LibraryLogCatcher log(AV_LOG_INFO);
    FastSoundDevice device(m_dir.filePath(QStringLiteral("sound-like-plain-%1.raw").arg(k)));
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(k == 0x80 ? m_lesson : m_lesson40, true, std::uint8_t(k)));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    engine.stop();
    const QStringList sound = rec.soundHashes();
    const int differing = differingFrames(sound);
    qInfo("K 0x%x: %d audio packets, %d ambiguous, %d restored by another reading, %d dropped; "
          "%d audio frames, %d differ from the plain file's (%d with the plain rule alone)",
          k, packets, ambiguous, engine.soundPacketsRestored(), engine.soundPacketsDropped(),
          int(sound.size()), differing, differingFrames(plainRule));
    QCOMPARE(engine.soundPacketsDropped(), 0);
    if (exact) {
        // Frame for frame the plain file's sound.
        QCOMPARE(sound, m_referenceSound);
    } else {
        // No frame missing, and closer to the plain file than the plain rule alone gets.
        QCOMPARE(sound.size(), m_referenceSound.size());
        QVERIFY(differing < differingFrames(plainRule));
    }
    QVERIFY(engine.soundPacketsRestored() >= 1 && engine.soundPacketsRestored() <= ambiguous);
    // Opened without decoding or parsing the stored packets, without a stream dump; the
    // library logs errors only, and the readings the decoders reject while the engine chooses
    // are counted, not logged.
    QCOMPARE(av_log_get_level(), AV_LOG_QUIET);
    const QStringList messages = LibraryLogCatcher::messages();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));

    QCOMPARE(rec.frameHashes(), m_reference);
}

void TestMediaEngine::soundWhereTheFormerReaderFailedIsExact_data()
{
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("bitrate");
    QTest::addColumn<bool>("wrongReadingTaken");
    // Full-scale squares, a different one in each channel: stereo frames without a common
    // window whose first global gain is 128 or more (stored "20 9c" is read "20 1c" by the
    // plain rule, and that decodes).
    QTest::newRow("a wrong reading decodes without error")
        << "aevalsrc=0.99*sgn(sin(2*PI*200*t))|0.99*sgn(sin(2*PI*250*t)):s=44100" << "128k" << true;
    // Decaying tones: the decoder rejects the plain rule's reading and the next of some frames,
    // and takes the right one after them changed.
    QTest::newRow("rejected readings change the decoder")
        << "aevalsrc=0.8*sin(2*PI*500*t)*exp(-mod(t*8\\,5))|0.8*sin(2*PI*700*t)*exp(-mod(t*8+2.5\\,5)):s=44100"
        << "96k" << false;
}

void TestMediaEngine::soundWhereTheFormerReaderFailedIsExact()
{
    QFETCH(QString, sound);
    QFETCH(QString, bitrate);
    QFETCH(bool, wrongReadingTaken);
    ClipOptions o;
    o.sound = sound;
    o.channels = 2;
    o.soundBitrate = bitrate;
    const QString name = wrongReadingTaken ? "wrong-reading" : "rejections";
    const QString clip = m_dir.filePath(name + "-clip.mp4");
    const QString plain = m_dir.filePath(name + "-plain.mp4");
    const QString lesson = m_dir.filePath(name + ".mp4");
    QVERIFY(makeClip(clip, o));
    for (bool scramble : {false, true}) {
        QFFmpeg remuxer(LessonScramble::DefaultByte, nullptr);
        remuxer.setInputFileName(clip);
        remuxer.setOutput(scramble ? lesson : plain, scramble);
        QCOMPARE(remuxer.openInput(), 0);
        QVERIFY(remuxer.startRun());
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
    }
    // The fixture holds the fault: the former reader gets frames wrong by that cause.
    const FormerReaderFaults faults = formerReaderFaults(plain, LessonScramble::DefaultByte);
    qInfo("%d sound packets; the former reader: %d frames wrong by a wrong reading taken, %d by "
          "rejected readings before the right one", faults.packets, faults.wrongReadingTaken,
          faults.changedByRejections);
    QVERIFY(wrongReadingTaken ? faults.wrongReadingTaken > 0 : faults.changedByRejections > 0);
    const QStringList reference = referenceSoundHashes(plain);
    QVERIFY(reference.size() > 80);

    LibraryLogCatcher log;
    FastSoundDevice device(m_dir.filePath(name + ".raw"));
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
    // Frame for frame the plain file's sound, nothing dropped.
    QCOMPARE(rec.soundHashes(), reference);
    QCOMPARE(engine.soundPacketsDropped(), 0);
    QVERIFY(engine.soundPacketsRestored() > 0);
    if (!wrongReadingTaken)
        QVERIFY(engine.soundReadingsRejected() > 0); // rejected on the side, and counted...
    const QStringList messages = LibraryLogCatcher::messages();
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n'))); // ...not logged
}

void TestMediaEngine::loudOrNearSilentSoundIsExact_data()
{
    QTest::addColumn<QString>("sound");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("bitrate");
    QTest::addColumn<QStringList>("profile");
    // Loud mono at a low bit rate: global gains of 192 and more, whose plain-rule reading (64
    // steps lower, -96 dB) is still above the quiet floor.
    QTest::newRow("clipped pink noise, mono 48 kHz 32 kbit/s")
        << "anoisesrc=color=pink:sample_rate=48000:seed=7,volume=20,aformat=sample_fmts=s16" << 48000 << 1 << "32k" << QStringList();
    QTest::newRow("clipped squares, mono 44.1 kHz 32 kbit/s")
        << "aevalsrc=4*sgn(sin(2*PI*150*t)):s=44100,aformat=sample_fmts=s16" << 44100 << 1 << "32k" << QStringList();
    // A loud channel beside one that is non-zero but below 2^-24: the right reading must not
    // look implausible for the quiet channel.
    QTest::newRow("loud beside near-silent, stereo 44.1 kHz 128 kbit/s")
        << "aevalsrc=0.99*sgn(sin(2*PI*200*t))|0.00000004*sgn(sin(2*PI*250*t)):s=44100" << 44100 << 2 << "128k" << QStringList();
    // Profiles whose decoder carries state from frame to frame (prediction, long-term
    // prediction): each reading is judged on a decoder without what it decoded before.
    QTest::newRow("loud squares, stereo, Main profile")
        << "aevalsrc=0.99*sgn(sin(2*PI*200*t))|0.99*sgn(sin(2*PI*250*t)):s=44100" << 44100 << 2 << "128k"
        << QStringList{"-profile:a", "aac_main", "-aac_pred", "1"};
    QTest::newRow("loud squares, stereo, LTP profile")
        << "aevalsrc=0.99*sgn(sin(2*PI*200*t))|0.99*sgn(sin(2*PI*250*t)):s=44100" << 44100 << 2 << "128k"
        << QStringList{"-strict", "-2", "-profile:a", "aac_ltp"};
    QTest::newRow("clipped pink noise, mono, LTP profile")
        << "anoisesrc=color=pink:sample_rate=48000:seed=7,volume=20,aformat=sample_fmts=s16" << 48000 << 1 << "32k"
        << QStringList{"-strict", "-2", "-profile:a", "aac_ltp"};
}

void TestMediaEngine::loudOrNearSilentSoundIsExact()
{
    QFETCH(QString, sound);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(QString, bitrate);
    QFETCH(QStringList, profile);
    ClipOptions o;
    o.soundOptions = profile;
    o.seconds = 4;
    o.sound = sound;
    o.sampleRate = sampleRate;
    o.channels = channels;
    o.soundBitrate = bitrate;
    o.width = 64;
    o.height = 48;
    const QString name = QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
    const QString clip = m_dir.filePath(name + "-clip.mp4");
    const QString plain = m_dir.filePath(name + "-plain.mp4");
    const QString lesson = m_dir.filePath(name + ".mp4");
    QVERIFY(makeClip(clip, o));
    for (bool scramble : {false, true}) {
        QFFmpeg remuxer(LessonScramble::DefaultByte, nullptr);
        remuxer.setInputFileName(clip);
        remuxer.setOutput(scramble ? lesson : plain, scramble);
        QCOMPARE(remuxer.openInput(), 0);
        QVERIFY(remuxer.startRun());
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
    }
    const QStringList reference = referenceSoundHashes(plain);
    QVERIFY(reference.size() > 150);
    FastSoundDevice device(m_dir.filePath(name + ".raw"));
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
    const QStringList played = rec.soundHashes();
    int differing = 0;
    for (int i = 0; i < qMin(played.size(), reference.size()); ++i)
        differing += played.at(i) != reference.at(i);
    qInfo("%d of %d sound frames differ; %d packets restored by another reading, %d dropped", differing,
          int(reference.size()), engine.soundPacketsRestored(), engine.soundPacketsDropped());
    QCOMPARE(played.size(), reference.size());
    QCOMPARE(differing, 0);
}

void TestMediaEngine::plainFilesPlayToTheEnd_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<double>("minSeconds");
    QTest::newRow("video and sound") << "clip" << 20 << 1.9;
    QTest::newRow("video only") << "video" << 10 << 0.9;
    QTest::newRow("sound only (spectrum)") << "audio" << 0 << -1.0; // shorter than 2 s: no report
    QTest::newRow("sound with a cover picture") << "cover" << 1 << -1.0;
    QTest::newRow("with a subtitle track") << "subtitles" << 20 << 1.9;
    QTest::newRow("MKV with a subtitle track") << "mkv subtitles" << 20 << 1.9;
}

void TestMediaEngine::plainFilesPlayToTheEnd()
{
    QFETCH(QString, which);
    QFETCH(int, pictures);
    QFETCH(double, minSeconds);
    const QString file = which == "clip" ? m_clip
        : which == "video"                 ? m_videoOnly
        : which == "subtitles"             ? m_withSubtitles
        : which == "mkv subtitles"         ? m_mkvWithSubtitles
        : which == "cover"                 ? m_audioWithCover
                                           : m_audioOnly;
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(file, false, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    QCOMPARE(rec.frameHashes().size(), pictures);
    if (minSeconds > 0)
        QVERIFY2(rec.maxSeconds() >= minSeconds, qPrintable(QString::number(rec.maxSeconds())));
    if (which == "audio" || which == "cover")
        QVERIFY(engine.positionSeconds() > 0.5); // the audio clock ran
    engine.stop();
}

void TestMediaEngine::seekToMiddle_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("stored start position 500") << true;
    QTest::newRow("seek while playing") << false;
}

void TestMediaEngine::seekToMiddle()
{
    QFETCH(bool, atStart);
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(m_lesson, true, LessonScramble::DefaultByte, atStart ? 500 : 0));
    if (!atStart) {
        QTRY_VERIFY_WITH_TIMEOUT(rec.positions.count() > 0, 20000);
        QVERIFY(rec.positions.last().at(1).toDouble() < 0.5);
        engine.seekPermille(500);
    }
    // The first report past 0.5 s is the new place, not the way there.
    double landed = -1;
    QTRY_VERIFY_WITH_TIMEOUT((landed = [&] {
        for (const auto &args : rec.positions)
            if (args.at(1).toDouble() >= 0.5)
                return args.at(1).toDouble();
        return -1.0;
    }()) > 0, 20000);
    QVERIFY2(landed >= 0.85 && landed <= 1.3, qPrintable(QString::number(landed)));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

void TestMediaEngine::pauseHoldsTheClockAndSeekWhilePausedSteps()
{
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(m_lesson, true, LessonScramble::DefaultByte));
    QTRY_VERIFY_WITH_TIMEOUT(!rec.positions.isEmpty(), 20000);
    engine.togglePause();
    QVERIFY(engine.isPaused());
    QCOMPARE(rec.pauses.count(), 1);
    const double held = engine.positionSeconds();
    QTest::qWait(300); // on purpose: the clock must not move in this time
    QCOMPARE(engine.positionSeconds(), held);
    const int reports = rec.positions.count();
    QTest::qWait(100); // on purpose: a report would come in this time
    QCOMPARE(rec.positions.count(), reports); // no reports while paused

    // A seek while paused shows one picture of the new place and pauses again.
    const int decoded = rec.frameHashes().size();
    engine.seekPermille(500);
    QTRY_VERIFY_WITH_TIMEOUT(rec.pauses.count() >= 2, 20000);
    QVERIFY(engine.isPaused());
    QVERIFY(rec.frameHashes().size() > decoded);
    QVERIFY(rec.frameHashes().contains(m_reference.at(10))); // the picture at 1.0 s
    QCOMPARE(rec.ends.count(), 0);

    engine.handleKey(Qt::Key_Space);
    QVERIFY(!engine.isPaused());
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

static QString longLesson(const QTemporaryDir &dir);

void TestMediaEngine::unplayableFilesStopWithMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // told to the user, with the file's name (not its path)
    QTest::newRow("missing") << "missing" << QStringLiteral("文件不存在");
    QTest::newRow("empty") << "empty" << QStringLiteral("文件是空的");
    QTest::newRow("garbage") << "garbage" << QStringLiteral("不是视频文件");
    QTest::newRow("text") << "text" << QStringLiteral("不是视频文件");
    QTest::newRow("truncated lesson") << "truncated" << QStringLiteral("文件不完整或已损坏（可能没有下载完）");
    // Its index first: the container says 4 s, the data ends after about half of them.
    QTest::newRow("cut short") << "cut" << QStringLiteral("文件不完整：只有4秒中的前");
    // An MP4 whose index is there but zeroed: the container describes no stream.
    QTest::newRow("zeroed index") << "zeroed" << QStringLiteral("文件不完整或已损坏（可能没有下载完）");
    // The sound's index points past the file's end but for its last packet: the reading ends at
    // the first sound packet (it "ended" at once, without a word). Told as the scrambling tool
    // tells it of such a source.
    QTest::newRow("unreadable sound") << "sound index" << QStringLiteral("文件不完整：只有6秒中的前");
    // A lesson read with another constant than it was scrambled with.
    QTest::newRow("other constant") << "constant" << QStringLiteral("视频内容无法解码");
    // The same, told after a bound of packets without a picture (long before its end).
    QTest::newRow("other constant, long lesson") << "constant-long" << QStringLiteral("视频内容无法解码");
}

void TestMediaEngine::unplayableFilesStopWithMessage()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = m_dir.filePath("bad-" + kind + ".mp4");
    std::uint8_t k = LessonScramble::DefaultByte;
    if (kind == "constant") {
        path = m_lesson40;
    } else if (kind == "constant-long") {
        QFFmpeg remuxer(0x40, nullptr);
        remuxer.setInputFileName(longLesson(m_dir));
        remuxer.setOutput(path, true);
        QCOMPARE(remuxer.openInput(), 0);
        QVERIFY(remuxer.startRun());
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
    } else if (kind != "missing") {
        QByteArray content;
        if (kind == "garbage") {
            content = QByteArray(64 * 1024, 0);
            for (int i = 0; i < content.size(); ++i)
                content[i] = char((i * 7919) >> 3);
        } else if (kind == "text") {
            content = "这不是视频文件\n";
        } else if (kind == "truncated") {
            QFile lesson(m_lesson);
            QVERIFY(lesson.open(QIODevice::ReadOnly));
            content = lesson.read(lesson.size() / 3); // the index sits at the end
        } else if (kind == "cut") {
            const QString whole = m_dir.filePath("index-first.mp4");
            ClipOptions o;
            o.seconds = 4;
            QVERIFY(makeClip(whole + ".src.mp4", o));
            QVERIFY(runFfmpeg({"-i", whole + ".src.mp4", "-c", "copy", "-movflags", "+faststart", whole}));
            QFile lesson(whole);
            QVERIFY(lesson.open(QIODevice::ReadOnly));
            content = lesson.read(lesson.size() / 2);
        } else if (kind == "zeroed" || kind == "sound index") {
            ClipOptions o;
            o.seconds = 6;
            o.width = 64;
            o.height = 48;
            const QString clip = m_dir.filePath("index-last-" + QString(kind).replace(' ', '-') + ".mp4");
            QVERIFY(makeClip(clip, o));
            QFile lesson(clip);
            QVERIFY(lesson.open(QIODevice::ReadOnly));
            content = lesson.readAll();
            // The top-level boxes: the index (moov) is the last one.
            int moov = -1;
            for (int at = 0; at + 8 <= content.size();) {
                const quint32 size = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(content.constData() + at));
                if (content.mid(at + 4, 4) == "moov")
                    moov = at;
                if (size < 8)
                    break;
                at += int(size);
            }
            QVERIFY(moov > 0);
            if (kind == "zeroed") {
                content.replace(moov + 8, content.size() - moov - 8, QByteArray(content.size() - moov - 8, '\0'));
            } else {
                // The chunk offsets of the second track (the sound: the clip's pictures come
                // first) past the file's end, all but the last (whose data is there).
                const int stco = content.indexOf("stco", content.indexOf("stco", moov) + 4) - 4;
                QVERIFY(stco > moov);
                const quint32 entries = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(content.constData() + stco + 12));
                QVERIFY(entries > 10);
                for (quint32 e = 0; e + 1 < entries; ++e)
                    qToBigEndian<quint32>(0xffffff00u - e, reinterpret_cast<uchar *>(content.data() + stco + 16 + 4 * e));
            }
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(path, true, k));
    QTRY_COMPARE_WITH_TIMEOUT(rec.stops.count(), 1, 20000);
    QCOMPARE(rec.errors.count(), 1);
    const QString message = rec.errors.first().first().toString();
    QVERIFY2(message.startsWith(QStringLiteral("视频文件无法播放：%1（%2").arg(QFileInfo(path).fileName(), reason)),
             qPrintable(message));
    QVERIFY2(!message.contains(m_dir.path()), qPrintable(message));
    QVERIFY(!engine.isPlaying());
    QCOMPARE(rec.ends.count(), 0);
    // The engine can play again after a failure.
    Recorder again(engine);
    QVERIFY(engine.play(m_videoOnly, false, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(again.ends.count(), 1, 30000);
    engine.stop();
}

void TestMediaEngine::damagedPayloadStillPlays()
{
    // Garbage in the middle of the media data: decoding errors, no stop, no crash.
    const QString path = m_dir.filePath("damaged.mp4");
    QFile::remove(path);
    QVERIFY(QFile::copy(m_clip, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    f.seek(size / 4);
    QByteArray junk(int(size / 4), 0);
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char(i * 31 + 7);
    f.write(junk);
    f.close();
    AVRational tb{0, 1};
    QVERIFY(readVideoTimes(path, tb));
    MediaEngine engine;
    Recorder rec(engine);
    TimedPlayback timed(engine);
    timed.watchDecoding(engine, tb);
    QVERIFY(engine.play(path, false, LessonScramble::DefaultByte));
    // It plays on to the end of the file: no error, no stop before the end.
    QVERIFY(rec.ends.count() == 1 || rec.ends.wait(30000));
    QCOMPARE(rec.stops.count(), 0);
    QCOMPARE(rec.errors.count(), 0);
    QVERIFY(engine.isPlaying());
    engine.stop();
    timed.close();
    // Past the damage the pictures come again, up to the last one, each in its time: the lesson
    // does not skip to its end when its decoder meets the damaged packets. Of the five pictures
    // from 1.5 s on, three come at least: shown, or dropped to keep up where the busy machine
    // made them late (decoded only about their time, or this thread held back then:
    // TimedPlayback::madeLate), their time being where the engine's clock, read with the
    // pictures shown, reaches them.
    QVERIFY(!timed.pictures.isEmpty());
    QList<double> ahead;
    for (const TimedPlayback::At &p : qAsConst(timed.pictures))
        if (p.clockRead && !std::isnan(p.clock))
            ahead << p.clock - p.wall;
    QVERIFY(!ahead.isEmpty());
    std::sort(ahead.begin(), ahead.end());
    const double clockAhead = ahead.at(ahead.size() / 2);
    QStringList afterDamage, madeLate;
    for (const PacketRecord &packet : readPackets(path)) {
        const double media = packet.pts * av_q2d(tb);
        if (packet.streamType != AVMEDIA_TYPE_VIDEO || media < 1.5)
            continue;
        if (std::any_of(timed.pictures.begin(), timed.pictures.end(),
                        [&](const TimedPlayback::At &p) { return qAbs(p.media - media) < 0.0005; }))
            afterDamage << QString::number(media);
        else if (timed.madeLate(media, media - clockAhead))
            madeLate << QString::number(media);
    }
    QVERIFY2(afterDamage.size() + madeLate.size() >= 3,
             qPrintable(QStringLiteral("%1 pictures shown after 1.5 s (%2), %3 made late by the machine (%4)")
                            .arg(afterDamage.size()).arg(afterDamage.join(' ')).arg(madeLate.size()).arg(madeLate.join(' '))));
    QVERIFY2(timed.pictures.last().media >= 1.85, qPrintable(QString::number(timed.pictures.last().media)));
    const double took = timed.pictures.last().wall - timed.pictures.first().wall;
    const double lasts = timed.pictures.last().media - timed.pictures.first().media;
    QVERIFY2(took >= lasts - 0.2, qPrintable(QStringLiteral("%1 s of pictures shown in %2 s").arg(lasts).arg(took)));
    QVERIFY2(rec.maxSeconds() >= 1.8, qPrintable(QString::number(rec.maxSeconds())));
}

void TestMediaEngine::soundPastDamagedPacketsIsHeard_data()
{
    // What is overwritten with garbage: a span of the file's bytes (from and to in parts of the
    // file), or the bytes of the sound packets of a span of the lesson (from and to in seconds).
    QTest::addColumn<bool>("soundPacketsOnly");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::newRow("a quarter of the file, from a quarter in") << false << 0.25 << 0.5;
    QTest::newRow("the sound packets of 0.5 s to 0.6 s") << true << 0.5 << 0.6;
}

void TestMediaEngine::soundPastDamagedPacketsIsHeard()
{
    QFETCH(bool, soundPacketsOnly);
    QFETCH(double, from);
    QFETCH(double, to);
    // The sound tells the lesson's time by its pitch: a tone rising from 300 Hz by 400 Hz a
    // second (1,100 Hz at the end). What the device plays is placed in the lesson by its pitch,
    // whatever the pace it is played at and however long the silence of the damage lasts.
    ClipOptions o;
    o.sound = QStringLiteral("aevalsrc=0.5*sin(2*PI*(300*t+200*t*t)):s=44100");
    const QString tag = QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())));
    const QString clip = m_dir.filePath(tag + "-rising.mp4");
    const QString path = m_dir.filePath(tag + "-rising-damaged.mp4");
    const QString raw = m_dir.filePath(tag + "-rising-damaged.raw");
    QVERIFY(makeClip(clip, o));
    // The clip's sound packets: their place in the file and their times.
    struct SoundPacket {
        qint64 pos, size;
        double start, end;
    };
    QVector<SoundPacket> packets;
    {
        AVFormatContext *ic = nullptr;
        QVERIFY(avformat_open_input(&ic, QFile::encodeName(clip).constData(), nullptr, nullptr) >= 0);
        QVERIFY(avformat_find_stream_info(ic, nullptr) >= 0);
        AVPacket *pkt = av_packet_alloc();
        while (av_read_frame(ic, pkt) >= 0) {
            const AVStream *st = ic->streams[pkt->stream_index];
            if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                packets << SoundPacket{pkt->pos, pkt->size, pkt->pts * av_q2d(st->time_base),
                                       (pkt->pts + pkt->duration) * av_q2d(st->time_base)};
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        avformat_close_input(&ic);
    }
    QVERIFY(packets.size() > 80);
    QVERIFY(QFile::copy(clip, path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    const auto overwrite = [&f](qint64 at, qint64 bytes) {
        QByteArray junk(int(bytes), 0);
        for (int i = 0; i < junk.size(); ++i)
            junk[i] = char(i * 31 + 7);
        return f.seek(at) && f.write(junk) == bytes;
    };
    // The lesson's times the damage reaches: to the end of the last sound packet it overwrote.
    double damagedUntil = 0;
    if (soundPacketsOnly) {
        for (const SoundPacket &p : packets) {
            if (p.start >= from && p.start < to) {
                QVERIFY(overwrite(p.pos, p.size));
                damagedUntil = qMax(damagedUntil, p.end);
            }
        }
    } else {
        const qint64 damageFrom = qint64(size * from), damageTo = qint64(size * to);
        QVERIFY(overwrite(damageFrom, damageTo - damageFrom));
        for (const SoundPacket &p : packets)
            if (p.pos + p.size > damageFrom && p.pos < damageTo)
                damagedUntil = qMax(damagedUntil, p.end);
    }
    f.close();
    QVERIFY2(damagedUntil > 0.2 && damagedUntil < 1.5, qPrintable(QString::number(damagedUntil)));

    {
        // The device takes the sound several times as fast as it is heard: what is judged is
        // what it plays, not when.
        FastSoundDevice device(raw);
        MediaEngine engine;
        Recorder rec(engine);
        QVERIFY(engine.play(path, false, LessonScramble::DefaultByte));
        QVERIFY(rec.ends.count() == 1 || rec.ends.wait(30000));
        QCOMPARE(rec.errors.count(), 0);
        // What the device held at the end is played too: three buffers more (4,096 samples each).
        const qint64 atTheEnd = QFileInfo(raw).size();
        QVERIFY(TestSupport::waitUntil([&] { return QFileInfo(raw).size() >= atTheEnd + 3 * 4096 * 2; }));
        engine.stop();
    }

    // The device's sound (16 bits, mono, 44.1 kHz) in 20 ms windows; a window loud throughout
    // (each of its quarters reaches a third of the tone's level) is placed in the lesson by its
    // pitch, counted from its zero crossings.
    QFile heardFile(raw);
    QVERIFY(heardFile.open(QIODevice::ReadOnly));
    const QByteArray heard = heardFile.readAll();
    const auto *samples = reinterpret_cast<const qint16 *>(heard.constData());
    const int window = 882, windows = int(heard.size() / 2 / window);
    QSet<int> tenthsHeard; // tenths of a second of the lesson
    for (int w = 0; w < windows; ++w) {
        const qint16 *s = samples + w * window;
        bool loud = true;
        for (int q = 0; q < 4 && loud; ++q) {
            int peak = 0;
            for (int i = q * window / 4; i < (q + 1) * window / 4; ++i)
                peak = qMax(peak, qAbs(int(s[i])));
            loud = peak > 5000;
        }
        if (!loud)
            continue;
        int crossings = 0;
        for (int i = 1; i < window; ++i)
            crossings += (s[i - 1] < 0) != (s[i] < 0);
        const double pitch = crossings / 2.0 / 0.02;
        const double at = (pitch - 300) / 400;
        if (at > -0.1 && at < 2.1)
            tenthsHeard.insert(int(std::floor(at * 10)));
    }
    // Past the damage (from a fifth of a second after it, the decoder finding its way again)
    // to the lesson's last tenth, the sound is heard: not silence while the pictures play on.
    QStringList missing;
    const int first = int(std::ceil((damagedUntil + 0.2) * 10)), last = 19;
    for (int t = first; t <= last; ++t)
        if (!tenthsHeard.contains(t))
            missing << QString::number(t / 10.0, 'f', 1);
    qInfo("damaged to %.2f s; of the %d tenths of a second after it, %d not heard", damagedUntil, last - first + 1,
          int(missing.size()));
    QVERIFY2(missing.size() * 10 <= (last - first + 1),
             qPrintable(QStringLiteral("after the damage (to %1 s) %2 of %3 tenths of a second not heard: %4")
                            .arg(damagedUntil, 0, 'f', 2).arg(missing.size()).arg(last - first + 1)
                            .arg(missing.join(QStringLiteral(", ")))));
    // Before it too: the sound was heard from the start.
    QVERIFY2(tenthsHeard.contains(0) && tenthsHeard.contains(1), "the lesson's first tenths not heard");
}

void TestMediaEngine::startStopCycles()
{
    MediaEngine engine;
    QSignalSpy errors(&engine, &MediaEngine::errorOccurred);
    QSignalSpy stops(&engine, &MediaEngine::stopped);
    for (int i = 0; i < 50; ++i) {
        QVERIFY(engine.play(i % 2 ? m_lesson : m_clip, i % 2, LessonScramble::DefaultByte, i % 3 ? 0 : 300));
        QTest::qWait((i % 5) * 15); // on purpose: stop at every stage: opening, first pictures, playing
        if (i % 7 == 3)
            engine.togglePause();
        if (i % 11 == 5)
            engine.seekPermille(700);
        engine.stop();
        QVERIFY(!engine.isPlaying());
    }
    QCOMPARE(errors.count(), 0);
    QCOMPARE(stops.count(), 50);
    // A second engine takes over from a playing one.
    MediaEngine other;
    QVERIFY(engine.play(m_clip, false, 0x80));
    QVERIFY(other.play(m_clip, false, 0x80));
    QVERIFY(!engine.isPlaying());
    QVERIFY(other.isPlaying());
    other.stop();
}

void TestMediaEngine::diskAudioFollowsVolume_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("silent");
    QTest::newRow("volume 50") << 50 << false;
    QTest::newRow("volume 0") << 0 << true;
}

void TestMediaEngine::diskAudioFollowsVolume()
{
    QFETCH(int, volume);
    QFETCH(bool, silent);
    const QString raw = m_dir.filePath(QString("audio-%1.raw").arg(volume));
    {
        FastSoundDevice device(raw);
        MediaEngine engine;
        Recorder rec(engine);
        engine.setVolume(volume);
        QVERIFY(engine.play(m_lesson, true, LessonScramble::DefaultByte));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
        engine.stop();
    }

    QFile f(raw);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    QVERIFY2(data.size() > 44100, qPrintable(QString::number(data.size()))); // ~a second or more of sound
    const auto *samples = reinterpret_cast<const qint16 *>(data.constData());
    int peak = 0;
    for (int i = 0; i < data.size() / 2; ++i)
        peak = qMax(peak, qAbs(int(samples[i])));
    if (silent)
        QCOMPARE(peak, 0);
    else
        QVERIFY2(peak > 500, qPrintable(QString::number(peak)));
}

void TestMediaEngine::keysAndMouse()
{
    MediaEngine engine;
    QSignalSpy volume(&engine, &MediaEngine::volumeStepRequested);
    QSignalSpy full(&engine, &MediaEngine::fullScreenToggleRequested);
    engine.handleKey(Qt::Key_Up);
    engine.handleKey(Qt::Key_Down);
    engine.handleKey(Qt::Key_A);
    QCOMPARE(volume.count(), 2);
    QCOMPARE(volume.at(0).at(0).toInt(), 1);
    QCOMPARE(volume.at(1).at(0).toInt(), -1);
    engine.handleKey(Qt::Key_Space); // nothing plays: ignored
    QVERIFY(!engine.isPaused());

    engine.handleMouseRelease(10, 20);
    QCOMPARE(full.count(), 0);
    engine.handleMouseRelease(10, 20);
    QCOMPARE(full.count(), 1);
    engine.handleMouseRelease(10, 20); // the third release at the same pixel does not toggle
    QCOMPARE(full.count(), 1);
    engine.handleMouseRelease(10, 20); // the fourth does
    QCOMPARE(full.count(), 2);
    engine.handleMouseRelease(11, 20);
    QCOMPARE(full.count(), 2);

    engine.setVolume(500);
    QCOMPARE(engine.volume(), 128);
    engine.setVolume(-3);
    QCOMPARE(engine.volume(), 0);
}

void TestMediaEngine::arrowKeysSeekTenSeconds()
{
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(m_lesson, true, LessonScramble::DefaultByte));
    QTRY_VERIFY_WITH_TIMEOUT(rec.maxSeconds() >= 1.0, 20000);
    // Left: ten seconds back, held at the start of the file.
    const int before = rec.positions.count();
    engine.handleKey(Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (int i = before; i < rec.positions.count(); ++i)
            if (rec.positions.at(i).at(1).toDouble() < 0.6)
                return true;
        return false;
    }(), 20000);
    // Right: past the end; the playback goes on and reaches the end.
    engine.handleKey(Qt::Key_Right);
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    QVERIFY(engine.isPlaying());
    engine.stop();
}

void TestMediaEngine::drawAreaResizeWhilePlaying()
{
    MediaEngine engine;
    Recorder rec(engine);
    engine.setDrawAreaSize(320, 180);
    QVERIFY(engine.play(m_clip, false, 0x80));
    QTRY_VERIFY_WITH_TIMEOUT(!rec.positions.isEmpty(), 20000);
    engine.setDrawAreaSize(200, 300);
    engine.setDrawAreaSize(640, 480);
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    QCOMPARE(rec.frameHashes().size(), 20);
    engine.stop();
}

void TestMediaEngine::clockStopsAtTheEnd_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::newRow("dummy sound device") << QByteArray("dummy");
    // No device: the sound stream cannot open and the external clock leads.
    QTest::newRow("no sound device") << QByteArray("none");
}

void TestMediaEngine::clockStopsAtTheEnd()
{
    QFETCH(QByteArray, driver);
    const QByteArray oldDriver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", driver);
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(m_clip, false, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QTest::qWait(1500); // on purpose: the engine goes on showing the last picture, and reports nothing past the end
    const int reports = rec.positions.count();
    qputenv("SDL_AUDIODRIVER", oldDriver);
    QCOMPARE(rec.errors.count(), 0);
    QVERIFY(rec.frameHashes().size() == m_reference.size());
    // The 2 s clip: no report past its length, and the last one at its end.
    QVERIFY2(rec.maxSeconds() <= 2.1, qPrintable(QString::number(rec.maxSeconds())));
    for (const auto &args : rec.positions)
        QVERIFY(args.at(0).toInt() <= 1000);
    QCOMPARE(rec.positions.last().at(0).toInt(), 1000);
    QCOMPARE(rec.positions.last().at(2).toString(), QStringLiteral("00:00:02/00:00:02"));
    // A seek back plays on from there.
    engine.seekPermille(250);
    QTRY_VERIFY_WITH_TIMEOUT(rec.positions.count() > reports && rec.positions.last().at(1).toDouble() < 1.9, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 2, 30000);
    engine.stop();
}

// A 40 s lesson with a key picture every half second, made once.
static QString longLesson(const QTemporaryDir &dir)
{
    const QString path = dir.filePath("long-40s.mp4");
    if (!QFileInfo::exists(path)) {
        ClipOptions o;
        o.seconds = 40;
        o.width = 64;
        o.height = 48;
        if (!makeClip(path, o))
            return QString();
    }
    return path;
}

// The first position report from index `from` on that is past `after` seconds; -1 if none.
static double firstReportPast(const Recorder &rec, int from, double after)
{
    for (int i = from; i < rec.positions.count(); ++i) {
        const double at = rec.positions.at(i).at(1).toDouble();
        if (at > after)
            return at;
    }
    return -1;
}

void TestMediaEngine::everyContainerShowsItsClock_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<bool>("scrambled"); // a lesson the tool wrote, else the plain file
    QTest::newRow("AVI lesson") << "avi" << "mpeg4" << "libmp3lame" << true;
    QTest::newRow("AVI") << "avi" << "mpeg4" << "libmp3lame" << false;
    QTest::newRow("MKV lesson") << "mkv" << "libx264" << "aac" << true;
    QTest::newRow("FLV lesson") << "flv" << "libx264" << "aac" << true;
    QTest::newRow("MP4 lesson") << "mp4" << "libx264" << "aac" << true;
    QTest::newRow("WMV") << "wmv" << "wmv2" << "wmav2" << false;
    QTest::newRow("MPG") << "mpg" << "mpeg2video" << "mp2" << false;
    QTest::newRow("MTS") << "mts" << "libx264" << "aac" << false;
}

void TestMediaEngine::everyContainerShowsItsClock()
{
    QFETCH(QString, suffix);
    QFETCH(QString, video);
    QFETCH(QString, sound);
    QFETCH(bool, scrambled);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString source = m_dir.filePath(name + "-source." + suffix);
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=44100:duration=3", "-c:v", video, "-g", "5",
                       "-pix_fmt", "yuv420p", "-c:a", sound, "-t", "3", source}));
    QString file = source;
    if (scrambled) {
        file = m_dir.filePath(name + "." + suffix);
        QFFmpeg remuxer(LessonScramble::DefaultByte, nullptr);
        remuxer.setInputFileName(source);
        remuxer.setOutput(file, true);
        QCOMPARE(remuxer.openInput(), 0);
        QVERIFY(remuxer.startRun());
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
        QVERIFY(QFileInfo::exists(file));
    }
    // Where the lesson starts in its container's times (an MPEG stream's start later than 0),
    // and its pictures' time base.
    double start = 0;
    AVRational tb{0, 1};
    QVERIFY(readVideoTimes(file, tb, &start));
    // The clock's values, not its pace: the sound is taken faster than it is heard.
    FastSoundDevice device(m_dir.filePath(name + ".raw"));
    MediaEngine engine;
    TimedPlayback timed(engine);
    Recorder rec(engine); // (stops the engine first on leaving, before the record above goes)
    timed.watchDecoding(engine, tb);
    // Opened as the player opens every lesson: descrambled.
    QVERIFY(engine.play(file, true, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
    QCOMPARE(rec.durations.count(), 1);
    QCOMPARE(rec.durations.first().first().toInt(), 3);
    // While the lesson plays (a picture from 0.5 s to 2.5 s on screen: away from its start, and
    // from its end where the position holds at the length), the position told rises, and with
    // the pictures: counted from the lesson's start, each report lies between the picture on
    // screen when it came and the next one shown, within what the pace test allows a report off
    // the clock. (The sound is taken fast, so the wall clock is no measure, and pictures are
    // dropped to keep up.) Ahead of the next picture only where the busy machine held that
    // picture back: decoded after the report, or held in its decoder past it (decoded before,
    // queued after: TimedPlayback::decoderHeldPast), or this (the showing) thread kept from a
    // processor between the report and the picture. A clock
    // standing still, or counted from the container's own zero, is seen here: the last report,
    // at the length, says nothing of either.
    const QList<TimedPlayback::At> &shown = timed.pictures;
    QStringList off, toldText;
    QList<double> told;
    int onScreen = -1;
    for (int i = 0; i + 1 < timed.reports.size(); ++i) { // the last report is the length, after the end
        const TimedPlayback::At &r = timed.reports.at(i);
        while (onScreen + 1 < shown.size() && shown.at(onScreen + 1).wall <= r.wall)
            ++onScreen;
        const double shownAt = onScreen >= 0 ? shown.at(onScreen).media - start : NAN;
        if (!(shownAt >= 0.5 && shownAt <= 2.5))
            continue;
        told << r.media;
        toldText << QString::number(r.media);
        if (!(r.media >= shownAt - 0.25))
            off << QStringLiteral("%1 s told with the picture at %2 s on screen").arg(r.media).arg(shownAt);
        if (onScreen + 1 >= shown.size())
            continue;
        const TimedPlayback::At &next = shown.at(onScreen + 1);
        const bool heldBack = timed.decodedAt(next.media) > r.wall || timed.decoderHeldPast(next.media, r.wall)
            || (!std::isnan(r.waitedFrom) && !std::isnan(next.waited) && next.waited - r.waitedFrom >= 0.02);
        if (r.media > next.media - start + 0.25 && !heldBack)
            off << QStringLiteral("%1 s told before the picture at %2 s was shown").arg(r.media).arg(next.media - start);
    }
    QVERIFY2(off.isEmpty(), qPrintable(off.mid(0, 3).join(QStringLiteral("; "))));
    QVERIFY2(told.size() >= 4, qPrintable(QStringLiteral("%1 positions told with the pictures from 0.5 s to 2.5 s").arg(told.size())));
    QVERIFY2(std::is_sorted(told.begin(), told.end()) && told.last() - told.first() >= 1.0,
             qPrintable(QStringLiteral("positions told while playing: ") + toldText.join(' ')));
    // The clock runs through the lesson, and the label follows it.
    QVERIFY2(rec.maxSeconds() >= 2.5 && rec.maxSeconds() < 4.0, qPrintable(QString::number(rec.maxSeconds())));
    QCOMPARE(rec.positions.last().at(2).toString(), QStringLiteral("00:00:03/00:00:03"));
}

void TestMediaEngine::lastSeekOfABurstWins_data()
{
    QTest::addColumn<QString>("burst");
    QTest::addColumn<double>("expected");
    QTest::newRow("20 % then 80 %") << "permille 200 800" << 32.0;
    QTest::newRow("three steps of +10 s") << "by 10 10 10" << 30.0;
}

void TestMediaEngine::lastSeekOfABurstWins()
{
    QFETCH(QString, burst);
    QFETCH(double, expected);
    const QString lesson = longLesson(m_dir);
    QVERIFY(!lesson.isEmpty());
    MediaEngine engine;
    HeldSeek held(engine, mediaengine::SeekStage::Taken);
    Recorder rec(engine);
    ShownPictures shown(engine);
    QVERIFY(engine.play(lesson, false, LessonScramble::DefaultByte));
    QTRY_VERIFY_WITH_TIMEOUT(!rec.positions.isEmpty() && !shown.list.isEmpty(), 20000);
    QVERIFY(rec.positions.last().at(1).toDouble() < 3.0);
    const int shownBefore = shown.list.size();
    const double left = engine.positionSeconds();
    // The read thread takes the first request and stands there while the others come: however
    // busy the machine, the burst reaches the engine while the first seek is under way.
    const QStringList words = burst.split(' ');
    held.arm();
    for (int i = 1; i < words.size(); ++i) {
        if (words.first() == "permille")
            engine.seekPermille(words.at(i).toInt());
        else
            engine.seekBy(words.at(i).toDouble());
        if (i == 1)
            QVERIFY(held.waitReached());
    }
    QVERIFY(qAbs(engine.positionSeconds() - expected) < 3.5); // at once: the place sought
    // The reports follow each request as it comes (the label shows where each asked); from the
    // last one on, they tell its place, not an earlier one of the burst nor the way there.
    const int from = rec.positions.count();
    held.release();
    double landed = -1;
    QTRY_VERIFY_WITH_TIMEOUT((landed = firstReportPast(rec, from, 5.0)) > 0, 20000);
    QVERIFY2(landed >= expected - 0.6 && landed <= expected + 1.5, qPrintable(QString::number(landed)));
    // And the lesson is there: the first picture of the new place is the last one asked for.
    QVERIFY(TestSupport::waitUntil([&] { return !std::isnan(shown.firstAwayFrom(shownBefore, left)); }));
    const double picture = shown.firstAwayFrom(shownBefore, left);
    QVERIFY2(picture >= expected - 0.6 && picture <= expected + 1.5, qPrintable(QString::number(picture)));
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

void TestMediaEngine::stepPastTheEndGoesToTheEnd()
{
    const QString lesson = longLesson(m_dir);
    QVERIFY(!lesson.isEmpty());
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, false, LessonScramble::DefaultByte, 940));
    QTRY_VERIFY_WITH_TIMEOUT(rec.maxSeconds() >= 37.5, 20000);
    engine.togglePause();
    QVERIFY(engine.isPaused());
    const int pauses = rec.pauses.count();
    engine.seekBy(10.0);
    QCOMPARE(engine.positionSeconds(), 40.0); // the end, not 10 s past the place left
    // The step shows a picture there and pauses again; the position never passes the end.
    QTRY_VERIFY_WITH_TIMEOUT(rec.pauses.count() >= pauses + 1, 20000);
    QVERIFY(engine.isPaused());
    QVERIFY2(engine.positionSeconds() <= 40.0 && engine.positionSeconds() >= 39.0,
             qPrintable(QString::number(engine.positionSeconds())));
    QVERIFY(rec.maxSeconds() <= 40.0);
    for (const auto &args : rec.positions)
        QVERIFY(args.at(0).toInt() <= 1000);
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

void TestMediaEngine::pausedSeekShowsThePictureAtTheLabelsTime()
{
    // A key picture every 10 s: a seek lands on one, and decodes on to the place sought.
    const QString lesson = m_dir.filePath("sparse-keys.mp4");
    ClipOptions o;
    o.seconds = 20;
    o.width = 64;
    o.height = 48;
    o.gop = 100;
    QVERIFY(makeClip(lesson, o));
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte));
    QTRY_VERIFY_WITH_TIMEOUT(!rec.positions.isEmpty(), 20000);
    engine.togglePause();
    QVERIFY(engine.isPaused());
    const auto seekAndSettle = [&](const std::function<void()> &seek, double expected) {
        const int pauses = rec.pauses.count();
        seek();
        QTRY_VERIFY_WITH_TIMEOUT(rec.pauses.count() > pauses, 20000); // the step shows a picture
        QVERIFY(engine.isPaused());
        QVERIFY2(qAbs(engine.positionSeconds() - expected) < 0.11, qPrintable(QString::number(engine.positionSeconds())));
        QVERIFY2(qAbs(engine.shownPictureSeconds() - expected) < 0.11,
                 qPrintable(QString::number(engine.shownPictureSeconds())));
    };
    seekAndSettle([&] { engine.seekPermille(375); }, 7.5);
    seekAndSettle([&] { engine.seekBy(10.0); }, 17.5);
    // Resumed, the clock goes on from there, not from the key picture.
    const int from = rec.positions.count();
    engine.togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(rec.positions.count() > from, 20000);
    const double first = rec.positions.at(from).at(1).toDouble();
    QVERIFY2(first >= 17.3 && first <= 18.5, qPrintable(QString::number(first)));
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

void TestMediaEngine::playAfterTheEndStartsOver()
{
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(m_lesson, true, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    engine.togglePause(); // as the player does at the end
    QVERIFY(engine.isPaused());
    const int from = rec.positions.count();
    engine.togglePause(); // play: from the start
    QVERIFY(!engine.isPaused());
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        for (int i = from; i < rec.positions.count(); ++i)
            if (rec.positions.at(i).at(1).toDouble() < 1.0)
                return true;
        return false;
    }(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 2, 30000);
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

// The scrambled lesson of a clip, written as the scrambling tool writes it.
static bool scrambleInto(const QString &clip, const QString &lesson)
{
    QFFmpeg remuxer(LessonScramble::DefaultByte, nullptr);
    remuxer.setInputFileName(clip);
    remuxer.setOutput(lesson, true);
    if (remuxer.openInput() != 0 || !remuxer.startRun())
        return false;
    remuxer.waitForRun();
    remuxer.closeFFmpeg();
    return QFileInfo::exists(lesson);
}

// Seconds of the key pictures of a file's picture stream, as its container marks them.
static QList<double> keyPictureSeconds(const QString &path)
{
    QList<double> keys;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return keys;
    ic->flags |= AVFMT_FLAG_NOPARSE;
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
        const AVStream *st = ic->streams[pkt->stream_index];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (pkt->flags & AV_PKT_FLAG_KEY))
            keys << pkt->pts * av_q2d(st->time_base);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Holds the picture decoder, once armed, at the first picture it decodes between two times (seconds
// of the stream), until released; counts the pictures decoded. Installed after the Recorder (it
// takes the engine's frame observer) and before play().
class HeldDecoder
{
public:
    HeldDecoder(MediaEngine &engine, double timeBase) : m_gate(std::make_shared<Gate>())
    {
        m_gate->timeBase = timeBase;
        const std::shared_ptr<Gate> gate = m_gate;
        engine.setFrameObserver([gate](const AVFrame *f) { gate->pass(f); });
    }
    ~HeldDecoder() { release(); }
    void arm(double from, double to)
    {
        m_gate->from = from;
        m_gate->to = to;
        m_gate->reached = false;
        m_gate->open = false;
        m_gate->armed = true;
    }
    bool waitReached() { return TestSupport::waitUntil([this] { return m_gate->reached.load(); }); }
    void release() { m_gate->open = true; }
    int decoded() const { return m_gate->decoded; }

private:
    struct Gate {
        void pass(const AVFrame *f)
        {
            ++decoded;
            const double at = f->pts == AV_NOPTS_VALUE ? NAN : f->pts * timeBase;
            if (!(at >= from && at < to) || !armed.exchange(false))
                return;
            reached = true;
            while (!open)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        double timeBase = 0;
        std::atomic<double> from{0}, to{0};
        std::atomic<bool> armed{false}, reached{false}, open{false};
        std::atomic<int> decoded{0};
    };
    std::shared_ptr<Gate> m_gate;
};

// Seconds of one unit of the time base of the file's picture stream (0 when it has none).
static double pictureTimeBase(const QString &path)
{
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return 0;
    double tb = 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            tb = av_q2d(ic->streams[i]->time_base);
    avformat_close_input(&ic);
    return tb;
}

// A 30 s lesson at 25 fps with a key picture every keySeconds and nowhere else, scrambled as
// lessons are; made once per interval and size.
static QString keyedLesson(const QTemporaryDir &dir, int keySeconds, int width = 320, int height = 180)
{
    const QString path = dir.filePath(QStringLiteral("keys-%1s-%2x%3.mp4").arg(keySeconds).arg(width).arg(height));
    if (QFileInfo::exists(path))
        return path;
    ClipOptions o;
    o.seconds = 30;
    o.width = width;
    o.height = height;
    o.fps = 25;
    o.gop = 25 * keySeconds;
    o.fixedKeys = true;
    const QString clip = path + ".clip.mp4";
    if (!makeClip(clip, o) || !scrambleInto(clip, path))
        return QString();
    return path;
}

// The key picture at or before the target and the first one after it.
static void keysAround(const QList<double> &keys, double target, double *before, double *after)
{
    *before = -1;
    *after = -1;
    for (double k : keys) {
        if (k <= target + 1e-6)
            *before = k;
        else if (*after < 0)
            *after = k;
    }
}

void TestMediaEngine::heAacLessonsPlayExact_data()
{
    QTest::addColumn<QString>("signalling");
    // Spectral band replication over a mono AAC core: the library's decoder makes stereo of it,
    // as of parametric stereo (HE-AAC v2, the usual form of spoken lessons at low bit rates).
    QTest::newRow("HE-AAC v1, mono core") << "v1";
    QTest::newRow("HE-AAC v2, parametric stereo") << "v2";
    // Said by the frames alone, the stream's configuration being plain AAC: the decoder learns
    // it from the first frame, and only the playing decoder's frames tell the layout.
    QTest::newRow("HE-AAC found in the frames, mono configuration") << "frames";
}

void TestMediaEngine::heAacLessonsPlayExact()
{
    QFETCH(QString, signalling);
    const bool inFrames = signalling == "frames";
    ClipOptions o;
    o.seconds = 4;
    o.width = 64;
    o.height = 48;
    // Loud speech-like noise at a low bit rate: global gains of 128 and more, whose packet
    // starts the plain rule cannot restore alone (every one has two readings to judge).
    o.sound = "anoisesrc=color=pink:sample_rate=22050:seed=7,volume=20,aformat=sample_fmts=s16";
    o.sampleRate = 22050;
    o.channels = 1;
    o.soundBitrate = "24k";
    const QString name = "he-aac-" + signalling;
    const QString clip = m_dir.filePath(name + "-core.mp4");
    const QString signalled = m_dir.filePath(name + "-clip.mp4");
    const QString plain = m_dir.filePath(name + "-plain.mp4");
    const QString lesson = m_dir.filePath(name + ".mp4");
    QVERIFY(makeClip(clip, o));
    if (inFrames)
        QVERIFY(withSbrInFrames(clip, signalled));
    else
        QVERIFY(withAudioConfig(clip, signalled, heAacConfig(signalling == "v2", 22050)));
    for (bool scramble : {false, true}) {
        QFFmpeg remuxer(LessonScramble::DefaultByte, nullptr);
        remuxer.setInputFileName(signalled);
        remuxer.setOutput(scramble ? lesson : plain, scramble);
        QCOMPARE(remuxer.openInput(), 0);
        QVERIFY(remuxer.startRun());
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
    }
    // The fixture holds the point: the lesson's container states one channel, the decoder
    // makes two of it at 44.1 kHz (from its configuration, or once it has decoded a frame), and
    // most packets need their readings judged.
    {
        AVFormatContext *ic = nullptr;
        QVERIFY(avformat_open_input(&ic, plain.toUtf8().constData(), nullptr, nullptr) >= 0);
        const int index = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        QVERIFY(index >= 0);
        const AVCodecParameters *par = ic->streams[index]->codecpar;
        const int stated = par->ch_layout.nb_channels, rate = par->sample_rate;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        const bool opened = avcodec_parameters_to_context(ctx, par) >= 0 && avcodec_open2(ctx, codec, nullptr) >= 0;
        const int atOpen = opened ? ctx->ch_layout.nb_channels : 0;
        int decoded = 0, decodedRate = 0;
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        while (opened && !decoded && av_read_frame(ic, pkt) >= 0) {
            if (pkt->stream_index == index && avcodec_send_packet(ctx, pkt) >= 0 && avcodec_receive_frame(ctx, frame) >= 0) {
                decoded = frame->ch_layout.nb_channels;
                decodedRate = frame->sample_rate;
            }
            av_packet_unref(pkt);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&ic);
        QCOMPARE(stated, 1);
        QCOMPARE(rate, inFrames ? 22050 : 44100);
        QCOMPARE(atOpen, inFrames ? 1 : 2);
        QCOMPARE(decoded, 2);
        QCOMPARE(decodedRate, 44100);
    }
    // Packets whose stored start has more than one reading (judged by decoding them), and those
    // the plain rule alone gets wrong.
    int judged = 0, ambiguous = 0, packets = 0;
    for (const PacketRecord &p : readPackets(plain)) {
        if (p.streamType != AVMEDIA_TYPE_AUDIO)
            continue;
        QByteArray stored = p.data;
        auto *bytes = reinterpret_cast<std::uint8_t *>(stored.data());
        ambiguous += LessonScramble::isAmbiguous(bytes, stored.size(), LessonScramble::DefaultByte);
        LessonScramble::scramble(bytes, stored.size(), LessonScramble::DefaultByte);
        std::uint8_t starts[LessonScramble::MaxReadings][2];
        judged += LessonScramble::readings(bytes, stored.size(), LessonScramble::DefaultByte, starts) > 1;
        ++packets;
    }
    QVERIFY2(judged * 2 > packets && ambiguous > 0,
             qPrintable(QStringLiteral("%1 of %2 with several readings, %3 ambiguous").arg(judged).arg(packets).arg(ambiguous)));
    const QStringList reference = referenceSoundHashes(plain);
    QVERIFY(reference.size() > 80);

    FastSoundDevice device(m_dir.filePath(name + ".raw"));
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte));
    QVERIFY(TestSupport::waitUntil([&] { return rec.ends.count() == 1 || rec.stops.count() == 1; }));
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
    const QStringList played = rec.soundHashes();
    int differing = 0;
    for (const QString &frame : reference)
        differing += !played.contains(frame);
    qInfo("%d sound packets, %d with several readings, %d ambiguous; played %d frames of %d, %d differ; "
          "%d restored by another reading, %d dropped", packets, judged, ambiguous, int(played.size()), int(reference.size()), differing,
          engine.soundPacketsRestored(), engine.soundPacketsDropped());
    QCOMPARE(engine.soundPacketsDropped(), 0);
    QCOMPARE(played, reference);
}

void TestMediaEngine::everySeekShowsThePictureAtItsTarget_data()
{
    QTest::addColumn<int>("keySeconds");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("seek");
    QTest::addColumn<int>("startPermille");
    for (int keys : {2, 10}) {
        for (bool paused : {true, false}) {
            const QString prefix = QStringLiteral("keys every %1 s, %2, ").arg(keys).arg(paused ? "paused" : "playing");
            QTest::newRow(qPrintable(prefix + "step forward")) << keys << paused << "forward" << 110;
            QTest::newRow(qPrintable(prefix + "step back")) << keys << paused << "back" << 780;
            QTest::newRow(qPrintable(prefix + "slider")) << keys << paused << "slider" << 110;
        }
    }
}

// A seek starts from the key picture before its target and decodes on to it: the picture shown
// is the one at the place the label tells, not a key picture before or after it, paused or
// playing, forward steps too.
void TestMediaEngine::everySeekShowsThePictureAtItsTarget()
{
    QFETCH(int, keySeconds);
    QFETCH(bool, paused);
    QFETCH(QString, seek);
    QFETCH(int, startPermille);
    const QString lesson = keyedLesson(m_dir, keySeconds);
    QVERIFY(!lesson.isEmpty());
    const QList<double> keys = keyPictureSeconds(lesson);
    QVERIFY(keys.size() >= 30 / keySeconds);
    MediaEngine engine;
    Recorder rec(engine);
    ShownPictures shown(engine);
    const double start = startPermille * 30 / 1000.0;
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte, startPermille));
    QVERIFY(TestSupport::waitUntil([&] { return rec.maxSeconds() >= start + 0.3; }));
    if (paused) {
        engine.togglePause();
        QVERIFY(engine.isPaused());
    }
    const int pauses = rec.pauses.count();
    const int reports = rec.positions.count();
    const int shownBefore = shown.list.size();
    const double from = engine.positionSeconds();
    if (seek == "forward")
        engine.seekBy(10);
    else if (seek == "back")
        engine.seekBy(-10);
    else
        engine.seekPermille(575);
    // At once the place sought (playing, the clock has moved on a little from where it was read).
    const double target = engine.positionSeconds();
    const double asked = seek == "slider" ? 17.25 : from + (seek == "forward" ? 10 : -10);
    QVERIFY2(qAbs(target - asked) < (paused || seek == "slider" ? 1e-6 : 0.2),
             qPrintable(QStringLiteral("%1, asked %2").arg(target).arg(asked)));
    // The fixture: the picture there is not a key picture, and another one follows it.
    double keyBefore, keyAfter;
    keysAround(keys, target, &keyBefore, &keyAfter);
    QVERIFY(keyBefore >= 0 && target - keyBefore > 0.2);
    QVERIFY(keyAfter > target);

    if (paused) {
        // The step shows its picture and pauses again, at the place sought.
        QVERIFY(TestSupport::waitUntil([&] { return rec.pauses.count() > pauses && rec.pauses.last().at(0).toBool(); }));
        QVERIFY(engine.isPaused());
        QVERIFY2(qAbs(engine.positionSeconds() - target) < 1e-6, qPrintable(QString::number(engine.positionSeconds())));
        QVERIFY2(engine.shownPictureSeconds() > target - 0.041 && engine.shownPictureSeconds() <= target + 1e-6,
                 qPrintable(QString::number(engine.shownPictureSeconds())));
    } else {
        // Played on from the place sought; no report since tells a place before it.
        QVERIFY(TestSupport::waitUntil([&] { return firstReportPast(rec, reports, target + 1.0) > 0; }));
        for (int i = reports; i < rec.positions.count(); ++i)
            QVERIFY2(rec.positions.at(i).at(1).toDouble() >= target - 1e-6,
                     qPrintable(rec.positions.at(i).at(1).toString()));
    }
    // The first picture of the new place is the one at the target.
    const double first = shown.firstAwayFrom(shownBefore, from);
    QVERIFY2(first > target - 0.041 && first <= target + 1e-6,
             qPrintable(QStringLiteral("target %1, first picture %2 (key pictures %3 and %4)")
                            .arg(target).arg(first).arg(keyBefore).arg(keyAfter)));
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

void TestMediaEngine::stepsAddUpFromTheLastPlaceAsked_data()
{
    QTest::addColumn<int>("keySeconds");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("cadence");
    for (int keys : {2, 10}) {
        const QString prefix = QStringLiteral("keys every %1 s, ").arg(keys);
        QTest::newRow(qPrintable(prefix + "paused, all in one turn")) << keys << true << "one turn";
        QTest::newRow(qPrintable(prefix + "paused, each once the one before is carried out")) << keys << true << "carried out";
        QTest::newRow(qPrintable(prefix + "paused, each once the one before shows its picture")) << keys << true << "shown";
        QTest::newRow(qPrintable(prefix + "playing, all in one turn")) << keys << false << "one turn";
        QTest::newRow(qPrintable(prefix + "playing, each once the one before is carried out")) << keys << false << "carried out";
    }
}

// A burst of steps of +10 s and -10 s ends at the sum of its steps: each counts from the last
// place asked, not from where the lesson stands meanwhile (a key picture, the clock of the sound).
void TestMediaEngine::stepsAddUpFromTheLastPlaceAsked()
{
    QFETCH(int, keySeconds);
    QFETCH(bool, paused);
    QFETCH(QString, cadence);
    const QString lesson = keyedLesson(m_dir, keySeconds);
    QVERIFY(!lesson.isEmpty());
    MediaEngine engine;
    HeldSeek seeks(engine, mediaengine::SeekStage::CarriedOut); // counts, holds nothing
    Recorder rec(engine);
    ShownPictures shown(engine);
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte, 110));
    QVERIFY(TestSupport::waitUntil([&] { return rec.maxSeconds() >= 3.6; }));
    if (paused) {
        engine.togglePause();
        QVERIFY(engine.isPaused());
        // The sound of the frame under way when the pause came plays out (up to one frame of
        // sound), and the paused clock follows it once: the steps count from where it stays.
        QElapsedTimer still;
        still.start();
        double last = engine.positionSeconds();
        QVERIFY(TestSupport::waitUntil([&] {
            const double now = engine.positionSeconds();
            if (now != last) {
                last = now;
                still.restart();
            }
            return still.elapsed() >= 300;
        }));
    }
    const double from = engine.positionSeconds();
    const QList<int> steps{10, 10, -10, 10, -10};
    int shownBefore = 0;
    double left = from;
    double asked = from;
    for (int step : steps) {
        const int carried = seeks.carriedOut();
        const int pauses = rec.pauses.count();
        left = engine.positionSeconds();
        shownBefore = shown.list.size();
        engine.seekBy(step);
        // The place asked, read before the lesson can play on past it.
        asked = engine.positionSeconds();
        if (cadence == "carried out")
            QVERIFY(TestSupport::waitUntil([&] { return seeks.carriedOut() > carried; }));
        else if (cadence == "shown")
            QVERIFY(TestSupport::waitUntil([&] { return rec.pauses.count() > pauses && rec.pauses.last().at(0).toBool(); }));
    }
    const double expected = from + 10;
    // Never short of the sum (no step counts from a place before the one asked); playing, a step
    // taken once the lesson plays on from the place before counts from there.
    const double slack = paused ? 1e-6 : 0.5;
    QVERIFY2(asked >= expected - 1e-6 && asked <= expected + slack,
             qPrintable(QStringLiteral("from %1: %2").arg(from).arg(asked)));
    if (paused) {
        // A picture of the last step (one shown before it, at the same place, does not count).
        QVERIFY(TestSupport::waitUntil([&] { return rec.pauses.count() > 0 && rec.pauses.last().at(0).toBool()
                                                    && !std::isnan(shown.firstAwayFrom(shownBefore, left))
                                                    && qAbs(shown.list.last() - asked) < 1.0; }));
        QVERIFY2(qAbs(engine.positionSeconds() - expected) < 1e-6, qPrintable(QString::number(engine.positionSeconds())));
    } else {
        QVERIFY(TestSupport::waitUntil([&] { return rec.maxSeconds() >= asked + 0.5 && !std::isnan(shown.firstAwayFrom(shownBefore, left)); }));
    }
    const double first = shown.firstAwayFrom(shownBefore, left);
    QVERIFY2(first > asked - 0.041 && first <= asked + 1e-6,
             qPrintable(QStringLiteral("asked %1, first picture %2").arg(asked).arg(first)));
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

void TestMediaEngine::olderPicturesAreNotShownOnceASeekIsAsked_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("decoderHeldAt");
    QTest::addColumn<int>("readThreadHeldAt");
    // Playing: the pictures of the place left, decoded before the seek, are due while the read
    // thread has not carried the seek out.
    QTest::newRow("playing, the place left") << false << QString() << int(mediaengine::SeekStage::Taken);
    // Paused steps: the older step's pictures are due while the read thread carries out the
    // newer one, the demuxer already sought (its flush not yet out) or the request just taken.
    QTest::newRow("paused steps, the older step's decode-on before its place")
        << true << "decode-on" << int(mediaengine::SeekStage::Sought);
    QTest::newRow("paused steps, the older step's picture at its place")
        << true << "place" << int(mediaengine::SeekStage::Taken);
}

// Once a seek is asked, no picture of the place left nor of an older seek is shown: the first
// picture shown is the one at the place asked last.
void TestMediaEngine::olderPicturesAreNotShownOnceASeekIsAsked()
{
    QFETCH(bool, paused);
    QFETCH(QString, decoderHeldAt);
    QFETCH(int, readThreadHeldAt);
    const QString lesson = keyedLesson(m_dir, 10);
    QVERIFY(!lesson.isEmpty());
    const double timeBase = pictureTimeBase(lesson);
    QVERIFY(timeBase > 0);
    MediaEngine engine;
    Recorder rec(engine);
    ShownPictures shown(engine);
    // Declared after the recorder: released before it stops the engine.
    HeldSeek seeks(engine, mediaengine::SeekStage(readThreadHeldAt));
    HeldDecoder decoder(engine, timeBase);
    auto *turn = engine.findChild<QTimer *>(QStringLiteral("engineTurn"));
    QVERIFY(turn);
    QSignalSpy turns(turn, &QTimer::timeout);
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte, 110));
    QVERIFY(TestSupport::waitUntil([&] { return rec.maxSeconds() >= 3.6; }));
    if (paused) {
        engine.togglePause();
        QVERIFY(engine.isPaused());
        // The older step: +10 s from the key picture before its place (every 10 s), held at a
        // picture of its decode-on or at the one of its place.
        const double older = engine.positionSeconds() + 10;
        const double key = std::floor(older / 10) * 10;
        if (decoderHeldAt == "decode-on")
            decoder.arm(key, older - 0.2);
        else
            decoder.arm(older - 0.05, older + 0.05);
        const int carried = seeks.carriedOut();
        engine.seekBy(10);
        QVERIFY(decoder.waitReached());
        // The step is carried out and its picture looked for (the engine runs for it) before the
        // newer one is asked.
        QVERIFY(TestSupport::waitUntil([&] { return seeks.carriedOut() > carried; }));
        const int before = turns.count();
        QVERIFY(TestSupport::waitUntil([&] { return turns.count() > before + 1; }));
    }
    seeks.arm();
    const int shownBefore = shown.list.size();
    engine.seekBy(10);
    const double asked = engine.positionSeconds();
    QVERIFY(seeks.waitReached());
    if (paused) {
        // The held picture goes on its way (queued, or dropped); the next one is decoded.
        const int decoded = decoder.decoded();
        decoder.release();
        QVERIFY(TestSupport::waitUntil([&] { return decoder.decoded() > decoded; }));
    }
    // The engine takes its turns while the newer seek stands in the read thread: the pictures
    // queued are due.
    const int before = turns.count();
    QVERIFY(TestSupport::waitUntil([&] { return turns.count() > before + 1; }));
    seeks.release();
    QVERIFY(TestSupport::waitUntil([&] {
        for (int i = shownBefore; i < shown.list.size(); ++i)
            if (qAbs(shown.list.at(i) - asked) < 1.0)
                return true;
        return false;
    }));
    const double first = shown.list.at(shownBefore);
    QVERIFY2(first > asked - 0.041 && first <= asked + 1e-6,
             qPrintable(QStringLiteral("asked %1, first picture shown since %2").arg(asked).arg(first)));
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

void TestMediaEngine::playAskedWhileAPausedSeekIsUnderWayIsKept_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("at once") << "at once";
    QTest::newRow("while the read thread seeks") << "seeking";
    QTest::newRow("while the picture sought is decoded") << "decoding";
}

// Paused, a step, and play asked while the step is under way: the lesson plays on from the
// place sought (the play is not taken for a pause of the picture the step shows).
void TestMediaEngine::playAskedWhileAPausedSeekIsUnderWayIsKept()
{
    QFETCH(QString, when);
    // Larger pictures, a key picture every 10 s: the step decodes about 200 pictures before the
    // one it shows, and the play comes meanwhile.
    const QString lesson = keyedLesson(m_dir, 10, 640, 360);
    QVERIFY(!lesson.isEmpty());
    MediaEngine engine;
    HeldSeek held(engine, mediaengine::SeekStage::Taken);
    Recorder rec(engine);
    std::atomic<int> decoded{0};
    engine.setFrameObserver([&decoded](const AVFrame *) { ++decoded; });
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte));
    QVERIFY(TestSupport::waitUntil([&] { return rec.maxSeconds() >= 0.5; }));
    engine.togglePause();
    QVERIFY(engine.isPaused());
    const double target = engine.positionSeconds() + 8;
    if (when == "seeking")
        held.arm();
    const int decodedBefore = decoded;
    engine.seekBy(8);
    if (when == "seeking") {
        QVERIFY(held.waitReached());
    } else if (when == "decoding") {
        // Pictures of the new place are decoding (those before the target are not shown), and the
        // engine has reported since: it runs to show the step's picture.
        QVERIFY(TestSupport::waitUntil([&] { return held.carriedOut() > 0 && decoded > decodedBefore + 20; }));
        const int reports = rec.positions.count();
        QVERIFY(TestSupport::waitUntil([&] { return rec.positions.count() > reports; }));
    }
    engine.togglePause(); // play
    held.release();
    QVERIFY(!engine.isPaused());
    // It plays on from the place sought, and is not paused again.
    const int reports = rec.positions.count();
    QVERIFY(TestSupport::waitUntil([&] { return firstReportPast(rec, reports, target + 1.0) > 0; }));
    QVERIFY(!engine.isPaused());
    QVERIFY(rec.pauses.last().at(0).toBool() == false);
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

// Paused, a seek: the place sought is the position, in every report and at the end of the step,
// although the clock of the sound has played a moment before it; resumed, the lesson plays on
// from there.
void TestMediaEngine::pausedSeekHoldsThePlaceSought()
{
    const QString lesson = keyedLesson(m_dir, 10);
    QVERIFY(!lesson.isEmpty());
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte, 150));
    QVERIFY(TestSupport::waitUntil([&] { return rec.maxSeconds() >= 4.8; }));
    engine.togglePause();
    QVERIFY(engine.isPaused());
    const int pauses = rec.pauses.count();
    const int reports = rec.positions.count();
    engine.seekPermille(650); // 19.5 s; the key picture before it at 10 s
    QCOMPARE(engine.positionSeconds(), 19.5);
    QVERIFY(TestSupport::waitUntil([&] { return rec.pauses.count() > pauses && rec.pauses.last().at(0).toBool(); }));
    QCOMPARE(engine.positionSeconds(), 19.5);
    for (int i = reports; i < rec.positions.count(); ++i) {
        QCOMPARE(rec.positions.at(i).at(1).toDouble(), 19.5);
        QVERIFY(rec.positions.at(i).at(2).toString().startsWith("00:00:19/"));
    }
    const int resumed = rec.positions.count();
    engine.togglePause();
    QVERIFY(TestSupport::waitUntil([&] { return firstReportPast(rec, resumed, 20.5) > 0; }));
    for (int i = resumed; i < rec.positions.count(); ++i)
        QVERIFY2(rec.positions.at(i).at(1).toDouble() >= 19.5, qPrintable(rec.positions.at(i).at(1).toString()));
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

// A seek asked while the read thread carries out the one before is kept: the read thread stands
// inside the first seek while the second is asked.
void TestMediaEngine::seekAskedWhileTheReadThreadSeeksIsKept()
{
    const QString lesson = longLesson(m_dir);
    QVERIFY(!lesson.isEmpty());
    MediaEngine engine;
    HeldSeek held(engine, mediaengine::SeekStage::Taken);
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, false, LessonScramble::DefaultByte));
    QVERIFY(TestSupport::waitUntil([&] { return !rec.positions.isEmpty(); }));
    engine.togglePause();
    QVERIFY(engine.isPaused());
    const int pauses = rec.pauses.count();
    held.arm();
    engine.seekPermille(200);
    QVERIFY(held.waitReached()); // the first seek is done, the read thread not yet past it
    engine.seekPermille(800);
    held.release();
    QVERIFY(TestSupport::waitUntil([&] { return rec.pauses.count() > pauses && rec.pauses.last().at(0).toBool()
                                                && engine.shownPictureSeconds() > 20; }));
    QCOMPARE(engine.positionSeconds(), 32.0);
    QVERIFY2(qAbs(engine.shownPictureSeconds() - 32.0) < 0.11, qPrintable(QString::number(engine.shownPictureSeconds())));
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

void TestMediaEngine::positionCountsFromTheStartWithinTheLesson_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("sound");
    // MPEG streams whose times start later than 0.
    QTest::newRow("MPG") << "mpg" << "mpeg2video" << "mp2";
    QTest::newRow("MTS") << "mts" << "libx264" << "aac";
}

// positionSeconds() counts from the file's start time and stays within the lesson: 0 before
// anything plays, the place sought at a seek, the length once played out (without a sound
// device the clock of the file runs on past its end).
void TestMediaEngine::positionCountsFromTheStartWithinTheLesson()
{
    QFETCH(QString, suffix);
    QFETCH(QString, video);
    QFETCH(QString, sound);
    const QString file = m_dir.filePath("start-later." + suffix);
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=4", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=44100:duration=4", "-c:v", video, "-g", "5",
                       "-pix_fmt", "yuv420p", "-c:a", sound, "-t", "4", file}));
    double startSeconds = 0, lengthSeconds = 0;
    {
        AVFormatContext *ic = nullptr;
        QVERIFY(avformat_open_input(&ic, file.toUtf8().constData(), nullptr, nullptr) >= 0);
        QVERIFY(avformat_find_stream_info(ic, nullptr) >= 0);
        startSeconds = ic->start_time / double(AV_TIME_BASE);
        lengthSeconds = ic->duration / double(AV_TIME_BASE);
        avformat_close_input(&ic);
    }
    QVERIFY2(startSeconds >= 0.3, qPrintable(QString::number(startSeconds))); // the point of the fixture
    const QByteArray oldDriver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "none"); // no sound: the clock of the file leads, past the end too
    MediaEngine engine;
    Recorder rec(engine);
    // When the file is open nothing has played yet: the position is its start, not before it.
    double atOpen = NAN;
    connect(&engine, &MediaEngine::durationChanged, this, [&] { atOpen = engine.positionSeconds(); });
    QVERIFY(engine.play(file, true, LessonScramble::DefaultByte));
    qputenv("SDL_AUDIODRIVER", oldDriver);
    QVERIFY(TestSupport::waitUntil([&] { return !rec.positions.isEmpty(); }));
    QCOMPARE(atOpen, 0.0);
    QVERIFY(engine.positionSeconds() >= 0 && engine.positionSeconds() < 2.0);
    engine.togglePause();
    engine.seekPermille(500);
    QVERIFY2(qAbs(engine.positionSeconds() - lengthSeconds / 2) < 0.001,
             qPrintable(QStringLiteral("%1 of %2").arg(engine.positionSeconds()).arg(lengthSeconds)));
    engine.togglePause();
    QVERIFY(TestSupport::waitUntil([&] { return rec.ends.count() == 1; }));
    // Past the end the file's clock runs on; the position holds at the lesson's length.
    QElapsedTimer past;
    past.start();
    QVERIFY(TestSupport::waitUntil([&] { return past.elapsed() >= 1500; }));
    QVERIFY2(engine.positionSeconds() <= lengthSeconds + 1e-6 && engine.positionSeconds() >= lengthSeconds - 0.3,
             qPrintable(QStringLiteral("%1 of %2").arg(engine.positionSeconds()).arg(lengthSeconds)));
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}

// ---- lessons as teachers make them ----------------------------------------------------------

// A lesson of one shape (64x48 pictures, a 440 Hz tone for its sound), made with ffmpeg in the
// container of the path's suffix:
//  slides         three pictures, at 0 s, 3 s and 7 s, each held until the next; sound 0-9 s
//  late sound     pictures 0-6 s (25 a second); sound from 2 s on
//  sound gap      pictures 0-6 s; sound 0-1.5 s and 4-6 s, no packet between
//  late pictures  sound 0-6 s; pictures from 2 s on
//  short sound    pictures 0-6 s; sound 0-2 s
static bool makeShapedLesson(const QString &shape, const QString &path)
{
    const QString tone = QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1");
    const QString pictures = QStringLiteral("testsrc=size=64x48:rate=25:duration=%1");
    QStringList args;
    if (shape == "slides")
        args << "-f" << "lavfi" << "-i" << "testsrc=size=64x48:rate=1:duration=3" << "-f" << "lavfi" << "-i"
             << tone.arg(9) << "-vf" << "setpts='if(eq(N,0),0,if(eq(N,1),3,7))/TB'" << "-t" << "9";
    else if (shape == "late sound")
        args << "-f" << "lavfi" << "-i" << pictures.arg(6) << "-itsoffset" << "2" << "-f" << "lavfi" << "-i" << tone.arg(4);
    else if (shape == "sound gap")
        args << "-f" << "lavfi" << "-i" << pictures.arg(6) << "-f" << "lavfi" << "-i" << tone.arg(6) << "-af"
             << "aselect='not(between(t,1.5,4))'";
    else if (shape == "late pictures")
        args << "-itsoffset" << "2" << "-f" << "lavfi" << "-i" << pictures.arg(4) << "-f" << "lavfi" << "-i" << tone.arg(6);
    else if (shape == "short sound")
        args << "-f" << "lavfi" << "-i" << pictures.arg(6) << "-f" << "lavfi" << "-i" << tone.arg(2);
    else
        return false;
    args << "-map" << "0:v" << "-map" << "1:a" << "-fps_mode" << "passthrough" << "-c:v" << "libx264" << "-preset"
         << "ultrafast" << "-pix_fmt" << "yuv420p" << "-g" << "25" << "-threads" << "1" << "-c:a" << "aac" << "-b:a"
         << "64k" << "-ac" << "1" << path;
    return runFfmpeg(args);
}

// The source's own times: its pictures (seconds, in order), its stretches of sound (a packet
// more than a quarter of a second after the end of the one before starts a new one) and its
// length, as the container tells them.
struct SourceTimes {
    QList<double> pictures;
    QList<QPair<double, double>> sound;
    double length = 0;
    // The picture on screen at a place: the last one starting at or before it, else the first.
    double pictureAt(double place) const
    {
        double at = pictures.value(0, NAN);
        for (const double p : pictures)
            if (p <= place + 0.001)
                at = p;
        return at;
    }
    // Seconds from a place until sound is heard (0 within a stretch; NaN: none comes).
    double soundAfter(double place) const
    {
        for (const auto &s : sound) {
            if (place < s.second - 0.05)
                return qMax(0.0, s.first - place);
        }
        return NAN;
    }
    // Seconds of sound from a place to the end.
    double soundFrom(double place) const
    {
        double total = 0;
        for (const auto &s : sound)
            total += qMax(0.0, s.second - qMax(s.first, place));
        return total;
    }
};

static SourceTimes sourceTimes(const QString &path)
{
    SourceTimes t;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return t;
    if (avformat_find_stream_info(ic, nullptr) >= 0) {
        t.length = ic->duration / double(AV_TIME_BASE);
        AVPacket *pkt = av_packet_alloc();
        while (av_read_frame(ic, pkt) >= 0) {
            const AVStream *st = ic->streams[pkt->stream_index];
            const double at = pkt->pts * av_q2d(st->time_base);
            if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                t.pictures << at;
            } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                const double end = at + 1024.0 / st->codecpar->sample_rate;
                if (t.sound.isEmpty() || at > t.sound.last().second + 0.25)
                    t.sound.append({qMax(0.0, at), end});
                else
                    t.sound.last().second = end;
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&ic);
    std::sort(t.pictures.begin(), t.pictures.end());
    return t;
}

// The sound at the pace it is heard: a buffer (4,096 samples at 44.1 kHz, 93 ms) every 93 ms.
class HeardSoundDevice : public DiskSoundDevice
{
public:
    explicit HeardSoundDevice(const QString &rawFile) : DiskSoundDevice(rawFile, 93) {}
};

void TestMediaEngine::lessonShapesPlayAsTheirSourceTimesThem_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("suffix");
    // from the start: played through; seek: a seek while playing to the place; paused seek: the
    // same while paused, then play; pause: paused at the place for a second, then play;
    // back to start: at the place, a seek to the start; held back: played through, this thread
    // held back for a second at the place (as a busy machine does); sound held back: played
    // through, the sound device's thread held back for 0.1 s as it takes the first sound, before
    // it sets the clock of the sound from it (as a busy machine does).
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("permille"); // the place (of the lesson's length)
    QTest::newRow("slides MP4 from the start") << "slides" << "mp4" << "from the start" << 0;
    QTest::newRow("slides MKV from the start") << "slides" << "mkv" << "from the start" << 0;
    QTest::newRow("slides MP4 seek into a still") << "slides" << "mp4" << "seek" << 450;
    QTest::newRow("slides MKV seek into a still") << "slides" << "mkv" << "seek" << 450;
    QTest::newRow("slides MKV paused seek into a still") << "slides" << "mkv" << "paused seek" << 450;
    QTest::newRow("slides MP4 pause in a still") << "slides" << "mp4" << "pause" << 450;
    QTest::newRow("late sound MP4 from the start") << "late sound" << "mp4" << "from the start" << 0;
    QTest::newRow("late sound MKV from the start") << "late sound" << "mkv" << "from the start" << 0;
    QTest::newRow("late sound MKV back to the start") << "late sound" << "mkv" << "back to start" << 500;
    QTest::newRow("late sound MKV held back before the sound") << "late sound" << "mkv" << "held back" << 50;
    QTest::newRow("late sound MKV device held back as the sound begins") << "late sound" << "mkv" << "sound held back" << 0;
    QTest::newRow("sound gap MP4 seek into the gap") << "sound gap" << "mp4" << "seek" << 350;
    QTest::newRow("sound gap MKV seek into the gap") << "sound gap" << "mkv" << "seek" << 350;
    QTest::newRow("sound gap MP4 pause in the gap") << "sound gap" << "mp4" << "pause" << 350;
    QTest::newRow("late pictures MP4 from the start") << "late pictures" << "mp4" << "from the start" << 0;
    QTest::newRow("late pictures MP4 back to the start") << "late pictures" << "mp4" << "back to start" << 600;
    QTest::newRow("late pictures MKV back to the start") << "late pictures" << "mkv" << "back to start" << 600;
    QTest::newRow("short sound MP4 pause after the sound") << "short sound" << "mp4" << "pause" << 550;
}

void TestMediaEngine::lessonShapesPlayAsTheirSourceTimesThem()
{
    QFETCH(QString, shape);
    QFETCH(QString, suffix);
    QFETCH(QString, action);
    QFETCH(int, permille);
    const QString lesson = m_dir.filePath(QString(shape).replace(' ', '-') + "." + suffix);
    if (!QFileInfo::exists(lesson))
        QVERIFY(makeShapedLesson(shape, lesson));
    const SourceTimes source = sourceTimes(lesson);
    QVERIFY(source.length > 5 && !source.pictures.isEmpty() && !source.sound.isEmpty());
    const QString raw = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + ".raw");
    const auto heardBytes = [&] { return QFileInfo(raw).size(); };

    // What the engine shows and tells, each with the wall time and how much sound the device had
    // been given by then.
    struct At {
        double media, wall, clock;
        qint64 heard;
    };
    QList<At> shown, told;
    QElapsedTimer wall;
    // Where the lesson was sent (a start, a seek, a play after a pause) and when.
    struct Place {
        double place, wall;
        bool newPicture; // the picture there is shown anew
    };
    QList<Place> places;
    // Stretches of wall time the lesson was paused (or seeking), not played.
    QList<QPair<double, double>> still;
    double ended = NAN;
    qint64 heardAtEnd = -1;
    // The second this thread was held back (held back), from when to when.
    QPair<double, double> heldBack{NAN, NAN};
    {
        HeardSoundDevice device(raw);
        MediaEngine engine;
        Recorder rec(engine);
        engine.setVolume(SDL_MIX_MAXVOLUME);
        wall.start();
        const auto now = [&] { return wall.nsecsElapsed() / 1e9; };
        const double holdAt = action == "held back" ? permille * source.length / 1000.0 : NAN;
        engine.setShownPictureObserver([&](double seconds) {
            const double before = now();
            shown.append({seconds, before, engine.positionSeconds(), heardBytes()});
            if (seconds >= holdAt && std::isnan(heldBack.first)) {
                heldBack.first = now();
                QThread::msleep(1000);
                heldBack.second = now();
            }
        });
        std::atomic<bool> soundHeld{false};
        if (action == "sound held back")
            engine.setSoundTakenObserver([&](double) {
                if (!soundHeld.exchange(true))
                    QThread::msleep(100);
            });
        connect(&engine, &MediaEngine::positionChanged, this,
                [&](int, double seconds, const QString &) { told.append({seconds, now(), seconds, heardBytes()}); });
        connect(&engine, &MediaEngine::endReached, this, [&] {
            ended = now();
            heardAtEnd = heardBytes();
        });
        places.append({0.0, 0.0, true});
        QVERIFY(engine.play(lesson, false, LessonScramble::DefaultByte));
        const double place = permille * source.length / 1000.0;
        if (action == "seek" || action == "back to start") {
            const double from = action == "seek" ? 1.0 : place;
            QVERIFY(TestSupport::waitUntil([&] { return engine.positionSeconds() >= from; }));
            const double at = action == "seek" ? place : 0.0;
            places.append({at, now(), true});
            engine.seekPermille(action == "seek" ? permille : 0);
        } else if (action == "paused seek") {
            QVERIFY(TestSupport::waitUntil([&] { return engine.positionSeconds() >= 1.0; }));
            engine.togglePause();
            const double pausedAt = now();
            const int pauses = rec.pauses.count();
            places.append({place, now(), true});
            engine.seekPermille(permille);
            QVERIFY(TestSupport::waitUntil([&] { return rec.pauses.count() > pauses && rec.pauses.last().at(0).toBool(); }));
            QVERIFY(engine.isPaused());
            const double shownAt = now();
            QVERIFY(TestSupport::waitUntil([&] { return now() >= shownAt + 0.5; }));
            // Paused, the label stands at the place sought.
            QVERIFY2(qAbs(engine.positionSeconds() - place) < 0.001, qPrintable(QString::number(engine.positionSeconds())));
            engine.togglePause();
            still.append({pausedAt, now()});
            places.append({place, now(), false});
        } else if (action == "pause") {
            QVERIFY(TestSupport::waitUntil([&] { return engine.positionSeconds() >= place; }));
            engine.togglePause();
            const double pausedAt = now();
            const double at = engine.positionSeconds();
            QVERIFY2(qAbs(at - place) < 0.2, qPrintable(QString::number(at)));
            QVERIFY(TestSupport::waitUntil([&] { return now() >= pausedAt + 1.0; }));
            // Paused, the position stands where the pause found it.
            QVERIFY2(qAbs(engine.positionSeconds() - at) < 0.02,
                     qPrintable(QStringLiteral("paused at %1 s, a second later %2 s").arg(at).arg(engine.positionSeconds())));
            engine.togglePause();
            still.append({pausedAt, now()});
            places.append({at, now(), false});
        }
        QVERIFY(TestSupport::waitUntil([&] { return rec.ends.count() == 1; }));
        engine.stop();
        QCOMPARE(rec.errors.count(), 0);
        QCOMPARE(soundHeld.load(), action == "sound held back");
    }
    QFile f(raw);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray heard = f.readAll();
    // The device's own pace: on a busy machine its thread takes a buffer later than every 93 ms,
    // and the sound (the clock while it plays) runs that much slower than the wall clock; where
    // no sound plays the clock keeps to the wall clock. What the device had taken at a wall time,
    // and the wall time it had taken so many bytes at, from what was seen with each picture
    // shown and each position told.
    QList<At> looks = shown + told;
    std::sort(looks.begin(), looks.end(), [](const At &a, const At &b) { return a.wall < b.wall; });
    const double bytesPerSecond = 2 * 44100.0;
    const auto wallWhenTaken = [&](qint64 bytes) {
        for (const At &a : qAsConst(looks))
            if (a.heard >= bytes)
                return a.wall;
        return ended;
    };

    for (int i = 0; i < places.size(); ++i) {
        const Place &p = places.at(i);
        // Played from there until the next place, or a pause.
        double until = i + 1 < places.size() ? places.at(i + 1).wall : ended;
        for (const auto &s : still)
            if (s.first >= p.wall)
                until = qMin(until, s.first);
        const QString where = QStringLiteral("from %1 s (place %2)").arg(p.place).arg(i);
        // The picture there, when it is shown anew, is the source's picture at that place; the
        // sound after it begins where the source's does (counted from that picture, or from
        // the play).
        double from = p.wall;
        qint64 heardFrom = -1;
        if (p.newPicture) {
            const auto first = std::find_if(shown.begin(), shown.end(), [&](const At &a) { return a.wall >= p.wall; });
            QVERIFY2(first != shown.end(), qPrintable(where));
            QVERIFY2(qAbs(first->media - source.pictureAt(p.place)) < 0.001,
                     qPrintable(QStringLiteral("%1: picture %2 s shown first, the source's at that place is %3 s")
                                    .arg(where).arg(first->media).arg(source.pictureAt(p.place))));
            from = first->wall;
            heardFrom = first->heard;
        } else {
            const auto first = std::find_if(told.begin(), told.end(), [&](const At &a) { return a.wall >= p.wall; });
            QVERIFY2(first != told.end(), qPrintable(where));
            heardFrom = first->heard;
        }
        // Heard: the first sound after that moment (the device's 10 ms blocks louder than about
        // -30 dB) when the source has it: the device is given sound up to its two buffers
        // (0.19 s) before it is heard, and takes it a buffer at a time.
        const double soundIn = source.soundAfter(p.place);
        if (!std::isnan(soundIn) && i + 1 == places.size()) {
            const qint64 start = qMin<qint64>(heardFrom, heard.size()) & ~1;
            const QByteArray after = heard.mid(int(start));
            const auto *samples = reinterpret_cast<const qint16 *>(after.constData());
            int firstLoud = -1;
            for (int b = 0; (b + 1) * 441 <= after.size() / 2 && firstLoud < 0; ++b)
                for (int s = b * 441; s < (b + 1) * 441; ++s)
                    if (qAbs(int(samples[s])) > 600) {
                        firstLoud = b;
                        break;
                    }
            QVERIFY2(firstLoud >= 0, qPrintable(where + ": no sound heard"));
            // (Told in wall time: the device takes the silence before it at its own pace.)
            const double heardIn = wallWhenTaken(start + 2 * 441 * firstLoud) - from;
            QVERIFY2(heardIn >= soundIn - 0.4 && heardIn <= soundIn + 0.6,
                     qPrintable(QStringLiteral("%1: sound heard after %2 s, the source has it after %3 s")
                                    .arg(where).arg(heardIn).arg(soundIn)));
            // And all of it to the end.
            const double loud = loudSeconds(after, 44100, 1);
            QVERIFY2(qAbs(loud - source.soundFrom(p.place)) <= 0.5,
                     qPrintable(QStringLiteral("%1: %2 s of sound heard, the source has %3 s")
                                    .arg(where).arg(loud).arg(source.soundFrom(p.place))));
        }
        // Shown: every later picture when the clock reads its time (within what a busy machine
        // holds a thread or the sound device back by; a picture shown early or late by a slide's
        // time or a gap in the sound is seconds off).
        for (const At &a : qAsConst(shown)) {
            if (a.wall <= from || a.wall >= until)
                continue;
            // (Just after the second held back: the last picture decoded by then, however late.)
            if (a.wall >= heldBack.second && a.wall <= heldBack.second + 0.1)
                continue;
            QVERIFY2(a.clock - a.media >= -0.25 && a.clock - a.media <= 0.75,
                     qPrintable(QStringLiteral("%1: picture %2 s shown at %3 s").arg(where).arg(a.media).arg(a.clock)));
        }
        // Told: the position goes on with the wall clock from the place, to the end, a slide held
        // or not (its reports at most a second apart: a slide here stays 3 s and more).
        double lastWall = from, lastMedia = NAN;
        int reports = 0;
        for (const At &a : qAsConst(told)) {
            if (a.wall <= from + 0.1 || a.wall >= until || a.media >= source.length - 0.3)
                continue;
            ++reports;
            const bool heldBetween = lastWall <= heldBack.first && heldBack.second <= a.wall;
            QVERIFY2(a.wall - lastWall <= (heldBetween ? 2.0 : 1.0) || reports == 1,
                     qPrintable(QStringLiteral("%1: no position told from %2 s for %3 s").arg(where).arg(lastMedia).arg(a.wall - lastWall)));
            // Between what the device played meanwhile and what the wall clock says (the first
            // where the sound leads, the second where the pictures do).
            const double played = (a.heard - heardFrom) / bytesPerSecond;
            QVERIFY2(a.media >= p.place + qMin(played, a.wall - from) - 0.5 && a.media <= p.place + (a.wall - from) + 0.5,
                     qPrintable(QStringLiteral("%1: position %2 s told %3 s after it, the device having played %4 s")
                                    .arg(where).arg(a.media).arg(a.wall - from).arg(played)));
            lastWall = a.wall;
            lastMedia = a.media;
        }
        QVERIFY2(reports >= 3 || until - from < 1.0, qPrintable(where));
        // The lesson ends when the place's rest of it has played: not before by the wall clock,
        // nor later by the device's pace or the wall clock's, whichever is slower.
        if (i + 1 == places.size()) {
            const double rest = source.length - p.place;
            const double played = (heardAtEnd - heardFrom) / bytesPerSecond;
            QVERIFY2(ended - from - rest >= -0.5 && qMin(played, ended - from) - rest <= 1.0,
                     qPrintable(QStringLiteral("%1: ended after %2 s, the device having played %3 s, the rest is %4 s")
                                    .arg(where).arg(ended - from).arg(played).arg(rest)));
        }
    }
}

void TestMediaEngine::picturesFarPastTheSoundsEndPlayOn()
{
    // 1 s of sound, 5 s of large pictures (1024x576 stored raw, 0.9 MB each, 10 a second): after
    // the sound's end the read thread stops at its 15 MB read-ahead with fewer pictures queued
    // than it reads ahead by count, and no sound packet comes.
    const QString lesson = m_dir.filePath("large-pictures-short-sound.mkv");
    QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=1024x576:rate=10:duration=5", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "rawvideo", "-pix_fmt", "yuv420p",
                       "-c:a", "aac", "-b:a", "64k", "-ac", "1", lesson}));
    const SourceTimes source = sourceTimes(lesson);
    QCOMPARE(source.pictures.size(), 50);
    QVERIFY(QFileInfo(lesson).size() > 2 * mediaengine::MaxQueueBytes);
    MediaEngine engine;
    Recorder rec(engine);
    ShownPictures shown(engine);
    QElapsedTimer wall;
    wall.start();
    QVERIFY(engine.play(lesson, false, LessonScramble::DefaultByte));
    QVERIFY(TestSupport::waitUntil([&] { return rec.ends.count() == 1 || !rec.errors.isEmpty(); }));
    const double ended = wall.nsecsElapsed() / 1e9;
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
    // Played on by the clock from the sound's end to the last picture, and told so.
    QVERIFY(!shown.list.isEmpty());
    QCOMPARE(shown.list.last(), source.pictures.last());
    QVERIFY2(ended >= 4.5 && ended <= 9.0, qPrintable(QStringLiteral("ended after %1 s").arg(ended)));
    QCOMPARE(rec.positions.last().at(2).toString(), QStringLiteral("00:00:05/00:00:05"));
}

void TestMediaEngine::lastPictureShownHoweverLateItsDecoder_data()
{
    QTest::addColumn<double>("soundSeconds"); // of the 6 s of pictures
    QTest::addColumn<double>("holdAt");       // the picture the decoder is held back at
    QTest::newRow("sound to the end") << 6.0 << 5.0;
    QTest::newRow("sound ended before") << 2.0 << 5.0;
}

void TestMediaEngine::lastPictureShownHoweverLateItsDecoder()
{
    QFETCH(double, soundSeconds);
    QFETCH(double, holdAt);
    // The picture decoder held back for 2.5 s (a busy machine): the pictures it gives after that
    // are behind the clock and dropped, but for the last, which stays on screen at the end.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString file = m_dir.filePath("held-decoder-" + name + ".mp4");
    ClipOptions o;
    o.seconds = 6;
    o.width = 64;
    o.height = 48;
    o.fps = 25;
    o.gop = 25;
    o.sound = QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(soundSeconds);
    QVERIFY(makeClip(file, o));
    AVRational tb{0, 1};
    QVERIFY(readVideoTimes(file, tb));
    const QList<double> pictures = sourceTimes(file).pictures;
    QCOMPARE(pictures.size(), 150);
    MediaEngine engine;
    Recorder rec(engine);
    ShownPictures shown(engine);
    std::atomic<bool> held{false};
    engine.setFrameObserver([&](const AVFrame *f) {
        if (f->pts * av_q2d(tb) >= holdAt && !held.exchange(true))
            QThread::msleep(2500);
    });
    QVERIFY(engine.play(file, false, LessonScramble::DefaultByte));
    QVERIFY(TestSupport::waitUntil([&] { return rec.ends.count() == 1 || !rec.errors.isEmpty(); }));
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
    QVERIFY(held);
    QVERIFY(!shown.list.isEmpty());
    QCOMPARE(shown.list.last(), pictures.last());
    QCOMPARE(rec.positions.last().at(2).toString(), QStringLiteral("00:00:06/00:00:06"));
}

QTEST_MAIN(TestMediaEngine)
#include "tst_mediaengine.moc"

void TestMediaEngine::picturesOutlastingTheSoundKeepTheirPace_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("scrambled"); // a lesson the tool wrote, else the plain file
    QTest::newRow("MP4") << "mp4" << false;
    QTest::newRow("MP4 lesson") << "mp4" << true;
    QTest::newRow("MKV lesson") << "mkv" << true;
}

void TestMediaEngine::picturesOutlastingTheSoundKeepTheirPace()
{
    QFETCH(QString, suffix);
    QFETCH(bool, scrambled);
    // 6 s of pictures, 25 a second; the sound ends after the first 2 s.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString source = m_dir.filePath("short-sound-" + name + "-source." + suffix);
    ClipOptions o;
    o.seconds = 6;
    o.width = 64;
    o.height = 48;
    o.fps = 25;
    o.gop = 25;
    o.sound = "sine=frequency=440:sample_rate=44100:duration=2";
    QVERIFY(makeClip(source, o));
    QString file = source;
    if (scrambled) {
        file = m_dir.filePath("short-sound-" + name + "." + suffix);
        QVERIFY(scrambleInto(source, file));
    }
    AVRational tb{0, 1};
    QVERIFY(readVideoTimes(file, tb));
    MediaEngine engine;
    Recorder rec(engine);
    TimedPlayback timed(engine);
    timed.watchDecoding(engine, tb);
    QVERIFY(engine.play(file, true, LessonScramble::DefaultByte));
    // Waited for in the event loop itself, which serves the engine's timers as they fall due
    // (QTRY's waits sleep 10 ms at a time between rounds of events).
    QVERIFY(TestSupport::waitUntil([&] { return rec.ends.count() == 1; }));
    const double ended = timed.now();
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
    timed.close();

    // The tail, from the first picture at or past the sound's end to the last one.
    const QList<TimedPlayback::At> &shown = timed.pictures;
    int from = 0;
    while (from < shown.size() && shown.at(from).media < 2.0)
        ++from;
    QVERIFY2(from < shown.size(), "no picture after the sound's end");
    const TimedPlayback::At last = shown.last();
    QVERIFY2(last.media >= 5.9, qPrintable(QString::number(last.media)));
    // What held this (the showing) thread back, by its accounts: TimedPlayback::heldBetween.
    const auto heldBetween = [&](double start, double end) { return timed.heldBetween(start, end); };

    // The engine's clock runs on with the wall clock from the sound's end, however busy the
    // machine: read with each picture shown (where the wall time around the read says both are
    // of one moment), it stands the same time ahead of the wall clock from the tail's start to
    // near the lesson's end, where the position holds at the length.
    QList<double> ahead;
    double clockFrom = INFINITY, clockTo = -INFINITY, highest = -INFINITY;
    for (int i = from; i < shown.size(); ++i) {
        const TimedPlayback::At &p = shown.at(i);
        highest = qMax(highest, p.clock);
        if (!p.clockRead || p.clock < 2.1 || p.clock >= 5.95)
            continue; // (the engine learns of the sound's end as its decoder runs dry)
        ahead << p.clock - p.wall;
        clockFrom = qMin(clockFrom, p.clock);
        clockTo = qMax(clockTo, p.clock);
    }
    const QString readFromTo = QStringLiteral("the clock read from %1 s to %2 s past 2.1 s (at most %3 s)")
                                   .arg(clockFrom).arg(clockTo).arg(highest);
    QVERIFY2(!ahead.isEmpty() && clockTo >= 5.0, qPrintable(readFromTo));
    std::sort(ahead.begin(), ahead.end());
    QVERIFY2(ahead.last() - ahead.first() <= 0.02,
             qPrintable(QStringLiteral("the clock went %1 s off the wall clock").arg(ahead.last() - ahead.first())));
    const double clockAhead = ahead.at(ahead.size() / 2);
    const auto due = [&](double media) { return media - clockAhead; }; // the wall time the clock reaches it

    // The tail's pictures in the file, and whether the engine had one at hand in time: its
    // decoder had it before its time and this thread was not held back by a processor then
    // (else the busy machine made it late).
    QList<double> pictures;
    for (const PacketRecord &packet : readPackets(file)) {
        const double at = packet.pts * av_q2d(tb);
        if (packet.streamType == AVMEDIA_TYPE_VIDEO && at >= 2.0)
            pictures << at;
    }
    std::sort(pictures.begin(), pictures.end());
    QCOMPARE(pictures.size(), 100);
    const auto madeLate = [&](double media) { return timed.madeLate(media, due(media)); };
    // The readings begin with the tail: later only where every picture before them was made late
    // (a decoder or this thread held back for seconds shows nothing meanwhile).
    double firstAtHand = INFINITY;
    for (const double media : qAsConst(pictures)) {
        if (media >= 2.1 && !madeLate(media)) {
            firstAtHand = media;
            break;
        }
    }
    QVERIFY2(clockFrom <= qMax(2.6, firstAtHand + 0.5),
             qPrintable(readFromTo + QStringLiteral(", the first picture at hand at %1 s").arg(firstAtHand)));

    // Each picture shown at its time by that clock: never before it (by more than the engine's
    // own leeway in keeping pictures with the clock), and late only by what the busy machine
    // withheld: shortly after both its time had come and its decoder had it (a starved decoder
    // is behind the clock), more only by what held this thread back meanwhile. Beside that, a
    // sanitizer build on a busy machine blocks the thread now and then without a cause these
    // accounts tell (a turn of 0.1 s with the thread neither running nor waiting for a
    // processor; a picture 0.07 s over): one or two pictures up to 0.2 s more are that; a clock
    // or a turn gone wrong makes many pictures late, or one by more.
    QStringList lateByTheMachine;
    for (int i = from; i < shown.size(); ++i) {
        const TimedPlayback::At &p = shown.at(i);
        QVERIFY2(p.wall >= due(p.media) - 0.1,
                 qPrintable(QStringLiteral("the picture at %1 s shown %2 s before its time").arg(p.media).arg(due(p.media) - p.wall)));
        const double ready = qMax(due(p.media), timed.decodedAt(p.media));
        const double held = heldBetween(ready, p.wall);
        const QString late = QStringLiteral("the picture at %1 s shown %2 s after it was due and decoded (%3 s allowed)")
                                 .arg(p.media).arg(p.wall - ready).arg(0.2 + held);
        if (p.wall - ready <= 0.2 + held)
            continue;
        QVERIFY2(p.wall - ready <= 0.4 + held, qPrintable(late));
        lateByTheMachine << late;
    }
    QVERIFY2(lateByTheMachine.size() <= 2, qPrintable(lateByTheMachine.join(QStringLiteral("; "))));
    if (!lateByTheMachine.isEmpty())
        qInfo().noquote() << "held back by the machine:" << lateByTheMachine.join(QStringLiteral("; "));
    // Shown all along (one that comes late kept in step with the clock by a drop now and then,
    // never a stretch of them): counted among the tail's pictures that the engine had at hand in
    // time. One the busy machine made late may be dropped.
    int missed = 0, missedInARow = 0;
    for (const double media : qAsConst(pictures)) {
        const bool isShown = std::any_of(shown.begin() + from, shown.end(),
                                         [&](const TimedPlayback::At &p) { return qAbs(p.media - media) < 0.0005; });
        const bool late = !isShown && madeLate(media);
        missedInARow = isShown || late ? 0 : missedInARow + 1;
        missed += !isShown && !late;
        QVERIFY2(missedInARow <= 6, qPrintable(QStringLiteral("no picture shown up to %1 s").arg(media)));
    }
    QVERIFY2(missed <= 25, qPrintable(QStringLiteral("%1 of the 100 pictures after the sound not shown").arg(missed)));
    // The lesson ends with its last picture.
    QVERIFY2(ended >= last.wall && ended - last.wall <= 0.2 + heldBetween(last.wall, ended),
             qPrintable(QStringLiteral("ended %1 s after the last picture").arg(ended - last.wall)));
    // The position told is that clock all the way.
    int reports = 0;
    for (const TimedPlayback::At &r : timed.reports) {
        if (r.media < 2.1 || r.media >= 5.95)
            continue;
        ++reports;
        QVERIFY2(qAbs(r.wall - due(r.media)) <= 0.25,
                 qPrintable(QStringLiteral("position %1 s told %2 s off the clock").arg(r.media).arg(r.wall - due(r.media))));
    }
    QVERIFY2(reports >= 20, qPrintable(QString::number(reports)));
    QCOMPARE(rec.positions.last().at(2).toString(), QStringLiteral("00:00:06/00:00:06"));
}

void TestMediaEngine::emptySoundTrackFollowsThePictures_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("fragmented");
    QTest::addColumn<bool>("scrambled");
    QTest::newRow("MKV") << "mkv" << false << false;
    QTest::newRow("MKV lesson") << "mkv" << false << true;
    QTest::newRow("fragmented MP4") << "mp4" << true << false;
}

void TestMediaEngine::emptySoundTrackFollowsThePictures()
{
    QFETCH(QString, suffix);
    QFETCH(bool, fragmented);
    QFETCH(bool, scrambled);
    // 3 s of pictures and a sound track without a single packet.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString source = m_dir.filePath("empty-sound-" + name + "-source." + suffix);
    QStringList args{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=3", "-f", "lavfi", "-i",
                     "sine=sample_rate=44100:duration=3", "-map", "0:v", "-map", "1:a", "-c:v", "libx264",
                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "5", "-c:a", "aac", "-frames:a", "0"};
    if (fragmented)
        args << "-movflags" << "frag_keyframe+empty_moov";
    QVERIFY(runFfmpeg(args << "-t" << "3" << source));
    QString file = source;
    if (scrambled) {
        file = m_dir.filePath("empty-sound-" + name + "." + suffix);
        QVERIFY(scrambleInto(source, file));
    }
    {
        AVFormatContext *ic = nullptr;
        QVERIFY(avformat_open_input(&ic, file.toUtf8().constData(), nullptr, nullptr) >= 0);
        const bool hasSound = avformat_find_stream_info(ic, nullptr) >= 0
            && av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
        avformat_close_input(&ic);
        QVERIFY(hasSound);
        int soundPackets = 0;
        for (const PacketRecord &p : readPackets(file))
            soundPackets += p.streamType == AVMEDIA_TYPE_AUDIO;
        QCOMPARE(soundPackets, 0);
    }
    MediaEngine engine;
    Recorder rec(engine);
    TimedPlayback timed(engine);
    QVERIFY(engine.play(file, true, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
    // The length is the pictures', and the position follows them to the end.
    QCOMPARE(rec.durations.count(), 1);
    QCOMPARE(rec.durations.first().first().toInt(), 3);
    QCOMPARE(rec.frameHashes().size(), 30);
    QVERIFY2(rec.maxSeconds() >= 2.8, qPrintable(QString::number(rec.maxSeconds())));
    QSet<QString> texts;
    for (const auto &args : rec.positions)
        texts << args.at(2).toString();
    // What was told, in order (each second with the wall time it was first told at), and the
    // pictures shown with theirs.
    QStringList told, shown;
    for (const TimedPlayback::At &r : timed.reports)
        if (told.isEmpty() || int(r.media) != int(told.last().section('@', 0, 0).toDouble()))
            told << QString::number(r.media, 'f', 2) + "@" + QString::number(r.wall, 'f', 2);
    for (const TimedPlayback::At &p : timed.pictures)
        shown << QString::number(p.media, 'f', 1) + "@" + QString::number(p.wall, 'f', 2);
    const QString timeline = "told " + told.join(' ') + "; shown " + shown.join(' ');
    // Every second is told, the last always; one goes untold only where the machine held the
    // showing thread back over all of it (kept off a processor, or on one by a sanitizer's free):
    // the report after the hold tells where the pictures' clock stands by then.
    auto heldBackOver = [&timed](int second) {
        for (int i = 1; i < timed.reports.size(); ++i) {
            const TimedPlayback::At &a = timed.reports.at(i - 1), &b = timed.reports.at(i);
            if (a.media < second && b.media >= second + 1)
                return (b.waited - a.waited) + (b.ran - a.ran) >= (b.wall - a.wall) / 2;
        }
        return false;
    };
    for (int second = 0; second <= 3; ++second) {
        const QString text = QStringLiteral("00:00:0%1/00:00:03").arg(second);
        QVERIFY2(texts.contains(text) || (second < 3 && heldBackOver(second)), qPrintable(text + ": " + timeline));
    }
    // In step with the pictures shown.
    for (const TimedPlayback::At &r : timed.reports) {
        if (r.media <= 0.5 || r.media >= 2.8)
            continue;
        double shownBefore = -1;
        for (const TimedPlayback::At &p : timed.pictures)
            if (p.wall <= r.wall)
                shownBefore = p.media;
        QVERIFY2(qAbs(r.media - shownBefore) <= 0.3,
                 qPrintable(QStringLiteral("position %1 s, picture %2 s").arg(r.media).arg(shownBefore)));
    }
}

void TestMediaEngine::reportsTellTheTimeFromTheStart_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("firstText");
    QTest::addColumn<QString>("laterText"); // told while the position is still below 1 per mille
    QTest::newRow("2 s clip") << "clip" << "00:00:00/00:00:02" << "";
    QTest::newRow("lesson of 33 min") << "long" << "00:00:00/00:33:20" << "00:00:01/00:33:20";
    // The same engine played the long lesson just before: its first second's text is not kept.
    QTest::newRow("2 s clip after the lesson of 33 min") << "clip after long" << "00:00:00/00:00:02" << "";
}

void TestMediaEngine::reportsTellTheTimeFromTheStart()
{
    QFETCH(QString, which);
    QFETCH(QString, firstText);
    QFETCH(QString, laterText);
    QString file = m_clip;
    const QString longLesson = m_dir.filePath("lesson-2000s.mp4");
    if (which != "clip" && !QFileInfo::exists(longLesson))
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=2:duration=2000", "-c:v", "libx264",
                           "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "20", longLesson}));
    if (which == "long")
        file = longLesson;
    MediaEngine engine;
    Recorder rec(engine);
    if (which == "clip after long") {
        QVERIFY(engine.play(longLesson, false, LessonScramble::DefaultByte));
        QTRY_VERIFY_WITH_TIMEOUT(!rec.positions.isEmpty(), 20000);
        QCOMPARE(rec.positions.last().at(2).toString(), QStringLiteral("00:00:00/00:33:20"));
        engine.stop();
        rec.positions.clear();
    }
    int reportsAtOpen = -1;
    connect(&engine, &MediaEngine::durationChanged, this, [&] { reportsAtOpen = rec.positions.count(); });
    QVERIFY(engine.play(file, false, LessonScramble::DefaultByte));
    // The label has the start and the length as soon as the file is open: the first report
    // follows the length at once.
    QTRY_VERIFY_WITH_TIMEOUT(!rec.positions.isEmpty(), 20000);
    QCOMPARE(reportsAtOpen, 0);
    QCOMPARE(rec.positions.first().at(0).toInt(), 0);
    QCOMPARE(rec.positions.first().at(1).toDouble(), 0.0);
    QCOMPARE(rec.positions.first().at(2).toString(), firstText);
    if (!laterText.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(rec.positions.last().at(2).toString() == laterText, 20000);
        QCOMPARE(rec.positions.last().at(0).toInt(), 0);
    }
    engine.stop();
    QCOMPARE(rec.errors.count(), 0);
}

void TestMediaEngine::soundAfterASeekStartsAtThePlaceSought_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("stored position") << "start";
    QTest::newRow("seek while playing") << "playing";
    QTest::newRow("seek while paused, then play") << "paused";
}

void TestMediaEngine::soundAfterASeekStartsAtThePlaceSought()
{
    QFETCH(QString, how);
    // Key pictures at 0 s and 5 s only; a tone from 5 s to 6.7 s and from 7.2 s to 8 s, silence
    // elsewhere. A seek to 7 s decodes on from the key picture at 5 s: the tone before 7 s is not
    // to be heard, the one after it is.
    const QString lesson = m_dir.filePath("tones-after-key.mp4");
    if (!QFileInfo::exists(lesson)) {
        ClipOptions o;
        o.seconds = 10;
        o.width = 64;
        o.height = 48;
        o.gop = 50;
        o.fixedKeys = true;
        o.sound = "aevalsrc=exprs=0.5*sin(2*PI*440*t)*(between(t\\,5\\,6.7)+between(t\\,7.2\\,8)):s=44100:d=10";
        o.channels = 1;
        const QString clip = lesson + ".clip.mp4";
        QVERIFY(makeClip(clip, o));
        QVERIFY(scrambleInto(clip, lesson));
    }
    QCOMPARE(keyPictureSeconds(lesson), (QList<double>{0.0, 5.0}));
    const QString raw = m_dir.filePath("after-seek-" + how + ".raw");
    const QByteArray oldDriver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(raw));
    qputenv("SDL_DISKAUDIODELAY", "20");
    {
        MediaEngine engine;
        Recorder rec(engine);
        engine.setVolume(SDL_MIX_MAXVOLUME);
        QVERIFY(engine.play(lesson, true, LessonScramble::DefaultByte, how == "start" ? 700 : 0));
        if (how != "start") {
            QTRY_VERIFY_WITH_TIMEOUT(rec.maxSeconds() >= 0.5, 20000);
            if (how == "paused") {
                engine.togglePause();
                const int pauses = rec.pauses.count();
                engine.seekPermille(700);
                QTRY_VERIFY_WITH_TIMEOUT(rec.pauses.count() > pauses, 20000); // its picture shown
                QVERIFY(engine.isPaused());
                engine.togglePause();
            } else {
                engine.seekPermille(700);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
        engine.stop();
        QCOMPARE(rec.errors.count(), 0);
    }
    qputenv("SDL_AUDIODRIVER", oldDriver);
    qunsetenv("SDL_DISKAUDIOFILE");
    qunsetenv("SDL_DISKAUDIODELAY");
    QFile f(raw);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray played = f.readAll();
    QVERIFY2(played.size() > 44100 * 2, qPrintable(QString::number(played.size())));
    // The tone after the place sought (0.8 s), not the 1.7 s of it between the key picture and
    // that place.
    const double loud = loudSeconds(played, 44100, 1);
    QVERIFY2(loud >= 0.6 && loud <= 1.1, qPrintable(QStringLiteral("%1 s of tone heard").arg(loud)));
}

void TestMediaEngine::seekTheDemuxerCannotCarryOutLeavesTheLessonWhereItWas_data()
{
    QTest::addColumn<bool>("newerSeek");
    QTest::newRow("the seek alone") << false;
    // The refusal of a seek that a newer one has replaced says nothing of the newer one.
    QTest::newRow("a newer seek asked meanwhile") << true;
}

void TestMediaEngine::seekTheDemuxerCannotCarryOutLeavesTheLessonWhereItWas()
{
    QFETCH(bool, newerSeek);
    const QString lesson = longLesson(m_dir);
    QVERIFY(!lesson.isEmpty());
    MediaEngine engine;
    // The demuxer cannot seek past 25 s in this lesson.
    engine.setSeekRefusal([](std::int64_t target) { return target > 25 * std::int64_t(AV_TIME_BASE); });
    HeldSeek held(engine, mediaengine::SeekStage::Taken);
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, false, LessonScramble::DefaultByte));
    QTRY_VERIFY_WITH_TIMEOUT(rec.maxSeconds() >= 1.0, 20000);
    if (!newerSeek) {
        const int from = rec.positions.count();
        engine.seekPermille(750); // 30 s: refused
        // The position comes back from the place asked to where the lesson plays on.
        QTRY_VERIFY_WITH_TIMEOUT(rec.positions.count() > from && rec.positions.last().at(1).toDouble() < 10.0
                                     && engine.positionSeconds() < 10.0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(rec.positions.last().at(1).toDouble() >= 3.0, 20000);
        QVERIFY(rec.positions.last().at(1).toDouble() < 10.0);
    } else {
        // The read thread has taken the seek it cannot carry out and stands there while a newer
        // one is asked: it tells the refusal once the newer request is there.
        held.arm();
        engine.seekPermille(750);
        QVERIFY(held.waitReached());
        const int from = rec.positions.count();
        engine.seekPermille(250); // 10 s
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(firstReportPast(rec, from, 10.5) > 0, 20000);
        // From the newer request on, the position is its place until the lesson plays on past it.
        for (int i = from; i < rec.positions.count(); ++i) {
            const double at = rec.positions.at(i).at(1).toDouble();
            QVERIFY2(at >= 10.0 && at < 12.5, qPrintable(QStringLiteral("report %1: %2 s").arg(i - from).arg(at)));
        }
    }
    QCOMPARE(rec.errors.count(), 0);
    engine.stop();
}
