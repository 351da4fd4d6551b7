#pragma once
#include "video/engine/SourceTrouble.h"
#include "video/playback/LessonRemuxer.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class WakeQueue;
struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVIOContext;

// QFFmpeg: the scrambling remuxer of the video scrambling tool.
//
// Copies the first video stream and the first audio stream of one media file, packet by
// packet and without re-encoding, into a new file whose container follows the output name
// (".mp4" for lessons), optionally scrambling every packet for the media engine
// (see LessonScramble.h). A key picture is decoded now and then for a preview (the first at
// once, then at most one every PreviewIntervalMs): a run decodes no more. What it takes and how a
// run is checked: video/playback/LessonRemuxer.h.
//
// Use (GUI thread): set the input name, setOutput(), openInput(), startRun(); the run goes on a
// std::thread this object owns and joins, previews a picture now and then, writes the trailer,
// reads the output back and renames it into place itself. Its previews and then its outcome are
// handed to this object's thread in the order they were made, which emits getImage() for each
// picture and runFinished() with the outcome (when its event loop delivers them, or in
// waitForRun(), whichever comes first). closeFFmpeg() joins the run's thread
// and closes the input. stopRun() stops a running remux early: its part file is removed. The
// same object serves any number of runs.
class QFFmpeg : public LessonRemuxer
{
    Q_OBJECT
public:
    explicit QFFmpeg(std::uint8_t scrambleByte, QObject *parent = nullptr);
    ~QFFmpeg() override;

    void setInputFileName(const QString &fileName) override { m_inputFileName = fileName; }
    QString inputFileName() const override { return m_inputFileName; }

    // 0, or -1 when the input cannot be opened or is refused (inputRefusal() says why).
    int openInput() override;
    QString inputRefusal() const override { return m_refusal; }
    // Output file and scramble switch for the next run; returns 0.
    int setOutput(const QString &fileName, bool scramble) override;
    bool startRun() override;
    void stopRun() override { m_opened = false; }
    void waitForRun() override;
    bool isOpened() const override { return m_opened; }
    // Joins the run's thread, then closes decoder and input; returns 0.
    int closeFFmpeg() override;

    // Frame counts of the video stream plus the audio stream (0 for a stream without a count).
    qint64 total() const override { return m_total; }
    // Packets of the last (or running) scrambled output whose start the player cannot restore
    // by the plain rule (LessonScramble::isAmbiguous): it tries their other readings.
    int ambiguousPackets() const override { return m_ambiguous; }

    // The signals getImage() and runFinished() are declared in LessonRemuxer.

    // The two streams a run copies.
    enum class StreamKind { Picture = 0, Sound = 1 };

    // Tests: faults put on a run's way, to see that such a run is not told done. Looked at on
    // the run's thread; set while no run is going.
    struct RunFaults {
        // A packet of the picture or of the sound, by its index in its stream: lost on its way,
        // left out of the file while the run takes it for written...
        std::function<bool(StreamKind kind, qint64 index)> dropPacket;
        // ...or refused as the muxer refuses a packet it finds wrong (its times, its size: the
        // source's, not a write of the disk).
        std::function<bool(StreamKind kind, qint64 index)> refusePacket;
        // What the read-back's last read gives in place of its result (AVERROR_EOF when it read
        // the file to its end): an error of the disk at the end of the file, say.
        std::function<int(int result)> readBackEnd;
        // The disk of the source, asked before each read of *size bytes at offset: the error
        // number the read fails with (EIO, say), else 0 to read, *size lowered to what can be
        // read before a bad place (a disk gives what lies before it). Looked at while the input
        // is opened as well.
        std::function<int(qint64 offset, int *size)> sourceRead;
    };
    void setRunFaults(RunFaults faults) { m_faults = std::move(faults); }

private:
    // The run on its thread; returns the outcome that runFinished() hands over.
    RemuxOutcome run();
    int openOutput();
    int writePacket(AVPacket *packet);
    // Writes the trailer and closes the part file; false when the trailer cannot be written.
    bool closeOutput();
    // Counts the packets of the written part file per stream kind (video, sound); false when
    // it cannot be read.
    bool readBack(qint64 counts[2]) const;
    // Refusal of the opened input by the table of LessonRemuxer.h; empty when taken.
    QString refusalOf(const struct AVOutputFormat *output) const;
    void finishRun(bool stopped, RemuxOutcome *outcome);
    // Decodes a key picture alone and sends it to the preview (getImage); false when it gave
    // no picture.
    bool previewKeyPicture(const AVPacket *packet, struct AVFrame *frame, struct SwsContext **scaler, int packetsRead);
    // The preview shows a key picture at most this often (a run goes much faster than the
    // lesson plays).
    static constexpr int PreviewIntervalMs = 200;
    // Keeps the first error of writing the output (a library error code).
    void noteWriteError(int error);
    // Whether the output's file has had an error of the disk (the muxer refusing what it is given
    // is the source's trouble).
    bool outputFileFailed() const;
    // The stream (of m_videoIndex, m_audioIndex) whose copied packets end well before the length
    // the source declares for it (none copied of a stream whose container states its length: an
    // index that lost every packet), with both lengths in seconds; false when none does.
    bool shortStream(int *declaredSeconds, int *writtenSeconds) const;
    // Notes a trouble of the source met while running (the first one counts).
    void noteSourceTrouble(mediaengine::SourceTrouble trouble);
    // A packet the muxer refuses for what it is (not for a write of the disk): counted, and the
    // source's data taken for damaged.
    void refusePacket();

    // The source's file, read by the tool itself (not by the media library's own file access)
    // so that an error of its disk is known as one: the library tells a read the disk refused
    // much as data that ends early, and not at all when it fails to open the file.
    struct SourceFile {
        int fd = -1;
        qint64 offset = 0;
        int readError = 0; // the errno of the first read the disk refused, 0 when none
        const RunFaults *faults = nullptr;
        AVIOContext *io = nullptr;
        static int read(void *opaque, std::uint8_t *buffer, int size);
        static std::int64_t seek(void *opaque, std::int64_t offset, int whence);
    };
    // Opens m_inputFileName for the library to read through m_source; the errno when it cannot.
    int openSource();
    void closeSource();

    enum OutputState { NoOutput = 0, OutputRequested = 1, OutputOpen = 2, OutputFinishing = 3 };

    std::uint8_t m_scrambleByte;
    QString m_inputFileName;
    QString m_outputFileName;
    QString m_partFileName; // where the run writes: the output's name + ".part"
    QString m_refusal;
    bool m_scramble = false;
    AVFormatContext *m_input = nullptr;
    AVFormatContext *m_output = nullptr;
    AVCodecContext *m_videoDecoder = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    int m_outputIndex[2] = {-1, -1}; // output stream of the video and of the audio input stream
    int m_outputState = NoOutput;
    std::atomic<bool> m_opened{false};
    std::atomic<int> m_ambiguous{0};
    // Of the running output (the run's thread only): packets of the video and the sound stream
    // read from the input, and packets the muxer refused.
    qint64 m_sourcePackets[2] = {0, 0};
    int m_failedPackets = 0;
    // Where the copied packets of the video and the sound stream end (in their stream's time
    // base; AV_NOPTS_VALUE until one is copied).
    qint64 m_copiedEnd[2] = {0, 0};
    int m_soundTracks = 0; // sound streams of the input (one is copied)
    // The length each stream of the input states itself, as the container gives it before any
    // packet is read (whether it states one, not its value: its time base may not be taken
    // yet): AV_NOPTS_VALUE where it states none (Matroska), and then the library fills in the
    // container's length.
    std::vector<qint64> m_statedLength;
    int m_writeError = 0; // the first error of writing the running output, 0 when none
    // What the running output's source turned out to be (damaged data, the disk refusing it).
    mediaengine::SourceTrouble m_sourceTrouble = mediaengine::SourceTrouble::None;
    RunFaults m_faults;
    SourceFile m_source;
    qint64 m_total = 0;
    // The thread of the last run: started by startRun(), joined by waitForRun() (the next
    // startRun(), closeFFmpeg(), the destructor). Set at the run's very end.
    std::thread m_runThread;
    std::atomic<bool> m_runEnded{true};
    // The run's previews and outcome on their way to this object's thread (a child: what still
    // waits when this object goes is freed with it, on its thread, untold).
    WakeQueue *m_handOver;
};
