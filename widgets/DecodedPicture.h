#pragma once
// A picture decoded for painting on a thread of the caller's: read from its file and
// premultiplied (the format the window's painter blends without converting), as the pixmap of
// the file would be.
//
// Qt's own conversion of a large picture hands its rows to the global thread pool, which starts
// up to one thread per core, each with an event loop of its own, for a few milliseconds of work
// (at start, the home screen's background alone started eight). Here a picture read with
// straight alpha is premultiplied in place on the calling thread, with the same rounding; other
// formats are converted by Qt as before.

#include <QImage>
#include <QString>

namespace DecodedPicture {
// The picture of file as Qt's own load decodes it (straight alpha where it has any), read as the
// format its suffix names ("png") with Qt's format detection off: detection asks every
// image-format plug-in about the file, and so loads them all (below), where the format told
// takes Qt's own reader of it, or the one plug-in that claims it. A file without a suffix is
// read with detection. A null picture where the file cannot be read so.
QImage load(const QString &file);
// The picture of file premultiplied (ARGB32_Premultiplied), read as load() reads it, or a null
// picture where the file cannot be read.
QImage read(const QString &file);
// The picture premultiplied in place where it has straight alpha (ARGB32), converted by Qt
// otherwise.
void premultiply(QImage &picture);

// Qt's picture reader, when it detects formats (its default), first loads every image-format
// plug-in to ask each about a file of a format they do not claim (PNG, which it reads itself):
// gif, ico, jpeg and svg with its library here, about a millisecond of the loader's work on the
// thread that reads. Every picture of a style sheet and of a form's icon is read so, unless the
// pixmap cache has it already (widgets/SheetPictures). prepareReaders() has a thread of its own
// load them, once per process, while the GUI thread goes on; a picture asked for meanwhile waits
// for the thread (without working). The program starts it after its first window's first
// paint, which reads its pictures without detection. Call on the GUI thread once the
// application object exists; the application waits for the thread as it ends
// (platform/OnceOnThread.h).
void prepareReaders();
}
