#include "video/playback/LessonScramble.h"
#include "MediaFixtures.h"
#include "video/engine/QFFmpeg.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "SignalLog.h"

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
    void videoOnlyInput();
    void rejectedInputs_data();
    void rejectedInputs();
    void unknownOutputExtensionWritesNothing();
    void existingOutputIsOverwritten();
    void stopEndsRunEarly();
    void objectServesSeveralRuns();

private:
    // Runs one remux; returns the number of preview pictures.
    int remux(QFFmpeg &f, const QString &in, const QString &out, bool scramble, int *openResult = nullptr);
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

int TestRemuxer::remux(QFFmpeg &f, const QString &in, const QString &out, bool scramble, int *openResult)
{
    SignalLog images(&f, &QFFmpeg::getImage); // emitted on the remuxer's thread
    SignalLog over(&f, &QFFmpeg::sendOver);
    f.setInputFileName(in);
    f.setOutput(out, scramble);
    const int r = f.openInput();
    if (openResult)
        *openResult = r;
    f.start();
    f.wait();
    f.closeFFmpeg();
    QCoreApplication::processEvents(); // deliver the queued signals
    if (over.size() != 1 || over.first().first().toInt() != -1)
        return -1;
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
    SignalLog images(&f, &QFFmpeg::getImage); // emitted on the remuxer's thread
    f.setInputFileName(m_clip);
    f.setOutput(m_dir.filePath("preview.mp4"), true);
    QCOMPARE(f.openInput(), 0);
    const int frames = 20, audioFrames = readPackets(m_clip).size() - frames;
    QCOMPARE(f.total(), qint64(frames + audioFrames));
    f.start();
    f.wait();
    f.closeFFmpeg();
    QCoreApplication::processEvents();
    QCOMPARE(images.size(), frames);
    const QImage first = images.first().at(0).value<QImage>();
    QCOMPARE(first.size(), QSize(160, 120));
    QCOMPARE(first.format(), QImage::Format_RGB888);
    QVERIFY(first.pixelColor(5, 5) != first.pixelColor(150, 110)); // a picture, not a blank
    QCOMPARE(images.last().at(2).toInt(), int(f.total()));
    // Packets read grow from picture to picture.
    QVERIFY(images.last().at(1).toInt() > images.first().at(1).toInt());
}

void TestRemuxer::videoOnlyInput()
{
    QFFmpeg f(0x80);
    const QString out = m_dir.filePath("video-only-out.mp4");
    QCOMPARE(remux(f, m_videoOnly, out, true), 10);
    QCOMPARE(f.total(), qint64(10));
    const QList<PacketRecord> b = readPackets(out);
    QCOMPARE(b.size(), 10);
    for (const auto &p : b)
        QCOMPARE(p.streamType, int(AVMEDIA_TYPE_VIDEO));
}

void TestRemuxer::rejectedInputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("audio only") << "audio";
    QTest::newRow("garbage") << "garbage";
}

void TestRemuxer::rejectedInputs()
{
    QFETCH(QString, kind);
    QString in = m_dir.filePath("in-" + kind);
    if (kind == "audio") {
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
    QCOMPARE(remux(f, in, out, true, &opened), 0);
    QCOMPARE(opened, -1);
    QVERIFY(!QFile::exists(out));
}

void TestRemuxer::unknownOutputExtensionWritesNothing()
{
    QFFmpeg f(0x80);
    const QString out = m_dir.filePath("out.unknownext");
    QCOMPARE(remux(f, m_clip, out, true), 20); // the preview still runs to the end
    QVERIFY(!QFile::exists(out));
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
    SignalLog over(&f, &QFFmpeg::sendOver);
    f.setInputFileName(m_clip);
    f.setOutput(m_dir.filePath("stopped.mp4"), true);
    QCOMPARE(f.openInput(), 0);
    f.setOpened(false); // stop before the first packet
    f.start();
    QVERIFY(f.wait(30000));
    f.closeFFmpeg();
    QCoreApplication::processEvents();
    QCOMPARE(over.size(), 1);
    QVERIFY(!f.isOpened());
}

void TestRemuxer::objectServesSeveralRuns()
{
    QFFmpeg f(0x80);
    const QString a = m_dir.filePath("run-a.mp4"), b = m_dir.filePath("run-b.mp4");
    QVERIFY(remux(f, m_clip, a, true) > 0);
    QCOMPARE(remux(f, m_videoOnly, b, true), 10);
    QCOMPARE(readPackets(a).size(), readPackets(m_clip).size());
    QCOMPARE(readPackets(b).size(), 10);
}

QTEST_GUILESS_MAIN(TestRemuxer)
#include "tst_remuxer.moc"
