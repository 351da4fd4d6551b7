// CPU time of the media engine playing a 60 s 720p lesson, against ffplay on the same
// unscrambled file, and the engine's CPU use while paused.
//
// bench_mediaengine [--seconds N] [--keep DIR] [--paused-only] [--first-picture-only]
// Both players run headless (SDL dummy video and audio drivers) in real time; the CPU time is
// user + system time of all threads (getrusage), for ffplay of the child process.
#include "video/engine/LessonScramble.h"
#include "video/engine/MediaEngine.h"
#include "video/engine/QFFmpeg.h"
#include "MediaBench.h"

#include <QCoreApplication>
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
#include <sys/resource.h>
#include <vector>

extern "C" {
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


Run playWithEngine(const QString &file, bool descramble)
{
    MediaEngine engine;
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
    av_log_set_callback(countingLog);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == "--keep")
            keep = args[i + 1];
    }
    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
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
        remuxer.start();
        remuxer.wait();
        remuxer.closeFFmpeg();
        printf("remux with preview of the lesson: %.2f s wall\n", t.elapsed() / 1000.0);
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
