// Decoder threads, lesson-file descrambling, the audio device and its callback.
#include "video/engine/EngineInternal.h"
#include "video/playback/LessonScramble.h"
#include "video/playback/Logging.h"

#include <QDebug>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace mediaengine {

void reportFailure(VideoState *is, const std::string &text)
{
    if (is->failureReported.exchange(true))
        return;
    is->errorText = text;
    SDL_Event event;
    event.type = ReadFailedEvent;
    event.user.code = 0;
    event.user.data1 = is;
    event.user.data2 = nullptr;
    SDL_PushEvent(&event);
}

// ---- decoders -------------------------------------------------------------------------------

void decoderInit(StreamDecoder *d, AVCodecContext *codec, MediaPacketQueue *queue, VideoState *is)
{
    d->packet = av_packet_alloc();
    d->codec = codec;
    d->queue = queue;
    d->startPts = AV_NOPTS_VALUE;
    d->packetSerial = -1;
    d->finished = 0;
    d->packetPending = false;
    d->skipBefore = NAN;
    d->skipSerial = -1;
    d->state = is;
}

int decoderStart(StreamDecoder *d, int (*body)(void *), VideoState *is)
{
    if (!d->packet)
        return AVERROR(ENOMEM);
    packetQueueStart(d->queue);
    d->thread = SDL_CreateThread(body, is);
    if (!d->thread) {
        av_log(nullptr, AV_LOG_ERROR, "SDL_CreateThread(): %s\n", SDL_GetError());
        return AVERROR(ENOMEM);
    }
    return 0;
}

void decoderAbort(StreamDecoder *d, DecodedFrameQueue *fq)
{
    packetQueueAbort(d->queue);
    frameQueueSignal(fq);
    if (d->thread)
        SDL_WaitThread(d->thread, nullptr);
    d->thread = nullptr;
    packetQueueFlush(d->queue);
}

bool beforeThePlaceSought(const StreamDecoder *d, double endSeconds)
{
    return d->packetSerial == d->skipSerial && !std::isnan(d->skipBefore) && endSeconds < d->skipBefore - 0.001;
}

void decoderDestroy(StreamDecoder *d)
{
    d->judge.reset();
    av_packet_free(&d->packet);
    avcodec_free_context(&d->codec);
}

static void count(std::atomic<int> *counter, int n = 1)
{
    if (counter && n)
        *counter += n;
}

// A sound packet whose reading the judge left to the playing decoder (a codec without known
// frame syntax), and which that decoder rejected: offers it again with each other reading of
// its stored start and keeps the first the decoder takes. Returns the last result of
// avcodec_send_packet.
static int sendOtherReadings(StreamDecoder *d, int sent)
{
    VideoState *is = d->state;
    count(is->soundRejected);
    for (int r = 1; r < d->readingCount && sent < 0 && sent != AVERROR(EAGAIN); ++r) {
        // The decoder may still hold a reference to the buffer: write into a copy of our own.
        if (av_packet_make_writable(d->packet) < 0)
            break;
        d->packet->data[0] = d->readingStarts[r][0];
        if (d->packet->size > 1)
            d->packet->data[1] = d->readingStarts[r][1];
        sent = avcodec_send_packet(d->codec, d->packet);
        if (sent >= 0)
            count(is->soundRestored);
        else if (sent != AVERROR(EAGAIN))
            count(is->soundRejected);
    }
    if (sent < 0 && sent != AVERROR(EAGAIN))
        count(is->soundDropped);
    return sent;
}

// Lesson files: restores the start of a freshly taken packet. A sound packet's reading is
// chosen by the stream's judge, away from this decoder (see SoundReadings.h).
static void restorePacketStart(StreamDecoder *d)
{
    VideoState *is = d->state;
    d->readingCount = 0;
    d->dropPacket = false;
    if (!is->descramble || !d->packet->data || d->packet->size <= 0 || av_packet_make_writable(d->packet) < 0)
        return;
    if (!d->judge) {
        LessonScramble::descramble(d->packet->data, d->packet->size, is->scrambleByte);
        return;
    }
    const SoundReadingJudge::Choice choice = d->judge->choose(d->packet->data, d->packet->size, d->readingStarts);
    count(is->soundRejected, choice.rejected);
    if (choice.offerInOrder) {
        d->readingCount = choice.readings;
    } else if (choice.drop) {
        d->dropPacket = true;
        count(is->soundDropped);
    } else if (choice.chosen != 0) {
        count(is->soundRestored);
    }
}

// A packet of the stream is done with: when the lesson's main decoder (the picture's, or the
// sound's without a picture) has taken UndecodablePackets without giving a single frame, the
// lesson cannot be read and the playback stops.
// A shorter stream is judged when the decoder has drained it (atEnd).
static void noteUndecoded(StreamDecoder *d, bool atEnd = false)
{
    VideoState *is = d->state;
    if (d->producedFrame || (!atEnd && !d->packet->data))
        return;
    const bool main = d == &is->videoDecoder || (d == &is->audioDecoder && is->videoStreamIndex < 0);
    if (!main)
        return;
    if (!atEnd)
        ++d->packetsWithoutFrame;
    if ((atEnd && d->packetsWithoutFrame > 0) || d->packetsWithoutFrame == UndecodablePackets) {
        qCWarning(lcMedia) << "media engine:" << d->packetsWithoutFrame << "packets without a frame in"
                           << QString::fromStdString(is->fileName);
        reportFailure(is, is->descramble ? "视频内容无法解码（文件已损坏，或不是用本程序的密钥加密的课程）"
                                         : "视频内容无法解码（文件已损坏）");
    }
}

// One frame (or subtitle) from the decoder: 1 produced, 0 finished, -1 aborted.
static int decodeNextFrame(StreamDecoder *d, AVFrame *frame, AVSubtitle *sub)
{
    VideoState *is = d->state;
    int ret = AVERROR(EAGAIN);
    for (;;) {
        if (d->queue->serial == d->packetSerial) {
            do {
                if (d->queue->abortRequest)
                    return -1;
                switch (d->codec->codec_type) {
                case AVMEDIA_TYPE_VIDEO:
                    ret = avcodec_receive_frame(d->codec, frame);
                    if (ret >= 0)
                        frame->pts = frame->best_effort_timestamp;
                    break;
                case AVMEDIA_TYPE_AUDIO:
                    ret = avcodec_receive_frame(d->codec, frame);
                    if (ret >= 0) {
                        const AVRational tb{1, frame->sample_rate};
                        if (frame->pts != AV_NOPTS_VALUE)
                            frame->pts = av_rescale_q(frame->pts, d->codec->pkt_timebase, tb);
                        else if (d->nextPts != AV_NOPTS_VALUE)
                            frame->pts = av_rescale_q(d->nextPts, d->nextPtsTb, tb);
                        if (frame->pts != AV_NOPTS_VALUE) {
                            d->nextPts = frame->pts + frame->nb_samples;
                            d->nextPtsTb = tb;
                        }
                    }
                    break;
                default:
                    break;
                }
                if (ret == AVERROR_EOF) {
                    noteUndecoded(d, true);
                    d->finished = d->packetSerial;
                    avcodec_flush_buffers(d->codec);
                    return 0;
                }
                if (ret >= 0) {
                    d->producedFrame = true;
                    return 1;
                }
            } while (ret != AVERROR(EAGAIN));
        }

        bool fresh = false;
        do {
            // Half drained: the read thread fills the queues again, in one go.
            if (d->queue->packetCount <= MinFrames / 2)
                wakeReader(is);
            if (d->packetPending) {
                d->packetPending = false;
            } else {
                bool flushMarker = false;
                double skipBefore = NAN;
                av_packet_unref(d->packet);
                if (packetQueueGet(d->queue, d->packet, true, &d->packetSerial, &flushMarker, &skipBefore) < 0)
                    return -1;
                if (flushMarker) {
                    d->skipBefore = skipBefore;
                    d->skipSerial = d->packetSerial;
                    avcodec_flush_buffers(d->codec);
                    d->finished = 0;
                    d->nextPts = d->startPts;
                    d->nextPtsTb = d->startPtsTb;
                    continue;
                }
                fresh = true;
            }
            if (d->queue->serial == d->packetSerial)
                break;
            av_packet_unref(d->packet);
            fresh = false;
        } while (true);

        // Lesson files: restore the start of the payload once, when the packet is taken.
        if (fresh) {
            restorePacketStart(d);
            if (d->dropPacket) {
                noteUndecoded(d);
                av_packet_unref(d->packet);
                continue;
            }
        }

        if (d->codec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            int gotFrame = 0;
            ret = avcodec_decode_subtitle2(d->codec, sub, &gotFrame, d->packet);
            if (ret < 0) {
                ret = AVERROR(EAGAIN);
            } else {
                if (gotFrame && !d->packet->data)
                    d->packetPending = true; // drain the decoder at the end of the stream
                ret = gotFrame ? 0 : (d->packet->data ? AVERROR(EAGAIN) : AVERROR_EOF);
            }
            av_packet_unref(d->packet);
        } else {
            // A packet whose readings are offered in turn: its rejections are expected.
            const bool offering = d->readingCount > 1;
            if (offering)
                d->codec->log_level_offset = AV_LOG_DEBUG;
            int sent = avcodec_send_packet(d->codec, d->packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && d->packet->data) {
                if (offering)
                    sent = sendOtherReadings(d, sent);
                else if (d->judge)
                    count(is->soundDropped); // the chosen reading did not decode here either
            }
            if (offering)
                d->codec->log_level_offset = 0;
            if (sent == AVERROR(EAGAIN)) {
                // The decoder is full: receive first, then offer the same packet again.
                d->packetPending = true;
            } else {
                // Sent, or rejected as undecodable: either way this packet is done.
                noteUndecoded(d);
                av_packet_unref(d->packet);
            }
        }
    }
}

// Queues a decoded picture as it is (its reference moves into the queue): the GUI side
// converts it when it shows it, straight into the drawing area at its size.
static int queuePicture(VideoState *is, AVFrame *src, double pts, double duration, int64_t pos, int serial)
{
    DecodedFrameQueue *pq = &is->pictureQueue;
    QueuedFrame *vp = frameQueuePeekWritable(pq);
    if (!vp)
        return -1;
    vp->sar = src->sample_aspect_ratio;
    vp->width = src->width;
    vp->height = src->height;
    vp->pts = pts;
    vp->duration = duration;
    vp->bytePosition = pos;
    vp->serial = serial;
    av_frame_move_ref(vp->frame, src);
    frameQueuePush(pq);
    return 0;
}

int videoDecodeThread(void *arg)
{
    auto *is = static_cast<VideoState *>(arg);
    AVFrame *frame = av_frame_alloc();
    // The last picture decoded that starts before the place sought, not yet shown: the picture
    // at that place when the next one starts after it (a slide held for seconds: its time says
    // when it came, only the next picture's says how long it stays) or the stream ends before it
    // (a seek to the very end).
    AVFrame *passed = av_frame_alloc();
    if (!frame || !passed) {
        av_frame_free(&frame);
        av_frame_free(&passed);
        return AVERROR(ENOMEM);
    }
    int passedSerial = -1;
    AVStream *stream = is->videoStream; // stays open while this thread runs
    const AVRational tb = stream->time_base;
    const AVRational rate = av_guess_frame_rate(is->formatContext, stream, nullptr);
    const double duration = (rate.num && rate.den) ? av_q2d(AVRational{rate.den, rate.num}) : 0;
    if (duration > 0) // about a second of pictures ahead (with the one on screen)
        frameQueueLimit(&is->pictureQueue, int(std::ceil(PicturesAheadSeconds / duration)) + 1);

    for (;;) {
        int got = decodeNextFrame(&is->videoDecoder, frame, nullptr);
        if (got < 0)
            break;
        if (!got) {
            if (!passed->buf[0] || passedSerial != is->videoDecoder.packetSerial)
                continue;
            av_frame_move_ref(frame, passed); // shown below, as decoded
            passedSerial = -1;
        } else {
            if (is->frameObserver)
                is->frameObserver(frame);
            frame->sample_aspect_ratio = av_guess_sample_aspect_ratio(is->formatContext, stream, frame);
            is->decodedWidth = frame->width;
            is->decodedHeight = frame->height;
        }

        const double pts = frame->pts == AV_NOPTS_VALUE ? NAN : frame->pts * av_q2d(tb);
        // After a seek: the pictures that start before the place sought are decoded, not shown;
        // the last of them is kept until the next one tells whether it is the picture there.
        if (got && !std::isnan(pts) && beforeThePlaceSought(&is->videoDecoder, pts)) {
            av_frame_unref(passed);
            av_frame_move_ref(passed, frame);
            passedSerial = is->videoDecoder.packetSerial;
            continue;
        }
        const StreamDecoder *vd = &is->videoDecoder;
        if (got && passed->buf[0] && passedSerial == vd->packetSerial && !std::isnan(pts) && vd->packetSerial == vd->skipSerial
            && pts > vd->skipBefore + 1e-6) {
            // This picture starts after the place sought: the one before it is on screen there.
            const double passedPts = passed->pts == AV_NOPTS_VALUE ? NAN : passed->pts * av_q2d(tb);
            if (queuePicture(is, passed, passedPts, duration, passed->pkt_pos, passedSerial) < 0)
                break;
        }
        av_frame_unref(passed);
        passedSerial = -1;
        // Early drop: a picture already behind the master clock while more are queued. Never
        // the last one (only the empty packet that ends the stream queued after it): it stays on
        // screen at the end, however late a busy machine made the decoder.
        if (got && !std::isnan(pts)) {
            const double diff = pts - masterClock(is);
            if (!std::isnan(diff) && std::fabs(diff) < NoSyncThreshold && diff < 0
                && is->videoDecoder.packetSerial == clockSerial(&is->videoClock)
                && is->videoPackets.payloadCount > 0) {
                ++is->earlyDrops;
                av_frame_unref(frame);
                continue;
            }
        }
        const int ret = queuePicture(is, frame, pts, duration, frame->pkt_pos, is->videoDecoder.packetSerial);
        av_frame_unref(frame);
        if (ret < 0)
            break;
    }
    av_frame_free(&passed);
    av_frame_free(&frame);
    return 0;
}

int audioDecodeThread(void *arg)
{
    auto *is = static_cast<VideoState *>(arg);
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return AVERROR(ENOMEM);
    // The serial the playback opens with (its place: the lesson's start), and the serial of the
    // last frame queued.
    const int openingSerial = is->audioPackets.serial;
    const double lessonStart = is->startTimeUs == AV_NOPTS_VALUE ? 0.0 : is->startTimeUs / double(AV_TIME_BASE);
    int queuedSerial = -1;
    for (;;) {
        const int got = decodeNextFrame(&is->audioDecoder, frame, nullptr);
        if (got < 0)
            break;
        if (!got)
            continue;
        if (is->audioFrameObserver)
            is->audioFrameObserver(frame);
        if (is->audioDecoder.judge)
            is->audioDecoder.judge->noteDecodedChannels(frame->ch_layout.nb_channels);
        // After a seek: the sound before the place sought is not played either.
        if (frame->pts != AV_NOPTS_VALUE && frame->sample_rate > 0
            && beforeThePlaceSought(&is->audioDecoder, (frame->pts + frame->nb_samples) / double(frame->sample_rate))) {
            av_frame_unref(frame);
            continue;
        }
        QueuedFrame *af = frameQueuePeekWritable(&is->sampleQueue);
        if (!af)
            break;
        af->pts = frame->pts == AV_NOPTS_VALUE ? NAN : frame->pts / double(frame->sample_rate);
        af->bytePosition = frame->pkt_pos;
        af->serial = is->audioDecoder.packetSerial;
        af->duration = frame->nb_samples / double(frame->sample_rate);
        // The first frame of a start or a seek: where the playback starts there (the place
        // sought; a seek by bytes has none), and whether this sound begins well after it.
        af->startsLate = false;
        if (af->serial != queuedSerial) {
            queuedSerial = af->serial;
            const StreamDecoder *d = &is->audioDecoder;
            double place = NAN;
            if (d->skipSerial == af->serial && !std::isnan(d->skipBefore))
                place = d->skipBefore;
            else if (af->serial == openingSerial)
                place = lessonStart;
            af->startsLate = !std::isnan(place) && !std::isnan(af->pts) && af->pts > place + SoundGap;
        }
        av_frame_move_ref(af->frame, frame);
        frameQueuePush(&is->sampleQueue);
    }
    av_frame_free(&frame);
    return 0;
}

int subtitleDecodeThread(void *arg)
{
    auto *is = static_cast<VideoState *>(arg);
    for (;;) {
        QueuedFrame *sp = frameQueuePeekWritable(&is->subtitleQueue);
        if (!sp)
            break;
        const int got = decodeNextFrame(&is->subtitleDecoder, nullptr, &sp->sub);
        if (got < 0)
            break;
        if (!got)
            continue;
        sp->hasSubtitle = true;
        if (sp->sub.format != 0) {
            avsubtitle_free(&sp->sub);
            sp->hasSubtitle = false;
            continue;
        }
        sp->pts = sp->sub.pts != AV_NOPTS_VALUE ? sp->sub.pts / double(AV_TIME_BASE) : 0;
        sp->serial = is->subtitleDecoder.packetSerial;
        bool ok = true;
        for (unsigned i = 0; i < sp->sub.num_rects && ok; ++i) {
            AVSubtitleRect *r = sp->sub.rects[i];
            const int decodedW = is->decodedWidth, decodedH = is->decodedHeight;
            const int subW = is->subtitleDecoder.codec->width ? is->subtitleDecoder.codec->width : decodedW;
            const int subH = is->subtitleDecoder.codec->height ? is->subtitleDecoder.codec->height : decodedH;
            const bool scale = decodedW && decodedH && subW && subH;
            const int outW = scale ? r->w * decodedW / subW : r->w;
            const int outH = scale ? r->h * decodedH / subH : r->h;
            if (outW <= 0 || outH <= 0 || r->w <= 0 || r->h <= 0)
                continue;
            uint8_t *pict[4];
            int lines[4];
            if (av_image_alloc(pict, lines, outW, outH, AV_PIX_FMT_YUVA420P, 16) < 0) {
                ok = false;
                break;
            }
            is->subtitleScaler = sws_getCachedContext(is->subtitleScaler, r->w, r->h, AV_PIX_FMT_PAL8, outW, outH,
                                                      AV_PIX_FMT_YUVA420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
            if (!is->subtitleScaler) {
                av_freep(&pict[0]);
                av_log(nullptr, AV_LOG_FATAL, "Cannot initialize the sub conversion context\n");
                reportFailure(is, "字幕无法转换");
                ok = false;
                break;
            }
            sws_scale(is->subtitleScaler, r->data, r->linesize, 0, r->h, pict, lines);
            av_freep(&r->data[0]);
            av_freep(&r->data[1]);
            for (int p = 0; p < 4; ++p) {
                r->data[p] = pict[p];
                r->linesize[p] = lines[p];
            }
            if (scale) {
                r->x = (r->x * decodedW / subW) & ~1;
                r->y = (r->y * decodedH / subH) & ~1;
            }
            r->w = outW;
            r->h = outH;
            r->nb_colors = 0;
        }
        if (!ok) {
            avsubtitle_free(&sp->sub);
            sp->hasSubtitle = false;
            break;
        }
        frameQueuePush(&is->subtitleQueue);
    }
    return 0;
}

// ---- audio output ---------------------------------------------------------------------------

int openAudioDevice(VideoState *is, const AVChannelLayout *wantedLayoutIn, int wantedSampleRate, AudioFormatParams *target)
{
    static const int nextChannelCount[] = {0, 0, 1, 6, 2, 6, 4, 6};
    static const int fallbackRates[] = {0, 44100, 48000, 96000, 192000};
    int rateIndex = int(FF_ARRAY_ELEMS(fallbackRates)) - 1;

    AVChannelLayout wantedLayout{};
    av_channel_layout_copy(&wantedLayout, wantedLayoutIn);
    int wantedChannels = wantedLayout.nb_channels;
    if (const char *env = SDL_getenv("SDL_AUDIO_CHANNELS")) {
        wantedChannels = atoi(env);
        av_channel_layout_uninit(&wantedLayout);
        av_channel_layout_default(&wantedLayout, wantedChannels);
    }
    if (wantedLayout.order != AV_CHANNEL_ORDER_NATIVE || wantedLayout.nb_channels != wantedChannels) {
        av_channel_layout_uninit(&wantedLayout);
        av_channel_layout_default(&wantedLayout, wantedChannels);
    }
    wantedChannels = wantedLayout.nb_channels;

    SDL_AudioSpec wanted{}, obtained{};
    wanted.channels = Uint8(wantedChannels);
    wanted.freq = wantedSampleRate;
    if (wanted.freq <= 0 || wantedChannels <= 0) {
        av_log(nullptr, AV_LOG_ERROR, "Invalid sample rate or channel count!\n");
        av_channel_layout_uninit(&wantedLayout);
        return -1;
    }
    while (rateIndex && fallbackRates[rateIndex] >= wanted.freq)
        --rateIndex;
    wanted.format = AUDIO_S16SYS;
    wanted.silence = 0;
    wanted.samples = Uint16(FFMAX(AudioMinBufferSamples, 2 << av_log2(wanted.freq / AudioMaxCallbacksPerSec)));
    wanted.callback = audioCallback;
    wanted.userdata = is;
    while (SDL_OpenAudio(&wanted, &obtained) < 0) {
        wanted.channels = Uint8(nextChannelCount[FFMIN(7, int(wanted.channels))]);
        if (!wanted.channels) {
            wanted.freq = fallbackRates[rateIndex--];
            wanted.channels = Uint8(wantedChannels);
            if (!wanted.freq) {
                // Told once: without a sound card every lesson plays without sound.
                static std::atomic<bool> told{false};
                if (!told.exchange(true))
                    qCWarning(lcMedia) << "media engine: no sound device:" << SDL_GetError();
                av_channel_layout_uninit(&wantedLayout);
                return -1;
            }
        }
        av_channel_layout_uninit(&wantedLayout);
        av_channel_layout_default(&wantedLayout, wanted.channels);
    }
    if (obtained.format != AUDIO_S16SYS) {
        av_log(nullptr, AV_LOG_ERROR, "SDL advised audio format %d is not supported!\n", obtained.format);
        SDL_CloseAudio();
        av_channel_layout_uninit(&wantedLayout);
        return -1;
    }
    if (obtained.channels != wanted.channels) {
        av_channel_layout_uninit(&wantedLayout);
        av_channel_layout_default(&wantedLayout, obtained.channels);
        if (wantedLayout.order != AV_CHANNEL_ORDER_NATIVE) {
            av_log(nullptr, AV_LOG_ERROR, "SDL advised channel count %d is not supported!\n", obtained.channels);
            SDL_CloseAudio();
            av_channel_layout_uninit(&wantedLayout);
            return -1;
        }
    }
    target->format = AV_SAMPLE_FMT_S16;
    target->sampleRate = obtained.freq;
    av_channel_layout_uninit(&target->layout);
    av_channel_layout_copy(&target->layout, &wantedLayout);
    av_channel_layout_uninit(&wantedLayout);
    target->frameSize = av_samples_get_buffer_size(nullptr, target->layout.nb_channels, 1, target->format, 1);
    target->bytesPerSec = av_samples_get_buffer_size(nullptr, target->layout.nb_channels, target->sampleRate, target->format, 1);
    if (target->bytesPerSec <= 0 || target->frameSize <= 0) {
        av_log(nullptr, AV_LOG_ERROR, "av_samples_get_buffer_size failed\n");
        SDL_CloseAudio();
        return -1;
    }
    return int(obtained.size);
}

static void updateSampleRing(VideoState *is, const int16_t *samples, int size)
{
    size /= int(sizeof(int16_t));
    while (size > 0) {
        int len = SampleRingSize - is->sampleRingIndex;
        if (len > size)
            len = size;
        memcpy(is->sampleRing + is->sampleRingIndex, samples, size_t(len) * sizeof(int16_t));
        samples += len;
        is->sampleRingIndex += len;
        if (is->sampleRingIndex >= SampleRingSize)
            is->sampleRingIndex = 0;
        size -= len;
    }
}

// Whether no sound is to come at the place the sound queue stands: nothing decoded is waiting,
// no packet either, and the decoder has drained the stream or the read thread has read on far
// past the sound (more pictures queued than it reads ahead while sound comes along with them,
// or as many bytes as it reads ahead: large pictures fill that with fewer).
static bool noSoundComing(VideoState *is)
{
    const int serial = is->audioPackets.serial;
    const int queuedBytes = is->audioPackets.byteSize + is->videoPackets.byteSize + is->subtitlePackets.byteSize;
    return is->audioPackets.packetCount == 0 && frameQueueRemaining(&is->sampleQueue) == 0
        && (is->audioDecoder.finished == serial || is->videoPackets.packetCount > MinFrames
            || queuedBytes > MaxQueueBytes);
}

// Whether the frame plays now: it waits, after a gap in the sound, where the sound had stopped
// or where it begins well after the place the playback starts (sound that begins after the
// pictures, a seek into a gap), until the clock reaches it.
static bool soundFrameDue(VideoState *is, const QueuedFrame *af)
{
    if (std::isnan(af->pts))
        return true;
    const bool stopped = is->soundStoppedSerial == af->serial;
    if (!stopped) {
        // The first frame of a start or a seek plays at once, unless it starts late; a later
        // one goes on from the frame before it, unless a gap lies between them.
        const bool first = is->audioPtsSerial != af->serial || std::isnan(is->audioPtsEnd);
        if (first ? !af->startsLate : af->pts <= is->audioPtsEnd + SoundGap)
            return true;
        // The sound stops here (or has not begun): the clock runs on without it, where none
        // has played at this place the pictures' clock.
        is->soundStoppedSerial = af->serial;
    }
    const double now = masterClock(is);
    if (std::isnan(now)) {
        // The pictures' clock starts with the first picture shown at this place: the sound
        // waits for it. (A cover picture has no clock of its own.)
        const AVStream *video = is->videoStream;
        return !video || (video->disposition & AV_DISPOSITION_ATTACHED_PIC);
    }
    // Heard once the device has played what it holds.
    const double latency = double(2 * is->audioDeviceBufferSize) / is->audioTarget.bytesPerSec;
    return af->pts <= now + latency;
}

// Bytes of the next audio frame in the device format (in audioOutput), or -1: silence is played
// (paused, nothing decoded in time, or no sound at this moment of the lesson).
static int takeAudioFrame(VideoState *is)
{
    if (is->paused)
        return -1;
    QueuedFrame *af = nullptr;
    // A frame late from its decoder is waited for up to half the device's buffer, then silence
    // is played.
    const int64_t deadline = is->callbackTime + 1000000LL * is->audioDeviceBufferSize / is->audioTarget.bytesPerSec / 2;
    do {
        if (frameQueueRemaining(&is->sampleQueue) == 0) {
            if (noSoundComing(is)) {
                // The sound has played out, or has a gap here: the clock runs on without it.
                is->soundStoppedSerial = is->audioPackets.serial.load();
                return -1;
            }
            if (!waitForFrame(&is->sampleQueue, deadline))
                return -1;
        }
        af = frameQueuePeekReadable(&is->sampleQueue);
        if (!af)
            return -1;
        if (af->serial == is->audioPackets.serial)
            break;
        frameQueueNext(&is->sampleQueue);
    } while (true);
    if (!soundFrameDue(is, af))
        return -1;
    frameQueueNext(&is->sampleQueue);
    if (is->soundStoppedSerial == af->serial && std::isnan(clockGet(&is->audioClock))) {
        // The sound begins where the pictures' clock led: the clock of the sound takes over from
        // it at once, as it reads now, until the end of this callback sets it from what the
        // device was handed (a busy machine can hold this thread back in between).
        const double pictures = masterClock(is);
        if (!std::isnan(pictures))
            clockSetAt(&is->audioClock, pictures, af->serial, systemTime());
    }
    is->soundStoppedSerial = -1;
    if (is->soundTakenObserver)
        is->soundTakenObserver(af->pts);

    AVFrame *f = af->frame;
    AVChannelLayout layout{};
    if (f->ch_layout.order == AV_CHANNEL_ORDER_NATIVE && f->ch_layout.nb_channels > 0)
        av_channel_layout_copy(&layout, &f->ch_layout);
    else
        av_channel_layout_default(&layout, f->ch_layout.nb_channels);
    const int dataSize = av_samples_get_buffer_size(nullptr, layout.nb_channels, f->nb_samples, AVSampleFormat(f->format), 1);

    if (f->format != is->audioSource.format || av_channel_layout_compare(&layout, &is->audioSource.layout)
        || f->sample_rate != is->audioSource.sampleRate) {
        swr_free(&is->resampler);
        swr_alloc_set_opts2(&is->resampler, &is->audioTarget.layout, is->audioTarget.format, is->audioTarget.sampleRate,
                            &layout, AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        if (!is->resampler || swr_init(is->resampler) < 0) {
            av_log(nullptr, AV_LOG_ERROR,
                   "Cannot create sample rate converter for conversion of %d Hz %s %d channels to %d Hz %s %d channels!\n",
                   f->sample_rate, av_get_sample_fmt_name(AVSampleFormat(f->format)), layout.nb_channels,
                   is->audioTarget.sampleRate, av_get_sample_fmt_name(is->audioTarget.format), is->audioTarget.layout.nb_channels);
            swr_free(&is->resampler);
            av_channel_layout_uninit(&layout);
            return -1;
        }
        av_channel_layout_uninit(&is->audioSource.layout);
        av_channel_layout_copy(&is->audioSource.layout, &layout);
        is->audioSource.sampleRate = f->sample_rate;
        is->audioSource.format = AVSampleFormat(f->format);
    }
    av_channel_layout_uninit(&layout);

    int size;
    if (is->resampler) {
        const int outCount = int(int64_t(f->nb_samples) * is->audioTarget.sampleRate / f->sample_rate + 256);
        const int outSize = av_samples_get_buffer_size(nullptr, is->audioTarget.layout.nb_channels, outCount, is->audioTarget.format, 0);
        if (outSize < 0) {
            av_log(nullptr, AV_LOG_ERROR, "av_samples_get_buffer_size() failed\n");
            return -1;
        }
        av_fast_malloc(&is->resampleBuffer, &is->resampleBufferCapacity, size_t(outSize));
        if (!is->resampleBuffer)
            return -1;
        uint8_t *out[1] = {is->resampleBuffer};
        const int converted = swr_convert(is->resampler, out, outCount, const_cast<const uint8_t **>(f->extended_data), f->nb_samples);
        if (converted < 0) {
            av_log(nullptr, AV_LOG_ERROR, "swr_convert() failed\n");
            return -1;
        }
        if (converted == outCount) {
            av_log(nullptr, AV_LOG_WARNING, "audio buffer is probably too small\n");
            if (swr_init(is->resampler) < 0)
                swr_free(&is->resampler);
        }
        is->audioOutput = is->resampleBuffer;
        size = converted * is->audioTarget.layout.nb_channels * av_get_bytes_per_sample(is->audioTarget.format);
    } else {
        is->audioOutput = f->data[0];
        size = dataSize;
    }
    is->audioPtsEnd = std::isnan(af->pts) ? NAN : af->pts + double(f->nb_samples) / f->sample_rate;
    is->audioPtsSerial = af->serial;
    return size;
}

void audioCallback(void *opaque, Uint8 *stream, int len)
{
    auto *is = static_cast<VideoState *>(opaque);
    {
        // Also makes what the read thread set up before starting the device visible here.
        std::lock_guard<std::mutex> guard(is->audioLock);
        is->callbackTime = av_gettime_relative();
    }
    const int volume = is->volume ? FFMAX(0, FFMIN(SDL_MIX_MAXVOLUME, is->volume->load())) : SDL_MIX_MAXVOLUME;
    while (len > 0) {
        if (is->audioOutputIndex >= int(is->audioOutputSize)) {
            const int size = takeAudioFrame(is);
            is->audioOutputIsSound = size >= 0;
            if (size < 0) {
                is->audioOutput = is->silence;
                is->audioOutputSize = unsigned(int(sizeof(is->silence)) / is->audioTarget.frameSize * is->audioTarget.frameSize);
            } else {
                if (is->showMode != ShowVideo) {
                    std::lock_guard<std::mutex> guard(is->audioLock);
                    updateSampleRing(is, reinterpret_cast<const int16_t *>(is->audioOutput), size);
                }
                is->audioOutputSize = unsigned(size);
            }
            is->audioOutputIndex = 0;
        }
        int chunk = int(is->audioOutputSize) - is->audioOutputIndex;
        if (chunk > len)
            chunk = len;
        SDL_MixAudio(stream, is->audioOutput + is->audioOutputIndex, Uint32(chunk), volume);
        len -= chunk;
        stream += chunk;
        is->audioOutputIndex += chunk;
    }
    // Sound of the last frame taken not yet handed to the device.
    const int unplayed = is->audioOutputIsSound ? int(is->audioOutputSize) - is->audioOutputIndex : 0;
    {
        std::lock_guard<std::mutex> guard(is->audioLock);
        is->audioUnplayedBytes = unplayed;
    }
    // Where the sound has stopped, its clock is no longer set: it runs on from there. Paused,
    // it holds where the pause found it (set here it would fall back by the device's buffer).
    if (!is->paused && !std::isnan(is->audioPtsEnd) && is->soundStoppedSerial != is->audioPtsSerial) {
        clockSetAt(&is->audioClock,
                   is->audioPtsEnd - double(2 * is->audioDeviceBufferSize + unplayed) / is->audioTarget.bytesPerSec,
                   is->audioPtsSerial, is->callbackTime / 1000000.0);
        clockSyncToSlave(&is->externalClock, &is->audioClock);
    }
}

} // namespace mediaengine
