// The choice among the readings of a stored sound packet: the frame syntax of AAC and MPEG audio,
// the AAC configuration, the silent frame the judge decodes after a reading, and the choice.
#include "video/engine/SoundReadings.h"
#include "video/playback/LessonScramble.h"

#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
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

QTEST_MAIN(TestSoundReadings)
#include "tst_soundreadings.moc"
