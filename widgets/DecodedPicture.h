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
}
