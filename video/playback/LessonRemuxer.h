#pragma once
// LessonRemuxer: what the scrambling tool asks of the remuxer (QFFmpeg in the media engine
// module, see video/engine/QFFmpeg.h for the behaviour of each call). The module is loaded
// when the tool first runs (video/MediaModule.h).
//
// Use (GUI thread): set the input name, setOutput(), openInput(), startRun(); the run goes on a
// thread the remuxer owns and previews a picture now and then (a key picture, the first at once,
// decoded for the preview alone, with the packets read so far), which the remuxer emits by
// getImage() on its own thread; at the run's end, after its last picture, the remuxer emits
// runFinished() with the outcome as a value, on its own thread; then
// closeFFmpeg() closes everything. stopRun() ends a running remux early (nothing is written
// then; the outcome says it was stopped).
//
// What the tool takes (acceptedNameFilters(), checked by openInput() before anything is
// written): files whose container carries the scrambled packets as they are and whose codecs the
// player restores exactly. The output has the input's container (its name's extension).
//
//   container (extension)           video            sound
//   MP4, MOV (.mp4, .mov)           H.264, MPEG-4    AAC, MP3, none
//   M4V, 3GP (.m4v, .3gp)           H.264, MPEG-4    AAC, none
//   Matroska (.mkv)                 H.264, MPEG-4    AAC, MP3, none
//   FLV (.flv)                      H.264            AAC, MP3, none
//   AVI (.avi)                      MPEG-4           MP3, none
//
// Refused with the reason (inputRefusal()): any other container (MPEG program or transport
// streams, Windows Media, RealMedia, ...: their muxers check the packets' start codes or their
// codecs start packets with arbitrary bytes), H.264 in AVI (stored with start codes, which the
// scrambled form breaks), any other codec (Opus, Vorbis, Windows Media Audio, AC-3, ...: the
// player cannot tell their scrambled starts apart), a file without a picture stream.
// A run counts every packet the muxer refuses; once written, the output is read back and its
// packets per stream counted. Only a run without a refused packet whose read-back counts equal
// the source's is written: the output goes to "<name>.part" beside the target and is renamed
// over it (synced) at the end; otherwise the target stays as it was and the part is removed.
// A write that fails for want of room says so: "磁盘空间不足,无法写入<folder>" (diskFull set).
// Whose trouble a failure is, is told: a source that cannot be opened, read or copied (cut short,
// damaged data the demuxer cannot read on from, packets or streams the muxer refuses for what
// they are, not one packet) in the player's words for it, "源文件…" (video/engine/SourceTrouble.h:
// "源文件不完整或已损坏（可能没有下载完）", "源文件不是视频文件", a read the source's disk refuses
// "源文件无法读取", ...); the output's words
// ("无法写入输出文件", "有N个数据包无法写入", ...) only when the disk refused a write of the output.
// A source that holds less than it declares is not written either: when the packets copied of
// the picture or the sound end more than half a second (or 1 % of the length) before the length
// the source states for that stream, or the lesson's end before the container's length (a
// stream without any packet is held to a length only where its container states one for it: an
// empty sound track of a Matroska file is written as it is), the tool says so in the player's
// words, "源文件不完整：只有N秒中的前M秒，可能没有下载完" (a file cut short whose index is whole, an
// index that has lost the stream's later packets, or all of them: a lesson whose sound would be
// lost whole is not written without it).
// One sound track is written, the first: the player plays one. A source with more says what
// was left out (RemuxOutcome::note): "源文件有N条音轨，只保留了第1条（播放器只播放一条音轨）".

#include <QImage>
#include <QMetaType>
#include <QString>
#include <QObject>
#include <QStringList>
#include <cstdint>

// The outcome of one run, handed over by runFinished().
struct RemuxOutcome {
    bool written = false;     // the output is in place: no packet refused, read back exactly
    bool stopped = false;     // stopRun() ended the run early
    int failedPackets = 0;    // packets the muxer refused
    int ambiguousPackets = 0; // as ambiguousPackets()
    bool diskFull = false;    // the output could not be written for want of room on its disk
    QString failure;          // why the output is not written (Chinese, for the user); empty when written or stopped
    QString note;             // what a written output leaves out of its source (Chinese, for the user); empty when nothing
};
Q_DECLARE_METATYPE(RemuxOutcome)

class LessonRemuxer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // A remuxer stops its run and joins its thread when it goes.
    ~LessonRemuxer() override;

    virtual void setInputFileName(const QString &fileName) = 0;
    virtual QString inputFileName() const = 0;
    // 0, or -1 when the input cannot be opened or is refused (see the table above; the reason
    // in inputRefusal()).
    virtual int openInput() = 0;
    // Why the last openInput() refused the input (Chinese, for the user); empty when it took it.
    virtual QString inputRefusal() const = 0;
    // Output file and scramble switch for the next run; returns 0.
    virtual int setOutput(const QString &fileName, bool scramble) = 0;
    // Starts a run of the opened input on the remuxer's own thread and returns at once; false
    // (nothing started) while an earlier run has not ended. Every started run emits
    // runFinished() once.
    virtual bool startRun() = 0;
    // Asks a running run to end after its current packet; does not wait (runFinished() tells the
    // end, with stopped set). Nothing is written then.
    virtual void stopRun() = 0;
    // Blocks until the run has ended and its thread is joined, and its runFinished() has been
    // emitted: for tools, tests and teardown (a window waits for runFinished() instead).
    virtual void waitForRun() = 0;
    // True while an input is open and no stop was asked.
    virtual bool isOpened() const = 0;
    // Waits for a run to end (waitForRun()), then closes decoder and input; returns 0.
    virtual int closeFFmpeg() = 0;
    // Frame counts of the video stream plus the audio stream (0 for a stream without a count).
    virtual qint64 total() const = 0;
    // Packets of the last (or running) scrambled output the player restores only by trying
    // their other readings (LessonScramble::isAmbiguous).
    virtual int ambiguousPackets() const = 0;

    // Name patterns of the files the tool takes (the extensions of the table above).
    static QStringList acceptedNameFilters();

signals:
    // A picture the run previewed, emitted on the remuxer's own thread (the one it lives in), in
    // the order the run made them and before runFinished(): when that thread's event loop
    // delivers it, or in waitForRun() if that comes first.
    void getImage(QImage image, int packetsRead, int total);
    // The run's outcome, emitted on the remuxer's own thread (the one it lives in) after the run
    // has ended: when that thread's event loop delivers it, or in waitForRun() if that comes
    // first. Receivers on that thread are called directly.
    void runFinished(RemuxOutcome outcome);
};

// The module's entry point, resolved by name: a new remuxer scrambling with scrambleByte.
#define LESSON_REMUXER_ENTRY "studymedia_createRemuxer"
using LessonRemuxerFactory = LessonRemuxer *(*)(std::uint8_t scrambleByte, QObject *parent);
