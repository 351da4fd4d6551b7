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
// The picture of file premultiplied (ARGB32_Premultiplied), or a null picture where the file
// cannot be read.
QImage read(const QString &file);
// The picture premultiplied in place where it has straight alpha (ARGB32), converted by Qt
// otherwise.
void premultiply(QImage &picture);

// Qt's picture reader, the first time it reads a picture of a format its plug-ins do not claim
// (PNG, which it reads itself), first loads every image-format plug-in to ask each about that
// format (gif, ico, jpeg and svg with its library here): some milliseconds of the loader's work,
// on the thread that reads, before the first picture of the window. Every picture of a style
// sheet is read so. prepareReaders() has a thread of its own load them, once per process, while
// the GUI thread goes on making the window; a picture asked for meanwhile waits for the thread
// (without working). Call on the GUI thread once the application object exists; the application
// waits for the thread as it ends (platform/OnceOnThread.h).
void prepareReaders();
}
