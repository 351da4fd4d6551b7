// CPU time of the media engine playing a 60 s 720p lesson, against ffplay on the same
// unscrambled file, and the engine's CPU use while paused; with --corpus, a corpus of lessons
// of many kinds of sound, scrambled and compared frame by frame with their plain decode.
//
// bench_mediaengine [--seconds N] [--keep DIR] [--paused-only] [--first-picture-only]
//                   [--scrambled-vs-plain] [--rounds N]
// bench_mediaengine --corpus [--keep DIR] [--rounds N] [--no-cpu] [--only NAME,NAME]
// bench_mediaengine --cost [--keep DIR] [--rounds N] [--only NAME,NAME]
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
#include <QFile>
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

// Counts library log messages at error level or worse across the whole program; callers read it
// before and after a run and take the difference. It is atomic because the library can log from
// any thread that calls it, including the engine's own threads.
std::atomic<int> g_libraryErrors{0};
// Installed in main before any library call. Lower levels are more severe, so the first test
// counts panic, fatal and error messages. The second test passes warnings and worse on to the
// default printer and silences everything less severe.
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
    // Opens the file without decoding anything. If it cannot be opened, both counts stay zero.
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toUtf8().constData(), nullptr, nullptr) < 0)
        return;
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
        // Only audio packets with a payload count. Each one is copied, scrambled and descrambled
        // with the default byte. It counts as lost when this round trip does not give back its
        // original bytes.
        if (ic->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && pkt->size > 0) {
            // Works on a copy so that the packet's own buffer stays untouched for the comparison
            // below.
            std::vector<std::uint8_t> bytes(pkt->data, pkt->data + pkt->size);
            LessonScramble::scramble(bytes.data(), int(bytes.size()), LessonScramble::DefaultByte);
            LessonScramble::descramble(bytes.data(), int(bytes.size()), LessonScramble::DefaultByte);
            ++*packets;
            *lost += !std::equal(bytes.begin(), bytes.end(), pkt->data);
        }
        // Each packet is released before av_read_frame fills it again.
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
}

using LessonFrames::frameHash;

// Hashes in decoding order, not keyed by time as in LessonFrames::Frames, so that sameFrames can
// compare them position by position.
struct FrameHashes {
    QList<QByteArray> pictures, sound;
};

// Every frame of the plain file as the library's own decoders give them, in decoding order.
FrameHashes referenceHashes(const QString &file)
{
    FrameHashes out;
    // Opened without the stream's time base, as the engine does not need to match here: the stream
    // is ignored and only the hashes are kept.
    LessonFrames::decodeEachFrame(file, false, [&out](const AVFrame *frame, bool picture, const AVStream *) {
        (picture ? out.pictures : out.sound) << frameHash(frame, picture);
    });
    return out;
}

// Frames at the same place in both lists that are equal.
int sameFrames(const QList<QByteArray> &a, const QList<QByteArray> &b)
{
    int same = 0;
    // Stops at the end of the shorter list. A frame dropped or added early shifts every later one:
    // a=[x,y,z] against b=[y,z] gives 0, not 2.
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        same += a[i] == b[i];
    return same;
}

// Median time from play() to the first decoded picture, in milliseconds, over a few starts.
double firstPictureMs(const QString &file, bool descramble, int rounds, int *errors)
{
    std::vector<double> times;
    // Only the errors logged during this call's rounds are reported. The result is assigned, not
    // added, so a caller's earlier value is replaced.
    const int errorsBefore = g_libraryErrors;
    for (int i = 0; i < rounds; ++i) {
        MediaEngine engine;
        QElapsedTimer t;
        // -1 means no picture yet. The compare-exchange keeps only the first picture's time, even
        // if more frames arrive before the loop below notices.
        std::atomic<qint64> at{-1};
        engine.setFrameObserver([&](const AVFrame *) {
            qint64 none = -1;
            at.compare_exchange_strong(none, t.nsecsElapsed());
        });
        engine.setDrawAreaSize(1280, 720);
        t.start();
        engine.play(file, descramble, LessonScramble::DefaultByte);
        // Pumps events 1 ms at a time for at most 20 s. A round with no picture by then records -1
        // ns as a negative millisecond value, which sorts first.
        while (at < 0 && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        engine.stop();
        times.push_back(at / 1e6);
    }
    *errors = g_libraryErrors - errorsBefore;
    // Median by position after sorting: with 9 rounds it is element 4, with 1 round the only one.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}


// The engine's sound repair counters, copied out after a run.
struct SoundRepair {
    int restored = 0, dropped = 0, rejected = 0;
};

// Plays the file to its end. With hashes, every decoded frame is hashed (not for timed runs).
Run playWithEngine(const QString &file, bool descramble, FrameHashes *hashes = nullptr, SoundRepair *repair = nullptr)
{
    MediaEngine engine;
    // Both observers append to the caller's lists. The hash is computed before taking the lock, so
    // only the append is serialised.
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
    // The run counts as good only if the end is reached and no error was signalled. Either signal
    // stops the loop.
    QObject::connect(&engine, &MediaEngine::endReached, &loop, [&] { ended = true; loop.quit(); });
    QObject::connect(&engine, &MediaEngine::errorOccurred, &loop, [&](const QString &m) {
        fprintf(stderr, "engine error: %s\n", qPrintable(m));
        failed = true;
        loop.quit();
    });
    engine.setDrawAreaSize(1280, 720);
    // RUSAGE_SELF covers every thread of this process, so the figure includes the event loop as
    // well as the engine's threads.
    const double c0 = cpuSeconds(RUSAGE_SELF);
    const Switches s0 = switchesOf(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    engine.play(file, descramble, LessonScramble::DefaultByte);
    // A playback that has not ended after 10 minutes stops the loop with ended still false, so the
    // run is marked as failed.
    QTimer::singleShot(10 * 60 * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    engine.stop();
    Run run{cpuSeconds(RUSAGE_SELF) - c0, t.elapsed() / 1000.0, ended && !failed};
    noteSwitches(&run, s0, RUSAGE_SELF);
    // Read after stop(), so the counters cover the whole playback.
    if (repair) {
        repair->restored = engine.soundPacketsRestored();
        repair->dropped = engine.soundPacketsDropped();
        repair->rejected = engine.soundReadingsRejected();
    }
    return run;
}

// Plays 3 s, pauses, then measures CPU over pauseSeconds. The result is in percent of one core:
// 0.05 s used over 10 s gives 0.5.
double pausedCpuPercent(const QString &file, int pauseSeconds)
{
    MediaEngine engine;
    engine.play(file, true, LessonScramble::DefaultByte);
    waitMs(3000);
    engine.togglePause();
    // The pause is not measured at once, because the queues are still settling.
    waitMs(500); // let the queues settle
    const double c0 = cpuSeconds(RUSAGE_SELF);
    waitMs(pauseSeconds * 1000);
    const double used = cpuSeconds(RUSAGE_SELF) - c0;
    engine.stop();
    return 100.0 * used / pauseSeconds;
}
// The scrambling tool's remuxer (scrambled, with its preview, its read-back and its rename)
// against ffmpeg copying the same streams into a file, on a lesson of about 100 MB; runs
// alternated.
int toolAgainstCopy(const QString &dir, int rounds)
{
    // The large lesson is made only when missing, so with --keep it is reused by later runs.
    const QString big = dir + "/lesson-100mb.mp4";
    if (!QFileInfo::exists(big)) {
        fprintf(stderr, "making a 160 s 1280x720 lesson at 5 Mbit/s...\n");
        QProcess ff;
        ff.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                            "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=160",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=160",
                            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50",
                            "-b:v", "5000k", "-minrate", "5000k", "-maxrate", "5000k", "-bufsize", "2500k",
                            "-c:a", "aac", "-b:a", "128k", big});
        if (!ff.waitForFinished(60 * 60 * 1000) || ff.exitCode() != 0) {
            fprintf(stderr, "ffmpeg failed\n");
            return 1;
        }
    }
    printf("lesson: %s, %.1f MB; load average %s\n", qPrintable(QFileInfo(big).fileName()),
           QFileInfo(big).size() / 1e6, qPrintable(loadAverage()));
    double copyCpu = 0, toolCpu = 0;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        const QString copied = dir + "/copy-out.mp4", written = dir + "/tool-out.mp4";
        QProcess ff;
        // RUSAGE_CHILDREN only includes children that have ended and been waited for. That is why
        // it is read after waitForFinished.
        const double c0 = cpuSeconds(RUSAGE_CHILDREN);
        QElapsedTimer t;
        t.start();
        ff.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", big, "-map", "0:v:0",
                            "-map", "0:a:0", "-c", "copy", copied});
        const bool copiedOk = ff.waitForFinished(30 * 60 * 1000) && ff.exitCode() == 0;
        const Run copy{cpuSeconds(RUSAGE_CHILDREN) - c0, t.elapsed() / 1000.0, copiedOk};

        // The tool runs inside this process, so its CPU is taken from RUSAGE_SELF rather than from
        // the children's figure.
        QFFmpeg remuxer(LessonScramble::DefaultByte);
        std::atomic<int> previews{0};
        RemuxOutcome outcome;
        // Direct connections run the handlers in whichever thread emits, which is why the preview
        // counter is atomic.
        QObject::connect(&remuxer, &QFFmpeg::getImage, &remuxer, [&previews] { ++previews; }, Qt::DirectConnection);
        QObject::connect(&remuxer, &QFFmpeg::runFinished, &remuxer, [&outcome](const RemuxOutcome &o) { outcome = o; },
                         Qt::DirectConnection);
        const double s0 = cpuSeconds(RUSAGE_SELF);
        t.restart();
        remuxer.setInputFileName(big);
        remuxer.setOutput(written, true);
        // startRun is reached only when openInput returns 0. waitForRun then blocks until the run
        // has finished.
        const bool opened = remuxer.openInput() == 0 && remuxer.startRun();
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
        // A tool run is good only if the input opened and the outcome reports the file as written.
        const Run tool{cpuSeconds(RUSAGE_SELF) - s0, t.elapsed() / 1000.0, opened && outcome.written};
        printf("round %d (load %s): ffmpeg -c copy cpu %.2f s wall %.2f s%s; tool cpu %.2f s wall %.2f s, %d pictures "
               "previewed%s\n", r + 1, qPrintable(loadAverage()), copy.cpu, copy.wall, copy.ok ? "" : " (FAILED)",
               tool.cpu, tool.wall, previews.load(), tool.ok ? "" : qPrintable(" (FAILED: " + outcome.failure + ")"));
        fflush(stdout);
        copyCpu += copy.cpu;
        toolCpu += tool.cpu;
        ok = ok && copy.ok && tool.ok;
        // Both outputs are deleted, so each round writes its files afresh.
        QFile::remove(copied);
        QFile::remove(written);
    }
    // The ratio uses the CPU summed over all rounds on each side.
    printf("ratio tool / copy over %d round(s): %.2f (goal at most 2)\n", rounds, toolCpu / copyCpu);
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    // Set before the application and the engine start, so the offscreen platform and SDL's dummy
    // drivers are the ones chosen.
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
    // Installed before any library work, so every decoder error in every mode is counted.
    av_log_set_callback(countingLog);
    const QStringList args = app.arguments();
    // A flag is read only when a value follows it; a flag at the very end is ignored. rounds is
    // kept at 1 or more, while seconds is taken as given.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == "--keep")
            keep = args[i + 1];
        else if (args[i] == "--rounds")
            rounds = qMax(1, args[i + 1].toInt());
    }
    QTemporaryDir tmp;
    // The temporary folder and everything in it are removed on exit. With --keep, files stay and
    // later runs reuse them.
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    if (app.arguments().contains("--corpus")) {
        QStringList only;
        const int at = args.indexOf("--only");
        if (at >= 0 && at + 1 < args.size())
            only = args[at + 1].split(',', Qt::SkipEmptyParts);
        // The corpus runs one round unless --rounds is given, while the other modes default to 2.
        const bool roundsGiven = args.contains("--rounds");
        return LessonCorpus::run(dir, roundsGiven ? rounds : 1, args.contains("--no-cpu"), only);
    }
    if (app.arguments().contains("--cost")) {
        QStringList only;
        const int at = args.indexOf("--only");
        if (at >= 0 && at + 1 < args.size())
            only = args[at + 1].split(',', Qt::SkipEmptyParts);
        return LessonCorpus::cost(dir, rounds, only);
    }
    if (app.arguments().contains("--tool"))
        return toolAgainstCopy(dir, rounds);
    const QString plain = dir + "/lesson-plain.mp4";
    const QString scrambled = dir + "/lesson.mp4";

    // The plain lesson is reused if it exists, whatever --seconds says.
    if (!QFileInfo::exists(plain) && !makeLesson(plain, seconds)) {
        fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    // The scrambled lesson is made from the plain one by the remuxer. The time printed covers the
    // run, not the opening of the input.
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
        // Untimed, because hashing every frame costs CPU. The repair counters come from this same
        // playback.
        const Run checked = playWithEngine(scrambled, true, &played, &repair);
        int packets = 0, lost = 0;
        // Counted on the plain file, packet by packet, using the same round trip as the engine's
        // reading.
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
        // Plain and scrambled runs alternate within each round, so both see the same machine load.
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
    if (args.contains("--play-only")) {
        // One playback of the scrambled lesson alone (to look at with a profiler): in real time,
        // or, with --flat-out, as fast as the engine decodes (the sound into /dev/null through
        // SDL's disk driver, without waiting).
        if (args.contains("--flat-out")) {
            // Set before playWithEngine builds the engine, so SDL opens the disk driver. With a
            // zero delay it writes the sound to /dev/null without pacing.
            qputenv("SDL_AUDIODRIVER", "disk");
            qputenv("SDL_DISKAUDIOFILE", "/dev/null");
            qputenv("SDL_DISKAUDIODELAY", "0");
        }
        const Run run = playWithEngine(scrambled, true);
        printf("engine, scrambled lesson: cpu %.2f s (sys %.2f s) wall %.2f s, switches %ld waited, %ld forced (load %s)%s\n",
               run.cpu, run.sys, run.wall, run.voluntary, run.forced, qPrintable(loadAverage()), run.ok ? "" : " (FAILED)");
        return run.ok ? 0 : 1;
    }
    if (pausedOnly) {
        printf("engine while paused: %.2f %% of one core\n", pausedCpuPercent(scrambled, 10));
        return 0;
    }
    // Opening: time to the first picture, plain file and scrambled lesson, alternately warmed.
    {
        int plainErrors = 0, scrambledErrors = 0, packets = 0, lost = 0;
        // A warm-up start whose time is thrown away. Its error count is replaced by the next
        // call's, because errors are assigned, not added.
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
    printf("lesson: %d s, 1280x720, 25 fps, H.264 1.5 Mbit/s + AAC 44.1 kHz; load average %s\n", seconds,
           qPrintable(loadAverage()));
    // ffplay plays once, before the rounds. Its CPU comes from the child process.
    const Run ffplay = playWithFfplay(plain);
    printf("ffplay, plain file:          cpu %6.2f s  wall %6.2f s  %s\n", ffplay.cpu, ffplay.wall, ffplay.ok ? "" : "(FAILED)");
    fflush(stdout);
    // The floor and the engine, alternated round by round so that both see the same machine.
    double floorCpu = 0, plainCpu = 0, scrambledCpu = 0;
    int plainPlayErrors = 0, scrambledPlayErrors = 0;
    bool ok = ffplay.ok;
    for (int r = 0; r < rounds; ++r) {
        const Run floor = decodeAndConvertFloor(plain, 1280, 720);
        // The counter is read after the floor run, so the floor's errors are never counted. The
        // two differences below split the errors between the plain and the scrambled playback.
        const int errorsBeforePlay = g_libraryErrors;
        const Run engine = playWithEngine(plain, false);
        const int errorsBeforeScrambled = g_libraryErrors;
        const Run engineScrambled = playWithEngine(scrambled, true);
        scrambledPlayErrors += g_libraryErrors - errorsBeforeScrambled;
        plainPlayErrors += errorsBeforeScrambled - errorsBeforePlay;
        printf("round %d (load %s):\n", r + 1, qPrintable(loadAverage()));
        const auto line = [](const char *what, const Run &run) {
            printf("  %-26s cpu %6.2f s (sys %5.2f s)  wall %6.2f s  switches %ld waited, %ld forced  %s\n", what,
                   run.cpu, run.sys, run.wall, run.voluntary, run.forced, run.ok ? "" : "(FAILED)");
        };
        line("floor, decode + convert:", floor);
        line("engine, plain file:", engine);
        line("engine, scrambled lesson:", engineScrambled);
        fflush(stdout);
        floorCpu += floor.cpu;
        plainCpu += engine.cpu;
        scrambledCpu += engineScrambled.cpu;
        ok = ok && floor.ok && engine.ok && engineScrambled.ok;
    }
    // Measured once, after all the rounds.
    const double paused = pausedCpuPercent(scrambled, 10);
    printf("ratio engine / floor over %d round(s): scrambled lesson %.2f, plain file %.2f (goal at most 1.2)\n", rounds,
           scrambledCpu / floorCpu, plainCpu / floorCpu);
    if (ffplay.cpu > 0)
        printf("ratio engine / ffplay (plain, mean of the rounds): %.2f\n", plainCpu / rounds / ffplay.cpu);
    printf("engine while paused: %.2f %% of one core\n", paused);
    printf("decoder errors while playing: plain file %d, scrambled lesson %d; load average at the end %s\n",
           plainPlayErrors, scrambledPlayErrors, qPrintable(loadAverage()));
    return ok ? 0 : 1;
}
