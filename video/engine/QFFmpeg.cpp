#include "video/engine/QFFmpeg.h"
#include "platform/CauseWords.h"
#include "platform/WakeQueue.h"
#include "video/playback/LessonScramble.h"
#include "video/playback/Logging.h"

#include <QDebug>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>


#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

using mediaengine::SourceTrouble;
using mediaengine::openingTrouble;
using mediaengine::shortenedText;
using mediaengine::sourceFileTroubleText;

QFFmpeg::QFFmpeg(std::uint8_t scrambleByte, QObject *parent)
    : LessonRemuxer(parent), m_scrambleByte(scrambleByte), m_handOver(new WakeQueue(this))
{
    qRegisterMetaType<RemuxOutcome>("RemuxOutcome");
    avformat_network_init();
}

QFFmpeg::~QFFmpeg()
{
    stopRun();
    closeFFmpeg(); // joins the run's thread first
    avformat_network_deinit();
}

namespace {
struct AcceptedContainer {
    const char *muxer;
    std::initializer_list<AVCodecID> video;
    std::initializer_list<AVCodecID> sound;
};

// The table of LessonRemuxer.h, by the muxer the output's name chooses (".m4v" is "ipod").
const AcceptedContainer kAccepted[] = {
    {"mp4", {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4}, {AV_CODEC_ID_AAC, AV_CODEC_ID_MP3}},
    {"mov", {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4}, {AV_CODEC_ID_AAC, AV_CODEC_ID_MP3}},
    {"ipod", {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4}, {AV_CODEC_ID_AAC}},
    {"3gp", {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4}, {AV_CODEC_ID_AAC}},
    {"matroska", {AV_CODEC_ID_H264, AV_CODEC_ID_MPEG4}, {AV_CODEC_ID_AAC, AV_CODEC_ID_MP3}},
    {"flv", {AV_CODEC_ID_H264}, {AV_CODEC_ID_AAC, AV_CODEC_ID_MP3}},
    {"avi", {AV_CODEC_ID_MPEG4}, {AV_CODEC_ID_MP3}},
};

bool contains(std::initializer_list<AVCodecID> list, AVCodecID id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

QString codecName(AVCodecID id)
{
    const char *name = avcodec_get_name(id);
    return name ? QString::fromLatin1(name).toUpper() : QStringLiteral("?");
}

// The library's reason, for the log only.
QString libraryError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text)); // for the log
    return QString::fromLocal8Bit(text);
}

// Flushes the written file to the disk, renames it over target and syncs the folder; on failure
// *error is the errno.
bool replaceSynced(const QString &part, const QString &target, int *error)
{
    const QByteArray from = QFile::encodeName(part), to = QFile::encodeName(target);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    *error = synced ? 0 : errno;
    ::close(fd);
    if (!synced)
        return false;
    if (::rename(from.constData(), to.constData()) != 0) {
        *error = errno;
        return false;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
// A write refused for want of room: the error says so (ENOSPC, EDQUOT), or, where the file
// system tells it otherwise, the folder has less room left than one write of the muxer.
bool isDiskFull(int libraryError, const QString &folder)
{
    if (libraryError == AVERROR(ENOSPC) || libraryError == AVERROR(EDQUOT))
        return true;
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    const qint64 blocks = qint64(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail);
    return blocks * qint64(fs.f_frsize ? fs.f_frsize : fs.f_bsize) < 64 * 1024;
}
} // namespace

int QFFmpeg::SourceFile::read(void *opaque, std::uint8_t *buffer, int size)
{
    auto *file = static_cast<SourceFile *>(opaque);
    int refused = 0;
    if (file->faults && file->faults->sourceRead)
        refused = file->faults->sourceRead(file->offset, &size);
    ssize_t got = -1;
    if (refused == 0) {
        do {
            got = ::read(file->fd, buffer, size_t(size));
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            refused = errno;
    }
    if (refused != 0) {
        if (file->readError == 0)
            file->readError = refused;
        return AVERROR(refused);
    }
    if (got == 0)
        return AVERROR_EOF;
    file->offset += got;
    return int(got);
}

std::int64_t QFFmpeg::SourceFile::seek(void *opaque, std::int64_t offset, int whence)
{
    auto *file = static_cast<SourceFile *>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st;
        return ::fstat(file->fd, &st) == 0 ? std::int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(file->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    if (at < 0)
        return AVERROR(errno);
    file->offset = at;
    return at;
}

int QFFmpeg::openSource()
{
    closeSource();
    const QByteArray name = QFile::encodeName(m_inputFileName);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    // A buffer of the size the library reads files with.
    constexpr int kBufferSize = 32768;
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
    AVIOContext *io = buffer ? avio_alloc_context(buffer, kBufferSize, 0, &m_source, &SourceFile::read, nullptr,
                                                  &SourceFile::seek)
                             : nullptr;
    if (!io) {
        av_free(buffer);
        ::close(fd);
        return ENOMEM;
    }
    m_source.fd = fd;
    m_source.offset = 0;
    m_source.readError = 0;
    m_source.faults = &m_faults;
    m_source.io = io;
    return 0;
}

void QFFmpeg::closeSource()
{
    if (m_source.io) {
        av_freep(&m_source.io->buffer); // the library may have replaced the one given
        avio_context_free(&m_source.io);
    }
    if (m_source.fd >= 0)
        ::close(m_source.fd);
    m_source.fd = -1;
    m_source.offset = 0;
    m_source.readError = 0;
}

QString QFFmpeg::refusalOf(const AVOutputFormat *output) const
{
    const QString accepted = QStringLiteral("（可加密：MP4、MOV、M4V、3GP、MKV、FLV、AVI）");
    const AcceptedContainer *container = nullptr;
    for (const AcceptedContainer &c : kAccepted) {
        if (output && !strcmp(output->name, c.muxer))
            container = &c;
    }
    const QString suffix = QFileInfo(m_outputFileName).suffix().toUpper();
    if (!container)
        return QStringLiteral("不支持%1格式的文件").arg(suffix.isEmpty() ? QStringLiteral("无扩展名") : suffix) + accepted;
    const AVCodecID video = m_input->streams[m_videoIndex]->codecpar->codec_id;
    if (!contains(container->video, video))
        return QStringLiteral("%1文件中的%2视频无法加密（%1文件只接受%3视频）")
            .arg(suffix, codecName(video),
                 container->video.size() == 2 ? QStringLiteral("H264或MPEG4") : codecName(*container->video.begin()));
    if (m_audioIndex >= 0) {
        const AVCodecID sound = m_input->streams[m_audioIndex]->codecpar->codec_id;
        if (!contains(container->sound, sound)) {
            QStringList names;
            for (AVCodecID id : container->sound)
                names << codecName(id);
            return QStringLiteral("%1文件中的%2音频无法加密（%1文件只接受%3音频）")
                .arg(suffix, codecName(sound), names.join(QStringLiteral("或")));
        }
    }
    return QString();
}

int QFFmpeg::openInput()
{
    const QByteArray name = QFile::encodeName(m_inputFileName);
    avcodec_free_context(&m_videoDecoder);
    avformat_close_input(&m_input);
    closeSource();
    m_videoIndex = m_audioIndex = -1;
    m_soundTracks = 0;
    m_total = 0;
    m_refusal.clear();
    m_opened = false;
    // Nothing of the library on the console: what matters is told by the result.
    av_log_set_level(AV_LOG_QUIET);

    // What is wrong with the source is said as the player says it (SourceTrouble.h).
    const QFileInfo file(m_inputFileName);
    if (!file.isFile() || file.size() == 0) {
        m_refusal = sourceFileTroubleText(openingTrouble(m_inputFileName, 0));
        return -1;
    }
    const int sourceError = openSource();
    if (sourceError != 0) {
        qCWarning(lcMedia) << "remuxer: cannot open" << m_inputFileName << libraryError(AVERROR(sourceError));
        m_refusal = sourceError == ENOMEM ? QStringLiteral("内存不足")
                                          : sourceFileTroubleText(openingTrouble(m_inputFileName, AVERROR(sourceError)));
        return -1;
    }
    m_input = avformat_alloc_context();
    if (!m_input) {
        m_refusal = QStringLiteral("内存不足");
        return -1;
    }
    m_input->pb = m_source.io; // read through the tool's own reading of the file
    const int opened = avformat_open_input(&m_input, name.constData(), nullptr, nullptr);
    if (opened < 0) {
        qCWarning(lcMedia) << "remuxer: cannot open" << m_inputFileName << libraryError(opened);
        m_input = nullptr;
        // A read the disk refused is the disk's trouble, not the file's data.
        m_refusal = sourceFileTroubleText(m_source.readError != 0 ? SourceTrouble::Unreadable
                                                                  : openingTrouble(m_inputFileName, opened));
        return -1;
    }
    m_statedLength.clear();
    for (unsigned i = 0; i < m_input->nb_streams; ++i)
        m_statedLength.push_back(m_input->streams[i]->duration);
    // (Some containers make their streams only as their packets are read.)
    if (avformat_find_stream_info(m_input, nullptr) < 0) {
        m_refusal = sourceFileTroubleText(m_source.readError != 0 ? SourceTrouble::Unreadable : SourceTrouble::Damaged);
        return -1;
    }
    // A container that opens yet describes no stream at all (an MP4 whose index is zeroed) is
    // damaged, as the player says of it.
    if (m_input->nb_streams == 0) {
        m_refusal = sourceFileTroubleText(SourceTrouble::Damaged);
        return -1;
    }
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        const AVMediaType type = m_input->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && m_videoIndex < 0
            && !(m_input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            m_videoIndex = int(i);
        else if (type == AVMEDIA_TYPE_AUDIO && m_audioIndex < 0)
            m_audioIndex = int(i);
        if (type == AVMEDIA_TYPE_AUDIO)
            ++m_soundTracks;
    }
    if (m_videoIndex < 0) {
        m_refusal = QStringLiteral("文件中没有视频画面");
        return -1;
    }
    m_refusal = refusalOf(av_guess_format(nullptr, QFile::encodeName(m_outputFileName).constData(), nullptr));
    if (!m_refusal.isEmpty())
        return -1;
    const AVCodecParameters *videoPar = m_input->streams[m_videoIndex]->codecpar;
    const AVCodec *videoCodec = avcodec_find_decoder(videoPar->codec_id);
    if (!videoCodec) {
        m_refusal = QStringLiteral("无法解码%1视频").arg(codecName(videoPar->codec_id));
        return -1;
    }
    m_videoDecoder = avcodec_alloc_context3(videoCodec);
    if (!m_videoDecoder || avcodec_parameters_to_context(m_videoDecoder, videoPar) < 0) {
        m_refusal = QStringLiteral("内存不足");
        return -1;
    }
    m_videoDecoder->pkt_timebase = m_input->streams[m_videoIndex]->time_base;
    if (avcodec_open2(m_videoDecoder, videoCodec, nullptr) < 0) {
        m_refusal = QStringLiteral("无法解码%1视频").arg(codecName(videoPar->codec_id));
        return -1;
    }

    m_opened = true;
    m_total = m_input->streams[m_videoIndex]->nb_frames;
    if (m_audioIndex >= 0)
        m_total += m_input->streams[m_audioIndex]->nb_frames;
    return 0;
}

int QFFmpeg::setOutput(const QString &fileName, bool scramble)
{
    m_outputFileName = fileName;
    m_partFileName = fileName + QStringLiteral(".part");
    m_scramble = scramble;
    m_ambiguous = 0;
    m_outputState = OutputRequested;
    return 0;
}

bool QFFmpeg::startRun()
{
    if (!m_runEnded)
        return false;
    waitForRun(); // an ended run's thread
    m_runEnded = false;
    m_runThread = std::thread([this] {
        const RemuxOutcome outcome = run();
        m_runEnded = true;
        // The outcome goes to this object's thread after the run's previews, on their queue
        // (platform/WakeQueue.h, which the race checker follows), and is told there; waitForRun()
        // tells it at once if it comes first. This object joins the thread before it goes, so
        // its queue is here to post to.
        m_handOver->post([this, outcome] { emit runFinished(outcome); });
    });
    return true;
}

void QFFmpeg::waitForRun()
{
    if (m_runThread.joinable())
        m_runThread.join();
    // What the ended run handed over and is still waiting (its last previews, its outcome):
    // told now, in order, so that runFinished() has been emitted once this returns.
    if (QThread::currentThread() == thread())
        m_handOver->runPosted();
}

RemuxOutcome QFFmpeg::run()
{
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    SwsContext *scaler = nullptr;
    int packetsRead = 0;
    QElapsedTimer sincePreview; // invalid until the first preview
    m_sourcePackets[0] = m_sourcePackets[1] = 0;
    m_copiedEnd[0] = m_copiedEnd[1] = AV_NOPTS_VALUE;
    m_failedPackets = 0;
    m_writeError = 0;
    m_sourceTrouble = SourceTrouble::None;
    const bool started = m_opened;

    while (m_opened && frame && packet) {
        const int read = av_read_frame(m_input, packet);
        if (read < 0) {
            if (read != AVERROR_EOF) {
                // The disk refusing the file, or data the demuxer cannot read on from.
                qCWarning(lcMedia) << "remuxer: reading" << m_inputFileName << "ends with" << libraryError(read);
                noteSourceTrouble(m_source.readError != 0 ? SourceTrouble::Unreadable : SourceTrouble::Damaged);
            }
            break;
        }
        ++packetsRead;
        const int index = packet->stream_index;
        // The preview shows a picture now and then: only a key picture then is decoded (it
        // decodes alone), not every picture of the lesson.
        if (index == m_videoIndex && (packet->flags & AV_PKT_FLAG_KEY)
            && (!sincePreview.isValid() || sincePreview.elapsed() >= PreviewIntervalMs)) {
            QElapsedTimer previewed;
            previewed.start();
            if (previewKeyPicture(packet, frame, &scaler, packetsRead))
                sincePreview = previewed;
        }
        if (index == m_videoIndex || index == m_audioIndex) {
            const StreamKind kind = index == m_videoIndex ? StreamKind::Picture : StreamKind::Sound;
            const qint64 inStream = m_sourcePackets[int(kind)]++;
            // The packet that opens the output is written as well: without it the file would
            // start without its first key picture.
            if (m_outputState == OutputRequested)
                openOutput();
            if (m_faults.dropPacket && m_faults.dropPacket(kind, inStream))
                ; // lost on its way: the read-back finds it missing
            else if (m_outputState != OutputOpen)
                ++m_failedPackets;
            else if (m_faults.refusePacket && m_faults.refusePacket(kind, inStream))
                refusePacket();
            else if (writePacket(packet) < 0)
                ++m_failedPackets;
        }
        av_packet_unref(packet);
    }
    const bool stopped = started && !m_opened;

    sws_freeContext(scaler);
    av_packet_free(&packet);
    av_frame_free(&frame);

    RemuxOutcome outcome;
    if (started)
        finishRun(stopped, &outcome);
    else if (outcome.failure.isEmpty())
        outcome.failure = m_refusal.isEmpty() ? QStringLiteral("源文件无法打开") : m_refusal;
    return outcome;
}

void QFFmpeg::finishRun(bool stopped, RemuxOutcome *outcome)
{
    outcome->stopped = stopped;
    outcome->failedPackets = m_failedPackets;
    outcome->ambiguousPackets = m_ambiguous;
    const bool hadOutput = m_outputState == OutputOpen;
    const bool trailerWritten = hadOutput && closeOutput();
    m_outputState = NoOutput;
    if (stopped) {
        QFile::remove(m_partFileName);
        outcome->failure.clear();
        return;
    }
    // Whose trouble it is: the output's file when the disk refused a write of it, else the
    // source's when its data could not be read or copied (damaged, cut short, no packet at all).
    const bool diskRefused = outputFileFailed();
    bool writeFailed = false;
    int declaredSeconds = 0, writtenSeconds = 0;
    if (!diskRefused && (m_sourceTrouble != SourceTrouble::None || m_sourcePackets[0] + m_sourcePackets[1] == 0)) {
        outcome->failure = sourceFileTroubleText(m_sourceTrouble != SourceTrouble::None ? m_sourceTrouble
                                                                                       : SourceTrouble::Damaged);
    } else if (!diskRefused && shortStream(&declaredSeconds, &writtenSeconds)) {
        // Less than the source declares: a lesson that ends early is not a lesson written.
        outcome->failure = QStringLiteral("源") + shortenedText(declaredSeconds, writtenSeconds);
    } else if (!hadOutput) {
        outcome->failure = QStringLiteral("无法写入输出文件");
        writeFailed = true;
    } else if (m_failedPackets > 0) {
        outcome->failure = QStringLiteral("有%1个数据包无法写入").arg(m_failedPackets);
        writeFailed = true;
    } else if (!trailerWritten) {
        outcome->failure = QStringLiteral("无法写完输出文件");
        writeFailed = true;
    }
    if (outcome->failure.isEmpty()) {
        // Checked: the written file, read back, holds every packet; then put in place.
        qint64 written[2] = {0, 0};
        int saveError = 0;
        if (!readBack(written)) {
            outcome->failure = QStringLiteral("写出的文件无法读回");
        } else if (written[0] != m_sourcePackets[0] || written[1] != m_sourcePackets[1]) {
            outcome->failure = QStringLiteral("写出的文件与源文件不符（视频%1/%2个、音频%3/%4个数据包）")
                                   .arg(written[0]).arg(m_sourcePackets[0]).arg(written[1]).arg(m_sourcePackets[1]);
        } else if (!replaceSynced(m_partFileName, m_outputFileName, &saveError)) {
            outcome->failure = QStringLiteral("无法保存输出文件");
            noteWriteError(AVERROR(saveError));
            writeFailed = true;
        }
    }
    // A write refused for want of room is told so, as the program tells a full disk
    // everywhere (platform/CauseWords.h).
    const QString folder = QFileInfo(m_outputFileName).absolutePath();
    if (writeFailed && m_writeError < 0 && isDiskFull(m_writeError, folder)) {
        outcome->diskFull = true;
        outcome->failure = CauseWords::diskFull(folder);
    }
    if (!outcome->failure.isEmpty()) {
        qCWarning(lcMedia) << "remuxer:" << m_inputFileName << "not written:" << outcome->failure;
        QFile::remove(m_partFileName);
        return;
    }
    outcome->written = true;
    if (m_soundTracks > 1)
        outcome->note = QStringLiteral("源文件有%1条音轨，只保留了第1条（播放器只播放一条音轨）").arg(m_soundTracks);
}

bool QFFmpeg::shortStream(int *declaredSeconds, int *writtenSeconds) const
{
    const double fileStart = m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time / double(AV_TIME_BASE) : 0.0;
    auto isShort = [&](double declared, double copied) {
        if (declared <= 0 || declared - copied <= std::max(0.5, declared * 0.01))
            return false;
        *declaredSeconds = int(declared);
        *writtenSeconds = int(std::max(0.0, copied));
        return true;
    };
    // Each stream with packets against the length it states itself (a sound track may end
    // before the pictures, or start after them), the lesson's end against the container's.
    double lessonEnd = 0;
    for (int kind = 0; kind < 2; ++kind) {
        const int index = kind == 0 ? m_videoIndex : m_audioIndex;
        if (index < 0)
            continue;
        const AVStream *stream = m_input->streams[index];
        const double copied = m_copiedEnd[kind] == AV_NOPTS_VALUE
            ? 0.0
            : m_copiedEnd[kind] * av_q2d(stream->time_base) - fileStart;
        lessonEnd = std::max(lessonEnd, copied);
        // A stream without a packet is held to a length only where its container states one
        // for it (an MP4 index that lost every sound packet; the library may not have taken that
        // track's time base then, and gives it the container's length, as it gives a stream
        // that states none: an empty sound track of a Matroska file, which is what it is).
        const bool held = m_copiedEnd[kind] != AV_NOPTS_VALUE
            || (size_t(index) < m_statedLength.size() && m_statedLength[size_t(index)] != AV_NOPTS_VALUE
                && m_statedLength[size_t(index)] > 0);
        if (held && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            const qint64 start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            if (isShort((start + stream->duration) * av_q2d(stream->time_base) - fileStart, copied))
                return true;
        }
    }
    return m_input->duration != AV_NOPTS_VALUE && m_input->duration > 0
        && isShort(m_input->duration / double(AV_TIME_BASE), lessonEnd);
}

bool QFFmpeg::readBack(qint64 counts[2]) const
{
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, QFile::encodeName(m_partFileName).constData(), nullptr, nullptr) < 0)
        return false;
    // The packets as stored, neither parsed nor decoded (they are scrambled).
    ic->flags |= AVFMT_FLAG_NOPARSE;
    AVPacket *packet = av_packet_alloc();
    int result = 0;
    while (packet && (result = av_read_frame(ic, packet)) >= 0) {
        const AVMediaType type = ic->streams[packet->stream_index]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO)
            ++counts[0];
        else if (type == AVMEDIA_TYPE_AUDIO)
            ++counts[1];
        av_packet_unref(packet);
    }
    if (m_faults.readBackEnd)
        result = m_faults.readBackEnd(result);
    av_packet_free(&packet);
    avformat_close_input(&ic);
    return result == AVERROR_EOF;
}

bool QFFmpeg::previewKeyPicture(const AVPacket *packet, AVFrame *frame, SwsContext **scaler, int packetsRead)
{
    // The key picture alone: sent, drained (its picture comes out at once), and the decoder
    // made ready for the next one.
    avcodec_flush_buffers(m_videoDecoder);
    bool shown = false;
    if (avcodec_send_packet(m_videoDecoder, packet) >= 0 && avcodec_send_packet(m_videoDecoder, nullptr) >= 0) {
        while (avcodec_receive_frame(m_videoDecoder, frame) >= 0) {
            const int w = frame->width, h = frame->height;
            *scaler = sws_getCachedContext(*scaler, w, h, AVPixelFormat(frame->format), w, h,
                                           AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!shown && *scaler && w > 0 && h > 0) {
                QImage image(w, h, QImage::Format_RGB888);
                uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
                int dstLines[4] = {int(image.bytesPerLine()), 0, 0, 0};
                sws_scale(*scaler, frame->data, frame->linesize, 0, h, dst, dstLines);
                // Told on this object's thread, before the run's outcome.
                m_handOver->post([this, image, packetsRead, total = int(m_total & 0xffffffff)] {
                    emit getImage(image, packetsRead, total);
                });
                shown = true;
            }
            av_frame_unref(frame);
        }
    }
    avcodec_flush_buffers(m_videoDecoder);
    return shown;
}

int QFFmpeg::openOutput()
{
    // The container follows the output's name; the file written is its part file.
    const QByteArray name = QFile::encodeName(m_partFileName);
    AVFormatContext *out = nullptr;
    avformat_alloc_output_context2(&out, nullptr, nullptr, QFile::encodeName(m_outputFileName).constData());
    if (!out) {
        qCWarning(lcMedia) << "remuxer: no container for" << m_outputFileName;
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
            qCWarning(lcMedia) << "remuxer: cannot add a stream";
            ok = false;
            break;
        }
        if (avcodec_parameters_copy(stream->codecpar, in->codecpar) < 0) {
            ok = false;
            break;
        }
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->time_base;
        m_outputIndex[int(i) == m_videoIndex ? 0 : 1] = stream->index;
    }
    bool fileOpen = false;
    if (ok) {
        if (!(out->oformat->flags & AVFMT_NOFILE)) {
            const int opened = avio_open(&out->pb, name.constData(), AVIO_FLAG_WRITE);
            if (opened < 0) {
                qCWarning(lcMedia) << "remuxer: cannot create" << m_partFileName << libraryError(opened);
                noteWriteError(opened);
                ok = false;
            } else {
                fileOpen = true;
            }
        }
    }
    if (ok) {
        const int ret = avformat_write_header(out, nullptr);
        if (out->pb && out->pb->error < 0) {
            noteWriteError(out->pb->error);
            ok = false;
        } else if (ret < 0) {
            // The streams as the source describes them (a damaged header: no picture size, say).
            qCWarning(lcMedia) << "remuxer: the container refuses the streams of" << m_inputFileName << libraryError(ret);
            noteSourceTrouble(SourceTrouble::Damaged);
            ok = false;
        }
    }
    if (!ok) {
        if (fileOpen) {
            avio_closep(&out->pb);
            QFile::remove(m_partFileName);
        }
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
    const int kind = packet->stream_index == m_videoIndex ? 0 : 1;
    const qint64 at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (at != AV_NOPTS_VALUE) {
        // A sound frame lasts its samples: the demuxer may stretch the last packet it has to the
        // length the stream declares (an MP4 index that lost its later entries).
        qint64 lasts = std::max<qint64>(0, packet->duration);
        const AVCodecParameters *par = in->codecpar;
        if (kind == 1 && par->frame_size > 0 && par->sample_rate > 0)
            lasts = std::min<qint64>(lasts, av_rescale_q(par->frame_size, AVRational{1, par->sample_rate}, in->time_base) + 1);
        const qint64 end = at + lasts;
        if (m_copiedEnd[kind] == AV_NOPTS_VALUE || end > m_copiedEnd[kind])
            m_copiedEnd[kind] = end;
    }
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
    // A write error of the file (a full disk) stays in its context; the muxer may still take
    // the packet into its buffer: such a packet is refused as well.
    const int written = av_interleaved_write_frame(m_output, packet);
    if (m_output->pb && m_output->pb->error < 0) {
        noteWriteError(m_output->pb->error);
        return -1;
    }
    if (written < 0) {
        // The muxer refuses the packet itself (times out of order, a size it cannot hold): the
        // source's data is damaged.
        qCWarning(lcMedia) << "remuxer: a packet of" << m_inputFileName << "refused:" << libraryError(written);
        noteSourceTrouble(SourceTrouble::Damaged);
        return -1;
    }
    if (ambiguous)
        ++m_ambiguous;
    return 0;
}

bool QFFmpeg::closeOutput()
{
    if (!m_output) {
        m_outputState = NoOutput;
        return false;
    }
    const int trailer = av_write_trailer(m_output);
    bool ok = trailer >= 0;
    if (!ok)
        noteWriteError(trailer);
    if (m_output->pb && m_output->pb->error < 0) {
        noteWriteError(m_output->pb->error);
        ok = false;
    }
    if (!(m_output->oformat->flags & AVFMT_NOFILE)) {
        const int closed = avio_closep(&m_output->pb);
        if (closed < 0) {
            noteWriteError(closed);
            ok = false;
        }
    }
    avformat_free_context(m_output);
    m_output = nullptr;
    m_outputState = NoOutput;
    return ok;
}

void QFFmpeg::noteWriteError(int error)
{
    if (error < 0 && m_writeError == 0)
        m_writeError = error;
}

bool QFFmpeg::outputFileFailed() const
{
    return m_writeError < 0;
}

void QFFmpeg::noteSourceTrouble(SourceTrouble trouble)
{
    if (m_sourceTrouble == SourceTrouble::None)
        m_sourceTrouble = trouble;
}

void QFFmpeg::refusePacket()
{
    ++m_failedPackets;
    noteSourceTrouble(SourceTrouble::Damaged);
}

int QFFmpeg::closeFFmpeg()
{
    waitForRun(); // the join orders what the run wrote before what follows here
    // A run that was never started leaves an output it opened unfinished: not a lesson.
    if (m_output) {
        closeOutput();
        QFile::remove(m_partFileName);
    }
    m_outputState = NoOutput;
    avcodec_free_context(&m_videoDecoder);
    avformat_close_input(&m_input);
    closeSource();
    m_opened = false;
    return 0;
}
