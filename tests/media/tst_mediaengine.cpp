#include "video/playback/LessonScramble.h"
#include "video/engine/MediaEngine.h"
#include "MediaFixtures.h"
#include "video/engine/QFFmpeg.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <cstring>
#include <mutex>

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
        : positions(&e, &MediaEngine::positionChanged), ends(&e, &MediaEngine::endReached),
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
    QSignalSpy positions, ends, errors, stops, durations, pauses;
    std::mutex mutex;
    QStringList hashes;
    QStringList sound;
};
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

private:
    QTemporaryDir m_dir;
    QString m_clip, m_plainLesson, m_lesson, m_lesson40, m_videoOnly, m_audioOnly, m_withSubtitles;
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

    // A text subtitle track: decoded, not drawn (only bitmap subtitles are drawn).
    const QString srt = m_dir.filePath("subs.srt");
    QFile s(srt);
    QVERIFY(s.open(QIODevice::WriteOnly));
    s.write("1\n00:00:00,200 --> 00:00:01,000\n第一句\n\n2\n00:00:01,000 --> 00:00:01,800\n第二句\n");
    s.close();
    m_withSubtitles = m_dir.filePath("subtitled.mp4");
    QVERIFY(runFfmpeg({"-i", m_clip, "-i", srt, "-map", "0", "-map", "1", "-c", "copy", "-c:s", "mov_text", m_withSubtitles}));
}

void TestMediaEngine::formatPlayTime_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "no time";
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
    QTest::newRow("default constant 0x80") << 0x80;
    QTest::newRow("constant 0x40 from the setting") << 0x40;
}

void TestMediaEngine::scrambledLessonPlaysEveryPictureToTheEnd()
{
    QFETCH(int, k);
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(k == 0x80 ? m_lesson : m_lesson40, true, std::uint8_t(k)));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    QVERIFY(engine.isPlaying()); // the end does not stop the engine
    QCOMPARE(rec.frameHashes(), m_reference);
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
    QTest::newRow("with a subtitle track") << "subtitles" << 20 << 1.9;
}

void TestMediaEngine::plainFilesPlayToTheEnd()
{
    QFETCH(QString, which);
    QFETCH(int, pictures);
    QFETCH(double, minSeconds);
    const QString file = which == "clip" ? m_clip
        : which == "video"                 ? m_videoOnly
        : which == "subtitles"             ? m_withSubtitles
                                           : m_audioOnly;
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(file, false, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    QCOMPARE(rec.frameHashes().size(), pictures);
    if (minSeconds > 0)
        QVERIFY2(rec.maxSeconds() >= minSeconds, qPrintable(QString::number(rec.maxSeconds())));
    if (which == "audio")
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
    MediaEngine engine;
    Recorder rec(engine);
    QVERIFY(engine.play(path, false, LessonScramble::DefaultByte));
    // It plays on to the end of the file: no error, no stop before the end.
    QVERIFY(rec.ends.count() == 1 || rec.ends.wait(30000));
    QCOMPARE(rec.stops.count(), 0);
    QCOMPARE(rec.errors.count(), 0);
    QVERIFY(engine.isPlaying());
    engine.stop();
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
    const QByteArray oldDriver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(raw));
    qputenv("SDL_DISKAUDIODELAY", "20");
    MediaEngine engine;
    Recorder rec(engine);
    engine.setVolume(volume);
    QVERIFY(engine.play(m_lesson, true, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    engine.stop();
    qputenv("SDL_AUDIODRIVER", oldDriver);
    qunsetenv("SDL_DISKAUDIOFILE");
    qunsetenv("SDL_DISKAUDIODELAY");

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
    MediaEngine engine;
    Recorder rec(engine);
    // Opened as the player opens every lesson: descrambled.
    QVERIFY(engine.play(file, true, LessonScramble::DefaultByte));
    QTRY_COMPARE_WITH_TIMEOUT(rec.ends.count(), 1, 30000);
    QCOMPARE(rec.errors.count(), 0);
    QCOMPARE(rec.durations.count(), 1);
    QCOMPARE(rec.durations.first().first().toInt(), 3);
    // The clock runs through the lesson, and the label follows it.
    QVERIFY2(rec.maxSeconds() >= 2.5 && rec.maxSeconds() < 4.0, qPrintable(QString::number(rec.maxSeconds())));
    QCOMPARE(rec.positions.last().at(2).toString(), QStringLiteral("00:00:03/00:00:03"));
    engine.stop();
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
    Recorder rec(engine);
    QVERIFY(engine.play(lesson, false, LessonScramble::DefaultByte));
    QTRY_VERIFY_WITH_TIMEOUT(!rec.positions.isEmpty(), 20000);
    QVERIFY(rec.positions.last().at(1).toDouble() < 3.0);
    const int from = rec.positions.count();
    // Every request in one turn of the event loop, before the read thread can take the first.
    const QStringList words = burst.split(' ');
    for (int i = 1; i < words.size(); ++i) {
        if (words.first() == "permille")
            engine.seekPermille(words.at(i).toInt());
        else
            engine.seekBy(words.at(i).toDouble());
    }
    QVERIFY(qAbs(engine.positionSeconds() - expected) < 3.5); // at once: the place sought
    double landed = -1;
    QTRY_VERIFY_WITH_TIMEOUT((landed = firstReportPast(rec, from, 5.0)) > 0, 20000);
    QVERIFY2(landed >= expected - 0.6 && landed <= expected + 1.5, qPrintable(QString::number(landed)));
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

QTEST_MAIN(TestMediaEngine)
#include "tst_mediaengine.moc"
