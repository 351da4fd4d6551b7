#pragma once
#include "video/playback/LessonRemuxer.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;

// QFFmpeg: the scrambling remuxer of the video scrambling tool.
//
// Copies the first video stream and the first audio stream of one media file, packet by
// packet and without re-encoding, into a new file whose container follows the output name
// (".mp4" for lessons), optionally scrambling every packet for the media engine
// (see LessonScramble.h). The video is decoded alongside for a preview.
//
// Use (GUI thread): set the input name, setOutput(), openInput(), start(); the run emits
// getImage() for every decoded picture and sendOver(-1) at its end; after the thread has
// finished (wait()), closeFFmpeg() writes the trailer and closes everything. setOpened(false)
// stops a running remux early; the output written so far is still finished by closeFFmpeg().
// The same object serves any number of runs.
class QFFmpeg : public LessonRemuxer
{
    Q_OBJECT
public:
    explicit QFFmpeg(std::uint8_t scrambleByte, QObject *parent = nullptr);
    ~QFFmpeg() override;

    void setInputFileName(const QString &fileName) override { m_inputFileName = fileName; }
    QString inputFileName() const override { return m_inputFileName; }

    // 0, or -1 when the input cannot be opened, has no video stream or lacks a decoder.
    int openInput() override;
    // Output file and scramble switch for the next run; returns 0.
    int setOutput(const QString &fileName, bool scramble) override;
    void setOpened(bool opened) override { m_opened = opened; }
    bool isOpened() const override { return m_opened; }
    // After the run has ended: finishes the output and closes decoder and input; returns 0.
    int closeFFmpeg() override;

    // Frame counts of the video stream plus the audio stream (0 for a stream without a count).
    qint64 total() const override { return m_total; }
    // Packets of the last (or running) scrambled output whose start the player cannot restore
    // by the plain rule (LessonScramble::isAmbiguous): it tries their other readings.
    int ambiguousPackets() const override { return m_ambiguous; }

    // The signals getImage() and sendOver() are declared in LessonRemuxer.

protected:
    void run() override;

private:
    int openOutput();
    int writePacket(AVPacket *packet);
    void closeOutput();
    void decodePreview(AVPacket *packet, struct AVFrame *frame, struct SwsContext **scaler,
                       int *packetsRead);

    enum OutputState { NoOutput = 0, OutputRequested = 1, OutputOpen = 2, OutputFinishing = 3 };

    std::uint8_t m_scrambleByte;
    QString m_inputFileName;
    QString m_outputFileName;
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
    qint64 m_total = 0;
    std::mutex m_runLock; // held by a run while it works
};
