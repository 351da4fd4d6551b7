#pragma once
// The media engine module (libstudymediaengine.so beside the executable): FFmpeg and SDL 1.2
// are loaded with it when the first lesson is played or the scrambling tool first runs, not at
// the program's start. Each create call loads the module if it is not loaded yet, on the calling
// thread; load() does it on a thread of its own first. The module stays loaded.

#include <QString>
#include <cstdint>
#include <functional>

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

// True once the module of the folder set has been loaded (by load() or a create call that made
// its object): the create calls then do not wait for the loader.
bool isLoaded();
// Loads the module on a thread of its own (ModuleLibrary::load) and calls done in context's
// thread, in a later turn, with an empty reason once it is loaded, else with the reason it cannot
// be (logged as a warning; the caller tells the user). Not called when context is gone by then.
void load(QObject *context, std::function<void(const QString &reason)> done);

// A new engine owned by parent; null when the module cannot be loaded, with the reason in *reason.
MediaPlayback *createPlayback(QObject *parent, QString *reason);
// A new remuxer scrambling with scrambleByte; null when the module cannot be loaded (*reason).
LessonRemuxer *createRemuxer(std::uint8_t scrambleByte, QObject *parent, QString *reason);

} // namespace MediaModule
