#pragma once
// Small media files made at test time with the ffmpeg command-line tool, and packet readers.
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstring>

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
    // Key pictures only every gop pictures, never more (none at scene changes).
    bool fixedKeys = false;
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
    if (o.video && o.fixedKeys)
        args << "-sc_threshold" << "0" << "-keyint_min" << QString::number(o.gop);
    if (o.audio) {
        args << "-c:a" << "aac" << o.soundOptions << "-b:a" << o.soundBitrate << "-ar" << QString::number(o.sampleRate);
        if (o.channels > 0)
            args << "-ac" << QString::number(o.channels);
    }
    args << "-t" << dur << path;
    return runFfmpeg(args);
}

// The AudioSpecificConfig of an HE-AAC stream signalled explicitly (hierarchical): spectral band
// replication (object type 5, v1) or parametric stereo on top of it (type 29, v2) over an AAC-LC
// core at coreRate with the given channel configuration, the output at twice the core's rate.
inline QByteArray heAacConfig(bool parametricStereo, int coreRate, int channelConfiguration = 1)
{
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    auto index = [](int rate) {
        for (int i = 0; i < 12; ++i)
            if (rates[i] == rate)
                return i;
        return 15;
    };
    quint32 bits = 0;
    int count = 0;
    auto put = [&](unsigned value, int n) {
        bits = (bits << n) | (value & ((1u << n) - 1));
        count += n;
    };
    put(parametricStereo ? 29 : 5, 5);  // audio object type
    put(unsigned(index(coreRate)), 4);  // core sampling frequency
    put(unsigned(channelConfiguration), 4);
    put(unsigned(index(2 * coreRate)), 4); // extension sampling frequency
    put(2, 5);                          // the core: AAC LC
    put(0, 3);                          // GASpecificConfig: 1024 samples, no core coder, no extension
    QByteArray out;
    bits <<= (32 - count);
    for (int i = 0; i < (count + 7) / 8; ++i)
        out.append(char((bits >> (24 - 8 * i)) & 0xff));
    return out;
}

// Copies every stream of in into out (container by its name) without decoding, giving the sound
// stream the AudioSpecificConfig asc: the encoder here makes AAC-LC only, and a stream so
// signalled is what a lesson encoded as HE-AAC looks like to its container and its decoder (the
// frames carry no extension data: the decoder upsamples them, and makes stereo of a mono core).
inline bool withAudioConfig(const QString &in, const QString &out, const QByteArray &asc)
{
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, in.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    AVFormatContext *oc = nullptr;
    bool ok = avformat_find_stream_info(ic, nullptr) >= 0
        && avformat_alloc_output_context2(&oc, nullptr, nullptr, out.toUtf8().constData()) >= 0 && oc;
    for (unsigned i = 0; ok && i < ic->nb_streams; ++i) {
        AVStream *st = avformat_new_stream(oc, nullptr);
        ok = st && avcodec_parameters_copy(st->codecpar, ic->streams[i]->codecpar) >= 0;
        if (!ok)
            break;
        st->codecpar->codec_tag = 0;
        st->time_base = ic->streams[i]->time_base;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            av_freep(&st->codecpar->extradata);
            st->codecpar->extradata = static_cast<uint8_t *>(av_mallocz(size_t(asc.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
            ok = st->codecpar->extradata != nullptr;
            if (ok) {
                memcpy(st->codecpar->extradata, asc.constData(), size_t(asc.size()));
                st->codecpar->extradata_size = asc.size();
            }
        }
    }
    ok = ok && avio_open(&oc->pb, out.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0
        && avformat_write_header(oc, nullptr) >= 0;
    if (ok) {
        AVPacket *pkt = av_packet_alloc();
        while (ok && pkt && av_read_frame(ic, pkt) >= 0) {
            av_packet_rescale_ts(pkt, ic->streams[pkt->stream_index]->time_base, oc->streams[pkt->stream_index]->time_base);
            pkt->pos = -1;
            ok = av_interleaved_write_frame(oc, pkt) >= 0;
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        ok = av_write_trailer(oc) >= 0 && ok;
    }
    if (oc) {
        if (oc->pb)
            avio_closep(&oc->pb);
        avformat_free_context(oc);
    }
    avformat_close_input(&ic);
    return ok;
}

// An AAC frame as the encoder here writes it (its elements, then the end element and zero bits
// to the byte) with a fill element carrying a spectral band replication extension put before
// its end: how a frame of HE-AAC says so where the stream's configuration does not (signalled
// implicitly). The extension has no header yet, so it changes no sound; the decoder, finding it
// in its first frame, makes stereo at twice the rate of a mono core. Empty when the frame does
// not end as expected.
inline QByteArray withSbrExtension(const QByteArray &frame)
{
    const int bits = frame.size() * 8;
    auto bit = [&](int i) { return (quint8(frame.at(i / 8)) >> (7 - i % 8)) & 1; };
    int last = bits - 1;
    while (last >= 0 && !bit(last))
        --last;
    const int end = last - 2; // the end element: three set bits
    if (end < 0 || !bit(end) || !bit(end + 1))
        return QByteArray();
    QByteArray out;
    quint32 acc = 0;
    int held = 0;
    auto put = [&](unsigned value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++held == 8) {
                out.append(char(acc & 0xff));
                acc = 0;
                held = 0;
            }
        }
    };
    for (int i = 0; i < end; ++i)
        put(unsigned(bit(i)), 1);
    put(6, 3);    // fill element
    put(1, 4);    // one byte of payload:
    put(13, 4);   // the extension: spectral band replication data,
    put(0, 4);    // without a header (and so without data)
    put(7, 3);    // the end element
    if (held)
        put(0, 8 - held);
    return out;
}

// Copies every stream of in into out (container by its name) without decoding, each sound
// packet with the extension of withSbrExtension(), and the sound's configuration cut to its first
// two bytes, plain AAC (the encoder here appends an extension that says "no band replication",
// which the decoder would hold the frames to); false when a packet does not take it.
inline bool withSbrInFrames(const QString &in, const QString &out)
{
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, in.toUtf8().constData(), nullptr, nullptr) < 0)
        return false;
    AVFormatContext *oc = nullptr;
    bool ok = avformat_find_stream_info(ic, nullptr) >= 0
        && avformat_alloc_output_context2(&oc, nullptr, nullptr, out.toUtf8().constData()) >= 0 && oc;
    for (unsigned i = 0; ok && i < ic->nb_streams; ++i) {
        AVStream *st = avformat_new_stream(oc, nullptr);
        ok = st && avcodec_parameters_copy(st->codecpar, ic->streams[i]->codecpar) >= 0;
        if (ok) {
            st->codecpar->codec_tag = 0;
            st->time_base = ic->streams[i]->time_base;
            if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                ok = st->codecpar->extradata_size >= 2;
                if (ok)
                    st->codecpar->extradata_size = 2;
            }
        }
    }
    ok = ok && avio_open(&oc->pb, out.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0
        && avformat_write_header(oc, nullptr) >= 0;
    if (ok) {
        AVPacket *pkt = av_packet_alloc();
        while (ok && pkt && av_read_frame(ic, pkt) >= 0) {
            if (ic->streams[pkt->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && pkt->size > 0) {
                const QByteArray frame = withSbrExtension(QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size));
                AVPacket *changed = av_packet_alloc();
                ok = !frame.isEmpty() && changed && av_new_packet(changed, frame.size()) >= 0
                    && av_packet_copy_props(changed, pkt) >= 0;
                if (ok) {
                    memcpy(changed->data, frame.constData(), size_t(frame.size()));
                    changed->stream_index = pkt->stream_index;
                    av_packet_unref(pkt);
                    av_packet_move_ref(pkt, changed);
                }
                av_packet_free(&changed);
            }
            av_packet_rescale_ts(pkt, ic->streams[pkt->stream_index]->time_base, oc->streams[pkt->stream_index]->time_base);
            pkt->pos = -1;
            ok = ok && av_interleaved_write_frame(oc, pkt) >= 0;
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        ok = av_write_trailer(oc) >= 0 && ok;
    }
    if (oc) {
        if (oc->pb)
            avio_closep(&oc->pb);
        avformat_free_context(oc);
    }
    avformat_close_input(&ic);
    return ok;
}

struct PacketRecord {
    int streamType; // AVMediaType
    qint64 pts;
    qint64 dts;
    QByteArray data;
    bool key = false;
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
                        QByteArray(reinterpret_cast<const char *>(pkt->data), pkt->size),
                        (pkt->flags & AV_PKT_FLAG_KEY) != 0});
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
