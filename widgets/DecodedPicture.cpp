#include "widgets/DecodedPicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QRgb>

#include <future>
#include <system_error>

namespace DecodedPicture {

QImage read(const QString &file)
{
    QImage picture(file);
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
std::future<void> &readersJob()
{
    static std::future<void> job;
    return job;
}
} // namespace

void prepareReaders()
{
    std::future<void> &job = readersJob();
    if (job.valid())
        return;
    try {
        job = std::async(std::launch::async, [] {
            // A reader told "png" asks every plug-in before it takes its own PNG reader.
            QBuffer nothing;
            QImageReader reader(&nothing, "png");
            reader.canRead();
        });
    } catch (const std::system_error &) {
        return; // no thread: the first picture loads them
    }
    qAddPostRoutine([] {
        if (readersJob().valid())
            readersJob().wait();
    });
}

} // namespace DecodedPicture
