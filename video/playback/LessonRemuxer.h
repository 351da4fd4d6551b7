#pragma once
// LessonRemuxer: what the scrambling tool asks of the remuxer (QFFmpeg in the media engine
// module, see video/engine/QFFmpeg.h for the behaviour of each call). The module is loaded
// when the tool first runs (video/MediaModule.h).
//
// Use (GUI thread): set the input name, setOutput(), openInput(), start(); the run emits
// getImage() for every decoded picture and sendOver(-1) at its end; after the thread has
// finished (wait()), closeFFmpeg() writes the trailer and closes everything. setOpened(false)
// stops a running remux early.

#include <QImage>
#include <QString>
#include <QThread>
#include <cstdint>

class LessonRemuxer : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;
    ~LessonRemuxer() override;

    virtual void setInputFileName(const QString &fileName) = 0;
    virtual QString inputFileName() const = 0;
    // 0, or -1 when the input cannot be opened, has no video stream or lacks a decoder.
    virtual int openInput() = 0;
    // Output file and scramble switch for the next run; returns 0.
    virtual int setOutput(const QString &fileName, bool scramble) = 0;
    virtual void setOpened(bool opened) = 0;
    virtual bool isOpened() const = 0;
    // After the run has ended: finishes the output and closes decoder and input; returns 0.
    virtual int closeFFmpeg() = 0;
    // Frame counts of the video stream plus the audio stream (0 for a stream without a count).
    virtual qint64 total() const = 0;
    // Packets of the last (or running) scrambled output the player restores only by trying
    // their other readings (LessonScramble::isAmbiguous).
    virtual int ambiguousPackets() const = 0;

signals:
    void getImage(QImage image, int packetsRead, int total);
    void sendOver(int code);
};

// The module's entry point, resolved by name: a new remuxer scrambling with scrambleByte.
#define LESSON_REMUXER_ENTRY "studymedia_createRemuxer"
using LessonRemuxerFactory = LessonRemuxer *(*)(std::uint8_t scrambleByte, QObject *parent);
