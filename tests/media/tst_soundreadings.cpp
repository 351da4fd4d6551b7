// The choice among the readings of a stored sound packet: the frame syntax of AAC and MPEG audio,
// the AAC configuration, the silent frame the judge decodes after a reading, and the choice.
#include "video/engine/SoundReadings.h"
#include "video/playback/LessonScramble.h"

#include <QTest>

#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace mediaengine;

Q_DECLARE_METATYPE(mediaengine::StartFit)

namespace {
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

const std::uint8_t *data(const QByteArray &b)
{
    return reinterpret_cast<const std::uint8_t *>(b.constData());
}

AacConfig lc(int channelConfiguration)
{
    // AAC LC, 44.1 kHz, the given channel configuration.
    const QByteArray asc = bytes({0x12, channelConfiguration << 3});
    return readAacConfig(data(asc), asc.size());
}

// Stream parameters of an AAC LC stream at 44.1 kHz with that channel configuration.
AVCodecParameters *aacStream(int channelConfiguration, int channels)
{
    AVCodecParameters *par = avcodec_parameters_alloc();
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_AAC;
    par->sample_rate = 44100;
    av_channel_layout_default(&par->ch_layout, channels);
    par->extradata = static_cast<uint8_t *>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    par->extradata[0] = 0x12;
    par->extradata[1] = std::uint8_t(channelConfiguration << 3);
    par->extradata_size = 2;
    return par;
}
// An AAC clip that ffmpeg makes at `path` from a lavfi source with those encoding options: its
// stream's parameters and its packets as the file stores them. False where ffmpeg or the reading
// failed.
struct AacClip {
    AVCodecParameters *par = avcodec_parameters_alloc();
    QList<QByteArray> packets;
    AacClip() = default;
    AacClip(const AacClip &) = delete;
    AacClip &operator=(const AacClip &) = delete;
    ~AacClip() { avcodec_parameters_free(&par); }
};

bool makeAacClip(const QString &path, const QString &source, const QStringList &encoding, AacClip *clip)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", source}
                               + encoding + QStringList{path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return false;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    AVPacket *pkt = av_packet_alloc();
    const bool read = avformat_find_stream_info(ic, nullptr) >= 0
                      && avcodec_parameters_copy(clip->par, ic->streams[0]->codecpar) >= 0;
    while (read && av_read_frame(ic, pkt) >= 0) {
        clip->packets << QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
    return read;
}
} // namespace

class TestSoundReadings : public QObject
{
    Q_OBJECT
private slots:
    void readsTheAacConfiguration_data();
    void readsTheAacConfiguration();
    void aacFrameStarts_data();
    void aacFrameStarts();
    void mpegAudioFrameStarts_data();
    void mpegAudioFrameStarts();
    void silentFrameDecodesToSilence_data();
    void silentFrameDecodesToSilence();
    void choosesByCodec_data();
    void choosesByCodec();
    void eachReadingIsJudgedOnItsOwn_data();
    void eachReadingIsJudgedOnItsOwn();
    void monoReadingsThatCannotBeChosenAreNotDecoded_data();
    void monoReadingsThatCannotBeChosenAreNotDecoded();
    void monoGainFarFromTheLastOnesIsStillRight();
};

void TestSoundReadings::readsTheAacConfiguration_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("objectType");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("elementSyntax");
    QTest::newRow("LC mono 44.1 kHz") << bytes({0x12, 0x08}) << true << 2 << 1 << true;
    QTest::newRow("LC stereo 44.1 kHz") << bytes({0x12, 0x10}) << true << 2 << 2 << true;
    QTest::newRow("LC stereo 48 kHz") << bytes({0x11, 0x90}) << true << 2 << 2 << true;
    QTest::newRow("explicit SBR over LC") << bytes({0x2b, 0x11, 0x88, 0x00}) << true << 2 << 2 << true;
    QTest::newRow("low delay (error resilient)") << bytes({0xb9, 0x90}) << true << 23 << 2 << false;
    QTest::newRow("escaped object type") << bytes({0xf9, 0x46, 0x40}) << true << 42 << 2 << false;
    QTest::newRow("too short") << bytes({0x12}) << false << 0 << -1 << false;
}

void TestSoundReadings::readsTheAacConfiguration()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, valid);
    QFETCH(int, objectType);
    QFETCH(int, channels);
    QFETCH(bool, elementSyntax);
    const AacConfig c = readAacConfig(data(config), config.size());
    QCOMPARE(c.valid, valid);
    if (valid) {
        QCOMPARE(c.objectType, objectType);
        QCOMPARE(c.channelConfiguration, channels);
    }
    QCOMPARE(c.elementSyntax, elementSyntax);
}

void TestSoundReadings::aacFrameStarts_data()
{
    QTest::addColumn<int>("channelConfiguration");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<StartFit>("fit");
    QTest::newRow("mono: SCE") << 1 << bytes({0x00, 0x8c, 0x00, 0x00}) << StartFit::Direct;
    // The top bit of byte 0 kept: a data element whose stated length (140 bytes) passes the end.
    QTest::newRow("mono: DSE longer than the packet") << 1 << bytes({0x80, 0x8c, 0x00, 0x00}) << StartFit::No;
    QTest::newRow("mono: CPE") << 1 << bytes({0x20, 0x9c, 0x00, 0x00}) << StartFit::No;
    QTest::newRow("stereo: CPE") << 2 << bytes({0x20, 0x9c, 0x00, 0x00}) << StartFit::Direct;
    QTest::newRow("stereo: PCE") << 2 << bytes({0xa0, 0x9c, 0x00, 0x00}) << StartFit::No;
    QTest::newRow("stereo: SCE") << 2 << bytes({0x00, 0x9c, 0x00, 0x00}) << StartFit::No;
    QTest::newRow("stereo: common window") << 2 << bytes({0x21, 0x00, 0x00, 0x00}) << StartFit::Direct;
    QTest::newRow("stereo: common window, reserved bit set") << 2 << bytes({0x21, 0x80, 0x00, 0x00}) << StartFit::No;
    // FIL with one byte of payload, then the CPE.
    QTest::newRow("stereo: FIL then CPE") << 2 << bytes({0xc2, 0x00, 0x40, 0x00}) << StartFit::Later;
    QTest::newRow("stereo: FIL then SCE") << 2 << bytes({0xc2, 0x00, 0x00, 0x00}) << StartFit::No;
    QTest::newRow("FIL longer than the packet") << 2 << bytes({0xde, 0xff, 0x00, 0x00}) << StartFit::No;
    QTest::newRow("END first") << 2 << bytes({0xe0, 0x00, 0x00, 0x00}) << StartFit::No;
    QTest::newRow("5.1: SCE first") << 6 << bytes({0x00, 0x8c, 0x00, 0x00}) << StartFit::Direct;
    QTest::newRow("program config: any channel element") << 0 << bytes({0x40, 0x00, 0x00, 0x00}) << StartFit::Direct;
    QTest::newRow("empty") << 2 << QByteArray() << StartFit::No;
}

void TestSoundReadings::aacFrameStarts()
{
    QFETCH(int, channelConfiguration);
    QFETCH(QByteArray, start);
    QFETCH(StartFit, fit);
    QCOMPARE(aacStartFit(data(start), start.size(), lc(channelConfiguration)), fit);
}

void TestSoundReadings::mpegAudioFrameStarts_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<StartFit>("fit");
    QTest::newRow("layer III header") << bytes({0xff, 0xfb, 0x90, 0x64}) << StartFit::Direct;
    QTest::newRow("byte 0 lowered") << bytes({0x7f, 0xfb, 0x90, 0x64}) << StartFit::No;
    QTest::newRow("byte 1 lowered") << bytes({0xff, 0x7b, 0x90, 0x64}) << StartFit::No;
    QTest::newRow("reserved layer") << bytes({0xff, 0xf9, 0x90, 0x64}) << StartFit::No;
    QTest::newRow("reserved version") << bytes({0xff, 0xeb, 0x90, 0x64}) << StartFit::No;
    QTest::newRow("shorter than a header") << bytes({0xff, 0xfb}) << StartFit::No;
}

void TestSoundReadings::mpegAudioFrameStarts()
{
    QFETCH(QByteArray, start);
    QFETCH(StartFit, fit);
    QCOMPARE(mpegAudioStartFit(data(start), start.size()), fit);
}

void TestSoundReadings::silentFrameDecodesToSilence_data()
{
    QTest::addColumn<int>("channelConfiguration");
    QTest::addColumn<int>("channels");
    QTest::newRow("mono") << 1 << 1;
    QTest::newRow("stereo") << 2 << 2;
    QTest::newRow("3.0") << 3 << 3;
    QTest::newRow("4.0") << 4 << 4;
    QTest::newRow("5.0") << 5 << 5;
    QTest::newRow("5.1") << 6 << 6;
    QTest::newRow("7.1") << 7 << 8;
}

void TestSoundReadings::silentFrameDecodesToSilence()
{
    QFETCH(int, channelConfiguration);
    QFETCH(int, channels);
    const std::vector<std::uint8_t> frame = silentAacFrame(lc(channelConfiguration));
    QVERIFY(!frame.empty());
    AVCodecParameters *par = aacStream(channelConfiguration, channels);
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    QVERIFY(avcodec_parameters_to_context(ctx, par) >= 0);
    QVERIFY(avcodec_open2(ctx, codec, nullptr) >= 0);
    AVPacket *pkt = av_packet_alloc();
    QVERIFY(av_new_packet(pkt, int(frame.size())) >= 0);
    memcpy(pkt->data, frame.data(), frame.size());
    AVFrame *out = av_frame_alloc();
    QCOMPARE(avcodec_send_packet(ctx, pkt), 0);
    QCOMPARE(avcodec_receive_frame(ctx, out), 0);
    QCOMPARE(out->ch_layout.nb_channels, channels);
    QCOMPARE(out->nb_samples, 1024);
    QCOMPARE(out->format, int(AV_SAMPLE_FMT_FLTP));
    for (int c = 0; c < channels; ++c) {
        const float *s = reinterpret_cast<const float *>(out->extended_data[c]);
        for (int i = 0; i < out->nb_samples; ++i)
            QCOMPARE(s[i], 0.0f);
    }
    QCOMPARE(avcodec_receive_frame(ctx, out), AVERROR(EAGAIN)); // the frame took the whole packet
    av_frame_free(&out);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    avcodec_parameters_free(&par);
    QVERIFY(silentAacFrame(lc(0)).empty()); // channels named by a program config element
}

void TestSoundReadings::choosesByCodec_data()
{
    QTest::addColumn<int>("codec");
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("offerInOrder");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("rejected");
    const std::vector<std::uint8_t> silentStereo = silentAacFrame(lc(2));
    const QByteArray silent(reinterpret_cast<const char *>(silentStereo.data()), int(silentStereo.size()));
    // Only the frame sync fits: both stored bytes kept, no decoding.
    QTest::newRow("MPEG audio: the sync decides") << int(AV_CODEC_ID_MP3)
        << bytes({0xff, 0xfb, 0x90, 0x64, 0x00, 0x00, 0x00, 0x00}) << 3 << false << false << 0;
    // No frame syntax known: the playing decoder is offered the readings in turn.
    QTest::newRow("other codec: offered in order") << int(AV_CODEC_ID_OPUS)
        << bytes({0x10, 0x05, 0x90, 0x64}) << 0 << true << false << 0;
    // Stereo frame without a common window: gain 100 or 228 both fit; the scratch decoder hears
    // silence either way, and the plain rule's reading stays.
    QTest::newRow("AAC: silent stereo frame") << int(AV_CODEC_ID_AAC) << silent << 0 << false << false << 0;
    // A CPE whose ics_info has its reserved bit set: both gains fit the start, the decoder
    // rejects both, the packet is dropped.
    QTest::newRow("AAC: every reading rejected") << int(AV_CODEC_ID_AAC)
        << bytes({0x20, 0x9c, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}) << -1 << false << true << 2;
}

void TestSoundReadings::choosesByCodec()
{
    QFETCH(int, codec);
    QFETCH(QByteArray, original);
    QFETCH(int, chosen);
    QFETCH(bool, offerInOrder);
    QFETCH(bool, drop);
    QFETCH(int, rejected);
    const std::uint8_t k = LessonScramble::DefaultByte;
    AVCodecParameters *par = aacStream(2, 2);
    par->codec_id = AVCodecID(codec);
    SoundReadingJudge judge(par, k);
    avcodec_parameters_free(&par);

    QByteArray stored = original;
    auto *p = reinterpret_cast<std::uint8_t *>(stored.data());
    LessonScramble::scramble(p, stored.size(), k);
    std::uint8_t starts[LessonScramble::MaxReadings][2];
    const SoundReadingJudge::Choice choice = judge.choose(p, stored.size(), starts);
    QCOMPARE(choice.readings, 4);
    QCOMPARE(choice.offerInOrder, offerInOrder);
    QCOMPARE(choice.drop, drop);
    QCOMPARE(choice.rejected, rejected);
    if (chosen >= 0) {
        QCOMPARE(choice.chosen, chosen);
        QCOMPARE(stored, original); // the chosen (or first offered) reading is the original start
    }
}

void TestSoundReadings::eachReadingIsJudgedOnItsOwn_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("stereo, program config element") << QStringList{"-aac_pce", "1"};
    QTest::newRow("mono, program config element") << QStringList{"-aac_pce", "1", "-ac", "1"};
}

// The scratch decoder starts every reading without what it decoded before: what the judge hears
// of a packet is the same whichever packet it judged before it. A channel layout given by a
// program config element has no silent frame for the judge to decode after a reading, so only
// the flush between readings keeps one reading's sound out of the next.
void TestSoundReadings::eachReadingIsJudgedOnItsOwn()
{
    QFETCH(QStringList, options);
    QTemporaryDir dir;
    // Steady tones: long windows of one shape after the onset.
    AacClip clip;
    QVERIFY(makeAacClip(dir.filePath("tones.m4a"), "aevalsrc=0.9*sin(2*PI*440*t)|0.9*sin(2*PI*660*t):s=44100:d=1",
                        QStringList{"-c:a", "aac", "-b:a", "96k"} + options, &clip));
    const AVCodecParameters *par = clip.par;
    QCOMPARE(readAacConfig(par->extradata, par->extradata_size).channelConfiguration, 0);
    const std::uint8_t k = LessonScramble::DefaultByte;
    QList<QByteArray> stored;
    for (QByteArray bytes : clip.packets) {
        LessonScramble::scramble(reinterpret_cast<std::uint8_t *>(bytes.data()), bytes.size(), k);
        stored << bytes;
    }
    // One judge takes the packets in order; the other judges another packet before each.
    SoundReadingJudge inOrder(par, k), interleaved(par, k);
    const QByteArray other = stored.at(stored.size() / 2);
    std::uint8_t starts[LessonScramble::MaxReadings][2];
    int judged = 0;
    for (int i = 0; i < stored.size(); ++i) {
        QByteArray a = stored.at(i), b = stored.at(i), c = other;
        inOrder.choose(reinterpret_cast<std::uint8_t *>(a.data()), a.size(), starts);
        interleaved.choose(reinterpret_cast<std::uint8_t *>(c.data()), c.size(), starts);
        interleaved.choose(reinterpret_cast<std::uint8_t *>(b.data()), b.size(), starts);
        QCOMPARE(a, b);
        const double heard = inOrder.lastJudgedPeak(), heardAfterOther = interleaved.lastJudgedPeak();
        QCOMPARE(std::isnan(heard), std::isnan(heardAfterOther));
        // Past the tones' onset, where the encoder changes its windows.
        if (std::isnan(heard) || i < 8)
            continue;
        ++judged;
        // The same but for rounding (a decoder keeps its last window's shape over a flush);
        // what a reading judged before left over would be of the sound's own size.
        QVERIFY2(std::fabs(heard - heardAfterOther) <= 1e-4 * heard,
                 qPrintable(QString("packet %1: %2 against %3").arg(i).arg(heard, 0, 'g', 9).arg(heardAfterOther, 0, 'g', 9)));
    }
    QVERIFY(judged > 10);
}

void TestSoundReadings::monoReadingsThatCannotBeChosenAreNotDecoded_data()
{
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("bitrate");
    // Gains of 64 and more: byte 1 of nearly every frame has two readings that start as a frame does.
    QTest::newRow("pink noise, 64 kbit/s") << "anoisesrc=color=pink:amplitude=0.3:sample_rate=44100:seed=7" << "64k";
    QTest::newRow("tones, 96 kbit/s") << "aevalsrc=0.6*sin(2*PI*440*t)+0.2*sin(2*PI*1250*t):s=44100" << "96k";
    // Each half second the tone falls by 60 dB or rises again: a frame after the fall has a gain
    // far below the last ones', and its other reading, nearer them, is 96 dB too loud.
    QTest::newRow("tone falling by 60 dB, 64 kbit/s")
        << "aevalsrc=if(lt(mod(t\\,1)\\,0.5)\\,0.8\\,0.0008)*sin(2*PI*440*t):s=44100" << "64k";
}

// Of a mono frame every reading that may be chosen is decoded on the scratch decoder; one that
// does not start with the channel element (byte 0 kept: a data element whose stated length
// happens to end where a channel element starts) has no gain to be nearest by, so beside a
// plausible reading it is left undecoded. Every packet still gets its own start, and the first
// packet and every 256th, whose fill element makes the reading without a gain the right one,
// still get theirs.
void TestSoundReadings::monoReadingsThatCannotBeChosenAreNotDecoded()
{
    QFETCH(QString, sound);
    QFETCH(QString, bitrate);
    QTemporaryDir dir;
    AacClip clip;
    QVERIFY(makeAacClip(dir.filePath("mono.m4a"), sound, QStringList{"-t", "7", "-ac", "1", "-c:a", "aac", "-b:a", bitrate}, &clip));
    const AVCodecParameters *par = clip.par;
    const AacConfig config = readAacConfig(par->extradata, par->extradata_size);
    QCOMPARE(config.channelConfiguration, 1);
    const std::uint8_t k = LessonScramble::DefaultByte;
    SoundReadingJudge judge(par, k);
    judge.noteDecodedChannels(1); // as the playing decoder tells of its frames: one channel
    std::uint8_t starts[LessonScramble::MaxReadings][2];
    // rejected: readings the scratch decoder refused in packets where both kinds fit.
    int packets = 0, withoutGainFitting = 0, rejected = 0, wrong = 0, withoutGainRight = 0;
    for (const QByteArray &original : qAsConst(clip.packets)) {
        QByteArray stored = original;
        auto *p = reinterpret_cast<std::uint8_t *>(stored.data());
        LessonScramble::scramble(p, stored.size(), k);
        // The fixture holds the case: a reading with other elements first fits beside the
        // channel element's.
        QByteArray reading = stored;
        auto *q = reinterpret_cast<std::uint8_t *>(reading.data());
        const int count = LessonScramble::readings(q, reading.size(), k, starts);
        bool direct = false, later = false;
        for (int r = 0; r < count; ++r) {
            q[0] = starts[r][0];
            if (reading.size() > 1)
                q[1] = starts[r][1];
            const StartFit f = aacStartFit(q, reading.size(), config);
            direct = direct || f == StartFit::Direct;
            later = later || f == StartFit::Later;
        }
        if (direct && later)
            ++withoutGainFitting;
        if (aacStartFit(reinterpret_cast<const std::uint8_t *>(original.constData()), original.size(), config)
            == StartFit::Later)
            ++withoutGainRight;
        const SoundReadingJudge::Choice choice = judge.choose(p, stored.size(), starts);
        if (direct && later)
            rejected += choice.rejected;
        if (choice.drop || stored != original)
            ++wrong;
        ++packets;
    }
    qInfo("%d packets, %d with a reading without a gain fitting beside the channel element's, %d whose "
          "right reading has other elements first", packets, withoutGainFitting, withoutGainRight);
    QVERIFY(packets > 256);
    QVERIFY(withoutGainFitting > 10);
    QVERIFY(withoutGainRight >= 2);
    QCOMPARE(wrong, 0);
    QCOMPARE(rejected, 0);
}

namespace {
// The packets of a mono AAC clip of one second made by ffmpeg from that source at that bit rate.
QList<QByteArray> monoPackets(const QString &path, const QString &sound, const QString &bitrate,
                              QByteArray *extradata)
{
    AacClip clip;
    if (!makeAacClip(path, sound, QStringList{"-t", "1", "-ac", "1", "-c:a", "aac", "-b:a", bitrate}, &clip))
        return {};
    *extradata = QByteArray(reinterpret_cast<const char *>(clip.par->extradata), clip.par->extradata_size);
    return clip.packets;
}

int monoGain(const QByteArray &packet)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(packet.constData());
    return ((p[0] & 1) << 7) | (p[1] >> 1);
}
} // namespace

// Loud noise at a low bit rate (gains near 180), then a tone (gains near 134, whose other
// reading, 64 higher, is nearer the last gains but 96 dB too loud): the reading nearest the last
// gains is judged first, and when it is not plausible the others still are.
void TestSoundReadings::monoGainFarFromTheLastOnesIsStillRight()
{
    QTemporaryDir dir;
    QByteArray config, toneConfig;
    const QList<QByteArray> noise = monoPackets(dir.filePath("noise.m4a"), "anoisesrc=color=white:amplitude=0.9:sample_rate=44100:seed=3", "16k", &config);
    const QList<QByteArray> tone = monoPackets(dir.filePath("tone.m4a"), "aevalsrc=0.2*sin(2*PI*440*t):s=44100", "24k", &toneConfig);
    QVERIFY(noise.size() > 20 && tone.size() > 20);
    QCOMPARE(toneConfig, config); // the same stream configuration: one judge takes both
    AVCodecParameters *par = aacStream(1, 1);
    const std::uint8_t k = LessonScramble::DefaultByte;
    SoundReadingJudge judge(par, k);
    judge.noteDecodedChannels(1); // as the playing decoder tells of its frames: one channel
    avcodec_parameters_free(&par);
    std::uint8_t starts[LessonScramble::MaxReadings][2];
    QList<QByteArray> sequence = noise.mid(5, 8);
    sequence << tone.mid(8, 8);
    int wrong = 0, nearerOther = 0, sum = 0;
    for (int i = 0; i < sequence.size(); ++i) {
        const QByteArray &original = sequence.at(i);
        QVERIFY(original.size() > 2);
        if (i >= 8) {
            // The fixture holds the case: the reading 64 higher is nearer the last four gains.
            const int gain = monoGain(original), reference = (sum + 2) / 4;
            if (gain >= 128 && gain < 192 && std::abs(gain + 64 - reference) < std::abs(gain - reference))
                ++nearerOther;
        }
        QByteArray stored = original;
        auto *p = reinterpret_cast<std::uint8_t *>(stored.data());
        LessonScramble::scramble(p, stored.size(), k);
        const SoundReadingJudge::Choice choice = judge.choose(p, stored.size(), starts);
        if (choice.drop || stored != original)
            ++wrong;
        sum = 0;
        for (int j = std::max(0, i - 3); j <= i; ++j)
            sum += monoGain(sequence.at(j));
    }
    QVERIFY(nearerOther >= 1);
    QCOMPARE(wrong, 0);
}

QTEST_MAIN(TestSoundReadings)
#include "tst_soundreadings.moc"
