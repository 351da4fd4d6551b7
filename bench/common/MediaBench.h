#pragma once
// Shared pieces of the media benchmarks: CPU time, waiting in an event loop, ffplay on a file
// as the reference player, and the 720p test lesson made with ffmpeg.
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace MediaBench {

// User + system CPU seconds of RUSAGE_SELF or RUSAGE_CHILDREN.
inline double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// System CPU seconds, context switches (voluntary: a thread waits to be woken; forced: taken off
// a core) and page faults served without a disk read (memory touched for the first time) of
// RUSAGE_SELF or RUSAGE_CHILDREN.
struct Switches {
    double sys = 0;
    long voluntary = 0, forced = 0;
    long pageFaults = 0;
};
inline Switches switchesOf(int who)
{
    rusage u{};
    getrusage(who, &u);
    return {u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6, u.ru_nvcsw, u.ru_nivcsw, u.ru_minflt};
}

inline void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run {
    double cpu = 0;
    double wall = 0;
    bool ok = false;
    // Of cpu, the system's part; the context switches and the page faults of the run.
    double sys = 0;
    long voluntary = 0, forced = 0;
    long pageFaults = 0;
};

// Fills in the system time and context switches of a run since `before`.
inline void noteSwitches(Run *run, const Switches &before, int who)
{
    const Switches after = switchesOf(who);
    run->sys = after.sys - before.sys;
    run->voluntary = after.voluntary - before.voluntary;
    run->forced = after.forced - before.forced;
    run->pageFaults = after.pageFaults - before.pageFaults;
}

// ffplay playing the file to its end, headless (SDL dummy drivers), as a child process.
inline Run playWithFfplay(const QString &file)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_VIDEODRIVER", "dummy");
    env.insert("SDL_AUDIODRIVER", "dummy");
    p.setProcessEnvironment(env);
    const double c0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    p.start("ffplay", {"-hide_banner", "-loglevel", "error", "-autoexit", "-x", "1280", "-y", "720", file});
    const bool finished = p.waitForFinished(10 * 60 * 1000);
    return {cpuSeconds(RUSAGE_CHILDREN) - c0, t.elapsed() / 1000.0, finished && p.exitCode() == 0};
}

// The floor of a player: what it must do for every picture and sound frame, and no more.
// ffmpeg decodes the file (one thread per decoder, as the engine decodes), converts every
// picture to the window's pixel format at the size the window shows it (the engine's drawing
// surface: 32 bits, blue, green, red and a byte unused, "bgr0"), and decodes and converts the
// sound, writing nothing; as a child process, its CPU time.
inline Run decodeAndConvertFloor(const QString &file, int width, int height)
{
    QProcess p;
    const double c0 = cpuSeconds(RUSAGE_CHILDREN);
    const Switches s0 = switchesOf(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-threads", "1", "-filter_threads", "1",
                       "-i", file, "-vf", QStringLiteral("scale=%1:%2,format=bgr0").arg(width).arg(height),
                       "-f", "null", "-"});
    const bool finished = p.waitForFinished(30 * 60 * 1000);
    Run run{cpuSeconds(RUSAGE_CHILDREN) - c0, t.elapsed() / 1000.0, finished && p.exitCode() == 0};
    noteSwitches(&run, s0, RUSAGE_CHILDREN);
    return run;
}

// The machine's load average over the last minute, as /proc/loadavg tells it.
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 0) : QStringLiteral("?");
}

// A lesson of the given length: 1280x720 at 25 fps, H.264 at 1.5 Mbit/s (-g 50), AAC at
// 96 kbit/s, 44.1 kHz. False when ffmpeg fails.
inline bool makeLesson(const QString &path, int seconds)
{
    fprintf(stderr, "making a %d s 1280x720 H.264 + AAC lesson...\n", seconds);
    QProcess ff;
    ff.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                        "-f", "lavfi", "-i", QString("testsrc2=size=1280x720:rate=25:duration=%1").arg(seconds),
                        "-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                        "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "50", "-b:v", "1500k",
                        "-c:a", "aac", "-b:a", "96k", path});
    return ff.waitForFinished(30 * 60 * 1000) && ff.exitCode() == 0;
}

} // namespace MediaBench
