#include "video/playback/LessonScramble.h"
#include "MediaFixtures.h"
#include "video/engine/QFFmpeg.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <QThread>
#include <QTimer>

#include "EventWait.h"
#include "FullDisk.h"
#include "SignalLog.h"

#include <atomic>
#include <cerrno>
#include <thread>

namespace {
// The packets of a file as stored (neither parsed nor decoded), per media type.
QMap<int, QList<QByteArray>> storedPackets(const QString &path)
{
    QMap<int, QList<QByteArray>> out;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    ic->flags |= AVFMT_FLAG_NOPARSE;
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
        out[int(ic->streams[pkt->stream_index]->codecpar->codec_type)]
            << QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ic);
    return out;
}
} // namespace

using namespace MediaFixtures;

class TestRemuxer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void copiesPacketsUnchangedWithoutScrambling();
    void scramblesEveryPacketByTheTable_data();
    void scramblesEveryPacketByTheTable();
    void ffprobeReadsScrambledFile();
    void previewAndTotal();
    void previewShowsKeyPicturesNowAndThen();
    void videoOnlyInput();
    void rejectedInputs_data();
    void rejectedInputs();
    void unknownOutputExtensionWritesNothing();
    void takesOnlyWhatItWritesExactly_data();
    void takesOnlyWhatItWritesExactly();
    void refusedPacketsSpoilTheRun_data();
    void refusedPacketsSpoilTheRun();
    void faultsOnTheWayAreNotToldDone_data();
    void faultsOnTheWayAreNotToldDone();
    void damagedSourceAndUnwritableOutputAreToldApart_data();
    void readErrorsOfTheSourceAreToldAsSuch_data();
    void readErrorsOfTheSourceAreToldAsSuch();
    void damagedSourceAndUnwritableOutputAreToldApart();
    void lessonsShorterThanTheirSourceAreTold_data();
    void lessonsShorterThanTheirSourceAreTold();
    void secondSoundTrackIsToldLeftOut_data();
    void secondSoundTrackIsToldLeftOut();
    void existingOutputIsOverwritten();
    void stopEndsRunEarly();
    void stopDuringRunTellsStoppedOutcome();
    void picturesComeBeforeTheOutcome_data();
    void picturesComeBeforeTheOutcome();
    void objectServesSeveralRuns();

private:
    // Runs one remux; returns the number of preview pictures.
    int remux(QFFmpeg &f, const QString &in, const QString &out, bool scramble, int *openResult = nullptr,
              RemuxOutcome *outcome = nullptr);
    QTemporaryDir m_dir;
    QString m_clip;
    QString m_videoOnly;
};

void TestRemuxer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_clip = m_dir.filePath("clip.mp4");
    QVERIFY(makeClip(m_clip));
    ClipOptions o;
    o.audio = false;
    o.seconds = 1;
    m_videoOnly = m_dir.filePath("video-only.mp4");
    QVERIFY(makeClip(m_videoOnly, o));
}

int TestRemuxer::remux(QFFmpeg &f, const QString &in, const QString &out, bool scramble, int *openResult,
                       RemuxOutcome *outcome)
{
    SignalLog images(&f, &QFFmpeg::getImage); // emitted on the remuxer's own thread
    SignalLog finished(&f, &QFFmpeg::runFinished);
    f.setInputFileName(in);
    f.setOutput(out, scramble);
    const int r = f.openInput();
    if (openResult)
        *openResult = r;
    f.startRun();
    f.waitForRun();
    f.closeFFmpeg();
    QCoreApplication::processEvents(); // deliver the queued signals
    if (finished.size() != 1)
        return -1;
    if (outcome)
        *outcome = finished.first().first().value<RemuxOutcome>();
    return images.size();
}

void TestRemuxer::copiesPacketsUnchangedWithoutScrambling()
{
    QFFmpeg f(0x80);
    const QString out = m_dir.filePath("plain.mp4");
    QVERIFY(remux(f, m_clip, out, false) > 0);
    const QList<PacketRecord> a = readPackets(m_clip);
    const QList<PacketRecord> b = readPackets(out);
    QVERIFY(!a.isEmpty());
    QCOMPARE(b.size(), a.size());
    // Packets of each stream, in order, are the same bytes with the same timestamps.
    for (int type : {int(AVMEDIA_TYPE_VIDEO), int(AVMEDIA_TYPE_AUDIO)}) {
        QList<PacketRecord> pa, pb;
        for (const auto &p : a) if (p.streamType == type) pa << p;
        for (const auto &p : b) if (p.streamType == type) pb << p;
        QVERIFY(!pa.isEmpty());
        QCOMPARE(pb.size(), pa.size());
        for (int i = 0; i < pa.size(); ++i) {
            QVERIFY2(pa[i].data == pb[i].data, qPrintable(QString("packet %1 of type %2").arg(i).arg(type)));
            QCOMPARE(pb[i].pts, pa[i].pts);
            QCOMPARE(pb[i].dts, pa[i].dts);
        }
    }
}

void TestRemuxer::scramblesEveryPacketByTheTable_data()
{
    QTest::addColumn<int>("k");
    QTest::newRow("default 0x80") << 0x80;
    QTest::newRow("0x40") << 0x40;
}

void TestRemuxer::scramblesEveryPacketByTheTable()
{
    QFETCH(int, k);
    QFFmpeg f(std::uint8_t(k), nullptr);
    const QString out = m_dir.filePath(QString("scrambled-%1.mp4").arg(k));
    QVERIFY(remux(f, m_clip, out, true) > 0);
    const QList<PacketRecord> a = readPackets(m_clip);
    const QList<PacketRecord> b = readPackets(out);
    QCOMPARE(b.size(), a.size());
    int changed = 0, ambiguous = 0;
    for (int type : {int(AVMEDIA_TYPE_VIDEO), int(AVMEDIA_TYPE_AUDIO)}) {
        QList<PacketRecord> pa, pb;
        for (const auto &p : a) if (p.streamType == type) pa << p;
        for (const auto &p : b) if (p.streamType == type) pb << p;
        QCOMPARE(pb.size(), pa.size());
        for (int i = 0; i < pa.size(); ++i) {
            QByteArray expected = pa[i].data;
            LessonScramble::scramble(reinterpret_cast<std::uint8_t *>(expected.data()), expected.size(), std::uint8_t(k));
            QVERIFY2(pb[i].data == expected, qPrintable(QString("packet %1 of type %2").arg(i).arg(type)));
            QCOMPARE(pb[i].data.mid(2), pa[i].data.mid(2));
            if (pb[i].data != pa[i].data)
                ++changed;
            ambiguous += LessonScramble::isAmbiguous(reinterpret_cast<const std::uint8_t *>(pa[i].data.constData()),
                                                     pa[i].data.size(), std::uint8_t(k));
        }
    }
    QVERIFY(changed > 0);
    // The remuxer tells how many packets the player has to read in another way.
    QVERIFY(ambiguous > 0); // AAC's first packet at least
    QCOMPARE(f.ambiguousPackets(), ambiguous);
    // A run without scrambling has none.
    QVERIFY(remux(f, m_clip, m_dir.filePath(QString("plain-%1.mp4").arg(k)), false) > 0);
    QCOMPARE(f.ambiguousPackets(), 0);
}

void TestRemuxer::ffprobeReadsScrambledFile()
{
    QFFmpeg f(0x80);
    const QString out = m_dir.filePath("probe.mp4");
    QVERIFY(remux(f, m_clip, out, true) > 0);
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,codec_type:format=duration",
                        "-of", "default=noprint_wrappers=1", out});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString text = QString::fromLatin1(p.readAllStandardOutput());
    QVERIFY2(text.contains("codec_name=h264"), qPrintable(text));
    QVERIFY2(text.contains("codec_name=aac"), qPrintable(text));
    const QRegularExpression dur("duration=([0-9.]+)");
    const auto m = dur.match(text);
    QVERIFY(m.hasMatch());
    QVERIFY(qAbs(m.captured(1).toDouble() - 2.0) < 0.1);
}

void TestRemuxer::previewAndTotal()
{
    QFFmpeg f(0x80);
    SignalLog images(&f, &QFFmpeg::getImage); // emitted on the remuxer's own thread
    f.setInputFileName(m_clip);
    f.setOutput(m_dir.filePath("preview.mp4"), true);
    QCOMPARE(f.openInput(), 0);
    const int frames = 20, audioFrames = readPackets(m_clip).size() - frames;
    QCOMPARE(f.total(), qint64(frames + audioFrames));
    f.startRun();
    f.waitForRun();
    f.closeFFmpeg();
    QCoreApplication::processEvents();
    // The first key picture at once, then a key picture now and then: never more pictures than
    // the clip has key pictures (one every half second).
    int keys = 0;
    for (const PacketRecord &p : readPackets(m_clip))
        keys += p.streamType == AVMEDIA_TYPE_VIDEO && p.key;
    QCOMPARE(keys, 4);
    QVERIFY(images.size() >= 1 && images.size() <= keys);
    const QImage first = images.first().at(0).value<QImage>();
    QCOMPARE(first.size(), QSize(160, 120));
    QCOMPARE(first.format(), QImage::Format_RGB888);
    QVERIFY(first.pixelColor(5, 5) != first.pixelColor(150, 110)); // a picture, not a blank
    QVERIFY(images.first().at(1).toInt() <= 3); // the first picture read
    QCOMPARE(images.last().at(2).toInt(), int(f.total()));
}

// A long run previews a key picture now and then, each decoded alone, and the packets read grow
// from picture to picture.
void TestRemuxer::previewShowsKeyPicturesNowAndThen()
{
    ClipOptions o;
    o.seconds = 60;
    o.fps = 25;
    o.gop = 25;
    o.audio = false;
    const QString clip = m_dir.filePath("long-preview.mp4");
    QVERIFY(makeClip(clip, o));
    QFFmpeg f(0x80);
    QList<QImage> shown;
    QList<int> read;
    connect(&f, &QFFmpeg::getImage, &f, [&](const QImage &image, int packetsRead, int) {
        shown << image;
        read << packetsRead;
    });
    // The run takes its time right after its first picture (the first packet, a key picture): the
    // next key picture is due at once after it.
    QFFmpeg::RunFaults slowAfterFirst;
    slowAfterFirst.dropPacket = [](QFFmpeg::StreamKind kind, qint64 index) {
        if (kind == QFFmpeg::StreamKind::Picture && index == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return false;
    };
    f.setRunFaults(slowAfterFirst);
    RemuxOutcome outcome;
    remux(f, clip, m_dir.filePath("long-preview-out.mp4"), true, nullptr, &outcome);
    QVERIFY2(outcome.written, qPrintable(outcome.failure));
    // Far fewer pictures than the clip's 60 key pictures (and its 1,500 pictures).
    QVERIFY2(shown.size() >= 2 && shown.size() < 30, qPrintable(QString::number(shown.size())));
    for (int i = 1; i < read.size(); ++i)
        QVERIFY(read.at(i) > read.at(i - 1));
    // Each a whole picture (a key picture decoded alone, not a picture missing its references).
    for (const QImage &image : shown)
        QVERIFY(image.pixelColor(5, 5) != image.pixelColor(150, 110));
}

void TestRemuxer::videoOnlyInput()
{
    QFFmpeg f(0x80);
    const QString out = m_dir.filePath("video-only-out.mp4");
    QVERIFY(remux(f, m_videoOnly, out, true) >= 1);
    QCOMPARE(f.total(), qint64(10));
    const QList<PacketRecord> b = readPackets(out);
    QCOMPARE(b.size(), 10);
    for (const auto &p : b)
        QCOMPARE(p.streamType, int(AVMEDIA_TYPE_VIDEO));
}

void TestRemuxer::rejectedInputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // the words told; empty: any
    QTest::newRow("missing file") << "missing" << QStringLiteral("源文件不存在");
    QTest::newRow("audio only") << "audio" << QString();
    QTest::newRow("garbage") << "garbage" << QStringLiteral("源文件不是视频文件");
    // An MP4 whose index is there but zeroed: damaged, as the player says of it.
    QTest::newRow("zeroed index") << "zeroed" << QStringLiteral("源文件不完整或已损坏（可能没有下载完）");
}

void TestRemuxer::rejectedInputs()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QString in = m_dir.filePath("in-" + kind);
    if (kind == "zeroed") {
        in += ".mp4";
        ClipOptions o;
        o.seconds = 1;
        QVERIFY(makeClip(in, o));
        QFile clip(in);
        QVERIFY(clip.open(QIODevice::ReadWrite));
        QByteArray content = clip.readAll();
        // The top-level boxes: the index (moov) is the last one; all of it past its header zeroed.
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
        content.replace(moov + 8, content.size() - moov - 8, QByteArray(content.size() - moov - 8, '\0'));
        QVERIFY(clip.seek(0));
        QCOMPARE(clip.write(content), qint64(content.size()));
    } else if (kind == "audio") {
        in += ".m4a";
        ClipOptions o;
        o.video = false;
        o.seconds = 0.5;
        QVERIFY(makeClip(in, o));
    } else if (kind == "garbage") {
        QFile g(in);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(4096, 'x'));
    }
    const QString out = m_dir.filePath("rejected-" + kind + ".mp4");
    QFFmpeg f(0x80);
    int opened = 0;
    RemuxOutcome outcome;
    QCOMPARE(remux(f, in, out, true, &opened, &outcome), 0);
    QCOMPARE(opened, -1);
    QVERIFY(!f.inputRefusal().isEmpty());
    if (!refusal.isEmpty())
        QCOMPARE(f.inputRefusal(), refusal);
    QVERIFY(!outcome.written);
    QCOMPARE(outcome.failure, f.inputRefusal());
    QVERIFY(!QFile::exists(out));
}

void TestRemuxer::unknownOutputExtensionWritesNothing()
{
    QFFmpeg f(0x80);
    const QString out = m_dir.filePath("out.unknownext");
    int opened = 0;
    QCOMPARE(remux(f, m_clip, out, true, &opened), 0); // refused before it starts
    QCOMPARE(opened, -1);
    QVERIFY2(f.inputRefusal().startsWith(QStringLiteral("不支持UNKNOWNEXT格式的文件")), qPrintable(f.inputRefusal()));
    QVERIFY(!QFile::exists(out));
}

void TestRemuxer::takesOnlyWhatItWritesExactly_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("refusal"); // empty: written
    QTest::newRow("MP4 H.264 AAC") << "mp4" << "libx264" << "aac" << "";
    QTest::newRow("MP4 H.264 MP3") << "mp4" << "libx264" << "libmp3lame" << "";
    QTest::newRow("MOV H.264 AAC") << "mov" << "libx264" << "aac" << "";
    QTest::newRow("M4V H.264 AAC") << "m4v" << "libx264" << "aac" << "";
    QTest::newRow("3GP H.264 AAC") << "3gp" << "libx264" << "aac" << "";
    QTest::newRow("MKV H.264 AAC") << "mkv" << "libx264" << "aac" << "";
    QTest::newRow("MKV H.264 MP3") << "mkv" << "libx264" << "libmp3lame" << "";
    QTest::newRow("MKV MPEG-4 AAC") << "mkv" << "mpeg4" << "aac" << "";
    QTest::newRow("FLV H.264 AAC") << "flv" << "libx264" << "aac" << "";
    QTest::newRow("AVI MPEG-4 MP3") << "avi" << "mpeg4" << "libmp3lame" << "";
    QTest::newRow("AVI MPEG-4 no sound") << "avi" << "mpeg4" << "" << "";
    QTest::newRow("AVI H.264") << "avi" << "libx264" << "libmp3lame" << QStringLiteral("AVI文件中的H264视频无法加密");
    QTest::newRow("MKV Opus") << "mkv" << "libx264" << "libopus" << QStringLiteral("MKV文件中的OPUS音频无法加密");
    // An MP4 named ".3gp": written as 3GP, which cannot carry MP3.
    QTest::newRow("3GP MP3") << "3gp" << "libx264" << "libmp3lame" << QStringLiteral("3GP文件中的MP3音频无法加密");
    // Containers the tool does not list at all.
    QTest::newRow("MTS") << "mts" << "libx264" << "aac" << QStringLiteral("不支持MTS格式的文件");
    QTest::newRow("MPG") << "mpg" << "mpeg2video" << "mp2" << QStringLiteral("不支持MPG格式的文件");
    QTest::newRow("WMV") << "wmv" << "wmv2" << "wmav2" << QStringLiteral("不支持WMV格式的文件");
}

void TestRemuxer::takesOnlyWhatItWritesExactly()
{
    QFETCH(QString, suffix);
    QFETCH(QString, video);
    QFETCH(QString, sound);
    QFETCH(QString, refusal);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove('.');
    const QString source = m_dir.filePath(name + "-source." + suffix);
    QStringList args{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1"};
    if (!sound.isEmpty())
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100:duration=1" << "-c:a" << sound;
    args << "-c:v" << video << "-g" << "5" << "-pix_fmt" << "yuv420p" << "-t" << "1";
    if (suffix == "3gp" && sound == "libmp3lame")
        args << "-f" << "mp4";
    args << source;
    QVERIFY(runFfmpeg(args));
    const QString out = m_dir.filePath(name + "." + suffix);
    QFFmpeg f(0x80);
    int opened = 0;
    RemuxOutcome outcome;
    remux(f, source, out, true, &opened, &outcome);
    QVERIFY(!QFile::exists(out + ".part"));
    if (!refusal.isEmpty()) {
        // Refused before anything is written, with the reason.
        QCOMPARE(opened, -1);
        QVERIFY2(f.inputRefusal().startsWith(refusal), qPrintable(f.inputRefusal()));
        QVERIFY(!outcome.written);
        QVERIFY(!QFile::exists(out));
        return;
    }
    QVERIFY(LessonRemuxer::acceptedNameFilters().contains("*." + suffix));
    QCOMPARE(opened, 0);
    QVERIFY2(outcome.written, qPrintable(outcome.failure));
    QCOMPARE(outcome.failedPackets, 0);
    QVERIFY(outcome.failure.isEmpty());
    // Every packet of the source is stored, scrambled, as the player reads it.
    const QList<PacketRecord> original = readPackets(source);
    const QMap<int, QList<QByteArray>> stored = storedPackets(out);
    for (int type : {int(AVMEDIA_TYPE_VIDEO), int(AVMEDIA_TYPE_AUDIO)}) {
        QList<QByteArray> expected;
        for (const PacketRecord &p : original) {
            if (p.streamType == type) {
                QByteArray bytes = p.data;
                LessonScramble::scramble(reinterpret_cast<std::uint8_t *>(bytes.data()), bytes.size(), 0x80);
                expected << bytes;
            }
        }
        QCOMPARE(expected.isEmpty(), type == int(AVMEDIA_TYPE_AUDIO) && sound.isEmpty());
        QCOMPARE(stored.value(type).size(), expected.size());
        QVERIFY(stored.value(type) == expected);
    }
}

void TestRemuxer::refusedPacketsSpoilTheRun_data()
{
    QTest::addColumn<int>("refusal");
    QTest::newRow("the disk says it is full") << ENOSPC;
    // Some file systems say another error: the room left tells.
    QTest::newRow("the disk says an input/output error") << EIO;
}

void TestRemuxer::refusedPacketsSpoilTheRun()
{
    QFETCH(int, refusal);
    // The disk fills up while the file is written: the run is not done, it says the disk is
    // full, and the lesson already there stays as it was.
    QTemporaryDir disk;
    const QString out = disk.filePath("lesson.mp4");
    {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the lesson written before");
    }
    ClipOptions o;
    o.seconds = 3;
    o.width = 320;
    o.height = 240;
    o.fps = 25;
    const QString source = m_dir.filePath("larger.mp4");
    if (!QFileInfo::exists(source))
        QVERIFY(makeClip(source, o)); // well beyond the muxer's buffer
    QFFmpeg f(0x80);
    RemuxOutcome outcome;
    {
        FullDisk::Limit full(disk.path(), 20000);
        FullDisk::refuseWith(refusal);
        QVERIFY(remux(f, source, out, true, nullptr, &outcome) > 0);
    }
    QVERIFY(!outcome.written);
    QVERIFY(outcome.diskFull);
    QCOMPARE(outcome.failure, QStringLiteral("磁盘空间不足，无法写入“%1”，请先腾出磁盘空间").arg(QDir::toNativeSeparators(QFileInfo(disk.path()).absoluteFilePath())));
    QVERIFY(!QFile::exists(out + ".part"));
    QFile kept(out);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the lesson written before"));
}

void TestRemuxer::faultsOnTheWayAreNotToldDone_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failure"); // the beginning of the reason told
    QTest::newRow("a picture lost on its way to the file")
        << "drop picture" << QStringLiteral("写出的文件与源文件不符（视频19/20个");
    QTest::newRow("a sound packet lost on its way to the file") << "drop sound" << QStringLiteral("写出的文件与源文件不符（视频20/20个、音频");
    // Refused for what it is (its times, its size), not by the disk: the source's data is damaged.
    QTest::newRow("a packet the muxer refuses") << "refuse" << QStringLiteral("源文件不完整或已损坏（可能没有下载完）");
    QTest::newRow("the read-back ends in an error") << "read-back" << QStringLiteral("写出的文件无法读回");
}

// The run checks what it wrote: a packet lost or refused on its way, or a written file that
// cannot be read back to its end, leaves the run not done, with its reason, and the earlier
// file as it was.
void TestRemuxer::faultsOnTheWayAreNotToldDone()
{
    QFETCH(QString, fault);
    QFETCH(QString, failure);
    const QString out = m_dir.filePath("faulty.mp4");
    {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the lesson written before");
    }
    QFFmpeg f(0x80);
    QFFmpeg::RunFaults faults;
    if (fault == "drop picture")
        faults.dropPacket = [](QFFmpeg::StreamKind kind, qint64 index) { return kind == QFFmpeg::StreamKind::Picture && index == 7; };
    else if (fault == "drop sound")
        faults.dropPacket = [](QFFmpeg::StreamKind kind, qint64 index) { return kind == QFFmpeg::StreamKind::Sound && index == 5; };
    else if (fault == "refuse")
        faults.refusePacket = [](QFFmpeg::StreamKind kind, qint64 index) { return kind == QFFmpeg::StreamKind::Picture && index == 3; };
    else
        faults.readBackEnd = [](int result) { return result == AVERROR_EOF ? AVERROR(EIO) : result; };
    f.setRunFaults(faults);
    RemuxOutcome outcome;
    QVERIFY(remux(f, m_clip, out, true, nullptr, &outcome) > 0);
    QVERIFY(!outcome.written);
    QVERIFY(!outcome.diskFull);
    QVERIFY2(outcome.failure.startsWith(failure), qPrintable(outcome.failure));
    QVERIFY(!QFile::exists(out + ".part"));
    QFile kept(out);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the lesson written before"));
    // Without the fault the same run is written.
    f.setRunFaults({});
    QVERIFY(remux(f, m_clip, out, true, nullptr, &outcome) > 0);
    QVERIFY2(outcome.written, qPrintable(outcome.failure));
}

void TestRemuxer::damagedSourceAndUnwritableOutputAreToldApart_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("failure"); // the whole reason told
    const QString damaged = QStringLiteral("源文件不完整或已损坏（可能没有下载完）");
    const QString unwritable = QStringLiteral("无法写入输出文件");
    QTest::newRow("MKV with flipped bits") << "mkv" << "flip" << damaged;
    QTest::newRow("MKV cut at 0.1 %") << "mkv" << "cut 0.001" << damaged;
    QTest::newRow("MP4 cut before its index") << "mp4" << "cut 0.5" << damaged;
    QTest::newRow("MOV cut before its index") << "mov" << "cut 0.5" << damaged;
    QTest::newRow("MKV, output folder gone") << "mkv" << "no folder" << unwritable;
    QTest::newRow("MP4, output folder gone") << "mp4" << "no folder" << unwritable;
}

// A source whose data is damaged or cut short is told as the source's trouble, in the player's
// words for it; an output that cannot be written in the output's own words.
void TestRemuxer::damagedSourceAndUnwritableOutputAreToldApart()
{
    QFETCH(QString, suffix);
    QFETCH(QString, fault);
    QFETCH(QString, failure);
    const QString whole = m_dir.filePath("whole-10s." + suffix);
    if (!QFileInfo::exists(whole)) {
        QVERIFY(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10", "-f", "lavfi", "-i",
                           "sine=frequency=440:sample_rate=44100:duration=10", "-c:v", "libx264", "-preset", "ultrafast",
                           "-pix_fmt", "yuv420p", "-g", "50", "-c:a", "aac", "-b:a", "64k", whole}));
    }
    QString source = whole;
    QString out = m_dir.filePath("told-apart-out." + suffix);
    if (fault == "no folder") {
        out = m_dir.filePath("no-such-folder/out." + suffix);
    } else {
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray data = in.readAll();
        if (fault == "flip") {
            // A bit of every 997th byte past the start, headers of the blocks with their times too.
            for (int i = data.size() / 10; i < data.size(); i += 997)
                data[i] = char(data.at(i) ^ (1 << (i % 8)));
        } else {
            data.truncate(qMax(1, int(data.size() * fault.section(' ', 1).toDouble())));
        }
        source = m_dir.filePath(QStringLiteral("damaged-%1.%2").arg(QString(fault).replace(' ', '-'), suffix));
        QFile damaged(source);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(data);
    }
    QFFmpeg f(0x80);
    RemuxOutcome outcome;
    int opened = 0;
    QVERIFY(remux(f, source, out, true, &opened, &outcome) >= 0);
    QVERIFY(!outcome.written);
    QVERIFY(!outcome.diskFull);
    QCOMPARE(outcome.failure, failure);
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(out + ".part"));
}

void TestRemuxer::readErrorsOfTheSourceAreToldAsSuch_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("muxing");
    // The place of the source its disk refuses to read: where it starts, in fractions of the
    // file's size, and its bytes (0: to the end).
    QTest::addColumn<double>("from");
    QTest::addColumn<int>("bytes");
    const QStringList faststart{"-movflags", "+faststart"};
    QTest::newRow("MP4, its first block") << "mp4" << QStringList() << 0.0 << 4096;
    QTest::newRow("MP4, its index at the end") << "mp4" << QStringList() << 0.99 << 0;
    QTest::newRow("MP4, a sector in the middle") << "mp4" << QStringList() << 0.5 << 512;
    QTest::newRow("faststart MP4, a sector in the middle") << "mp4" << faststart << 0.5 << 512;
    QTest::newRow("faststart MP4, from the middle on") << "mp4" << faststart << 0.5 << 0;
    QTest::newRow("MKV, a sector in the middle") << "mkv" << QStringList() << 0.5 << 512;
    QTest::newRow("MKV, from the middle on") << "mkv" << QStringList() << 0.5 << 0;
}

// A source its disk refuses to read (a bad block) is told as a file that cannot be read, in the
// player's words, not as a damaged file; nothing is written, and the lesson already there stays.
void TestRemuxer::readErrorsOfTheSourceAreToldAsSuch()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, muxing);
    QFETCH(double, from);
    QFETCH(int, bytes);
    const QString source = m_dir.filePath(QStringLiteral("unreadable-%1-%2.%3").arg(muxing.size()).arg(suffix, suffix));
    if (!QFileInfo::exists(source)) {
        QVERIFY(runFfmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=44100:duration=6", "-c:v", "libx264", "-preset",
                                      "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac", "-b:a", "64k"}
                          + muxing + QStringList{source}));
    }
    const qint64 size = QFileInfo(source).size();
    QVERIFY(size > 4 * 32768); // several reads of the library
    const qint64 badFrom = qint64(size * from), badTo = bytes > 0 ? badFrom + bytes : size;
    const QString out = m_dir.filePath("unreadable-out." + suffix);
    {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the lesson written before");
    }
    QFFmpeg f(0x80);
    QFFmpeg::RunFaults faults;
    // As a disk with a bad place: a read that reaches it gets what lies before it, a read from
    // within it fails.
    faults.sourceRead = [badFrom, badTo](qint64 offset, int *bytes) {
        if (offset >= badFrom && offset < badTo)
            return EIO;
        if (offset < badFrom && offset + *bytes > badFrom)
            *bytes = int(badFrom - offset);
        return 0;
    };
    f.setRunFaults(faults);
    RemuxOutcome outcome;
    QVERIFY(remux(f, source, out, true, nullptr, &outcome) >= 0);
    QVERIFY(!outcome.written);
    QVERIFY(!outcome.diskFull);
    QCOMPARE(outcome.failure, QStringLiteral("源文件无法读取"));
    QVERIFY(!QFile::exists(out + ".part"));
    QFile kept(out);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("the lesson written before"));
    kept.close();
    // Read whole, the same source is written.
    f.setRunFaults({});
    QVERIFY(remux(f, source, out, true, nullptr, &outcome) > 0);
    QVERIFY2(outcome.written, qPrintable(outcome.failure));
}

void TestRemuxer::lessonsShorterThanTheirSourceAreTold_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("shape");  // options of the source's making
    QTest::addColumn<QString>("fault");      // what is done to it then
    QTest::addColumn<QString>("failure");    // the reason told (a wildcard pattern), empty: written
    const QString shorter = QStringLiteral("源文件不完整：只有10秒中的前[0-8]秒，可能没有下载完");
    const QStringList faststart{"-movflags", "+faststart"};
    QTest::newRow("faststart MP4 cut at 50 %") << "mp4" << faststart << "cut 0.5" << shorter;
    QTest::newRow("MKV cut at 1 %") << "mkv" << QStringList() << "cut 0.01" << shorter;
    QTest::newRow("MKV cut at 30 %") << "mkv" << QStringList() << "cut 0.3" << shorter;
    QTest::newRow("MP4, sound index lost 9 of 10 entries") << "mp4" << faststart << "sound index" << shorter;
    QTest::newRow("MP4, sound index lost every entry") << "mp4" << faststart << "sound index gone"
                                                       << QStringLiteral("源文件不完整：只有10秒中的前0秒，可能没有下载完");
    // What sources hold on purpose is written.
    QTest::newRow("whole MP4") << "mp4" << faststart << "" << "";
    QTest::newRow("whole MKV") << "mkv" << QStringList() << "" << "";
    QTest::newRow("MP4, sound ends 4 s before the pictures") << "mp4" << QStringList{"sound 6"} << "" << "";
    QTest::newRow("MKV, sound ends 4 s before the pictures") << "mkv" << QStringList{"sound 6"} << "" << "";
    QTest::newRow("MP4, sound starts 2 s after the pictures") << "mp4" << QStringList{"sound late 2"} << "" << "";
    QTest::newRow("MKV, sound starts 2 s after the pictures") << "mkv" << QStringList{"sound late 2"} << "" << "";
    QTest::newRow("MKV, a sound track without a packet") << "mkv" << QStringList{"sound empty"} << "" << "";
}

// A source that holds less than it declares (cut short with its index whole, an index that lost
// a stream's later packets) is not written as a finished lesson: the tool says what the player
// says of it. Sound that ends early or starts late by design is written.
void TestRemuxer::lessonsShorterThanTheirSourceAreTold()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, shape);
    QFETCH(QString, fault);
    QFETCH(QString, failure);
    const QString made = m_dir.filePath(QStringLiteral("short-%1-%2.%3")
                                            .arg(QString::number(qHash(shape.join('|'))), QString(fault).replace(' ', '-'), suffix));
    QStringList args{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10"};
    double soundSeconds = 10;
    QStringList muxing;
    for (const QString &option : shape) {
        if (option == "sound empty")
            muxing << "-frames:a" << "0";
        else if (option.startsWith("sound late "))
            args << "-itsoffset" << option.section(' ', 2);
        else if (option.startsWith("sound "))
            soundSeconds = option.section(' ', 1).toDouble();
        else
            muxing << option;
    }
    args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(soundSeconds)
         << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p" << "-g" << "50"
         << "-c:a" << "aac" << "-b:a" << "64k" << muxing << made;
    QVERIFY(runFfmpeg(args));
    QFile in(made);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray data = in.readAll();
    in.close();
    if (fault.startsWith("cut ")) {
        data.truncate(qMax(1, int(data.size() * fault.section(' ', 1).toDouble())));
    } else if (fault.startsWith("sound index")) {
        // The sample count of the sound's size table (the second track's) cut to a tenth, or
        // to none.
        const int table = data.indexOf("stsz", data.indexOf("stsz") + 4);
        QVERIFY(table > 0);
        const int at = table + 12;
        quint32 count = 0;
        for (int i = 0; i < 4; ++i)
            count = (count << 8) | quint8(data.at(at + i));
        count = fault.endsWith("gone") ? 0 : count / 10;
        for (int i = 0; i < 4; ++i)
            data[at + i] = char((count >> (24 - 8 * i)) & 0xff);
    }
    const QString source = m_dir.filePath("short-source." + suffix);
    QFile damaged(source);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(data);
    damaged.close();

    const QString out = m_dir.filePath("short-out." + suffix);
    QFile::remove(out);
    QFFmpeg f(0x80);
    RemuxOutcome outcome;
    QVERIFY(remux(f, source, out, true, nullptr, &outcome) >= 0);
    if (failure.isEmpty()) {
        QVERIFY2(outcome.written, qPrintable(outcome.failure));
        QVERIFY(QFile::exists(out));
        return;
    }
    QVERIFY2(!outcome.written, "written as a finished lesson");
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(failure)).match(outcome.failure).hasMatch(),
             qPrintable(outcome.failure));
    QVERIFY(!outcome.diskFull);
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(out + ".part"));
}

void TestRemuxer::secondSoundTrackIsToldLeftOut_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<QString>("note");
    QTest::newRow("MP4, one sound track") << "mp4" << 1 << "";
    QTest::newRow("MP4, two sound tracks") << "mp4" << 2 << QStringLiteral("源文件有2条音轨，只保留了第1条（播放器只播放一条音轨）");
    QTest::newRow("MKV, three sound tracks") << "mkv" << 3 << QStringLiteral("源文件有3条音轨，只保留了第1条（播放器只播放一条音轨）");
}

// The player plays one sound track: a source with more is written with its first one, and the
// tool says what it left out.
void TestRemuxer::secondSoundTrackIsToldLeftOut()
{
    QFETCH(QString, suffix);
    QFETCH(int, tracks);
    QFETCH(QString, note);
    const QString source = m_dir.filePath(QStringLiteral("tracks-%1.%2").arg(tracks).arg(suffix));
    QStringList args{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=2"};
    for (int t = 0; t < tracks; ++t)
        args << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=2").arg(440 * (t + 1));
    args << "-map" << "0:v";
    for (int t = 0; t < tracks; ++t)
        args << "-map" << QStringLiteral("%1:a").arg(t + 1);
    args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p" << "-c:a" << "aac" << "-b:a" << "64k" << source;
    QVERIFY(runFfmpeg(args));
    const QString out = m_dir.filePath("tracks-out." + suffix);
    QFFmpeg f(0x80);
    RemuxOutcome outcome;
    QVERIFY(remux(f, source, out, false, nullptr, &outcome) > 0);
    QVERIFY2(outcome.written, qPrintable(outcome.failure));
    QCOMPARE(outcome.note, note);
    // The first track, whole, and no other.
    auto firstSoundTrack = [](const QString &path, int *tracks) {
        QList<QByteArray> packets;
        AVFormatContext *ic = nullptr;
        if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0)
            return packets;
        ic->flags |= AVFMT_FLAG_NOPARSE;
        int first = -1;
        *tracks = 0;
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                ++*tracks;
                if (first < 0)
                    first = int(i);
            }
        }
        AVPacket *pkt = av_packet_alloc();
        while (av_read_frame(ic, pkt) >= 0) {
            if (pkt->stream_index == first)
                packets << QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size);
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        avformat_close_input(&ic);
        return packets;
    };
    int sourceTracks = 0, writtenTracks = 0;
    const QList<QByteArray> kept = firstSoundTrack(out, &writtenTracks);
    QCOMPARE(writtenTracks, 1);
    QVERIFY(!kept.isEmpty());
    QVERIFY(kept == firstSoundTrack(source, &sourceTracks));
    QCOMPARE(sourceTracks, tracks);
}

void TestRemuxer::existingOutputIsOverwritten()
{
    const QString out = m_dir.filePath("existing.mp4");
    {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10 * 1024 * 1024, 'z'));
    }
    QFFmpeg f(0x80);
    QVERIFY(remux(f, m_clip, out, false) > 0);
    QVERIFY(QFileInfo(out).size() < 1024 * 1024);
    QCOMPARE(readPackets(out).size(), readPackets(m_clip).size());
}

void TestRemuxer::stopEndsRunEarly()
{
    QFFmpeg f(0x80);
    SignalLog finished(&f, &QFFmpeg::runFinished);
    f.setInputFileName(m_clip);
    f.setOutput(m_dir.filePath("stopped.mp4"), true);
    QCOMPARE(f.openInput(), 0);
    f.stopRun(); // stop before the first packet
    QVERIFY(f.startRun());
    f.waitForRun();
    f.closeFFmpeg();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!finished.first().first().value<RemuxOutcome>().written);
    QVERIFY(!f.isOpened());
    // Nothing of a stopped run is left.
    QVERIFY(!QFile::exists(m_dir.filePath("stopped.mp4")));
    QVERIFY(!QFile::exists(m_dir.filePath("stopped.mp4.part")));
}

// A stop asked while the run writes ends it after its packet; the outcome reaches a receiver on
// the GUI thread as a value, the run's thread is joined and nothing of the output stays.
void TestRemuxer::stopDuringRunTellsStoppedOutcome()
{
    const QString out = m_dir.filePath("stopped-midway.mp4");
    QFFmpeg f(0x80);
    int imagesSeen = 0;
    std::atomic<bool> secondStartTried{false};
    connect(&f, &QFFmpeg::getImage, &f, [&] { ++imagesSeen; });
    // On the run's thread, while it writes, right after its first picture (the first packet):
    // the run stands until the test has tried a second start, then is stopped.
    QFFmpeg::RunFaults stopAfterFirst;
    stopAfterFirst.dropPacket = [&](QFFmpeg::StreamKind kind, qint64 index) {
        if (kind == QFFmpeg::StreamKind::Picture && index == 0) {
            while (!secondStartTried)
                std::this_thread::yield();
            f.stopRun();
        }
        return false;
    };
    f.setRunFaults(stopAfterFirst);
    QEventLoop loop;
    RemuxOutcome outcome;
    int outcomes = 0;
    connect(&f, &QFFmpeg::runFinished, this, [&](const RemuxOutcome &ended) {
        QCOMPARE(QThread::currentThread(), thread());
        outcome = ended;
        ++outcomes;
        loop.quit();
    });
    f.setInputFileName(m_clip);
    f.setOutput(out, true);
    QCOMPARE(f.openInput(), 0);
    QVERIFY(f.startRun());
    const bool secondRefused = !f.startRun(); // one run at a time
    secondStartTried = true;
    QVERIFY(secondRefused);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(outcomes, 1);
    QVERIFY(outcome.stopped);
    QVERIFY(!outcome.written);
    QVERIFY(outcome.failure.isEmpty());
    QCOMPARE(f.closeFFmpeg(), 0);
    QCOMPARE(imagesSeen, 1); // no picture after the stop
    QVERIFY(!QFile::exists(out));
    QVERIFY(!QFile::exists(out + ".part"));
    // The same object runs again to the end.
    f.setRunFaults({});
    QVERIFY(remux(f, m_clip, out, true) > 0);
    QVERIFY(QFile::exists(out));
}

void TestRemuxer::picturesComeBeforeTheOutcome_data()
{
    QTest::addColumn<bool>("byEventLoop");
    QTest::newRow("told by the event loop") << true;
    QTest::newRow("told by waitForRun") << false;
}

// A receiver on the remuxer's thread (the scrambling tool) gets the run's pictures in the order
// the run made them and then its outcome, last: from its event loop, or all of them by the time
// waitForRun() returns.
void TestRemuxer::picturesComeBeforeTheOutcome()
{
    QFETCH(bool, byEventLoop);
    QFFmpeg f(0x80);
    QObject tool;
    QStringList told;
    QList<int> read;
    bool offThread = false;
    connect(&f, &QFFmpeg::getImage, &tool, [&](const QImage &image, int packetsRead, int) {
        told << (image.isNull() ? QStringLiteral("blank") : QStringLiteral("picture"));
        read << packetsRead;
        offThread = offThread || QThread::currentThread() != thread();
        // The tool busy with its third picture while the run makes its last one and ends: both
        // wait for it together.
        if (byEventLoop && told.size() == 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    });
    connect(&f, &QFFmpeg::runFinished, &tool, [&](const RemuxOutcome &outcome) {
        told << (outcome.written ? QStringLiteral("written") : QStringLiteral("not written"));
        offThread = offThread || QThread::currentThread() != thread();
    });
    // Four key pictures, the run waiting past the preview's interval (200 ms) after each: four
    // pictures.
    ClipOptions o;
    o.seconds = 4;
    o.gop = 12;
    o.audio = false;
    const QString clip = m_dir.filePath("told-in-order.mp4");
    QVERIFY(makeClip(clip, o));
    QFFmpeg::RunFaults slowPictures;
    slowPictures.dropPacket = [](QFFmpeg::StreamKind kind, qint64 index) {
        if (kind == QFFmpeg::StreamKind::Picture && index % 12 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(210));
        return false;
    };
    f.setRunFaults(slowPictures);
    f.setInputFileName(clip);
    f.setOutput(m_dir.filePath("told-in-order-out.mp4"), true);
    QCOMPARE(f.openInput(), 0);
    QVERIFY(f.startRun());
    if (byEventLoop)
        QVERIFY(TestSupport::waitUntil([&] { return told.contains(QStringLiteral("written")); }));
    f.waitForRun();
    const QStringList whenWaited = told;
    QVERIFY(TestSupport::nextTurns());
    QCOMPARE(told, whenWaited); // nothing after the outcome
    f.closeFFmpeg();
    QVERIFY2(told.size() >= 3, qPrintable(told.join(QLatin1Char(','))));
    QCOMPARE(told.last(), QStringLiteral("written"));
    QCOMPARE(told.count(QStringLiteral("picture")), told.size() - 1);
    for (int i = 1; i < read.size(); ++i)
        QVERIFY(read.at(i) > read.at(i - 1));
    QVERIFY(!offThread);
}

void TestRemuxer::objectServesSeveralRuns()
{
    QFFmpeg f(0x80);
    const QString a = m_dir.filePath("run-a.mp4"), b = m_dir.filePath("run-b.mp4");
    QVERIFY(remux(f, m_clip, a, true) > 0);
    QVERIFY(remux(f, m_videoOnly, b, true) >= 1);
    QCOMPARE(readPackets(a).size(), readPackets(m_clip).size());
    QCOMPARE(readPackets(b).size(), 10);
}

QTEST_GUILESS_MAIN(TestRemuxer)
#include "tst_remuxer.moc"
