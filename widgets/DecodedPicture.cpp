#include "widgets/DecodedPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QRgb>

#include "platform/OnceOnThread.h"

namespace DecodedPicture {

QImage load(const QString &file)
{
    const QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
    if (format.isEmpty())
        return QImage(file);
    QImageReader reader(file, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage read(const QString &file)
{
    QImage picture = load(file);
    premultiply(picture);
    return picture;
}

void premultiply(QImage &picture)
{
    if (picture.isNull() || picture.format() == QImage::Format_ARGB32_Premultiplied)
        return;
    if (picture.format() != QImage::Format_ARGB32) {
        picture.convertTo(QImage::Format_ARGB32_Premultiplied);
        return;
    }
    // (scanLine() detaches a shared picture first: only this copy is changed.)
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qPremultiply(row[x]);
    }
    picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
}

namespace {
OnceOnThread &readersJob()
{
    static OnceOnThread job;
    return job;
}
} // namespace

void prepareReaders()
{
    // Without a thread nothing is done: the first picture loads them.
    const bool started = readersJob().start([] {
        // A reader told "png" asks every plug-in before it takes its own PNG reader.
        QBuffer nothing;
        QImageReader reader(&nothing, "png");
        reader.canRead();
    });
    // The plug-ins are Qt's: the thread is joined before the application object goes.
    if (started)
        qAddPostRoutine([] { readersJob().wait(); });
}

} // namespace DecodedPicture
