#include "widgets/GreyPicture.h"

#include <QPainter>
#include <QRgb>

namespace {
// Rows expanded for the painter at a time, in one buffer for the whole paint: under 100 KB for
// rows of the screen's width (taken from the heap, not a mapping of its own faulted in afresh),
// so a whole repaint never holds a second copy of the picture in the painter's format.
const int kBandRows = 16;

void expandRow(const uchar *from, QRgb *to, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint grey = from[2 * x];
        const uint alpha = from[2 * x + 1];
        to[x] = (alpha << 24) | (grey << 16) | (grey << 8) | grey;
    }
}

// Packs the rows of from into to (two bytes per pixel); false where a pixel is not grey.
bool packRows(const QImage &from, int rows, uchar *to)
{
    const int width = from.width();
    for (int y = 0; y < rows; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(from.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = row[x];
            const int grey = qRed(pixel);
            if (qGreen(pixel) != grey || qBlue(pixel) != grey)
                return false;
            *to++ = uchar(grey);
            *to++ = uchar(qAlpha(pixel));
        }
    }
    return true;
}
} // namespace

GreyPicture GreyPicture::stretch(const QImage &picture, const QSize &size)
{
    GreyPicture packed;
    if (picture.isNull() || size.isEmpty())
        return packed;
    QImage band(size.width(), qMin(kBandRows, size.height()), QImage::Format_ARGB32_Premultiplied);
    if (band.isNull())
        return packed;
    QByteArray pixels(2 * size.width() * size.height(), Qt::Uninitialized);
    uchar *to = reinterpret_cast<uchar *>(pixels.data());
    for (int top = 0; top < size.height(); top += kBandRows) {
        band.fill(Qt::transparent);
        {
            QPainter stretch(&band);
            stretch.setRenderHint(QPainter::SmoothPixmapTransform);
            stretch.translate(0, -top);
            stretch.drawImage(QRect(QPoint(0, 0), size), picture);
        }
        const int rows = qMin(kBandRows, size.height() - top);
        if (!packRows(band, rows, to + 2 * top * size.width()))
            return packed;
    }
    packed.m_size = size;
    packed.m_pixels = std::move(pixels);
    return packed;
}

QImage GreyPicture::expanded(const QRect &area) const
{
    const QRect part = area & QRect(QPoint(0, 0), m_size);
    if (part.isEmpty())
        return QImage();
    QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    const auto *pixels = reinterpret_cast<const uchar *>(m_pixels.constData());
    for (int y = 0; y < part.height(); ++y)
        expandRow(pixels + 2 * ((part.top() + y) * m_size.width() + part.left()),
                  reinterpret_cast<QRgb *>(image.scanLine(y)), part.width());
    return image;
}

void GreyPicture::paint(QPainter &painter, const QRect &area) const
{
    const QRect part = area & QRect(QPoint(0, 0), m_size);
    if (part.isEmpty())
        return;
    QImage band(part.width(), qMin(kBandRows, part.height()), QImage::Format_ARGB32_Premultiplied);
    if (band.isNull())
        return;
    const auto *pixels = reinterpret_cast<const uchar *>(m_pixels.constData());
    for (int top = part.top(); top <= part.bottom(); top += kBandRows) {
        const int rows = qMin(kBandRows, part.bottom() + 1 - top);
        for (int y = 0; y < rows; ++y)
            expandRow(pixels + 2 * ((top + y) * m_size.width() + part.left()), reinterpret_cast<QRgb *>(band.scanLine(y)),
                      part.width());
        painter.drawImage(QPoint(part.left(), top), band, QRect(0, 0, part.width(), rows));
    }
}
