// Packet and frame queues, clocks and the timing rules of the media engine.
#include "video/engine/EngineInternal.h"

#include <mutex>

namespace mediaengine {

// ---- packet queue ---------------------------------------------------------------------------

static int putLocked(MediaPacketQueue *q, AVPacket *packet, bool flushMarker, double skipBefore = NAN)
{
    // Callers hold q->mutex. Once the queue is aborted nothing more is queued, and the -1 tells
    // packetQueuePut to unref the packet it still holds.
    if (q->abortRequest)
        return -1;
    auto *node = new (std::nothrow) QueuedPacket;
    if (!node)
        return -1;
    // A flush marker carries no packet and starts the next serial. Every node queued after it
    // takes that serial, so the reader can tell what was queued before a seek from what came after
    // it.
    if (flushMarker) {
        node->flushMarker = true;
        node->skipBefore = skipBefore;
        ++q->serial;
    } else {
        node->packet = av_packet_alloc();
        if (!node->packet) {
            delete node;
            return -1;
        }
        // The node takes the caller's reference and leaves the caller's packet blank; the payload
        // is not copied.
        av_packet_move_ref(node->packet, packet);
    }
    node->serial = q->serial;
    if (!q->last)
        q->first = node;
    else
        q->last->next = node;
    q->last = node;
    ++q->packetCount;
    // The end-of-stream packet has no data, so it counts in packetCount but not in payloadCount.
    if (node->packet && node->packet->data)
        ++q->payloadCount;
    // The node's own size is counted too, so a flush marker weighs sizeof(QueuedPacket).
    // packetQueueGet subtracts exactly the same amount.
    q->byteSize += (node->packet ? node->packet->size : 0) + int(sizeof(*node));
    SDL_CondSignal(q->cond);
    return 0;
}

// The queue starts aborted (abortRequest 1), so puts fail and gets return -1 until
// packetQueueStart runs.
int packetQueueInit(MediaPacketQueue *q)
{
    q->first = q->last = nullptr;
    q->packetCount = 0;
    q->payloadCount = 0;
    q->byteSize = 0;
    q->serial = 0;
    q->mutex = SDL_CreateMutex();
    q->cond = SDL_CreateCond();
    q->abortRequest = 1;
    return (q->mutex && q->cond) ? 0 : AVERROR(ENOMEM);
}

void packetQueueStart(MediaPacketQueue *q)
{
    SDL_mutexP(q->mutex);
    q->abortRequest = 0;
    // The first node of a started queue is a flush marker. The serial goes from 0 to 1, and the
    // reader sees a new serial before the first packet.
    putLocked(q, nullptr, true);
    SDL_mutexV(q->mutex);
}

int packetQueuePut(MediaPacketQueue *q, AVPacket *packet)
{
    // The packet becomes self-owned: a packet without a reference-counted buffer is copied.
    if (!packet->buf && packet->data && av_packet_make_refcounted(packet) < 0) {
        // On every failure the packet is unreffed, so the caller's packet is blank whether or not
        // the put succeeded.
        av_packet_unref(packet);
        return -1;
    }
    SDL_mutexP(q->mutex);
    const int ret = putLocked(q, packet, false);
    SDL_mutexV(q->mutex);
    if (ret < 0)
        av_packet_unref(packet);
    return ret;
}

int packetQueuePutFlush(MediaPacketQueue *q, double skipBefore)
{
    SDL_mutexP(q->mutex);
    const int ret = putLocked(q, nullptr, true, skipBefore);
    SDL_mutexV(q->mutex);
    return ret;
}

int packetQueuePutEndOfStream(MediaPacketQueue *q, AVPacket *scratch, int streamIndex)
{
    // Whatever scratch held is dropped. What gets queued is a packet with no data and only its
    // stream index set.
    av_packet_unref(scratch);
    scratch->stream_index = streamIndex;
    return packetQueuePut(q, scratch);
}

int packetQueueGet(MediaPacketQueue *q, AVPacket *packet, bool block, int *serial, bool *flushMarker,
                   double *skipBefore)
{
    int ret;
    SDL_mutexP(q->mutex);
    // Abort is checked before the list, so an aborted queue returns -1 even while it still holds
    // packets. Without blocking, an empty queue returns 0.
    for (;;) {
        if (q->abortRequest) {
            ret = -1;
            break;
        }
        QueuedPacket *node = q->first;
        if (node) {
            q->first = node->next;
            if (!q->first)
                q->last = nullptr;
            --q->packetCount;
            if (node->packet && node->packet->data)
                --q->payloadCount;
            q->byteSize -= (node->packet ? node->packet->size : 0) + int(sizeof(*node));
            *flushMarker = node->flushMarker;
            if (skipBefore)
                *skipBefore = node->skipBefore;
            if (node->packet) {
                av_packet_move_ref(packet, node->packet);
                av_packet_free(&node->packet);
            }
            if (serial)
                *serial = node->serial;
            delete node;
            ret = 1;
            break;
        }
        if (!block) {
            ret = 0;
            break;
        }
        // SDL_CondWait releases the mutex while it waits; a put or an abort signals the condition.
        SDL_CondWait(q->cond, q->mutex);
    }
    SDL_mutexV(q->mutex);
    return ret;
}

// Every node and its packet is freed. The serial is kept, so the next flush marker counts on from
// it, and abortRequest is not changed.
void packetQueueFlush(MediaPacketQueue *q)
{
    SDL_mutexP(q->mutex);
    for (QueuedPacket *node = q->first; node;) {
        QueuedPacket *next = node->next;
        av_packet_free(&node->packet);
        delete node;
        node = next;
    }
    q->first = q->last = nullptr;
    q->packetCount = 0;
    q->payloadCount = 0;
    q->byteSize = 0;
    SDL_mutexV(q->mutex);
}

void packetQueueAbort(MediaPacketQueue *q)
{
    SDL_mutexP(q->mutex);
    q->abortRequest = 1;
    SDL_CondSignal(q->cond);
    SDL_mutexV(q->mutex);
}

void packetQueueDestroy(MediaPacketQueue *q)
{
    // Flushing locks the mutex, so it is done only while the mutex exists.
    if (q->mutex)
        packetQueueFlush(q);
    if (q->mutex)
        SDL_DestroyMutex(q->mutex);
    if (q->cond)
        SDL_DestroyCond(q->cond);
    q->mutex = nullptr;
    q->cond = nullptr;
}

// ---- frame queue ----------------------------------------------------------------------------

static void unrefSlot(QueuedFrame *vp)
{
    // The AVFrame stays allocated for reuse and only its buffers are released. A subtitle is freed
    // only when the slot holds one.
    if (vp->frame)
        av_frame_unref(vp->frame);
    if (vp->hasSubtitle) {
        avsubtitle_free(&vp->sub);
        vp->hasSubtitle = false;
    }
}

int frameQueueInit(DecodedFrameQueue *f, MediaPacketQueue *packets, int capacity, int keepLast, int refillAt)
{
    f->mutex = SDL_CreateMutex();
    f->cond = SDL_CreateCond();
    if (!f->mutex || !f->cond)
        return AVERROR(ENOMEM);
    f->packets = packets;
    // The capacity is capped at FrameQueueSlots (16). With capacity 10, refillAt 3 stays 3, while
    // refillAt -1 gives 9, so the producer goes on after each frame read. The cap at maxSize - 1
    // lets the wait in frameQueuePeekWritable end.
    f->maxSize = FFMIN(capacity, FrameQueueSlots);
    f->refillAt = refillAt < 0 ? f->maxSize - 1 : FFMIN(refillAt, f->maxSize - 1);
    f->keepLast = keepLast ? 1 : 0;
    for (int i = 0; i < f->maxSize; ++i) {
        f->queue[i].frame = av_frame_alloc();
        if (!f->queue[i].frame)
            return AVERROR(ENOMEM);
    }
    return 0;
}

void frameQueueDestroy(DecodedFrameQueue *f)
{
    for (int i = 0; i < f->maxSize; ++i) {
        QueuedFrame *vp = &f->queue[i];
        unrefSlot(vp);
        av_frame_free(&vp->frame);
    }
    if (f->mutex)
        SDL_DestroyMutex(f->mutex);
    if (f->cond)
        SDL_DestroyCond(f->cond);
    f->mutex = nullptr;
    f->cond = nullptr;
}

void frameQueueSignal(DecodedFrameQueue *f)
{
    SDL_mutexP(f->mutex);
    SDL_CondSignal(f->cond);
    SDL_mutexV(f->mutex);
}

QueuedFrame *frameQueuePeek(DecodedFrameQueue *f)
{
    // readIndexShown is 0 or 1. With keepLast, slot readIndex holds the frame last shown and the
    // one after it is the next to show.
    return &f->queue[(f->readIndex + f->readIndexShown) % f->maxSize];
}

QueuedFrame *frameQueuePeekNext(DecodedFrameQueue *f)
{
    return &f->queue[(f->readIndex + f->readIndexShown + 1) % f->maxSize];
}

QueuedFrame *frameQueuePeekLast(DecodedFrameQueue *f)
{
    return &f->queue[f->readIndex];
}

void frameQueueLimit(DecodedFrameQueue *f, int limit)
{
    SDL_mutexP(f->mutex);
    // With refillAt 3, a limit of 1 becomes 5; a limit of 12 on a queue of 10 becomes 10.
    f->fillLimit = FFMIN(f->maxSize, FFMAX(f->refillAt + 2, limit));
    SDL_mutexV(f->mutex);
}

QueuedFrame *frameQueuePeekWritable(DecodedFrameQueue *f)
{
    SDL_mutexP(f->mutex);
    // Full: the producer goes on once the queue is down to refillAt (and then fills it in one go).
    if (f->size >= (f->fillLimit > 0 ? f->fillLimit : f->maxSize)) {
        while (f->size > f->refillAt && !f->packets->abortRequest)
            SDL_CondWait(f->cond, f->mutex);
    }
    SDL_mutexV(f->mutex);
    // Null once the packet queue is aborted, whether or not the call waited.
    if (f->packets->abortRequest)
        return nullptr;
    return &f->queue[f->writeIndex];
}

QueuedFrame *frameQueuePeekReadable(DecodedFrameQueue *f)
{
    SDL_mutexP(f->mutex);
    // The frame kept as shown does not count as readable.
    while (f->size - f->readIndexShown <= 0 && !f->packets->abortRequest)
        SDL_CondWait(f->cond, f->mutex);
    SDL_mutexV(f->mutex);
    if (f->packets->abortRequest)
        return nullptr;
    return &f->queue[(f->readIndex + f->readIndexShown) % f->maxSize];
}

bool waitForFrame(DecodedFrameQueue *f, int64_t deadline)
{
    SDL_mutexP(f->mutex);
    while (f->size - f->readIndexShown <= 0 && !f->packets->abortRequest) {
        const int64_t left = deadline - av_gettime_relative();
        if (left <= 0)
            break;
        // Microseconds are rounded up to milliseconds so the wait never ends before the deadline;
        // 1,500 µs becomes 2 ms. The loop looks again after every wake or timeout.
        SDL_CondWaitTimeout(f->cond, f->mutex, Uint32((left + 999) / 1000));
    }
    // Looked at again under the lock; the result is false on abort even when frames are queued.
    const bool ready = f->size - f->readIndexShown > 0 && !f->packets->abortRequest;
    SDL_mutexV(f->mutex);
    return ready;
}

void frameQueuePush(DecodedFrameQueue *f)
{
    // Only the producer moves writeIndex, so it moves outside the lock. size is raised under the
    // lock after the slot was filled, so a reader that sees the new size finds a filled slot.
    if (++f->writeIndex == f->maxSize)
        f->writeIndex = 0;
    SDL_mutexP(f->mutex);
    ++f->size;
    SDL_CondSignal(f->cond);
    SDL_mutexV(f->mutex);
}

void frameQueueNext(DecodedFrameQueue *f)
{
    // With keepLast, the first call only marks the frame at readIndex as shown. Each later call
    // releases that kept frame and advances, and readIndexShown stays 1.
    if (f->keepLast && !f->readIndexShown) {
        f->readIndexShown = 1;
        return;
    }
    unrefSlot(&f->queue[f->readIndex]);
    if (++f->readIndex == f->maxSize)
        f->readIndex = 0;
    SDL_mutexP(f->mutex);
    // The producer is signalled only at or below refillAt, which is what a waiting producer waits
    // for.
    if (--f->size <= f->refillAt)
        SDL_CondSignal(f->cond);
    SDL_mutexV(f->mutex);
}

// Returns whether a frame was kept as shown and clears the mark, so the next peek gives that kept
// frame again.
int frameQueuePrevious(DecodedFrameQueue *f)
{
    const int shown = f->readIndexShown;
    f->readIndexShown = 0;
    return shown;
}

int frameQueueRemaining(DecodedFrameQueue *f)
{
    // For example, 4 frames with one kept as shown leaves 3 still to read.
    return f->size - f->readIndexShown;
}

// ---- clocks ---------------------------------------------------------------------------------

static double clockGetLocked(const PlaybackClock *c)
{
    // Once the followed queue's serial has moved on (a seek), the clock reads NaN until it is set
    // with the new serial.
    if (c->followedSerial && *c->followedSerial != c->serial)
        return NAN;
    if (c->paused)
        return c->pts;
    const double time = systemTime();
    // This equals pts + (time - lastUpdated) * speed. For example, pts 10 set at time 100 with
    // speed 0.5 and read at 104 gives -90 + 104 - 4 * 0.5 = 12.
    return c->drift + time - (time - c->lastUpdated) * (1.0 - c->speed);
}

static void clockSetAtLocked(PlaybackClock *c, double pts, int serial, double time)
{
    c->pts = pts;
    c->lastUpdated = time;
    c->drift = pts - time;
    c->serial = serial;
}

double clockGet(const PlaybackClock *c)
{
    std::lock_guard<std::mutex> guard(c->lock);
    return clockGetLocked(c);
}

void clockSetAt(PlaybackClock *c, double pts, int serial, double time)
{
    std::lock_guard<std::mutex> guard(c->lock);
    clockSetAtLocked(c, pts, serial, time);
}

void clockSet(PlaybackClock *c, double pts, int serial)
{
    clockSetAt(c, pts, serial, systemTime());
}

void clockSetSpeed(PlaybackClock *c, double speed)
{
    std::lock_guard<std::mutex> guard(c->lock);
    // The value is read at the old speed before the speed changes, so the time up to now counts at
    // the old rate.
    clockSetAtLocked(c, clockGetLocked(c), c->serial, systemTime());
    c->speed = speed;
}

void clockRestart(PlaybackClock *c)
{
    std::lock_guard<std::mutex> guard(c->lock);
    // While paused, clockGetLocked returns the held pts, so a restart keeps the value and only
    // moves lastUpdated to now.
    clockSetAtLocked(c, clockGetLocked(c), c->serial, systemTime());
}

int clockSerial(const PlaybackClock *c)
{
    std::lock_guard<std::mutex> guard(c->lock);
    return c->serial;
}

double clockPts(const PlaybackClock *c)
{
    std::lock_guard<std::mutex> guard(c->lock);
    return c->pts;
}

double clockSpeed(const PlaybackClock *c)
{
    std::lock_guard<std::mutex> guard(c->lock);
    return c->speed;
}

double clockLastUpdated(const PlaybackClock *c)
{
    std::lock_guard<std::mutex> guard(c->lock);
    return c->lastUpdated;
}

void clockInit(PlaybackClock *c, const std::atomic<int> *followedSerial)
{
    std::lock_guard<std::mutex> guard(c->lock);
    c->speed = 1.0;
    c->paused = 0;
    c->followedSerial = followedSerial;
    // With pts NaN and serial -1 the clock reads NaN until it is first set.
    clockSetAtLocked(c, NAN, -1, systemTime());
}

void clockSyncToSlave(PlaybackClock *c, const PlaybackClock *slave)
{
    double slaveClock;
    int slaveSerial;
    {
        // The slave's lock is released before this clock's lock is taken, so the two are never
        // held together.
        std::lock_guard<std::mutex> guard(slave->lock);
        slaveClock = clockGetLocked(slave);
        slaveSerial = slave->serial;
    }
    std::lock_guard<std::mutex> guard(c->lock);
    const double clock = clockGetLocked(c);
    // The clock follows the slave only when the slave is known and this clock is unknown or more
    // than NoSyncThreshold (10 s) away from it.
    if (!std::isnan(slaveClock) && (std::isnan(clock) || std::fabs(clock - slaveClock) > NoSyncThreshold))
        clockSetAtLocked(c, slaveClock, slaveSerial, systemTime());
}

double presentationDelay(double nominal, double diff, double maxFrameDuration)
{
    double delay = nominal;
    // The threshold is the nominal duration clamped to 0.04–0.1 s.
    const double threshold = FFMAX(SyncThresholdMin, FFMIN(SyncThresholdMax, delay));
    // Example with nominal 0.04: a diff of -0.1 gives 0, 0.05 doubles it to 0.08, and 0.6 gives
    // 0.64. For a slide of 2.0 with diff 0.3 the result is 2.3. A NaN diff, or one of
    // maxFrameDuration or more, leaves the nominal duration.
    if (!std::isnan(diff) && std::fabs(diff) < maxFrameDuration) {
        if (diff <= -threshold)
            delay = FFMAX(0, delay + diff);
        else if (diff >= threshold && (delay > FrameDupThreshold || diff >= FarAheadThreshold))
            delay = delay + diff;
        else if (diff >= threshold)
            delay = 2 * delay;
    }
    return delay;
}

double pictureDuration(const QueuedFrame *current, const QueuedFrame *next, double maxFrameDuration)
{
    // The next picture belongs to another place, so it is due at once.
    if (current->serial != next->serial)
        return 0.0;
    // For pts 1.00 and 1.04 this gives 0.04. A NaN, non-increasing or overlong step falls back to
    // the current frame's own duration.
    const double duration = next->pts - current->pts;
    if (std::isnan(duration) || duration <= 0 || duration > maxFrameDuration)
        return current->duration;
    return duration;
}

DisplayRect computeDisplayRect(int left, int top, int areaWidth, int areaHeight,
                               int pictureWidth, int pictureHeight, AVRational sar)
{
    // An unknown SAR counts as square pixels. For a 720x576 picture with SAR 16:15 the aspect is
    // 1.333.
    float aspect = (sar.num <= 0 || sar.den <= 0) ? 1.0f : float(av_q2d(sar));
    if (pictureHeight > 0)
        aspect *= float(pictureWidth) / float(pictureHeight);
    if (aspect <= 0)
        aspect = 1.0f;
    int h = areaHeight;
    // Rounded down to an even width. In an 800x600 area the width is 800; in a 640x600 area it is
    // capped at 640, giving a height of 480 and a y offset of 60.
    int w = int(lrintf(h * aspect)) & ~1;
    if (w > areaWidth) {
        w = areaWidth;
        h = int(lrintf(w / aspect)) & ~1;
    }
    const int x = (areaWidth - w) / 2;
    const int y = (areaHeight - h) / 2;
    // Never less than 1x1.
    return {left + x, top + y, FFMAX(w, 1), FFMAX(h, 1)};
}

double masterClock(const VideoState *is)
{
    // Without an audio stream the external clock rules.
    if (!is->audioStream)
        return clockGet(&is->externalClock);
    // Playing, or running on from where the sound stopped (the audio callback no longer sets it).
    // Whether it stopped is read before the clock: where sound begins after the pictures' clock
    // led, the audio callback sets the clock of the sound before it marks the sound as playing,
    // so the two reads never fall between (no clock at all for a moment: the position would be
    // told as the start, and the pictures would wait).
    const bool stoppedHere = is->soundStoppedSerial == is->audioPackets.serial;
    const double sound = clockGet(&is->audioClock);
    // A NaN clock is returned as it is while the sound has not stopped at this place.
    if (!std::isnan(sound) || !stoppedHere)
        return sound;
    // No sound at this place at all: the pictures go on by their own clock.
    return is->videoStream ? clockGet(&is->videoClock) : clockGet(&is->externalClock);
}

bool picturesLead(const VideoState *is)
{
    // These are the same conditions under which masterClock falls back to the video clock.
    return is->audioStream && is->videoStream && is->soundStoppedSerial == is->audioPackets.serial
        && std::isnan(clockGet(&is->audioClock));
}

void togglePause(VideoState *is)
{
    if (is->paused) {
        // On resume, frameTimer moves forward by the time since the video clock was last set, so
        // the paused time does not make the picture on screen look late.
        is->frameTimer += systemTime() - clockLastUpdated(&is->videoClock);
        // Where pausing the input returned AVERROR(ENOSYS), the video clock's pause flag stays set
        // for the restart, so the clock restarts from its held pts.
        if (is->readPauseResult != AVERROR(ENOSYS))
            is->videoClock.paused = 0;
        clockRestart(&is->videoClock);
    }
    // The restarts come before the flags flip. On pausing, each clock is fixed at its running
    // value; on resuming, each counts on from now.
    clockRestart(&is->externalClock);
    // The clock of the sound is set by the audio callback while sound plays; where the sound has
    // stopped it runs on by itself and holds while paused.
    clockRestart(&is->audioClock);
    const int paused = !is->paused;
    is->paused = paused;
    is->audioClock.paused = paused;
    is->videoClock.paused = paused;
    is->externalClock.paused = paused;
}

void requestSeek(VideoState *is, int64_t target, bool byBytes)
{
    {
        std::lock_guard<std::mutex> lock(is->seekLock);
        // A newer request overwrites the target; only the byte bit of seekFlags changes, and the
        // count shows the read thread that a request came while it sought.
        is->seekTarget = target;
        if (byBytes)
            is->seekFlags |= AVSEEK_FLAG_BYTE;
        else
            is->seekFlags &= ~AVSEEK_FLAG_BYTE;
        ++is->seekRequest;
        is->seekPending = 1;
    }
    // The wake happens after seekLock is released.
    wakeReader(is);
}

void wakeReader(VideoState *is)
{
    // Does nothing until the read thread's condition and lock exist.
    if (!is->continueReading || !is->continueReadingLock)
        return;
    // Signalled under the same lock the read thread holds while it looks before waiting, so the
    // wake cannot fall between its look and its wait.
    SDL_mutexP(is->continueReadingLock);
    SDL_CondSignal(is->continueReading);
    SDL_mutexV(is->continueReadingLock);
}

} // namespace mediaengine
