#pragma once
// A picture of grey shades over transparency (every pixel's red, green and blue alike), kept in
// two bytes per pixel, its premultiplied grey and its alpha: half of what the window's painter
// takes (ARGB32_Premultiplied), for a large picture kept as long as its widget is shown.
//
// Painting hands the painter a band of rows at a time in the painter's format, each pixel the one
// the picture held, so what is painted is the same, bit for bit, as painting the picture itself.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

class GreyPicture
{
public:
    GreyPicture() = default;

    // The picture stretched to size and smoothed, as a border image is, kept in two bytes per
    // pixel; a null one where the picture or size is empty or the stretch has a pixel whose red,
    // green and blue differ (the caller keeps the stretch itself then). Stretched a band of rows
    // at a time: the whole stretch in the painter's format is never held.
    static GreyPicture stretch(const QImage &picture, const QSize &size);

    bool isNull() const { return m_size.isEmpty(); }
    QSize size() const { return m_size; }
    // The bytes the picture's pixels take.
    int byteCount() const { return m_pixels.size(); }

    // Paints the part of the picture within area (in the picture's coordinates, clipped to it) at
    // its place, with the painter's composition mode, a band of rows at a time.
    void paint(QPainter &painter, const QRect &area) const;
    // The part of the picture within area (clipped to it), as premultiplied ARGB32.
    QImage expanded(const QRect &area) const;

private:
    QSize m_size;
    QByteArray m_pixels; // row after row, per pixel its grey (premultiplied) and its alpha
};
