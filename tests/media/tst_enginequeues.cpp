/*
 * Exercises the playback engine's queues, clocks and timing helpers directly, with no media file
 * involved. Packet queues go through init (left aborted until started), start (a flush marker that
 * raises the serial), puts, flushes and gets. Frame queues sit on a packet queue whose abort ends
 * their waits, and they keep the picture last shown. Clocks are checked against a queue's serial
 * and against pause and speed, and the pure functions presentationDelay, pictureDuration and
 * computeDisplayRect are driven by data rows that trace each branch. Each test destroys what it
 * initialised, and the threaded tests abort before they join.
 */
#include "EventWait.h"
#include "video/engine/EngineInternal.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

using namespace mediaengine;

class TestEngineQueues : public QObject
{
    Q_OBJECT
private slots:
    void packetQueueSerialsAndFlush();
    void packetQueueRejectsAfterAbort();
    void packetQueueBlockingGetEndsOnAbort();
    void frameQueueKeepsLastShown();
    void producerStopsAtTheQueuesLimit_data();
    void producerStopsAtTheQueuesLimit();
    void clockFollowsSerial();
    void clockPausedAndSpeed();
    void syncToSlave_data();
    void syncToSlave();
    void presentationDelay_data();
    void presentationDelay();
    void pictureDuration_data();
    void pictureDuration();
    void displayRect_data();
    void displayRect();
};

// Builds a packet of size bytes, all 0x11, on the given stream. The caller frees the shell:
// packetQueuePut moves the payload out but leaves the AVPacket itself to the caller.
static AVPacket *makePacket(int size, int streamIndex)
{
    AVPacket *p = av_packet_alloc();
    av_new_packet(p, size);
    memset(p->data, 0x11, size_t(size));
    p->stream_index = streamIndex;
    return p;
}

void TestEngineQueues::packetQueueSerialsAndFlush()
{
    MediaPacketQueue q;
    QCOMPARE(packetQueueInit(&q), 0);
    // A freshly initialised queue is in the aborted state, so it rejects puts until
    // packetQueueStart.
    QCOMPARE(q.abortRequest.load(), 1);
    packetQueueStart(&q); // adds a flush marker: serial 1
    QCOMPARE(q.serial.load(), 1);
    AVPacket *p = makePacket(100, 0);
    QCOMPARE(packetQueuePut(&q, p), 0);
    QVERIFY(!p->data); // the queue took the reference
    // Two entries, the start marker and the packet. byteSize counts each payload plus one
    // QueuedPacket per entry: 100 + 2 × sizeof(QueuedPacket).
    QCOMPARE(q.packetCount.load(), 2);
    QCOMPARE(q.byteSize.load(), 100 + 2 * int(sizeof(QueuedPacket)));

    // A seek: flush, marker, new packet.
    packetQueueFlush(&q);
    QCOMPARE(q.packetCount.load(), 0);
    QCOMPARE(q.byteSize.load(), 0);
    // Flushing empties the queue but leaves the serial alone. Only packetQueuePutFlush raises it,
    // here to 2, and that is the serial each get then reports.
    QCOMPARE(q.serial.load(), 1); // flushing keeps the serial
    QCOMPARE(packetQueuePutFlush(&q), 0);
    AVPacket *p2 = makePacket(10, 0);
    QCOMPARE(packetQueuePut(&q, p2), 0);
    QCOMPARE(packetQueuePutEndOfStream(&q, p2, 3), 0);

    AVPacket *out = av_packet_alloc();
    int serial = -1;
    bool flush = false;
    // Non-blocking gets return 1 for each entry in order: the flush marker (flush set, serial 2),
    // the 10-byte packet, and the end-of-stream marker. Once the queue is empty they return 0
    // instead of waiting.
    QCOMPARE(packetQueueGet(&q, out, false, &serial, &flush), 1);
    QVERIFY(flush);
    QCOMPARE(serial, 2);
    QCOMPARE(packetQueueGet(&q, out, false, &serial, &flush), 1);
    QVERIFY(!flush);
    QCOMPARE(out->size, 10);
    QCOMPARE(serial, 2);
    av_packet_unref(out);
    QCOMPARE(packetQueueGet(&q, out, false, &serial, &flush), 1); // end-of-stream marker
    QVERIFY(!out->data);
    QCOMPARE(out->size, 0);
    // The end marker carries no payload, only the stream index given to packetQueuePutEndOfStream.
    QCOMPARE(out->stream_index, 3);
    QCOMPARE(packetQueueGet(&q, out, false, &serial, &flush), 0); // empty, not blocking
    av_packet_free(&out);
    av_packet_free(&p);
    av_packet_free(&p2);
    packetQueueDestroy(&q);
}

void TestEngineQueues::packetQueueRejectsAfterAbort()
{
    MediaPacketQueue q;
    QCOMPARE(packetQueueInit(&q), 0);
    AVPacket *p = makePacket(8, 0);
    // A put into a queue that has not been started fails with -1 but still releases the payload,
    // so a rejected packet is not kept alive by the caller's shell.
    QCOMPARE(packetQueuePut(&q, p), -1); // not started
    QVERIFY(!p->data);                   // payload released
    packetQueueStart(&q);
    packetQueueAbort(&q);
    AVPacket *p2 = makePacket(8, 0);
    QCOMPARE(packetQueuePut(&q, p2), -1);
    AVPacket *out = av_packet_alloc();
    int serial;
    bool flush;
    // After an abort, even a blocking get returns -1 at once rather than waiting for data.
    QCOMPARE(packetQueueGet(&q, out, true, &serial, &flush), -1);
    av_packet_free(&out);
    av_packet_free(&p);
    av_packet_free(&p2);
    packetQueueDestroy(&q);
}

void TestEngineQueues::packetQueueBlockingGetEndsOnAbort()
{
    MediaPacketQueue q;
    QCOMPARE(packetQueueInit(&q), 0);
    packetQueueStart(&q);
    AVPacket *out = av_packet_alloc();
    int serial;
    bool flush;
    // The first get on a started queue yields the start marker. After it the queue is empty, so
    // the thread's blocking get below has nothing to take.
    QCOMPARE(packetQueueGet(&q, out, true, &serial, &flush), 1); // the start marker
    // 99 is a value packetQueueGet never returns, so seeing it still there means the thread is
    // still waiting.
    std::atomic<int> result{99};
    QThread *t = QThread::create([&] { result = packetQueueGet(&q, out, true, &serial, &flush); });
    t->start();
    QTest::qWait(50); // on purpose: the get must still block after this time
    QCOMPARE(result.load(), 99); // still waiting
    // Aborting must wake the blocked get, which then returns -1. The 5 s wait keeps a hang from
    // stalling the run.
    packetQueueAbort(&q);
    QVERIFY(t->wait(5000));
    QCOMPARE(result.load(), -1);
    delete t;
    av_packet_free(&out);
    packetQueueDestroy(&q);
}

void TestEngineQueues::frameQueueKeepsLastShown()
{
    MediaPacketQueue pq;
    QCOMPARE(packetQueueInit(&pq), 0);
    packetQueueStart(&pq);
    DecodedFrameQueue f;
    // Three slots over the packet queue. The rest of this test shows that the picture last shown
    // keeps its slot after frameQueueNext.
    QCOMPARE(frameQueueInit(&f, &pq, 3, 1), 0);
    for (int i = 0; i < 3; ++i) {
        QueuedFrame *w = frameQueuePeekWritable(&f);
        QVERIFY(w);
        w->pts = i;
        frameQueuePush(&f);
    }
    QCOMPARE(frameQueueRemaining(&f), 3);
    QCOMPARE(frameQueuePeek(&f)->pts, 0.0);
    // Remaining drops from 3 to 2, yet peekLast still returns pts 0. The picture taken stays
    // readable as the one on screen.
    frameQueueNext(&f); // the first picture stays as the last shown one
    QCOMPARE(frameQueueRemaining(&f), 2);
    QCOMPARE(frameQueuePeekLast(&f)->pts, 0.0);
    QCOMPARE(frameQueuePeek(&f)->pts, 1.0);
    QCOMPARE(frameQueuePeekNext(&f)->pts, 2.0);
    frameQueueNext(&f);
    QCOMPARE(frameQueuePeekLast(&f)->pts, 1.0);
    QCOMPARE(frameQueueRemaining(&f), 1);
    // A forced redraw presents the last shown picture again.
    QCOMPARE(frameQueuePrevious(&f), 1);
    QCOMPARE(frameQueuePeek(&f)->pts, 1.0);
    QCOMPARE(frameQueueRemaining(&f), 2);
    frameQueueNext(&f); // shown again: kept as last
    QCOMPARE(frameQueueRemaining(&f), 1);
    // An aborted packet queue ends every wait: nothing readable, nothing writable.
    packetQueueAbort(&pq);
    QVERIFY(!frameQueuePeekReadable(&f));
    QVERIFY(!frameQueuePeekWritable(&f));
    frameQueueDestroy(&f);
    packetQueueDestroy(&pq);
}

void TestEngineQueues::producerStopsAtTheQueuesLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("held"); // frames queued before the producer waits
    QTest::newRow("no limit: the queue's size") << 0 << 10;
    QTest::newRow("about a second of slides") << 6 << 6;
    QTest::newRow("below the refill mark: two above it") << 2 << 5;
    QTest::newRow("above the queue's size") << 40 << 10;
}

void TestEngineQueues::producerStopsAtTheQueuesLimit()
{
    QFETCH(int, limit);
    QFETCH(int, held);
    MediaPacketQueue pq;
    QCOMPARE(packetQueueInit(&pq), 0);
    packetQueueStart(&pq);
    DecodedFrameQueue f;
    QCOMPARE(frameQueueInit(&f, &pq, PictureQueueSize, 1, PictureRefillAt), 0);
    if (limit)
        frameQueueLimit(&f, limit);
    // A decoder's thread: it queues frames until the queue is aborted (also when a check below
    // fails and returns).
    std::atomic<int> pushed{0};
    // Stands in for a decoder thread. peekWritable returns null only after an abort, so this loop
    // runs until teardown, and each frame's pts is its push count.
    std::thread producer([&] {
        while (QueuedFrame *w = frameQueuePeekWritable(&f)) {
            w->pts = pushed;
            frameQueuePush(&f);
            ++pushed;
        }
    });
    // The destructor runs the teardown on every exit path, including a failed QCOMPARE that
    // returns early. Ending is declared after producer, so it is destroyed first and joins the
    // thread before the std::thread is destroyed; destroying a joinable std::thread calls
    // std::terminate.
    struct Ending {
        std::function<void()> end;
        ~Ending() { end(); }
    } ending{[&] {
        // Abort first, then signal the frame queue so a producer waiting for room wakes, sees the
        // abort and leaves. The queues it uses are destroyed only after the join.
        packetQueueAbort(&pq);
        frameQueueSignal(&f);
        producer.join();
        frameQueueDestroy(&f);
        packetQueueDestroy(&pq);
    }};
    QVERIFY(TestSupport::waitUntil([&] { return pushed >= held; }));
    QElapsedTimer still;
    still.start();
    // A further 200 ms with no new push shows the producer has really stopped at held, not just
    // fallen behind.
    QVERIFY(TestSupport::waitUntil([&] { return still.elapsed() >= 200; }));
    QCOMPARE(pushed.load(), held);
    QCOMPARE(frameQueueRemaining(&f), held);
    // Taken down to the refill mark (the first one taken stays as the last shown), it is filled
    // up to the same number again.
    for (int i = held; i >= PictureRefillAt; --i)
        frameQueueNext(&f);
    // The loop calls frameQueueNext held − PictureRefillAt + 1 times. The producer then adds held
    // − PictureRefillAt frames, one fewer, because the first picture taken still holds its slot as
    // the last shown. That brings the total pushed to 2 × held − PictureRefillAt.
    QVERIFY(TestSupport::waitUntil([&] { return pushed >= 2 * held - PictureRefillAt; }));
    still.restart();
    QVERIFY(TestSupport::waitUntil([&] { return still.elapsed() >= 200; }));
    QCOMPARE(pushed.load(), 2 * held - PictureRefillAt);
}

void TestEngineQueues::clockFollowsSerial()
{
    // This clock is tied to queueSerial, so its value counts only while the serial it was set with
    // equals the queue's.
    std::atomic<int> queueSerial{1};
    PlaybackClock c;
    clockInit(&c, &queueSerial);
    // A clock that has never been set reads NaN.
    QVERIFY(std::isnan(clockGet(&c)));
    clockSet(&c, 5.0, 1);
    QVERIFY(qAbs(clockGet(&c) - 5.0) < 0.05);
    queueSerial = 2; // a seek: the old value is no longer valid
    QVERIFY(std::isnan(clockGet(&c)));
    clockSet(&c, 7.0, 2);
    QVERIFY(qAbs(clockGet(&c) - 7.0) < 0.05);

    // With nullptr the clock compares against its own serial, so any serial it is set with is
    // valid.
    PlaybackClock ext; // follows itself: valid whatever serial it carries
    clockInit(&ext, nullptr);
    QVERIFY(std::isnan(clockGet(&ext)));
    clockSet(&ext, 3.0, 42);
    QVERIFY(qAbs(clockGet(&ext) - 3.0) < 0.05);
}

void TestEngineQueues::clockPausedAndSpeed()
{
    PlaybackClock c;
    clockInit(&c, nullptr);
    const double t0 = systemTime();
    // Set one second in the past, a running clock reads the value plus the elapsed time, 10 + 1 =
    // 11. Paused, it reads exactly the value set, 10.
    clockSetAt(&c, 10.0, 0, t0 - 1.0); // set one second ago
    QVERIFY(qAbs(clockGet(&c) - 11.0) < 0.05);
    c.paused = 1;
    QCOMPARE(clockGet(&c), 10.0);
    c.paused = 0;
    clockSetAt(&c, 10.0, 0, t0);
    clockSetSpeed(&c, 0.5);
    // These two edits make the clock look as if it had been set a second earlier with the same
    // value. At speed 0.5 that second adds only 0.5, so it reads 10.5.
    c.lastUpdated -= 1.0; // as if set one second ago: that second ran at half speed
    c.drift += 1.0;
    QVERIFY(qAbs(clockGet(&c) - 10.5) < 0.05);
}

void TestEngineQueues::syncToSlave_data()
{
    QTest::addColumn<double>("clock");
    QTest::addColumn<double>("slave");
    QTest::addColumn<double>("expected");
    // clockSyncToSlave takes the slave's value when the clock is NaN or more than 10 s away (4
    // against 14.5). It keeps its own value when the two are close (4 against 9) or when the slave
    // is NaN.
    QTest::newRow("unknown clock takes the slave") << double(NAN) << 4.0 << 4.0;
    QTest::newRow("close values stay") << 4.0 << 9.0 << 4.0;
    QTest::newRow("more than 10 s apart") << 4.0 << 14.5 << 14.5;
    QTest::newRow("unknown slave changes nothing") << 4.0 << double(NAN) << 4.0;
}

void TestEngineQueues::syncToSlave()
{
    QFETCH(double, clock);
    QFETCH(double, slave);
    QFETCH(double, expected);
    PlaybackClock c, s;
    clockInit(&c, nullptr);
    clockInit(&s, nullptr);
    // Paused clocks read back exactly what was set, so the exact QCOMPARE below cannot be thrown
    // off by elapsed time. Serials 0 and 3 do not matter for clocks without a queue.
    c.paused = s.paused = 1; // frozen values
    clockSet(&c, clock, 0);
    clockSet(&s, slave, 3);
    clockSyncToSlave(&c, &s);
    QCOMPARE(clockGet(&c), expected);
}

void TestEngineQueues::presentationDelay_data()
{
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("diff");
    QTest::addColumn<double>("expected");
    // Traced with the 10 s bound. Behind by more than a picture gives 0 (show now). Ahead by more
    // than a picture on a short picture doubles it (0.04 → 0.08). On a long picture it adds the
    // difference instead: 0.2 + 0.15 = 0.35 when ahead, 0.2 − 0.15 = 0.05 when behind. Small, NaN
    // or ≥10 s differences leave the nominal 0.04.
    QTest::newRow("behind: catch up") << 0.04 << -0.05 << 0.0;
    QTest::newRow("ahead: wait twice") << 0.04 << 0.05 << 0.08;
    QTest::newRow("ahead, long picture") << 0.2 << 0.15 << 0.35;
    QTest::newRow("in sync") << 0.04 << 0.01 << 0.04;
    QTest::newRow("slightly behind, long picture") << 0.2 << -0.15 << 0.05;
    QTest::newRow("unknown difference") << 0.04 << double(NAN) << 0.04;
    QTest::newRow("10 s apart: no correction") << 0.04 << -10.0 << 0.04;
    // Pictures that begin after the sound: the first is shown at once, the next waits for the
    // sound to reach it (not twice its time, a picture at a time).
    QTest::newRow("far ahead: wait for the clock") << 0.04 << 2.0 << 2.04;
}

void TestEngineQueues::presentationDelay()
{
    QFETCH(double, nominal);
    QFETCH(double, diff);
    QFETCH(double, expected);
    // The third argument is the bound beyond which a difference is not corrected.
    QVERIFY(qAbs(mediaengine::presentationDelay(nominal, diff, 10.0) - expected) < 1e-9);
}

void TestEngineQueues::pictureDuration_data()
{
    QTest::addColumn<double>("pts1");
    QTest::addColumn<double>("pts2");
    QTest::addColumn<int>("serial2");
    QTest::addColumn<double>("expected");
    // The duration is pts2 − pts1 (1.1 − 1.0 = 0.1) when both frames share a serial and the step
    // is positive and under the 10 s bound. Otherwise it falls back to a's own duration, 0.04. A
    // frame from another serial gives 0.
    QTest::newRow("from timestamps") << 1.0 << 1.1 << 1 << 0.1;
    QTest::newRow("equal timestamps: nominal") << 1.0 << 1.0 << 1 << 0.04;
    QTest::newRow("missing timestamp: nominal") << 1.0 << double(NAN) << 1 << 0.04;
    QTest::newRow("step too large: nominal") << 1.0 << 20.0 << 1 << 0.04;
    QTest::newRow("other serial") << 1.0 << 1.1 << 2 << 0.0;
}

void TestEngineQueues::pictureDuration()
{
    QFETCH(double, pts1);
    QFETCH(double, pts2);
    QFETCH(int, serial2);
    QFETCH(double, expected);
    QueuedFrame a, b;
    a.pts = pts1;
    // Only a carries a duration, because only a's is used as the fallback.
    a.duration = 0.04;
    a.serial = 1;
    b.pts = pts2;
    b.serial = serial2;
    QVERIFY(qAbs(mediaengine::pictureDuration(&a, &b, 10.0) - expected) < 1e-9);
}

void TestEngineQueues::displayRect_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("sarNum");
    QTest::addColumn<int>("sarDen");
    QTest::addColumn<QRect>("expected");
    // The picture, widened by its sample aspect ratio (0/1 is treated as square), is fitted inside
    // the area and centred. For 1280×720 in 640×720 the fit is 640×360, at y = (720 − 360) / 2 =
    // 180. For 720×480 at 32/27 the display width is 853.3; the row expects 852 wide, at x = (1000
    // − 852) / 2 = 74.
    QTest::newRow("same shape") << QRect(0, 0, 640, 480) << QSize(160, 120) << 0 << 1 << QRect(0, 0, 640, 480);
    QTest::newRow("wide area: bars left and right") << QRect(0, 0, 800, 480) << QSize(160, 120) << 1 << 1 << QRect(80, 0, 640, 480);
    QTest::newRow("tall area: bars top and bottom") << QRect(0, 0, 640, 720) << QSize(1280, 720) << 1 << 1 << QRect(0, 180, 640, 360);
    QTest::newRow("anamorphic") << QRect(0, 0, 1000, 480) << QSize(720, 480) << 32 << 27 << QRect(74, 0, 852, 480);
    QTest::newRow("offset area") << QRect(10, 20, 640, 480) << QSize(160, 120) << 1 << 1 << QRect(10, 20, 640, 480);
    QTest::newRow("never below 1x1") << QRect(0, 0, 1, 1) << QSize(1920, 10) << 1 << 1 << QRect(0, 0, 1, 1);
}

void TestEngineQueues::displayRect()
{
    QFETCH(QRect, area);
    QFETCH(QSize, picture);
    QFETCH(int, sarNum);
    QFETCH(int, sarDen);
    QFETCH(QRect, expected);
    const DisplayRect r = computeDisplayRect(area.x(), area.y(), area.width(), area.height(), picture.width(),
                                             picture.height(), AVRational{sarNum, sarDen});
    // Compared as a QRect so a failure prints all four values.
    QCOMPARE(QRect(r.x, r.y, r.w, r.h), expected);
}

QTEST_GUILESS_MAIN(TestEngineQueues)
#include "tst_enginequeues.moc"
