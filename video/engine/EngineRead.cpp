// The read thread: opens the lesson file and its streams, feeds the packet queues, seeks and
// marks the end of the file.
#include "video/engine/EngineInternal.h"
#include "video/engine/SourceTrouble.h"
#include "video/playback/Logging.h"

#include <QDebug>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace mediaengine {

static int interruptCallback(void *opaque)
{
    return static_cast<VideoState *>(opaque)->stopRequested ? 1 : 0;
}

static bool isRealtime(AVFormatContext *s)
{
    if (!strcmp(s->iformat->name, "rtp") || !strcmp(s->iformat->name, "rtsp") || !strcmp(s->iformat->name, "sdp"))
        return true;
    if (s->pb && (!strncmp(s->url, "rtp:", 4) || !strncmp(s->url, "udp:", 4)))
        return true;
    return false;
}

static bool streamHasEnoughPackets(AVStream *st, int streamIndex, MediaPacketQueue *queue)
{
    return streamIndex < 0 || queue->abortRequest || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)
        || queue->packetCount > MinFrames;
}

// True when the container itself gives every audio and video stream what its decoder needs
// (MP4 does: codec, picture size, sample rate and channels, codec headers).
static bool containerDescribesStreams(const AVFormatContext *ic)
{
    bool playable = false;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        const AVCodecParameters *par = ic->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (par->codec_id == AV_CODEC_ID_NONE || par->width <= 0 || par->height <= 0)
                return false;
            playable = true;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (par->codec_id == AV_CODEC_ID_NONE || par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0)
                return false;
            playable = true;
        }
    }
    return playable;
}

// Reads what the decoders and the clocks need of the input. A scrambled lesson is not probed by
// decoding: the demuxer would decode its packets as stored, before any descrambling (a decoder
// error for nearly every packet and a long wait before the first picture). Its container
// describes the streams; the file's start and duration come from the streams' own.
static int readStreamInfo(VideoState *is, AVFormatContext *ic)
{
    if (!is->descramble || !containerDescribesStreams(ic))
        return avformat_find_stream_info(ic, nullptr);
    // Nor are its packets parsed while reading: the container gives whole packets with their
    // key marks, and a parser would read the stored bytes as they are. Their missing times are
    // still filled in from the others (AVI gives its sound packets a decoding time only).
    ic->flags |= AVFMT_FLAG_NOPARSE;
    int64_t start = AV_NOPTS_VALUE, end = AV_NOPTS_VALUE;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream *st = ic->streams[i];
        if (!st->r_frame_rate.num && st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
            st->r_frame_rate = st->avg_frame_rate;
        if (st->start_time == AV_NOPTS_VALUE)
            continue;
        const int64_t s = av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q);
        start = start == AV_NOPTS_VALUE ? s : std::min(start, s);
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
            const int64_t e = s + av_rescale_q(st->duration, st->time_base, AV_TIME_BASE_Q);
            end = end == AV_NOPTS_VALUE ? e : std::max(end, e);
        }
    }
    if (ic->start_time == AV_NOPTS_VALUE)
        ic->start_time = start;
    if ((ic->duration == AV_NOPTS_VALUE || ic->duration <= 0) && start != AV_NOPTS_VALUE && end != AV_NOPTS_VALUE)
        ic->duration = end - start;
    // A container that does not state its length (Windows Media) is probed after all: without
    // it the player would show no clock.
    if (ic->duration == AV_NOPTS_VALUE || ic->duration <= 0)
        return avformat_find_stream_info(ic, nullptr);
    return 0;
}

// When the container's index places packets past the end of the file (an MP4 whose index
// comes first, cut short), the seconds of the lesson that are there; -1 when it is whole.
static double secondsPresent(AVFormatContext *ic, int64_t fileBytes)
{
    if (fileBytes <= 0)
        return -1;
    double present = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream *st = ic->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        const int entries = avformat_index_get_entries_count(st);
        const AVIndexEntry *last = entries > 0 ? avformat_index_get_entry(st, entries - 1) : nullptr;
        if (!last || last->pos + last->size <= fileBytes)
            continue;
        // The first packet that is not all there.
        int lo = 0, hi = entries - 1;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const AVIndexEntry *e = avformat_index_get_entry(st, mid);
            if (e->pos + e->size > fileBytes)
                hi = mid;
            else
                lo = mid + 1;
        }
        const AVIndexEntry *cut = avformat_index_get_entry(st, lo);
        const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
        const double seconds = FFMAX(0.0, (cut->timestamp - start) * av_q2d(st->time_base));
        present = present < 0 ? seconds : FFMIN(present, seconds);
    }
    return present;
}

static int openStreamComponent(VideoState *is, int streamIndex)
{
    AVFormatContext *ic = is->formatContext;
    if (streamIndex < 0 || unsigned(streamIndex) >= ic->nb_streams)
        return -1;
    AVStream *st = ic->streams[streamIndex];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        av_log(nullptr, AV_LOG_WARNING, "No codec could be found with id %d\n", int(st->codecpar->codec_id));
        return -1;
    }
    AVCodecContext *avctx = avcodec_alloc_context3(codec);
    if (!avctx)
        return AVERROR(ENOMEM);
    int ret = avcodec_parameters_to_context(avctx, st->codecpar);
    if (ret < 0) {
        avcodec_free_context(&avctx);
        return ret;
    }
    avctx->pkt_timebase = st->time_base;
    avctx->lowres = 0;
    ret = avcodec_open2(avctx, codec, nullptr);
    if (ret < 0) {
        qCWarning(lcMedia) << "goto fail";
        avcodec_free_context(&avctx);
        return ret;
    }
    is->endOfFile = 0;
    st->discard = AVDISCARD_DEFAULT;

    switch (avctx->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
        AVChannelLayout layout{};
        av_channel_layout_copy(&layout, &avctx->ch_layout);
        AudioFormatParams target;
        const int bufferSize = openAudioDevice(is, &layout, avctx->sample_rate, &target);
        av_channel_layout_uninit(&layout);
        if (bufferSize < 0) {
            av_channel_layout_uninit(&target.layout);
            qCWarning(lcMedia) << "goto fail";
            avcodec_free_context(&avctx);
            return -1;
        }
        is->audioDeviceOpen = true;
        {
            // SDL's audio thread runs from SDL_OpenAudio on: what its callback reads is set
            // under the audio lock, which the callback takes before it reads any of it.
            std::lock_guard<std::mutex> guard(is->audioLock);
            is->audioDeviceBufferSize = bufferSize;
            av_channel_layout_uninit(&is->audioTarget.layout);
            av_channel_layout_copy(&is->audioTarget.layout, &target.layout);
            is->audioTarget.format = target.format;
            is->audioTarget.sampleRate = target.sampleRate;
            is->audioTarget.frameSize = target.frameSize;
            is->audioTarget.bytesPerSec = target.bytesPerSec;
            av_channel_layout_uninit(&is->audioSource.layout);
            av_channel_layout_copy(&is->audioSource.layout, &is->audioTarget.layout);
            is->audioSource.format = is->audioTarget.format;
            is->audioSource.sampleRate = is->audioTarget.sampleRate;
            is->audioSource.frameSize = is->audioTarget.frameSize;
            is->audioSource.bytesPerSec = is->audioTarget.bytesPerSec;
            is->audioOutputSize = 0;
            is->audioOutputIndex = 0;
            is->audioStreamIndex = streamIndex;
            is->audioStream = st;
        }
        av_channel_layout_uninit(&target.layout);
        decoderInit(&is->audioDecoder, avctx, &is->audioPackets, is);
        if (is->descramble)
            is->audioDecoder.judge = std::make_unique<SoundReadingJudge>(st->codecpar, is->scrambleByte);
        if ((ic->iformat->flags & (AVFMT_NOBINSEARCH | AVFMT_NOGENSEARCH | AVFMT_NO_BYTE_SEEK))
            && !ic->iformat->read_seek) {
            is->audioDecoder.startPts = st->start_time;
            is->audioDecoder.startPtsTb = st->time_base;
        }
        if ((ret = decoderStart(&is->audioDecoder, audioDecodeThread, is)) < 0)
            return ret;
        SDL_PauseAudio(0);
        break;
    }
    case AVMEDIA_TYPE_VIDEO:
        is->videoStreamIndex = streamIndex;
        is->videoStream = st;
        is->decodedWidth = avctx->width;
        is->decodedHeight = avctx->height;
        decoderInit(&is->videoDecoder, avctx, &is->videoPackets, is);
        if ((ret = decoderStart(&is->videoDecoder, videoDecodeThread, is)) < 0)
            return ret;
        is->attachmentsRequested = 1;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        is->subtitleStreamIndex = streamIndex;
        is->subtitleStream = st;
        decoderInit(&is->subtitleDecoder, avctx, &is->subtitlePackets, is);
        if ((ret = decoderStart(&is->subtitleDecoder, subtitleDecodeThread, is)) < 0)
            return ret;
        break;
    default:
        avcodec_free_context(&avctx);
        return -1;
    }
    return 0;
}

void closeStreamComponent(VideoState *is, int streamIndex)
{
    AVFormatContext *ic = is->formatContext;
    if (!ic || streamIndex < 0 || unsigned(streamIndex) >= ic->nb_streams)
        return;
    AVStream *st = ic->streams[streamIndex];
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        decoderAbort(&is->audioDecoder, &is->sampleQueue);
        if (is->audioDeviceOpen) {
            SDL_CloseAudio();
            is->audioDeviceOpen = false;
        }
        decoderDestroy(&is->audioDecoder);
        swr_free(&is->resampler);
        av_freep(&is->resampleBuffer);
        is->resampleBufferCapacity = 0;
        is->audioOutput = nullptr;
        is->audioOutputSize = 0;
        is->audioOutputIndex = 0;
        // The spectrum's transform belongs to the GUI side, which may be drawing with it:
        // MediaEngine::stop() frees it.
        break;
    case AVMEDIA_TYPE_VIDEO:
        decoderAbort(&is->videoDecoder, &is->pictureQueue);
        decoderDestroy(&is->videoDecoder);
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        decoderAbort(&is->subtitleDecoder, &is->subtitleQueue);
        decoderDestroy(&is->subtitleDecoder);
        break;
    default:
        break;
    }
    st->discard = AVDISCARD_ALL;
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        is->audioStream = nullptr;
        is->audioStreamIndex = -1;
        break;
    case AVMEDIA_TYPE_VIDEO:
        is->videoStream = nullptr;
        is->videoStreamIndex = -1;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        is->subtitleStream = nullptr;
        is->subtitleStreamIndex = -1;
        break;
    default:
        break;
    }
}

// Whether the packet queues hold enough for the read thread to wait.
static bool queuesFull(VideoState *is)
{
    return !is->realtime
        && (is->audioPackets.byteSize + is->videoPackets.byteSize + is->subtitlePackets.byteSize > MaxQueueBytes
            || (streamHasEnoughPackets(is->audioStream, is->audioStreamIndex, &is->audioPackets)
                && streamHasEnoughPackets(is->videoStream, is->videoStreamIndex, &is->videoPackets)
                && streamHasEnoughPackets(is->subtitleStream, is->subtitleStreamIndex, &is->subtitlePackets)));
}

// Waits, while stillIdle() holds and nothing else is asked (a seek, a pause toggle, the stop),
// until wakeReader() or a while (a file that grows, a wake missed by a reader that cannot tell).
template <typename Idle>
static void waitForWork(VideoState *is, Idle stillIdle)
{
    SDL_mutexP(is->continueReadingLock);
    if (!is->stopRequested && !is->seekPending && is->paused == is->lastPaused && !is->attachmentsRequested && stillIdle())
        SDL_CondWaitTimeout(is->continueReading, is->continueReadingLock, ReaderIdleMs);
    SDL_mutexV(is->continueReadingLock);
}

// Opens the lesson file (ic, allocated by the caller) and reads what its streams are; every
// stream is discarded until its decoder starts. 0, or -1 with the failure to tell (none for a
// stop during the opening). An opening that fails frees ic and sets it to null.
static int openLessonFile(VideoState *is, AVFormatContext *&ic, std::string &failure)
{
    ic->interrupt_callback.callback = interruptCallback;
    ic->interrupt_callback.opaque = is;
    {
        AVDictionary *opts = nullptr;
        av_dict_set(&opts, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
        const int err = avformat_open_input(&ic, is->fileName.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (err < 0) {
            ic = nullptr; // freed by avformat_open_input
            // A stop during the opening is no failure of the file.
            if (!is->stopRequested) {
                char buf[128];
                av_strerror(err, buf, sizeof(buf)); // for the log
                qCWarning(lcMedia) << "media engine: cannot open" << QString::fromStdString(is->fileName) << buf;
                failure = sourceTroubleText(openingTrouble(QString::fromStdString(is->fileName), err)).toStdString();
            }
            return -1;
        }
    }
    is->formatContext = ic;
    av_format_inject_global_side_data(ic);
    if (readStreamInfo(is, ic) < 0) {
        failure = sourceTroubleText(SourceTrouble::Damaged).toStdString();
        return -1;
    }
    if (ic->pb)
        ic->pb->eof_reached = 0;

    is->maxFrameDuration = (ic->iformat->flags & AVFMT_TS_DISCONT) ? 10.0 : 3600.0;
    is->realtime = isRealtime(ic);
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ic->streams[i]->discard = AVDISCARD_ALL;
    return 0;
}

// Chooses the streams, takes the lesson's times and starts a decoder for each stream chosen.
// 0, or -1 with the failure to tell (a lesson cut short, nothing to play).
static int openStreams(VideoState *is, AVFormatContext *ic, std::string &failure)
{
    int streamIndex[AVMEDIA_TYPE_NB];
    for (int &i : streamIndex)
        i = -1;
    streamIndex[AVMEDIA_TYPE_VIDEO] = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    streamIndex[AVMEDIA_TYPE_AUDIO] = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, streamIndex[AVMEDIA_TYPE_VIDEO], nullptr, 0);
    streamIndex[AVMEDIA_TYPE_SUBTITLE] = av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, -1,
        streamIndex[AVMEDIA_TYPE_AUDIO] >= 0 ? streamIndex[AVMEDIA_TYPE_AUDIO] : streamIndex[AVMEDIA_TYPE_VIDEO], nullptr, 0);

    is->durationUs = ic->duration;
    is->startTimeUs = ic->start_time;
    is->durationSeconds = ic->duration != AV_NOPTS_VALUE && ic->duration > 0 ? int(ic->duration / 1000000) : 0;
    is->fileBytes = ic->pb ? avio_size(ic->pb) : -1;
    // A lesson cut short is told, not played to where its data ends.
    const double present = secondsPresent(ic, is->fileBytes);
    if (present >= 0) {
        failure = shortenedText(is->durationSeconds, int(present)).toStdString();
        return -1;
    }
    is->inputOpen = true;

    is->showMode = ShowNone;
    if (streamIndex[AVMEDIA_TYPE_AUDIO] >= 0)
        openStreamComponent(is, streamIndex[AVMEDIA_TYPE_AUDIO]);
    int ret = -1;
    if (streamIndex[AVMEDIA_TYPE_VIDEO] >= 0)
        ret = openStreamComponent(is, streamIndex[AVMEDIA_TYPE_VIDEO]);
    is->showMode = ret >= 0 ? ShowVideo : ShowSpectrum;
    if (streamIndex[AVMEDIA_TYPE_SUBTITLE] >= 0)
        openStreamComponent(is, streamIndex[AVMEDIA_TYPE_SUBTITLE]);

    if (is->videoStreamIndex < 0 && is->audioStreamIndex < 0) {
        // A container that opens yet describes no stream at all (an MP4 whose index is zeroed)
        // is damaged.
        failure = ic->nb_streams == 0 ? sourceTroubleText(SourceTrouble::Damaged).toStdString()
                                      : std::string("文件中没有可播放的画面或声音");
        return -1;
    }
    return 0;
}

// Hands a pause or a resume the GUI side asked for to the demuxer (network streams pause).
static void followPauseToggle(VideoState *is, AVFormatContext *ic)
{
    if (is->paused != is->lastPaused) {
        is->lastPaused = is->paused;
        if (is->paused)
            is->readPauseResult = av_read_pause(ic);
        else
            av_read_play(ic);
    }
}

// After a seek that landed: each stream's queue starts over behind a flush marker, and the
// external clock goes to the place sought.
static void restartQueuesAfterSeek(VideoState *is, int64_t target, int flags)
{
    // A seek by time: its flush markers carry the place sought, and the decoders drop the
    // frames of the markers' serial that end before it.
    const double skipBefore = (flags & AVSEEK_FLAG_BYTE) ? NAN : target / double(AV_TIME_BASE);
    if (is->audioStreamIndex >= 0) {
        packetQueueFlush(&is->audioPackets);
        packetQueuePutFlush(&is->audioPackets, skipBefore);
    }
    if (is->subtitleStreamIndex >= 0) {
        packetQueueFlush(&is->subtitlePackets);
        packetQueuePutFlush(&is->subtitlePackets);
    }
    if (is->videoStreamIndex >= 0) {
        packetQueueFlush(&is->videoPackets);
        packetQueuePutFlush(&is->videoPackets, skipBefore);
    }
    if (flags & AVSEEK_FLAG_BYTE)
        clockSet(&is->externalClock, NAN, 0);
    else
        clockSet(&is->externalClock, target / double(AV_TIME_BASE), 0);
}

// The stream a seek by time to target goes by: the demuxer's own choice (-1, the pictures)
// unless the pictures begin after target and the sound before them (a lesson whose pictures
// start late): by the pictures the demuxer would land on their first key picture and take the
// sound along to there, and the sound before it would never be heard.
static int seekStream(const VideoState *is, const AVFormatContext *ic, int64_t target)
{
    const int video = is->videoStreamIndex, audio = is->audioStreamIndex;
    if (video < 0 || audio < 0)
        return -1;
    const AVStream *v = ic->streams[video], *a = ic->streams[audio];
    if (v->start_time == AV_NOPTS_VALUE || a->start_time == AV_NOPTS_VALUE)
        return -1;
    const int64_t pictures = av_rescale_q(v->start_time, v->time_base, AV_TIME_BASE_Q);
    const int64_t sound = av_rescale_q(a->start_time, a->time_base, AV_TIME_BASE_Q);
    return target < pictures && sound < pictures ? audio : -1;
}

// Carries out the seek asked last (is->seekPending is set).
static void carryOutSeek(VideoState *is, AVFormatContext *ic)
{
    int64_t target;
    int flags, request;
    {
        std::lock_guard<std::mutex> lock(is->seekLock);
        target = is->seekTarget;
        flags = is->seekFlags;
        request = is->seekRequest;
    }
    if (is->seekObserver)
        is->seekObserver(SeekStage::Taken);
    // A seek by time starts from the key picture at or before its target (a step forward too:
    // the next key picture may lie far past the target) and the decoders decode on to the
    // target. Only where there is none before it, the one after.
    const bool byBytes = flags & AVSEEK_FLAG_BYTE;
    const bool refused = is->seekRefusal && is->seekRefusal(target);
    int sought;
    const int by = byBytes ? -1 : seekStream(is, ic, target);
    if (refused) {
        sought = AVERROR(EPERM);
    } else if (by >= 0) {
        const int64_t at = av_rescale_q(target, AV_TIME_BASE_Q, ic->streams[by]->time_base);
        sought = avformat_seek_file(ic, by, INT64_MIN, at, at, flags);
    } else {
        sought = avformat_seek_file(ic, -1, INT64_MIN, target, byBytes ? INT64_MAX : target, flags);
    }
    if (sought < 0 && !byBytes && !refused)
        sought = avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, flags);
    if (sought < 0) {
        qCWarning(lcMedia) << "media engine: cannot seek to" << target;
        is->seekFailed = request;
    } else {
        if (is->seekObserver)
            is->seekObserver(SeekStage::Sought);
        restartQueuesAfterSeek(is, target, flags);
    }
    is->attachmentsRequested = 1;
    is->endOfFile = 0;
    // Show one picture of the new place when paused; then the seek is done (the GUI side keeps
    // refreshing while a seek is pending or a step is due). The GUI side resumes for that
    // picture: the pause and the picture timer are its own. A newer request keeps the seek
    // pending: the next turn carries it out.
    if (is->seekObserver)
        is->seekObserver(SeekStage::CarriedOut);
    std::lock_guard<std::mutex> lock(is->seekLock);
    if (request == is->seekRequest) {
        if (is->paused)
            is->stepAfterSeek = 1;
        is->seekPending = 0;
    }
}

// The cover picture of an audio file (a video stream of one attached picture), queued once
// after the opening and after every seek.
static void queueAttachedPicture(VideoState *is)
{
    AVStream *video = is->videoStream;
    if (video && (video->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        AVPacket *copy = av_packet_alloc();
        if (copy && av_packet_ref(copy, &video->attached_pic) >= 0) {
            packetQueuePut(&is->videoPackets, copy);
            packetQueuePutEndOfStream(&is->videoPackets, copy, is->videoStreamIndex);
        }
        av_packet_free(&copy);
    }
    is->attachmentsRequested = 0;
}

// A read that gave no packet (readResult < 0): the end of the file is marked in every queue
// once, then the reader waits for a seek (or more data of a growing file). False when an I/O
// error ends the reading: then it has waited for the stop while the decoders drain what is queued.
static bool waitAfterLastPacket(VideoState *is, AVFormatContext *ic, AVPacket *pkt, int readResult)
{
    if ((readResult == AVERROR_EOF || avio_feof(ic->pb)) && !is->endOfFile) {
        if (is->videoStreamIndex >= 0)
            packetQueuePutEndOfStream(&is->videoPackets, pkt, is->videoStreamIndex);
        if (is->audioStreamIndex >= 0)
            packetQueuePutEndOfStream(&is->audioPackets, pkt, is->audioStreamIndex);
        if (is->subtitleStreamIndex >= 0)
            packetQueuePutEndOfStream(&is->subtitlePackets, pkt, is->subtitleStreamIndex);
        is->endOfFile = 1;
    }
    if (ic->pb && ic->pb->error) {
        while (!is->stopRequested)
            SDL_Delay(100);
        return false;
    }
    waitForWork(is, [] { return true; });
    return true;
}

// A packet read goes to its stream's queue; one of no stream played is dropped.
static void queuePacket(VideoState *is, AVPacket *pkt)
{
    is->endOfFile = 0;
    if (pkt->stream_index == is->audioStreamIndex)
        packetQueuePut(&is->audioPackets, pkt);
    else if (pkt->stream_index == is->videoStreamIndex
             && !(is->videoStream.load()->disposition & AV_DISPOSITION_ATTACHED_PIC))
        packetQueuePut(&is->videoPackets, pkt);
    else if (pkt->stream_index == is->subtitleStreamIndex)
        packetQueuePut(&is->subtitlePackets, pkt);
    else
        av_packet_unref(pkt);
}

// The furthest time (AV_TIME_BASE units) the packets of the streams played reach so far.
static void noteFurthestRead(const VideoState *is, const AVFormatContext *ic, const AVPacket *pkt, int64_t *furthest)
{
    if (pkt->stream_index != is->audioStreamIndex && pkt->stream_index != is->videoStreamIndex)
        return;
    const int64_t at = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (at == AV_NOPTS_VALUE)
        return;
    const int64_t end = av_rescale_q(at + FFMAX(int64_t(0), pkt->duration), ic->streams[pkt->stream_index]->time_base,
                                     AV_TIME_BASE_Q);
    if (*furthest == AV_NOPTS_VALUE || end > *furthest)
        *furthest = end;
}

// Whether the reading has come to the file's end well before the lesson's length its container
// states (by more than 2 s and a tenth of it): the data the index points to is not there (a
// damaged sound index makes the demuxer end at the first sound packet it cannot find). When it
// has, *presentSeconds is how much of the lesson was there.
static bool endsShortOfItsLength(const AVFormatContext *ic, int64_t furthest, int *presentSeconds)
{
    if (ic->duration == AV_NOPTS_VALUE || ic->duration <= 0 || ic->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return false;
    const int64_t start = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
    const int64_t margin = FFMAX(int64_t(2) * AV_TIME_BASE, ic->duration / 10);
    if (furthest != AV_NOPTS_VALUE && furthest >= start + ic->duration - margin)
        return false;
    *presentSeconds = furthest == AV_NOPTS_VALUE ? 0 : int(FFMAX(int64_t(0), furthest - start) / AV_TIME_BASE);
    return true;
}

// The reading loop, until the stop or an I/O error: what the GUI side asked first (a pause
// toggle, a seek, the cover picture), then one packet, or a wait while the queues are full
// or the file has ended.
static void readPackets(VideoState *is, AVFormatContext *ic, AVPacket *pkt)
{
    int64_t furthest = AV_NOPTS_VALUE;
    while (!is->stopRequested) {
        followPauseToggle(is, ic);
        if (is->seekPending)
            carryOutSeek(is, ic);
        if (is->attachmentsRequested)
            queueAttachedPicture(is);

        if (queuesFull(is)) {
            // Queues full: wait until a decoder has drained one to half (it wakes this wait),
            // or a pause toggle, a seek or the stop come.
            waitForWork(is, [is] { return queuesFull(is); });
            continue;
        }
        const int readResult = av_read_frame(ic, pkt);
        if (readResult < 0) {
            // A lesson whose data ends long before its length is told (in the words the
            // scrambling tool says it of its source), not played as if it ended there.
            int present = 0;
            if (!is->endOfFile && !is->failureReported && (readResult == AVERROR_EOF || avio_feof(ic->pb))
                && endsShortOfItsLength(ic, furthest, &present)) {
                qCWarning(lcMedia) << "media engine: the data ends at" << furthest << "of" << ic->duration << "in"
                                   << QString::fromStdString(is->fileName);
                reportFailure(is, shortenedText(is->durationSeconds, present).toStdString());
            }
            if (!waitAfterLastPacket(is, ic, pkt, readResult))
                break;
            continue;
        }
        noteFurthestRead(is, ic, pkt, &furthest);
        queuePacket(is, pkt);
    }
}

// Closes the decoders and the input (ic where the opening did not get as far as
// is->formatContext) and tells a failure, unless the stop ended the reading.
static void closeInput(VideoState *is, AVFormatContext *ic, AVPacket *pkt, int ret, const std::string &failure)
{
    is->inputOpen = false;
    if (is->formatContext) {
        if (is->audioStreamIndex >= 0)
            closeStreamComponent(is, is->audioStreamIndex);
        if (is->videoStreamIndex >= 0)
            closeStreamComponent(is, is->videoStreamIndex);
        if (is->subtitleStreamIndex >= 0)
            closeStreamComponent(is, is->subtitleStreamIndex);
        // Codec contexts of streams whose start failed half way.
        decoderDestroy(&is->audioDecoder);
        decoderDestroy(&is->videoDecoder);
        decoderDestroy(&is->subtitleDecoder);
        avformat_close_input(&is->formatContext);
    } else if (ic) {
        avformat_free_context(ic);
    }
    av_packet_free(&pkt);
    if (ret != 0 && !is->stopRequested)
        reportFailure(is, failure.empty() ? std::string("文件无法读取") : failure);
}

int readThreadMain(void *arg)
{
    auto *is = static_cast<VideoState *>(arg);
    is->videoStreamIndex = is->audioStreamIndex = is->subtitleStreamIndex = -1;
    is->endOfFile = 0;

    std::string failure; // told to the user when the reading fails
    AVPacket *pkt = av_packet_alloc();
    AVFormatContext *ic = avformat_alloc_context();
    int ret = 0;
    if (!pkt || !ic) {
        failure = "内存不足";
        ret = AVERROR(ENOMEM);
    } else {
        ret = openLessonFile(is, ic, failure);
        if (ret == 0)
            ret = openStreams(is, ic, failure);
        if (ret == 0)
            readPackets(is, ic, pkt);
    }
    closeInput(is, ic, pkt, ret, failure);
    return 0;
}

} // namespace mediaengine
