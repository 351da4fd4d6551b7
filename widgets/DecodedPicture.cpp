#include "widgets/DecodedPicture.h"

#include <QRgb>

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

} // namespace DecodedPicture
