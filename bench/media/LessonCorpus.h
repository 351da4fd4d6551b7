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
    // The pictures: a lavfi graph (empty: the corpus's moving test picture at 640x360, 25 fps),
    // their bit rate and size; the window shows them at their size.
    QString picture = QString();
    QString pictureBitrate = QStringLiteral("500k");
    int width = 640;
    int height = 360;
};

// The lessons, in the order they are played.
QVector<Lesson> lessons();

// Makes every lesson that is missing in dir (source, plain and scrambled lesson), plays each
// scrambled lesson through the engine and prints its frames against the plain lesson's, then
// (unless noCpu) the CPU time of plain and scrambled playback in alternated real-time runs.
// only: names to run (all when empty). Returns 0 when every lesson is exact and played to its end.
int run(const QString &dir, int rounds, bool noCpu, const QStringList &only);

// The lessons users have, for their cost: 720p at 25 fps, a 360p lecture (a still picture with
// a small moving part, speech), slides (a new picture every 15 s, 5 pictures a second) and 720p
// at 60 fps, each 30 s long.
QVector<Lesson> costLessons();

// Makes the cost lessons missing in dir (source, plain and scrambled lesson), then, round by
// round and lesson by lesson, the floor (decode and convert to the window's size, on the plain
// lesson) and the engine playing the scrambled lesson in real time, one after the other; prints
// the CPU time of each with the load average, and the engine / floor ratio of each lesson.
// only: names to run (all when empty). Returns 0 when every run played to its end.
int cost(const QString &dir, int rounds, const QStringList &only);

} // namespace LessonCorpus
