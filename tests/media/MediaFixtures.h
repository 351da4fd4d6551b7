#pragma once
// Small media files made at test time with the ffmpeg command-line tool, and packet readers.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

extern "C" {
#include <libavformat/avformat.h>
}

namespace MediaFixtures {

// Runs ffmpeg with the given arguments (quiet, overwriting); true on success.
inline bool runFfmpeg(const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + args);
    if (!p.waitForFinished(120000))
        return false;
    if (errors)
        *errors = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct ClipOptions {
    double seconds = 2.0;
    int width = 160;
    int height = 120;
    int fps = 10;
    int gop = 5; // a key picture every half second at 10 fps
    bool video = true;
    bool audio = true;
    int sampleRate = 44100;
    // The sound: a lavfi graph at sampleRate (default a 440 Hz tone), its channel count (0: as
    // the graph gives) and the AAC bit rate.
    QString sound;
    int channels = 0;
    QString soundBitrate = QStringLiteral("64k");
    // Further options of the AAC encoder (a profile).
    QStringList soundOptions;
};

// H.264 (yuv420p) + AAC test clip: the moving test picture and a 440 Hz tone (or the sound asked).
inline bool makeClip(const QString &path, const ClipOptions &o = ClipOptions())
{
    QStringList args;
    const QString dur = QString::number(o.seconds);
    if (o.video)
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4").arg(o.width).arg(o.height).arg(o.fps).arg(dur);
    if (o.audio)
        args << "-f" << "lavfi" << "-i"
             << (o.sound.isEmpty() ? QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(o.sampleRate).arg(dur)
                                   : o.sound);
    if (o.video)
        args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p"
             << "-g" << QString::number(o.gop) << "-threads" << "1";
    if (o.audio) {
        args << "-c:a" << "aac" << o.soundOptions << "-b:a" << o.soundBitrate << "-ar" << QString::number(o.sampleRate);
        if (o.channels > 0)
            args << "-ac" << QString::number(o.channels);
    }
    args << "-t" << dur << path;
    return runFfmpeg(args);
}

struct PacketRecord {
    int streamType; // AVMediaType
    qint64 pts;
    qint64 dts;
    QByteArray data;
};

// Every packet of the file with the media type of its stream; empty when it cannot be read.
inline QList<PacketRecord> readPackets(const QString &path)
{
    QList<PacketRecord> out;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(ic, nullptr) >= 0) {
        AVPacket *pkt = av_packet_alloc();
        while (av_read_frame(ic, pkt) >= 0) {
            const AVStream *st = ic->streams[pkt->stream_index];
            out.append({int(st->codecpar->codec_type), pkt->pts, pkt->dts,
                        QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size)});
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&ic);
    return out;
}

// MD5 of every decoded video picture as ffmpeg's framemd5 muxer gives them, in display order.
inline QStringList referenceFrameHashes(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path,
                                       "-map", "0:v:0", "-fps_mode", "passthrough", "-pix_fmt", "yuv420p",
                                       "-f", "framemd5", "-"});
    QStringList hashes;
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return hashes;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        hashes << QString::fromLatin1(line.split(',').last().trimmed());
    }
    return hashes;
}

} // namespace MediaFixtures
