// CPU time of the media engine playing a 60 s 720p lesson, against ffplay on the same
// unscrambled file, and the engine's CPU use while paused; with --corpus, a corpus of lessons
// of many kinds of sound, scrambled and compared frame by frame with their plain decode.
//
// bench_mediaengine [--seconds N] [--keep DIR] [--paused-only] [--first-picture-only]
//                   [--scrambled-vs-plain] [--rounds N]
// bench_mediaengine --corpus [--keep DIR] [--rounds N] [--no-cpu] [--only NAME,NAME]
// Both players run headless (SDL dummy video and audio drivers) in real time; the CPU time is
// user + system time of all threads (getrusage), for ffplay of the child process.
#include "LessonCorpus.h"
#include "LessonFrames.h"
#include "video/playback/LessonScramble.h"
#include "video/engine/MediaEngine.h"
#include "video/engine/QFFmpeg.h"
#include "MediaBench.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {
using namespace MediaBench;

std::atomic<int> g_libraryErrors{0};
void countingLog(void *avcl, int level, const char *fmt, va_list args)
{
    if (level <= AV_LOG_ERROR)
        ++g_libraryErrors;
    if (level <= AV_LOG_WARNING)
        av_log_default_callback(avcl, level, fmt, args);
}

// Audio packets of the file, and those whose start the scrambled form cannot carry.
void countLostAudioPackets(const QString &file, int *packets, int *lost)
{
    *packets = *lost = 0;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toUtf8().constData(), nullptr, nullptr) < 0)
        return;
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
        if (ic->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && pkt->size > 0) {
            std::vector<std::uint8_t> bytes(pkt->data, pkt->data + pkt->size);
            LessonScramble::scramble(bytes.data(), int(bytes.size()), LessonScramble::DefaultByte);
            LessonScramble::descramble(bytes.data(), int(bytes.size()), LessonScramble::DefaultByte);
            ++*packets;
            *lost += !std::equal(bytes.begin(), bytes.end(), pkt->data);
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
}

using LessonFrames::frameHash;

struct FrameHashes {
    QList<QByteArray> pictures, sound;
};

// Every frame of the plain file as the library's own decoders give them, in decoding order.
FrameHashes referenceHashes(const QString &file)
{
    FrameHashes out;
    LessonFrames::decodeEachFrame(file, false, [&out](const AVFrame *frame, bool picture, const AVStream *) {
        (picture ? out.pictures : out.sound) << frameHash(frame, picture);
    });
    return out;
}

// Frames at the same place in both lists that are equal.
int sameFrames(const QList<QByteArray> &a, const QList<QByteArray> &b)
{
    int same = 0;
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        same += a[i] == b[i];
    return same;
}

// Median time from play() to the first decoded picture, in milliseconds, over a few starts.
double firstPictureMs(const QString &file, bool descramble, int rounds, int *errors)
{
    std::vector<double> times;
    const int errorsBefore = g_libraryErrors;
    for (int i = 0; i < rounds; ++i) {
        MediaEngine engine;
        QElapsedTimer t;
        std::atomic<qint64> at{-1};
        engine.setFrameObserver([&](const AVFrame *) {
            qint64 none = -1;
            at.compare_exchange_strong(none, t.nsecsElapsed());
        });
        engine.setDrawAreaSize(1280, 720);
        t.start();
        engine.play(file, descramble, LessonScramble::DefaultByte);
        while (at < 0 && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        engine.stop();
        times.push_back(at / 1e6);
    }
    *errors = g_libraryErrors - errorsBefore;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}


struct SoundRepair {
    int restored = 0, dropped = 0, rejected = 0;
};

// Plays the file to its end. With hashes, every decoded frame is hashed (not for timed runs).
Run playWithEngine(const QString &file, bool descramble, FrameHashes *hashes = nullptr, SoundRepair *repair = nullptr)
{
    MediaEngine engine;
    std::mutex hashLock;
    if (hashes) {
        engine.setFrameObserver([&](const AVFrame *f) {
            const QByteArray h = frameHash(f, true);
            std::lock_guard<std::mutex> lock(hashLock);
            hashes->pictures << h;
        });
        engine.setAudioFrameObserver([&](const AVFrame *f) {
            const QByteArray h = frameHash(f, false);
            std::lock_guard<std::mutex> lock(hashLock);
            hashes->sound << h;
        });
    }
    QEventLoop loop;
    bool ended = false, failed = false;
    QObject::connect(&engine, &MediaEngine::endReached, &loop, [&] { ended = true; loop.quit(); });
    QObject::connect(&engine, &MediaEngine::errorOccurred, &loop, [&](const QString &m) {
        fprintf(stderr, "engine error: %s\n", qPrintable(m));
        failed = true;
        loop.quit();
    });
    engine.setDrawAreaSize(1280, 720);
    const double c0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    engine.play(file, descramble, LessonScramble::DefaultByte);
    QTimer::singleShot(10 * 60 * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    engine.stop();
    if (repair) {
        repair->restored = engine.soundPacketsRestored();
        repair->dropped = engine.soundPacketsDropped();
        repair->rejected = engine.soundReadingsRejected();
    }
    return {cpuSeconds(RUSAGE_SELF) - c0, t.elapsed() / 1000.0, ended && !failed};
}

double pausedCpuPercent(const QString &file, int pauseSeconds)
{
    MediaEngine engine;
    engine.play(file, true, LessonScramble::DefaultByte);
    waitMs(3000);
    engine.togglePause();
    waitMs(500); // let the queues settle
    const double c0 = cpuSeconds(RUSAGE_SELF);
    waitMs(pauseSeconds * 1000);
    const double used = cpuSeconds(RUSAGE_SELF) - c0;
    engine.stop();
    return 100.0 * used / pauseSeconds;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QGuiApplication app(argc, argv);
    int seconds = 60;
    QString keep;
    const bool pausedOnly = app.arguments().contains("--paused-only");
    const bool firstPictureOnly = app.arguments().contains("--first-picture-only");
    const bool scrambledVsPlain = app.arguments().contains("--scrambled-vs-plain");
    int rounds = 2;
    av_log_set_callback(countingLog);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == "--keep")
            keep = args[i + 1];
        else if (args[i] == "--rounds")
            rounds = qMax(1, args[i + 1].toInt());
    }
    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    if (app.arguments().contains("--corpus")) {
        QStringList only;
        const int at = args.indexOf("--only");
        if (at >= 0 && at + 1 < args.size())
            only = args[at + 1].split(',', Qt::SkipEmptyParts);
        const bool roundsGiven = args.contains("--rounds");
        return LessonCorpus::run(dir, roundsGiven ? rounds : 1, args.contains("--no-cpu"), only);
    }
    const QString plain = dir + "/lesson-plain.mp4";
    const QString scrambled = dir + "/lesson.mp4";

    if (!QFileInfo::exists(plain) && !makeLesson(plain, seconds)) {
        fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    if (!QFileInfo::exists(scrambled)) {
        QFFmpeg remuxer(LessonScramble::DefaultByte);
        remuxer.setInputFileName(plain);
        remuxer.setOutput(scrambled, true);
        if (remuxer.openInput() != 0)
            return 1;
        QElapsedTimer t;
        t.start();
        remuxer.startRun();
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
        printf("remux with preview of the lesson: %.2f s wall\n", t.elapsed() / 1000.0);
    }

    if (scrambledVsPlain) {
        // Every frame of the scrambled lesson against the library's decode of the plain file
        // (an untimed run: hashing costs CPU), then the CPU of plain and scrambled playback,
        // runs alternated so that both see the same machine.
        const FrameHashes reference = referenceHashes(plain);
        FrameHashes played;
        SoundRepair repair;
        const Run checked = playWithEngine(scrambled, true, &played, &repair);
        int packets = 0, lost = 0;
        countLostAudioPackets(plain, &packets, &lost);
        printf("lesson: %d s; audio packets the plain reading rule gets wrong: %d of %d\n", seconds, lost, packets);
        printf("pictures: %d of %d identical (engine decoded %d)\n", sameFrames(reference.pictures, played.pictures),
               int(reference.pictures.size()), int(played.pictures.size()));
        printf("sound frames: %d of %d identical (engine decoded %d); packets restored by another reading %d, dropped %d; "
               "readings rejected while choosing %d%s\n",
               sameFrames(reference.sound, played.sound), int(reference.sound.size()), int(played.sound.size()),
               repair.restored, repair.dropped, repair.rejected, checked.ok ? "" : " (FAILED)");
        double plainCpu = 0, scrambledCpu = 0;
        bool ok = checked.ok;
        for (int r = 0; r < rounds; ++r) {
            const Run a = playWithEngine(plain, false);
            const Run b = playWithEngine(scrambled, true);
            printf("round %d: plain cpu %.2f s wall %.2f s, scrambled cpu %.2f s wall %.2f s\n", r + 1, a.cpu, a.wall,
                   b.cpu, b.wall);
            plainCpu += a.cpu;
            scrambledCpu += b.cpu;
            ok = ok && a.ok && b.ok;
        }
        printf("ratio scrambled / plain CPU over %d rounds: %.3f (target at most 1.05)\n", rounds, scrambledCpu / plainCpu);
        return ok ? 0 : 1;
    }
    if (pausedOnly) {
        printf("engine while paused: %.2f %% of one core\n", pausedCpuPercent(scrambled, 10));
        return 0;
    }
    // Opening: time to the first picture, plain file and scrambled lesson, alternately warmed.
    {
        int plainErrors = 0, scrambledErrors = 0, packets = 0, lost = 0;
        firstPictureMs(plain, false, 1, &plainErrors);
        const double plainMs = firstPictureMs(plain, false, 9, &plainErrors);
        const double scrambledMs = firstPictureMs(scrambled, true, 9, &scrambledErrors);
        countLostAudioPackets(plain, &packets, &lost);
        printf("first picture, plain file:       %.1f ms (median of 9), %d decoder errors\n", plainMs, plainErrors);
        printf("first picture, scrambled lesson: %.1f ms (median of 9), %d decoder errors\n", scrambledMs, scrambledErrors);
        printf("ratio scrambled / plain: %.2f (target 1.1)\n", scrambledMs / plainMs);
        printf("audio packets the scrambled form cannot carry: %d of %d\n", lost, packets);
    }
    if (firstPictureOnly)
        return 0;
    const int errorsBeforePlay = g_libraryErrors;
    const Run ffplay = playWithFfplay(plain);
    const Run engine = playWithEngine(plain, false);
    const int errorsBeforeScrambled = g_libraryErrors;
    const Run engineScrambled = playWithEngine(scrambled, true);
    const int scrambledPlayErrors = g_libraryErrors - errorsBeforeScrambled;
    const int plainPlayErrors = errorsBeforeScrambled - errorsBeforePlay;
    const double paused = pausedCpuPercent(scrambled, 10);

    printf("lesson: %d s, 1280x720, 25 fps, H.264 1.5 Mbit/s + AAC 44.1 kHz\n", seconds);
    printf("ffplay, plain file:          cpu %.2f s  wall %.2f s  %s\n", ffplay.cpu, ffplay.wall, ffplay.ok ? "" : "(FAILED)");
    printf("engine, plain file:          cpu %.2f s  wall %.2f s  %s\n", engine.cpu, engine.wall, engine.ok ? "" : "(FAILED)");
    printf("engine, scrambled lesson:    cpu %.2f s  wall %.2f s  %s\n", engineScrambled.cpu, engineScrambled.wall,
           engineScrambled.ok ? "" : "(FAILED)");
    if (ffplay.cpu > 0)
        printf("ratio engine / ffplay (plain): %.2f\n", engine.cpu / ffplay.cpu);
    printf("engine while paused: %.2f %% of one core\n", paused);
    printf("decoder errors while playing: plain file %d, scrambled lesson %d\n", plainPlayErrors, scrambledPlayErrors);
    return ffplay.ok && engine.ok && engineScrambled.ok ? 0 : 1;
}
