#pragma once
// Decoded frames of a lesson with their times, as the media library decodes the plain file and
// as the engine reports them, and their comparison stream by stream.
#include <QByteArray>
#include <QCryptographicHash>
#include <QMap>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace LessonFrames {

// MD5 of one decoded frame: every plane of a picture (no line padding), or every plane of sound.
inline QByteArray frameHash(const AVFrame *f, bool picture)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (picture) {
        const int w[3] = {f->width, (f->width + 1) / 2, (f->width + 1) / 2};
        const int h[3] = {f->height, (f->height + 1) / 2, (f->height + 1) / 2};
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < h[p]; ++y)
                md5.addData(reinterpret_cast<const char *>(f->data[p] + y * f->linesize[p]), w[p]);
    } else {
        const auto format = AVSampleFormat(f->format);
        const int planar = av_sample_fmt_is_planar(format);
        const int channels = f->ch_layout.nb_channels;
        const int bytes = f->nb_samples * av_get_bytes_per_sample(format) * (planar ? 1 : channels);
        for (int p = 0; p < (planar ? channels : 1); ++p)
            md5.addData(reinterpret_cast<const char *>(f->extended_data[p]), bytes);
    }
    return md5.result();
}

// Frames by their time: pictures in their stream's time base (best effort timestamp), sound in
// samples. The engine's observers see the same times.
struct Frames {
    QMap<qint64, QByteArray> pictures, sound;
};

// Hands every frame of file, as the library's own decoders give them, to
// take(frame, picture, stream) in decoding order. With asTheEngineOpens the decoders get the
// stream's time base as the engine's do (frames then carry times in it).
template <typename Take>
void decodeEachFrame(const QString &file, bool asTheEngineOpens, Take take)
{
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toUtf8().constData(), nullptr, nullptr) < 0)
        return;
    AVCodecContext *ctx[2] = {nullptr, nullptr};
    int index[2] = {-1, -1};
    if (avformat_find_stream_info(ic, nullptr) >= 0) {
        for (int t = 0; t < 2; ++t) {
            index[t] = av_find_best_stream(ic, t == 0 ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            const AVCodec *codec = index[t] >= 0 ? avcodec_find_decoder(ic->streams[index[t]]->codecpar->codec_id) : nullptr;
            ctx[t] = codec ? avcodec_alloc_context3(codec) : nullptr;
            if (!ctx[t])
                continue;
            if (asTheEngineOpens)
                ctx[t]->pkt_timebase = ic->streams[index[t]]->time_base;
            if (avcodec_parameters_to_context(ctx[t], ic->streams[index[t]]->codecpar) < 0
                || avcodec_open2(ctx[t], codec, nullptr) < 0)
                avcodec_free_context(&ctx[t]);
        }
    }
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    auto drain = [&](int t) {
        while (avcodec_receive_frame(ctx[t], frame) >= 0) {
            take(frame, t == 0, ic->streams[index[t]]);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ic, pkt) >= 0) {
        for (int t = 0; t < 2; ++t)
            if (ctx[t] && pkt->stream_index == index[t] && avcodec_send_packet(ctx[t], pkt) >= 0)
                drain(t);
        av_packet_unref(pkt);
    }
    for (int t = 0; t < 2; ++t) {
        if (ctx[t]) {
            avcodec_send_packet(ctx[t], nullptr);
            drain(t);
            avcodec_free_context(&ctx[t]);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avformat_close_input(&ic);
}

// Every frame of the plain file as the library's own decoders give them, opened as the engine
// opens them.
inline Frames decodeWithLibrary(const QString &file)
{
    Frames out;
    decodeEachFrame(file, true, [&out](const AVFrame *frame, bool picture, const AVStream *stream) {
        if (picture) {
            out.pictures.insert(frame->best_effort_timestamp, frameHash(frame, true));
        } else {
            const qint64 pts = frame->pts == AV_NOPTS_VALUE ? -1
                : av_rescale_q(frame->pts, stream->time_base, AVRational{1, frame->sample_rate});
            out.sound.insert(pts, frameHash(frame, false));
        }
    });
    return out;
}

// Frames of the plain file's decode that the engine gave identically, differently or not at
// all, and frames the engine gave at times the plain file has none.
struct Comparison {
    int identical = 0, differing = 0, dropped = 0, extra = 0;
    qint64 firstDiffering = -1;
};

inline Comparison compare(const QMap<qint64, QByteArray> &reference, const QMap<qint64, QByteArray> &played)
{
    Comparison c;
    for (auto it = reference.begin(); it != reference.end(); ++it) {
        const auto found = played.find(it.key());
        if (found == played.end()) {
            ++c.dropped;
        } else if (found.value() == it.value()) {
            ++c.identical;
        } else {
            ++c.differing;
            if (c.firstDiffering < 0)
                c.firstDiffering = it.key();
        }
    }
    for (auto it = played.begin(); it != played.end(); ++it)
        c.extra += !reference.contains(it.key());
    return c;
}

} // namespace LessonFrames
