// CPU time of the player window (VideoWidget with its control bar and the media engine)
// playing a 720p lesson, against ffplay on the same unscrambled file, and while paused.
//
// bench_videoplayer [--seconds N] [--keep DIR]
// Both players run headless (Qt offscreen, SDL dummy video and audio drivers) in real time;
// CPU time is user + system time of all threads (getrusage), for ffplay of the child process.
#include "video/ConfigVideo.h"
#include "video/MediaModule.h"
#include "video/VideoWidget.h"
#include "video/playback/LessonScramble.h"
#include "video/playback/MediaPlayback.h"
#include "video/engine/QFFmpeg.h"
#include "MediaBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {
using namespace MediaBench;

// The player window as the lesson list opens it.
VideoWidget *openPlayer(const QString &file)
{
    auto *player = new VideoWidget;
    player->setVideoName(file);
    player->resize(1280 + 22, 720 + 22 + 35 + 56);
    player->show();
    player->initSdlWindow();
    player->initConfigVideo(0);
    // The drawing area at the picture's own size, as ffplay draws it (no scaling on either side).
    QWidget *area = player->findChild<QWidget *>("widget_draw");
    for (int i = 0; i < 3 && area->size() != QSize(1280, 720); ++i) {
        player->resize(player->size() + QSize(1280, 720) - area->size());
        QCoreApplication::processEvents();
    }
    if (area->size() != QSize(1280, 720))
        fprintf(stderr, "drawing area %dx%d\n", area->width(), area->height());
    return player;
}

Run playWithPlayer(const QString &file)
{
    QEventLoop loop;
    bool ended = false;
    const double c0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    QPointer<VideoWidget> player = openPlayer(file);
    if (!player->engine()) {
        fprintf(stderr, "player error: %s\n", qPrintable(player->engineError()));
        player->close();
        return Run{0, 0, false};
    }
    QObject::connect(player->engine(), &MediaPlayback::endReached, &loop, [&] { ended = true; loop.quit(); });
    QObject::connect(player->engine(), &MediaPlayback::errorOccurred, &loop, [&](const QString &m) {
        fprintf(stderr, "player error: %s\n", qPrintable(m));
        loop.quit();
    });
    QTimer::singleShot(10 * 60 * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const Run run{cpuSeconds(RUSAGE_SELF) - c0, t.elapsed() / 1000.0, ended};
    player->close();
    waitMs(100);
    return run;
}

double pausedCpuPercent(const QString &file, int pauseSeconds)
{
    QPointer<VideoWidget> player = openPlayer(file);
    waitMs(3000);
    player->controlBar()->togglePlay();
    waitMs(500); // let the queues settle
    const double c0 = cpuSeconds(RUSAGE_SELF);
    waitMs(pauseSeconds * 1000);
    const double used = cpuSeconds(RUSAGE_SELF) - c0;
    player->close();
    waitMs(100);
    return 100.0 * used / pauseSeconds;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_VIDEODRIVER", "dummy");
    qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The player loads the engine module as the program does, from the build's program folder.
    MediaModule::setFolder(QStringLiteral(SD_APP_DIR));
    int seconds = 60;
    QString keep;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == "--keep")
            keep = args[i + 1];
    }
    QTemporaryDir tmp;
    const QString dir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(dir);
    // The program folder: Config.ini (volume) lives in the current directory.
    QDir::setCurrent(tmp.path());
    const QString plain = dir + "/lesson-plain.mp4";
    const QString scrambled = dir + "/lesson.mp4";
    if (!QFileInfo::exists(plain) && !MediaBench::makeLesson(plain, seconds)) {
        fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    if (!QFileInfo::exists(scrambled)) {
        QFFmpeg remuxer(LessonScramble::scrambleByteSetting());
        remuxer.setInputFileName(plain);
        remuxer.setOutput(scrambled, true);
        if (remuxer.openInput() != 0)
            return 1;
        remuxer.startRun();
        remuxer.waitForRun();
        remuxer.closeFFmpeg();
    }

    const Run ffplay = playWithFfplay(plain);
    const Run player = playWithPlayer(scrambled);
    const double paused = pausedCpuPercent(scrambled, 10);

    printf("lesson: %d s, 1280x720, 25 fps, H.264 1.5 Mbit/s + AAC 44.1 kHz\n", seconds);
    printf("ffplay, plain file:               cpu %.2f s  wall %.2f s  %s\n", ffplay.cpu, ffplay.wall, ffplay.ok ? "" : "(FAILED)");
    printf("player window, scrambled lesson:  cpu %.2f s  wall %.2f s  %s\n", player.cpu, player.wall, player.ok ? "" : "(FAILED)");
    if (ffplay.cpu > 0)
        printf("ratio player window / ffplay: %.2f\n", player.cpu / ffplay.cpu);
    printf("player window while paused: %.2f %% of one core\n", paused);
    return ffplay.ok && player.ok ? 0 : 1;
}
