#pragma once
// The lesson corpus of bench_mediaengine --corpus: lessons of many kinds of sound, made with
// ffmpeg, scrambled by the scrambling tool's remuxer, played through the engine and compared
// frame by frame with the library's decode of the same lesson written plain.
#include <QString>
#include <QStringList>
#include <QVector>

namespace LessonCorpus {

struct Lesson {
    QString name;
    QString sound;    // what the sound is, for the table
    int seconds;
    int sampleRate;
    int channels;
    QString codec;    // ffmpeg encoder of the sound
    QString bitrate;
    QString graph;    // lavfi graph of the sound
    QString container = QStringLiteral("mp4"); // of the source the tool reads, and of the lessons it writes
    QString video = QStringLiteral("libx264");  // ffmpeg encoder of the pictures
    // HE-AAC signalled in the sound's configuration over the AAC-LC core ffmpeg encodes: "sbr"
    // (v1) or "ps" (v2, parametric stereo); the decoder makes stereo at twice the core's rate.
    QString signalled = QString();
    // The source has a subtitle track (text), and is played as it is too (the tool writes the
    // picture and the sound only).
    bool subtitles = false;
};

// The lessons, in the order they are played.
QVector<Lesson> lessons();

// Makes every lesson that is missing in dir (source, plain and scrambled lesson), plays each
// scrambled lesson through the engine and prints its frames against the plain lesson's, then
// (unless noCpu) the CPU time of plain and scrambled playback in alternated real-time runs.
// only: names to run (all when empty). Returns 0 when every lesson is exact and played to its end.
int run(const QString &dir, int rounds, bool noCpu, const QStringList &only);

} // namespace LessonCorpus
