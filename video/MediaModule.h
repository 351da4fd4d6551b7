#pragma once
// The media engine module (libstudymediaengine.so beside the executable): FFmpeg and SDL 1.2
// are loaded with it when the first lesson is played or the scrambling tool first runs, not at
// the program's start. Each call loads the module if it is not loaded yet; it stays loaded.

#include <QString>
#include <cstdint>

class LessonRemuxer;
class MediaPlayback;
class QObject;

namespace MediaModule {

// The folder the module is loaded from: the program's folder unless set (tests and benchmarks
// set the build tree's program folder; an empty folder restores the default).
QString folder();
void setFolder(const QString &folder);
// The module's file name in that folder.
QString fileName();

// A new engine owned by parent; null when the module cannot be loaded, with the reason in *reason.
MediaPlayback *createPlayback(QObject *parent, QString *reason);
// A new remuxer scrambling with scrambleByte; null when the module cannot be loaded (*reason).
LessonRemuxer *createRemuxer(std::uint8_t scrambleByte, QObject *parent, QString *reason);

} // namespace MediaModule
