#pragma once
// The compiled-in pictures our forms and style sheets name that Qt would premultiply on its
// global thread pool when it makes their pixmaps.
//
// A style sheet's picture (border-image, background-image, image) becomes a pixmap through
// QPixmap::load on the GUI thread: the picture is decoded with straight alpha (ARGB32) and
// converted to the premultiplied format the window's painter blends where it has pixels that are
// not opaque. Qt converts a decoded picture of 128 KiB or more in segments on its global thread
// pool (unless the converting thread is one of that pool's), each segment a job made on the GUI
// thread and freed on a pool thread, for a few milliseconds of work. QPixmap::load looks the file
// up in the pixmap cache first, under a key of its own; prepare() puts each of these pictures
// there, premultiplied on a pool thread and made a pixmap without a conversion, so no load of a
// window converts them.
//
// The pixmap cache drops entries that go unused for a while, so the pictures are kept here
// (about 9 MB) and put back by every call: call prepare() before a form or a style sheet that
// may name them is set (widgets/FramelessDialog does for every frameless window,
// widgets/HoverPictures before a deferred sheet comes back, and the home screen's tiles, the
// computer-based exam's screens and the title bar's plate before theirs). The pixels are those
// of Qt's own load.
//
// GUI thread only.

#include <QString>
#include <QStringList>

namespace SheetPictures {
// The files (":/" names) of the pictures kept.
const QStringList &files();
// Starts decoding the pictures on threads of Qt's global pool, once, without waiting for them:
// the main window does at its first paint (not before it: the process's work to its first paint
// stays what that paint needs), so that the windows after it find them ready or nearly.
void start();
// Puts every picture of files() into the pixmap cache where QPixmap::load finds it. The first
// call starts their decoding where start() did not and waits for it; later calls put back those
// the cache has dropped.
void prepare();
// The key under which QPixmap::load looks a file's pixmap up in the pixmap cache.
QString cacheKey(const QString &file);
// Puts the pictures of files (small ones: a window's buttons and marks) into the pixmap cache
// where QPixmap::load finds them, each decoded at once on the calling thread as Qt's load would,
// but read without Qt's format detection (DecodedPicture::load): the first load of a style
// sheet's picture otherwise loads every image-format plug-in. For the pictures a window's first
// paint shows: called before the window is polished, so that the style takes them from the cache.
// Nothing is kept here: once the style has taken a picture for a rule it keeps it, and a picture
// the cache dropped by a later polish is read by Qt's load again. A file that cannot be read so
// is left to Qt's load.
void cacheSmall(const QStringList &files);
}
