#include "video/engine/QFFmpeg.h"
#include "video/playback/LessonScramble.h"
#include "video/playback/Logging.h"

#include <QDebug>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

QFFmpeg::QFFmpeg(std::uint8_t scrambleByte, QObject *parent)
    : LessonRemuxer(parent), m_scrambleByte(scrambleByte)
{
    avformat_network_init();
}

QFFmpeg::~QFFmpeg()
{
    if (isRunning()) {
        m_opened = false;
        wait();
    }
    closeFFmpeg();
    avformat_network_deinit();
}

int QFFmpeg::openInput()
{
    const QByteArray name = m_inputFileName.toUtf8();
    avcodec_free_context(&m_videoDecoder);
    avformat_close_input(&m_input);
    m_videoIndex = m_audioIndex = -1;
    m_total = 0;
    // As the player: the library's errors only, no stream dumps on the console.
    av_log_set_level(AV_LOG_ERROR);

    AVDictionary *options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    const int opened = avformat_open_input(&m_input, name.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        m_input = nullptr;
        return -1;
    }
    if (avformat_find_stream_info(m_input, nullptr) < 0)
        return -1;
    if (m_input->nb_streams == 0)
        return -1;
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVMediaType type = m_input->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && m_videoIndex < 0)
            m_videoIndex = int(i);
        else if (type == AVMEDIA_TYPE_AUDIO && m_audioIndex < 0)
            m_audioIndex = int(i);
    }
    if (m_videoIndex < 0)
        return -1;
    if (m_audioIndex >= 0 && !avcodec_find_decoder(m_input->streams[m_audioIndex]->codecpar->codec_id)) {
        fprintf(stderr, "Unsupported codec!\n");
        return -1;
    }
    const AVCodecParameters *videoPar = m_input->streams[m_videoIndex]->codecpar;
    const AVCodec *videoCodec = avcodec_find_decoder(videoPar->codec_id);
    if (!videoCodec) {
        fprintf(stderr, "Unsupported codec!\n");
        return -1;
    }
    m_videoDecoder = avcodec_alloc_context3(videoCodec);
    if (!m_videoDecoder)
        return -1;
    if (avcodec_parameters_to_context(m_videoDecoder, videoPar) < 0)
        qCDebug(lcMedia) << "Failed to copy context from input to output stream codec context";
    m_videoDecoder->pkt_timebase = m_input->streams[m_videoIndex]->time_base;
    if (avcodec_open2(m_videoDecoder, videoCodec, nullptr) < 0)
        return -1;

    m_opened = true;
    m_total = m_input->streams[m_videoIndex]->nb_frames;
    if (m_audioIndex >= 0)
        m_total += m_input->streams[m_audioIndex]->nb_frames;
    return 0;
}

int QFFmpeg::setOutput(const QString &fileName, bool scramble)
{
    m_outputFileName = fileName;
    m_scramble = scramble;
    m_ambiguous = 0;
    m_outputState = OutputRequested;
    return 0;
}

void QFFmpeg::run()
{
    // Held while the run works; closeFFmpeg() takes it after the run, so that the checker sees
    // the order (waiting for a thread that has already ended orders it only under Qt's lock).
    std::unique_lock<std::mutex> running(m_runLock);
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    SwsContext *scaler = nullptr;
    int packetsRead = 0;

    while (m_opened && frame && packet) {
        if (av_read_frame(m_input, packet) < 0)
            break;
        ++packetsRead;
        const int index = packet->stream_index;
        if (index == m_videoIndex)
            decodePreview(packet, frame, &scaler, &packetsRead);
        if (index == m_videoIndex || index == m_audioIndex) {
            // The packet that opens the output is written as well: without it the file would
            // start without its first key picture.
            if (m_outputState == OutputRequested)
                openOutput();
            if (m_outputState == OutputOpen)
                writePacket(packet);
        }
        av_packet_unref(packet);
    }
    // Pictures the decoder still holds at the end of the input.
    if (m_opened && frame && packet && m_videoDecoder)
        decodePreview(nullptr, frame, &scaler, &packetsRead);

    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);
    running.unlock();
    emit sendOver(-1);
}

void QFFmpeg::decodePreview(AVPacket *packet, AVFrame *frame, SwsContext **scaler, int *packetsRead)
{
    if (avcodec_send_packet(m_videoDecoder, packet) < 0 && packet)
        return;
    while (avcodec_receive_frame(m_videoDecoder, frame) >= 0) {
        const int w = frame->width, h = frame->height;
        *scaler = sws_getCachedContext(*scaler, w, h, AVPixelFormat(frame->format), w, h,
                                       AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (*scaler && w > 0 && h > 0) {
            QImage image(w, h, QImage::Format_RGB888);
            uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            int dstLines[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(*scaler, frame->data, frame->linesize, 0, h, dst, dstLines);
            emit getImage(image, *packetsRead, int(m_total & 0xffffffff));
        }
        av_frame_unref(frame);
    }
}

int QFFmpeg::openOutput()
{
    const QByteArray name = m_outputFileName.toUtf8();
    AVFormatContext *out = nullptr;
    const int made = avformat_alloc_output_context2(&out, nullptr, nullptr, name.constData());
    if (made < 0)
        qCDebug(lcMedia) << "avformat_alloc_output_context2 Failed";
    if (!out) {
        qCDebug(lcMedia) << "Could not create output context";
        m_outputState = NoOutput;
        return -1;
    }
    bool ok = true;
    m_outputIndex[0] = m_outputIndex[1] = -1;
    for (unsigned i = 0; ok && i < m_input->nb_streams; ++i) {
        if (int(i) != m_videoIndex && int(i) != m_audioIndex)
            continue;
        const AVStream *in = m_input->streams[i];
        AVStream *stream = avformat_new_stream(out, nullptr);
        if (!stream) {
            qCDebug(lcMedia) << "Failed allocating output stream";
            ok = false;
            break;
        }
        if (avcodec_parameters_copy(stream->codecpar, in->codecpar) < 0)
            qCDebug(lcMedia) << "Failed to copy context from input to output stream codec context";
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->time_base;
        m_outputIndex[int(i) == m_videoIndex ? 0 : 1] = stream->index;
    }
    bool fileOpen = false;
    if (ok) {
        if (!(out->oformat->flags & AVFMT_NOFILE)) {
            if (avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE) < 0) {
                qCDebug(lcMedia).noquote() << "Could not open output file '" + m_outputFileName + "'";
                ok = false;
            } else {
                fileOpen = true;
            }
        }
    }
    if (ok) {
        const int ret = avformat_write_header(out, nullptr);
        if (ret < 0) {
            qCDebug(lcMedia) << "Error occurred when opening output file : " << ret;
            ok = false;
        }
    }
    if (!ok) {
        if (fileOpen)
            avio_closep(&out->pb);
        avformat_free_context(out);
        m_outputState = NoOutput;
        return -1;
    }
    m_output = out;
    m_outputState = OutputOpen;
    return 0;
}

int QFFmpeg::writePacket(AVPacket *packet)
{
    const AVStream *in = m_input->streams[packet->stream_index];
    const int outIndex = m_outputIndex[packet->stream_index == m_videoIndex ? 0 : 1];
    if (outIndex < 0)
        return -1;
    const AVStream *out = m_output->streams[outIndex];
    packet->stream_index = outIndex;
    packet->pts = av_rescale_q_rnd(packet->pts, in->time_base, out->time_base,
                                   AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    packet->dts = av_rescale_q_rnd(packet->dts, in->time_base, out->time_base,
                                   AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    packet->duration = av_rescale_q(packet->duration, in->time_base, out->time_base);
    packet->pos = -1;
    bool ambiguous = false;
    if (m_scramble && packet->buf && packet->data && packet->size > 0
        && av_packet_make_writable(packet) >= 0) {
        ambiguous = LessonScramble::isAmbiguous(packet->data, packet->size, m_scrambleByte);
        LessonScramble::scramble(packet->data, packet->size, m_scrambleByte);
    }
    if (av_interleaved_write_frame(m_output, packet) < 0) {
        printf("Error muxing packet\n");
        fflush(stdout);
        return -1;
    }
    if (ambiguous)
        ++m_ambiguous;
    return 0;
}

void QFFmpeg::closeOutput()
{
    if (!m_output) {
        m_outputState = NoOutput;
        return;
    }
    const int ret = av_write_trailer(m_output);
    qCDebug(lcMedia) << "ret:" << ret;
    if (!(m_output->oformat->flags & AVFMT_NOFILE))
        avio_closep(&m_output->pb);
    avformat_free_context(m_output);
    m_output = nullptr;
    m_outputState = NoOutput;
    qCDebug(lcMedia) << "写文件尾（Write file trailer）";
}

int QFFmpeg::closeFFmpeg()
{
    std::lock_guard<std::mutex> afterTheRun(m_runLock);
    if (m_outputState == OutputOpen)
        m_outputState = OutputFinishing;
    if (m_outputState == OutputFinishing)
        closeOutput();
    avcodec_free_context(&m_videoDecoder);
    avformat_close_input(&m_input);
    m_opened = false;
    return 0;
}
