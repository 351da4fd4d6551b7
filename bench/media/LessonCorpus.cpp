/*
 * Builds a corpus of synthetic lessons with ffmpeg, turns each into a plain and a scrambled copy
 * with the scrambling tool's remuxer, plays them through MediaEngine, and prints how the engine's
 * decoded frames and CPU time compare with a reference. The flow is lessons() or costLessons(),
 * then chosenOf, then makeLessons (makeSource and remux), then play, then the LessonFrames
 * comparison or MediaBench measurements, then a printed table. The steps share one naming scheme
 * in dir: "name-source.ext", "name-plain.ext" and "name.ext" (scrambled). makeLessons must succeed
 * before any play, because play only reads those files. play changes process-wide SDL environment
 * variables while it hashes frames, and puts them back afterwards.
 */
#include "LessonCorpus.h"
#include "LessonFrames.h"
#include "MediaBench.h"
#include "MediaFixtures.h"
#include "video/engine/MediaEngine.h"
#include "video/engine/QFFmpeg.h"
#include "video/playback/LessonScramble.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <mutex>

namespace LessonCorpus {

namespace {

// Spoken by flite inside text='...' in speech(). An apostrophe here would close that quoted value.
// It is read with fromLatin1, so it must stay Latin-1.
const char *const LessonText =
    "Today we study the meridians and the acupuncture points of the hand. The lung meridian begins "
    "in the middle burner. Please repeat after me, and take notes of every point. Next, we look at "
    "the large intestine meridian, which starts at the tip of the index finger.";

// aloop with loop=-1 repeats the spoken text without end, so the lesson's length comes only from
// the -t in makeSource. The after argument is appended verbatim: it must begin with "," to extend
// the chain or "[a];" to label it and start another. For example, speech("slt", 22050) ends in
// "aresample=22050".
QString speech(const QString &voice, int rate, const QString &after = QString())
{
    return QStringLiteral("flite=text='%1':voice=%2,aloop=loop=-1:size=2e9,aresample=%3%4")
        .arg(QString::fromLatin1(LessonText), voice).arg(rate).arg(after);
}

// Runs ffmpeg with quiet logging. -nostdin keeps it from reading the terminal, and -y lets it
// overwrite existing outputs. Returns false, after printing ffmpeg's error output, on a nonzero
// exit or when it has not finished within 30 minutes.
bool runFfmpeg(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + args);
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitCode() != 0) {
        fprintf(stderr, "ffmpeg failed: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The lesson's source: its pictures (by default 640x360 at 25 fps, H.264, 500 kbit/s) and its
// sound, and a subtitle track where the lesson has one.
bool makeSource(const Lesson &l, const QString &path)
{
    // Used both as the output's -t and as the default picture's duration.
    const QString seconds = QString::number(l.seconds);
    // ffmpeg's muxer of the container (".m4v" files are its "ipod" kind, ".mkv" "matroska").
    const QString muxer = l.container == "m4v" ? QStringLiteral("ipod")
        : l.container == "mkv"                 ? QStringLiteral("matroska")
                                               : l.container;
    // A custom picture graph may have no duration of its own; the -t below still bounds it.
    const QString picture = l.picture.isEmpty()
        ? QStringLiteral("testsrc2=size=640x360:rate=25:duration=%1").arg(seconds) : l.picture;
    // Input order fixes the stream indices that -map uses below: 0 is the picture, 1 the sound,
    // and 2 the subtitle file.
    QStringList args{"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", l.graph};
    // The .srt is written beside the output and stays there after the source is made.
    const QString subtitles = path + ".srt";
    if (l.subtitles) {
        QFile srt(subtitles);
        if (!srt.open(QIODevice::WriteOnly))
            return false;
        // One cue every 3 s while its start is before the end, each shown from .200 to .800 two
        // seconds later. With 30 s this gives cues 1 to 10. Cue 5 (i=4) runs 00:00:12,200 -->
        // 00:00:14,800, and i=25 runs 00:01:15,200 --> 00:01:17,800. Hours are fixed at 00, so
        // this format only covers lessons under an hour.
        for (int i = 0; i * 3 < l.seconds; ++i)
            srt.write(QStringLiteral("%1\n00:%2:%3,200 --> 00:%4:%5,800\n第%1句：经络与腧穴\n\n")
                          .arg(i + 1)
                          .arg(i * 3 / 60, 2, 10, QLatin1Char('0')).arg(i * 3 % 60, 2, 10, QLatin1Char('0'))
                          .arg((i * 3 + 2) / 60, 2, 10, QLatin1Char('0')).arg((i * 3 + 2) % 60, 2, 10, QLatin1Char('0'))
                          .toUtf8());
        srt.close();
        args << "-i" << subtitles;
    }
    // -t is required because the sound (and possibly the picture) never ends by itself.
    args << "-t" << seconds << "-map" << "0:v" << "-map" << "1:a";
    if (l.subtitles)
        args << "-map" << "2:s" << "-c:s" << "srt";
    // -g 50 puts a key picture every 50 pictures, which is 2 s at the default 25 fps.
    args << "-c:v" << l.video << "-preset" << "veryfast" << "-pix_fmt" << "yuv420p" << "-g" << "50" << "-b:v" << l.pictureBitrate
         << "-ar" << QString::number(l.sampleRate) << "-ac" << QString::number(l.channels)
         << "-c:a" << l.codec << "-b:a" << l.bitrate << "-f" << muxer;
    // Plain AAC, MP3 and the other codecs are written straight to path.
    if (l.signalled.isEmpty())
        return runFfmpeg(args << path);
    // HE-AAC: the core written first, then its configuration signals the extension.
    const QString core = path + ".core." + l.container;
    // The heAacConfig flag is true only for "ps" (v2); any other non-empty value gets the SBR-only
    // (v1) configuration. The core file is removed whether or not either step succeeded.
    const bool made = runFfmpeg(args << core)
        && MediaFixtures::withAudioConfig(core, path, MediaFixtures::heAacConfig(l.signalled == "ps", l.sampleRate));
    QFile::remove(core);
    return made;
}

// The scrambling tool's remuxer; the number of packets the plain reading rule gets wrong.
bool remux(const QString &source, const QString &out, bool scramble, int *ambiguous)
{
    // The remuxer is driven in a fixed order: input, output, openInput, a run waited to its end,
    // then closeFFmpeg. Only after that does ambiguousPackets hold the run's count.
    QFFmpeg remuxer(LessonScramble::DefaultByte);
    remuxer.setInputFileName(source);
    remuxer.setOutput(out, scramble);
    // A nonzero result from openInput means failure; nothing is run and ambiguous stays untouched.
    if (remuxer.openInput() != 0)
        return false;
    remuxer.startRun();
    remuxer.waitForRun();
    remuxer.closeFFmpeg();
    if (ambiguous)
        *ambiguous = remuxer.ambiguousPackets();
    // Success is judged only by the output existing with a nonzero size.
    return QFileInfo(out).size() > 0;
}

// One playback's outcome: the frame hashes keyed by pts, the CPU and wall measurements, and the
// engine's own sound-packet counters.
struct Played {
    LessonFrames::Frames frames;
    MediaBench::Run run;
    int restored = 0, rejected = 0, dropped = 0;
};

// Plays the lesson to its end. With frames, every decoded frame is hashed, and the sound goes to
// SDL's disk driver without waiting (into /dev/null): the engine then decodes as fast as it can,
// every frame still passing its observers. Without, it plays in real time on the dummy driver.
// The window shows the pictures at width x height.
Played play(const QString &file, bool descramble, bool frames, int width = 640, int height = 360)
{
    // The two observers share one mutex around out.frames, since the engine may call them from
    // different threads. Without it, concurrent inserts could corrupt the maps.
    Played out;
    MediaEngine engine;
    std::mutex lock;
    if (frames) {
        engine.setFrameObserver([&](const AVFrame *f) {
            const QByteArray h = LessonFrames::frameHash(f, true);
            std::lock_guard<std::mutex> locker(lock);
            out.frames.pictures.insert(f->pts, h);
        });
        engine.setAudioFrameObserver([&](const AVFrame *f) {
            const QByteArray h = LessonFrames::frameHash(f, false);
            std::lock_guard<std::mutex> locker(lock);
            out.frames.sound.insert(f->pts, h); // the engine counts sound in samples
        });
        // Set before engine.play, so the engine's audio output writes to /dev/null with no delay
        // instead of pacing playback in real time.
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", "/dev/null");
        qputenv("SDL_DISKAUDIODELAY", "0");
    }
    QEventLoop loop;
    bool ended = false, failed = false;
    // ended and failed record which signal ended the loop; neither is set if the timeout below
    // fires.
    QObject::connect(&engine, &MediaEngine::endReached, &loop, [&] { ended = true; loop.quit(); });
    QObject::connect(&engine, &MediaEngine::errorOccurred, &loop, [&](const QString &m) {
        fprintf(stderr, "engine error: %s\n", qPrintable(m));
        failed = true;
        loop.quit();
    });
    engine.setDrawAreaSize(width, height);
    // The CPU and context-switch baselines are taken just before play starts, so engine
    // construction and observer setup are not counted.
    const double c0 = MediaBench::cpuSeconds(RUSAGE_SELF);
    const MediaBench::Switches s0 = MediaBench::switchesOf(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    engine.play(file, descramble, LessonScramble::DefaultByte);
    // A ten-minute guard: if neither signal arrives, the loop quits with ended false, and the run
    // is reported as not ok.
    QTimer::singleShot(10 * 60 * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    engine.stop();
    // ok is true only when the end was reached without an error.
    out.run = {MediaBench::cpuSeconds(RUSAGE_SELF) - c0, t.elapsed() / 1000.0, ended && !failed};
    MediaBench::noteSwitches(&out.run, s0, RUSAGE_SELF);
    out.restored = engine.soundPacketsRestored();
    out.rejected = engine.soundReadingsRejected();
    out.dropped = engine.soundPacketsDropped();
    // Restores the dummy driver, so later runs with frames false play in real time as the comment
    // above describes.
    if (frames) {
        qputenv("SDL_AUDIODRIVER", "dummy");
        qunsetenv("SDL_DISKAUDIOFILE");
        qunsetenv("SDL_DISKAUDIODELAY");
    }
    return out;
}

// Formats a comparison as identical/differing/dropped, adding " +extra" only when extra is
// nonzero; for example "748/2/0 +1".
QString counts(const LessonFrames::Comparison &c)
{
    QString s = QStringLiteral("%1/%2/%3").arg(c.identical).arg(c.differing).arg(c.dropped);
    if (c.extra)
        s += QStringLiteral(" +%1").arg(c.extra);
    return s;
}

// The lessons of the list named in only (all when it is empty).
QVector<Lesson> chosenOf(const QVector<Lesson> &list, const QStringList &only)
{
    QVector<Lesson> chosen;
    for (const Lesson &l : list)
        if (only.isEmpty() || only.contains(l.name))
            chosen << l;
    return chosen;
}

// Makes each lesson's source where it is missing in dir, its plain form where missing, and its
// scrambled form; ambiguous: per lesson, the sound packets whose start the plain rule gets wrong.
bool makeLessons(const QVector<Lesson> &chosen, const QString &dir, QVector<int> *ambiguous)
{
    // Every slot starts at -1, so lessons after a failure keep -1.
    QDir().mkpath(dir);
    ambiguous->fill(-1, chosen.size());
    for (int i = 0; i < chosen.size(); ++i) {
        const Lesson &l = chosen[i];
        const QString source = QStringLiteral("%1/%2-source.%3").arg(dir, l.name, l.container);
        const QString plain = QStringLiteral("%1/%2-plain.%3").arg(dir, l.name, l.container);
        const QString scrambled = QStringLiteral("%1/%2.%3").arg(dir, l.name, l.container);
        // Existing sources and plain lessons are reused as they are, and only their existence is
        // checked. The scrambled lesson is always written again.
        if (!QFileInfo::exists(source)) {
            fprintf(stderr, "making %s...\n", qPrintable(l.name));
            if (!makeSource(l, source))
                return false;
        }
        // Short-circuit: the plain remux runs only when that file is missing, while the scrambled
        // remux runs every time and stores its ambiguous count in slot i. The first failure stops
        // the whole batch.
        if ((!QFileInfo::exists(plain) && !remux(source, plain, false, nullptr))
            || !remux(source, scrambled, true, &(*ambiguous)[i])) {
            fprintf(stderr, "the remuxer failed on %s\n", qPrintable(source));
            return false;
        }
    }
    return true;
}

} // namespace

QVector<Lesson> lessons()
{
    // Sound of many kinds at 22.05-48 kHz, mono and stereo, 48-192 kbit/s, 30-120 s: tones,
    // chirps, noise, speech (with and without a noise floor), music-like mixtures, bursts and
    // fades from and to silence, near-silence, full-scale squares.
    const QString aac = QStringLiteral("aac");
    // The fields are positional: name, sound, seconds, sampleRate, channels, codec, bitrate,
    // graph, then optionally container, video, signalled and subtitles. Inside aevalsrc, "|"
    // separates the channels' expressions, and "\\," escapes a comma so ffmpeg does not take it as
    // an option separator.
    return {
        {"tone44s", "440 Hz tone", 60, 44100, 2, aac, "96k", "sine=frequency=440:sample_rate=44100"},
        {"chirp44m", "chirp 50 Hz-12 kHz", 60, 44100, 1, aac, "128k",
         "aevalsrc=0.62*sin(2*PI*(50*t+(12000-50)/120*t*t)):s=44100"},
        {"chirp44s", "two chirps", 30, 44100, 2, aac, "96k",
         "aevalsrc=0.5*sin(2*PI*(100*t+(8000-100)/60*t*t))|0.5*sin(2*PI*(300*t+(5000-300)/60*t*t)):s=44100"},
        {"speech22m", "speech", 60, 22050, 1, aac, "48k", speech("slt", 22050)},
        {"speech48s", "speech, right channel lower", 90, 48000, 2, aac, "128k",
         speech("kal", 48000, ",pan=stereo|c0=c0|c1=0.6*c0")},
        {"speech32m", "speech", 120, 32000, 1, aac, "64k", speech("awb", 32000)},
        {"mixed48m", "speech over pink noise", 60, 48000, 1, aac, "96k",
         speech("rms", 48000, "[a];anoisesrc=color=pink:amplitude=0.02:sample_rate=48000[b];[a][b]amix=inputs=2:duration=first")},
        {"pink32m", "pink noise", 30, 32000, 1, aac, "64k", "anoisesrc=color=pink:amplitude=0.3:sample_rate=32000"},
        {"white48s", "white noise", 30, 48000, 2, aac, "192k", "anoisesrc=color=white:amplitude=0.2:sample_rate=48000"},
        {"music44s", "stepping tones, music-like", 90, 44100, 2, aac, "160k",
         "aevalsrc=0.25*sin(2*PI*220*pow(2\\,mod(floor(t*3)\\,12)/12)*t)+0.15*sin(2*PI*440*pow(2\\,mod(floor(t*2)\\,7)/12)*t)"
         "+0.1*sin(2*PI*660*t)*sin(2*PI*0.5*t)|0.2*sin(2*PI*330*pow(2\\,mod(floor(t*4)\\,5)/12)*t)+0.1*sin(2*PI*110*t):s=44100"},
        {"bursts44m", "tone bursts and silence", 60, 44100, 1, aac, "96k",
         "aevalsrc=0.7*sin(2*PI*880*t)*gt(sin(2*PI*0.7*t)\\,0.3)+0.3*sin(2*PI*150*t)*gt(sin(2*PI*1.3*t)\\,0.6):s=44100"},
        {"bursts48s", "bursts, channels apart", 45, 48000, 2, aac, "128k",
         "aevalsrc=0.6*sin(2*PI*1200*t)*gt(sin(2*PI*0.9*t)\\,0.5)|0.6*sin(2*PI*300*t)*gt(sin(2*PI*0.4*t)\\,0.2):s=48000"},
        {"quiet44m", "brown noise, -66 dB peak", 60, 44100, 1, aac, "64k",
         "anoisesrc=color=brown:amplitude=0.0005:sample_rate=44100"},
        {"loud44s", "full-scale squares", 30, 44100, 2, aac, "128k",
         "aevalsrc=0.99*sgn(sin(2*PI*200*t))|0.99*sgn(sin(2*PI*250*t)):s=44100"},
        {"tone22s", "1 kHz tone", 40, 22050, 2, aac, "48k", "sine=frequency=1000:sample_rate=22050"},
        {"fade44s", "decaying tones", 60, 44100, 2, aac, "64k",
         "aevalsrc=0.8*sin(2*PI*500*t)*exp(-mod(t\\,5))|0.8*sin(2*PI*700*t)*exp(-mod(t+2.5\\,5)):s=44100"},
        {"swell32s", "swelling white noise", 30, 32000, 2, aac, "96k",
         "anoisesrc=color=white:amplitude=0.4:sample_rate=32000,volume='0.5+0.5*sin(2*PI*0.2*t)':eval=frame"},
        {"hiss44m", "high-passed hiss, -99 dB RMS", 30, 44100, 1, aac, "64k",
         "anoisesrc=color=white:amplitude=0.00002:sample_rate=44100,highpass=f=3000,highpass=f=3000"},
        {"lowhigh44m", "9 kHz and 60 Hz in turn", 60, 44100, 1, aac, "160k",
         "aevalsrc=0.5*sin(2*PI*9000*t)*gt(sin(2*PI*0.3*t)\\,0)+0.5*sin(2*PI*60*t)*lt(sin(2*PI*0.3*t)\\,0):s=44100"},
        {"flv44s", "speech, from an FLV file", 30, 44100, 2, aac, "96k", speech("slt", 44100), "flv"},
        {"mp3-44s", "music-like, MP3", 60, 44100, 2, "libmp3lame", "128k",
         "aevalsrc=0.3*sin(2*PI*262*pow(2\\,mod(floor(t*3)\\,12)/12)*t)|0.3*sin(2*PI*392*pow(2\\,mod(floor(t*2)\\,7)/12)*t):s=44100"},
        // Loud mono at low bit rates: global gains of 192 and more, whose plain-rule reading is
        // 96 dB lower and still plausible.
        {"pinkclip48m", "clipped pink noise", 30, 48000, 1, aac, "32k",
         "anoisesrc=color=pink:sample_rate=48000:seed=7,volume=20,aformat=sample_fmts=s16"},
        {"pinkclip22m", "clipped pink noise", 30, 22050, 1, aac, "24k",
         "anoisesrc=color=pink:sample_rate=22050:seed=11,volume=20,aformat=sample_fmts=s16"},
        {"square44m", "clipped squares", 30, 44100, 1, aac, "32k",
         "aevalsrc=4*sgn(sin(2*PI*150*t)):s=44100,aformat=sample_fmts=s16"},
        {"speechloud16m", "clipped speech", 30, 16000, 1, aac, "16k",
         speech("slt", 16000, ",volume=12,aformat=sample_fmts=s16")},
        // A loud channel beside one that is non-zero but below 2^-24.
        {"nearsil44s", "squares beside a near-silent channel", 30, 44100, 2, aac, "128k",
         "aevalsrc=0.99*sgn(sin(2*PI*200*t))|0.00000004*sgn(sin(2*PI*250*t)):s=44100"},
        // Every container the scrambling tool takes, written in it.
        {"mov44s", "speech, MOV", 30, 44100, 2, aac, "96k", speech("kal", 44100), "mov"},
        {"m4v44s", "speech, M4V", 30, 44100, 2, aac, "96k", speech("awb", 44100), "m4v"},
        {"3gp22m", "speech, 3GP", 30, 22050, 1, aac, "32k", speech("rms", 22050), "3gp"},
        {"mkv48s", "pink noise, MKV", 30, 48000, 2, aac, "96k",
         "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:seed=3", "mkv"},
        {"mkvmp3-44s", "music-like, MP3 in MKV", 30, 44100, 2, "libmp3lame", "128k",
         "aevalsrc=0.3*sin(2*PI*262*pow(2\\,mod(floor(t*3)\\,12)/12)*t)|0.3*sin(2*PI*392*t):s=44100", "mkv"},
        {"avimp3-44s", "speech, MPEG-4 and MP3 in AVI", 30, 44100, 2, "libmp3lame", "128k", speech("slt", 44100),
         "avi", "mpeg4"},
        // HE-AAC, the usual form of spoken lessons at low bit rates: the container states a mono
        // stream at twice the core's rate, the decoder makes stereo of it (Hz: the core's).
        {"heaac1-22m", "speech, HE-AAC v1", 30, 22050, 1, aac, "24k", speech("slt", 22050), "mp4", "libx264", "sbr"},
        {"heaac2-22m", "speech, HE-AAC v2", 30, 22050, 1, aac, "24k", speech("kal", 22050), "mp4", "libx264", "ps"},
        {"heaac2-24m", "clipped pink noise, HE-AAC v2", 30, 24000, 1, aac, "32k",
         "anoisesrc=color=pink:sample_rate=24000:seed=5,volume=20,aformat=sample_fmts=s16", "mp4", "libx264", "ps"},
        // A subtitle track (text) in MKV: the source played as it is, and the lesson the tool
        // writes of it.
        {"mkvsub44s", "speech, MKV with subtitles", 30, 44100, 2, aac, "96k", speech("awb", 44100), "mkv", "libx264",
         QString(), true},
    };
}

// The corpus must be fully made before anything is played; any failure there returns 1 at once.
int run(const QString &dir, int rounds, bool noCpu, const QStringList &only)
{
    const QVector<Lesson> chosen = chosenOf(lessons(), only);
    QVector<int> ambiguous;
    if (!makeLessons(chosen, dir, &ambiguous))
        return 1;

    printf("Frames of the scrambled lesson against the plain lesson's decode: identical/differing/dropped\n");
    printf("(+N: frames at times the plain lesson has none). Sound packets: the plain rule's reading wrong\n");
    printf("(counted by the remuxer), decoded with another reading, readings rejected while choosing, dropped.\n");
    printf("A lesson with subtitles is played as it is too (its source, against the source's decode).\n\n");
    printf("%-20s %-30s %5s %6s %-6s %-16s %-16s %9s %8s %8s %7s\n", "lesson", "sound", "Hz", "ch", "kbit/s",
           "pictures", "sound frames", "ambiguous", "restored", "rejected", "dropped");
    bool exact = true;
    // Index 0 counts identical frames, 1 differing, and 2 dropped; picture and sound frames are
    // summed separately.
    int totals[3] = {0, 0, 0}, soundTotals[3] = {0, 0, 0};
    int played = 0, playedExact = 0;
    for (int i = 0; i < chosen.size(); ++i) {
        const Lesson &l = chosen[i];
        struct Check {
            QString label, reference, file;
            bool descramble;
        };
        // Every lesson gets one check: the scrambled file, descrambled, against the library's
        // decode of the plain file. A lesson with subtitles also plays its untouched source
        // without descrambling, against its own library decode.
        QVector<Check> checks{{l.name, QStringLiteral("%1/%2-plain.%3").arg(dir, l.name, l.container),
                               QStringLiteral("%1/%2.%3").arg(dir, l.name, l.container), true}};
        if (l.subtitles) {
            const QString source = QStringLiteral("%1/%2-source.%3").arg(dir, l.name, l.container);
            checks << Check{l.name + " (source)", source, source, false};
        }
        for (const Check &c : checks) {
            // The reference comes from the library's decoder, not the engine, so the engine's
            // decode is judged against it.
            const LessonFrames::Frames reference = LessonFrames::decodeWithLibrary(c.reference);
            // Hashed playback, which runs as fast as the engine can decode, so the CPU figures
            // here are not used.
            const Played p = play(c.file, c.descramble, true);
            const LessonFrames::Comparison pictures = LessonFrames::compare(reference.pictures, p.frames.pictures);
            const LessonFrames::Comparison sound = LessonFrames::compare(reference.sound, p.frames.sound);
            // The ambiguous column is 0 for a source check, since no remux wrote that file.
            printf("%-20s %-30s %5d %6d %-6s %-16s %-16s %9d %8d %8d %7d%s\n", qPrintable(c.label), qPrintable(l.sound),
                   l.sampleRate, l.channels, qPrintable(QString(l.bitrate).remove('k')), qPrintable(counts(pictures)),
                   qPrintable(counts(sound)), c.descramble ? ambiguous[i] : 0, p.restored, p.rejected, p.dropped,
                   p.run.ok ? "" : " (FAILED)");
            // Sound keys are counted in samples, so dividing by the rate gives seconds; for
            // example, 441000 at 44100 Hz prints 10.000 s.
            if (sound.firstDiffering >= 0)
                printf("                     first differing sound frame at %.3f s\n", sound.firstDiffering / double(l.sampleRate));
            fflush(stdout);
            // Packets the engine dropped also make a lesson inexact, while restored packets and
            // rejected readings do not.
            const bool lessonExact = p.run.ok && pictures.differing == 0 && pictures.dropped == 0 && pictures.extra == 0
                && sound.differing == 0 && sound.dropped == 0 && sound.extra == 0 && p.dropped == 0;
            exact = exact && lessonExact;
            ++played;
            playedExact += lessonExact;
            totals[0] += pictures.identical;
            totals[1] += pictures.differing;
            totals[2] += pictures.dropped;
            soundTotals[0] += sound.identical;
            soundTotals[1] += sound.differing;
            soundTotals[2] += sound.dropped;
        }
    }
    // played minus the number of chosen lessons equals the number of extra source checks, one per
    // lesson with subtitles.
    printf("\n%d lessons made and scrambled, %d played (%d of them as they are), %d exact: pictures %d/%d/%d, "
           "sound frames %d/%d/%d: %s\n", int(chosen.size()), played, played - int(chosen.size()), playedExact,
           totals[0], totals[1], totals[2], soundTotals[0], soundTotals[1], soundTotals[2], exact ? "exact" : "NOT EXACT");
    fflush(stdout); // before the process ends: a sanitizer's report at exit would leave it unwritten
    // Skipping the CPU part leaves exactness alone to decide the exit code.
    if (noCpu)
        return exact ? 0 : 1;

    // CPU: the floor (decode and convert to the window's pixel format at its size), the plain and
    // the scrambled lesson played in real time, one after the other, lesson by lesson.
    printf("\nCPU time, real-time playback at 640x360: floor / plain lesson / scrambled lesson (load average %s):\n",
           qPrintable(MediaBench::loadAverage()));
    // Totals over all rounds and lessons, so the final ratios weigh longer lessons more.
    double floorCpu = 0, plainCpu = 0, scrambledCpu = 0;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        for (const Lesson &l : chosen) {
            const QString plain = QStringLiteral("%1/%2-plain.%3").arg(dir, l.name, l.container);
            // For each lesson in turn: the floor on the plain file at 640x360, then the plain
            // lesson in real time, then the scrambled one descrambled. They run back to back, so
            // load changes affect all three alike.
            const MediaBench::Run f = MediaBench::decodeAndConvertFloor(plain, 640, 360);
            const Played a = play(plain, false, false);
            const Played b = play(QStringLiteral("%1/%2.%3").arg(dir, l.name, l.container), true, false);
            printf("round %d %-11s cpu %6.2f s / %6.2f s / %6.2f s  scrambled / floor %.2f  (load %s)%s\n", r + 1,
                   qPrintable(l.name), f.cpu, a.run.cpu, b.run.cpu, b.run.cpu / f.cpu,
                   qPrintable(MediaBench::loadAverage()), f.ok && a.run.ok && b.run.ok ? "" : " (FAILED)");
            fflush(stdout);
            floorCpu += f.cpu;
            plainCpu += a.run.cpu;
            scrambledCpu += b.run.cpu;
            // A failed floor or playback does not stop the rounds; it only makes the exit code 1.
            ok = ok && f.ok && a.run.ok && b.run.ok;
        }
    }
    printf("CPU over %d round(s): floor %.2f s, plain %.2f s, scrambled %.2f s; scrambled / plain %.3f (target at most "
           "1.05), scrambled / floor %.2f (goal at most 1.2)\n", rounds, floorCpu, plainCpu, scrambledCpu,
           scrambledCpu / plainCpu, scrambledCpu / floorCpu);
    // Both exactness and every CPU run having finished are needed for 0.
    return exact && ok ? 0 : 1;
}

// Each lesson is 30 s of speech. A picture graph with no duration is cut by makeSource's -t. The
// lecture keeps the default 640x360 size.
QVector<Lesson> costLessons()
{
    const QString aac = QStringLiteral("aac");
    Lesson hd25{"hd25", "speech", 30, 44100, 2, aac, "96k", speech("slt", 44100)};
    hd25.picture = QStringLiteral("testsrc2=size=1280x720:rate=25");
    hd25.pictureBitrate = QStringLiteral("1500k");
    hd25.width = 1280;
    hd25.height = 720;
    // A lecturer before a still background: a small part of the picture moves.
    Lesson lecture{"lecture360", "speech", 30, 44100, 1, aac, "64k", speech("awb", 44100)};
    // A 120x160 test picture over a flat background, moved horizontally by up to 6 pixels around
    // x=260 with a 2 s period; only that patch changes from picture to picture.
    lecture.picture = QStringLiteral("color=c=0x2a3a4a:size=640x360:rate=25[bg];testsrc2=size=120x160:rate=25[face];"
                                     "[bg][face]overlay=x=260+6*sin(2*PI*0.5*t):y=100");
    lecture.pictureBitrate = QStringLiteral("400k");
    // Slides: a new picture every 15 s, each shown as 5 pictures a second.
    Lesson slides{"slides720", "speech", 30, 44100, 1, aac, "64k", speech("kal", 44100)};
    // One new picture every 15 s, repeated to 5 per second, so 30 s holds two distinct pictures
    // (at 0 and 15 s) in 150 pictures.
    slides.picture = QStringLiteral("testsrc2=size=1280x720:rate=1/15,fps=5");
    slides.pictureBitrate = QStringLiteral("300k");
    slides.width = 1280;
    slides.height = 720;
    Lesson hd60{"hd60", "speech", 30, 44100, 2, aac, "96k", speech("rms", 44100)};
    hd60.picture = QStringLiteral("testsrc2=size=1280x720:rate=60");
    hd60.pictureBitrate = QStringLiteral("3000k");
    hd60.width = 1280;
    hd60.height = 720;
    return {hd25, lecture, slides, hd60};
}

// Only the scrambled lesson is played; the plain lesson serves only as the floor's input.
int cost(const QString &dir, int rounds, const QStringList &only)
{
    const QVector<Lesson> chosen = chosenOf(costLessons(), only);
    QVector<int> ambiguous;
    if (!makeLessons(chosen, dir, &ambiguous))
        return 1;
    printf("CPU time of the floor (ffmpeg: decode + convert to bgr0 at the window's size, plain lesson) and of the\n"
           "engine playing the scrambled lesson in real time at that size, one after the other, lesson by lesson,\n"
           "round by round; sys: the system's part; switches: waited / forced; faults: pages touched afresh.\n");
    struct Totals {
        double floorCpu = 0, engineCpu = 0;
        QStringList loads;
    };
    // One entry per chosen lesson, in the same order, accumulated across rounds.
    QVector<Totals> totals(chosen.size());
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < chosen.size(); ++i) {
            const Lesson &l = chosen[i];
            const QString plain = QStringLiteral("%1/%2-plain.%3").arg(dir, l.name, l.container);
            const QString scrambled = QStringLiteral("%1/%2.%3").arg(dir, l.name, l.container);
            // The load average is read before and after each floor-and-engine pair, so a busy
            // machine shows up beside the figures it distorted.
            const QString loadBefore = MediaBench::loadAverage();
            // Floor and engine both work at the lesson's own size, so 720p lessons are measured at
            // 1280x720 on both sides.
            const MediaBench::Run f = MediaBench::decodeAndConvertFloor(plain, l.width, l.height);
            const Played e = play(scrambled, true, false, l.width, l.height);
            const QString loadAfter = MediaBench::loadAverage();
            printf("round %d %-11s %dx%d  floor cpu %6.2f s (sys %.2f, %ld/%ld, %ld faults)  engine cpu %6.2f s (sys %.2f, "
                   "%ld/%ld, %ld faults) wall %6.2f s  engine / floor %.2f  (load %s-%s)%s\n",
                   r + 1, qPrintable(l.name), l.width, l.height, f.cpu, f.sys, f.voluntary, f.forced, f.pageFaults,
                   e.run.cpu, e.run.sys, e.run.voluntary, e.run.forced, e.run.pageFaults, e.run.wall, e.run.cpu / f.cpu,
                   qPrintable(loadBefore),
                   qPrintable(loadAfter), f.ok && e.run.ok ? "" : " (FAILED)");
            fflush(stdout);
            totals[i].floorCpu += f.cpu;
            totals[i].engineCpu += e.run.cpu;
            totals[i].loads << loadBefore << loadAfter;
            ok = ok && f.ok && e.run.ok;
        }
    }
    printf("\nOver %d round(s), engine / floor (goal at most 1.2):\n", rounds);
    // Each lesson's ratio uses its CPU totals summed over all rounds, followed by every load
    // reading taken for it.
    for (int i = 0; i < chosen.size(); ++i)
        printf("  %-11s floor %6.2f s  engine %6.2f s  ratio %.2f  (load %s)\n", qPrintable(chosen[i].name),
               totals[i].floorCpu, totals[i].engineCpu, totals[i].engineCpu / totals[i].floorCpu,
               qPrintable(totals[i].loads.join(' ')));
    return ok ? 0 : 1;
}

} // namespace LessonCorpus
