#pragma once
// What a widget looks like to the user: the widget grabbed as it paints itself (its style
// sheet, palette and children included) and the colours seen in it. Tests say what the user
// sees (the skin's colour at a pixel, a picture shown) rather than restating a style sheet's
// text.

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QList>
#include <QPainter>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace SeenColours {

// The colour of a colour text "r,g,b" or "r,g,b,a" (spaces allowed); opaque.
inline QColor colour(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 3)
        return QColor();
    return QColor(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
}

// The widget as the user sees it in its window: the window painted as on screen (its
// background, what lies under the widget where the widget lets it show) and cut to the widget.
inline QImage grab(QWidget *w)
{
    QWidget *window = w->window();
    window->ensurePolished();
    if (window->layout())
        window->layout()->activate();
    // A window never shown lays out the widgets inside it as it first paints: that paint is
    // what it would show before its first layout, the next one what the user sees.
    if (!window->isVisible())
        window->grab();
    const QRect area(w->mapTo(window, QPoint(0, 0)), w->size());
    return window->grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The widget as it looks with the pointer over it (its hover look). The style paints the hover
// look only for the widget the pointer has truly entered, so the pointer is moved onto it in its
// window (shown for the while if it was not) and off again afterwards. The pointer reaches only
// what lies on the screen: a window reaching past the screen's edge is moved for the while so
// that the widget lies on the screen. The pointer comes with no mouse button held: where the
// application takes one as held (an event that pressed it was never followed by its release),
// the move would be a drag, which no widget sees as a hover, and the image is null.
inline QImage hovered(QWidget *w)
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        qWarning("SeenColours::hovered: a mouse button is taken as held (pressed by an earlier event and never "
                 "released), so the pointer would drag instead of hovering");
        return QImage();
    }
    QWidget *window = w->window();
    const bool shown = window->isVisible();
    if (!shown)
        window->show();
    // A window just shown takes the pointer only once it is on screen.
    if (!QTest::qWaitForWindowExposed(window))
        return QImage();
    const QPoint placed = window->pos();
    const QRect screen = window->screen()->geometry();
    const QRect on(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QPoint shift(qBound(screen.left(), on.left(), qMax(screen.left(), screen.right() + 1 - on.width())) - on.left(),
                       qBound(screen.top(), on.top(), qMax(screen.top(), screen.bottom() + 1 - on.height())) - on.top());
    if (!shift.isNull()) {
        window->move(placed + shift);
        QCoreApplication::processEvents();
    }
    const QPoint away(window->width() + 5, window->height() + 5);
    QTest::mouseMove(w, w->rect().center());
    QCoreApplication::sendPostedEvents();
    const QImage image = w->underMouse() ? grab(w) : QImage();
    QTest::mouseMove(window, away);
    QCoreApplication::sendPostedEvents();
    if (!shift.isNull())
        window->move(placed);
    if (!shown)
        window->hide();
    return image;
}

// The widget seen in a window whose own background is the ground colour: where the widget and
// what lies between it and the window paint nothing, or paint a translucent colour, the ground
// shows. (The window's background is changed for good.)
inline QImage over(QWidget *w, const QColor &ground)
{
    QWidget *window = w->window();
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, ground);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return grab(w);
}

// The points of the widget (on a grid of the step) where only the widget itself paints: no
// widget inside it lies over them but plain containers, which paint nothing of their own.
inline QList<QPoint> bare(QWidget *w, int step = 4)
{
    QList<QRect> covered;
    for (QWidget *child : w->findChildren<QWidget *>()) {
        if (!child->isVisibleTo(w) || child->metaObject() == &QWidget::staticMetaObject)
            continue;
        covered << QRect(child->mapTo(w, QPoint(0, 0)), child->size());
    }
    QList<QPoint> points;
    for (int y = step / 2; y < w->height(); y += step) {
        for (int x = step / 2; x < w->width(); x += step) {
            const QPoint p(x, y);
            if (std::none_of(covered.cbegin(), covered.cend(), [p](const QRect &r) { return r.contains(p); }))
                points << p;
        }
    }
    return points;
}

// Whether two colours are the same to the eye: each of red, green and blue within tolerance.
inline bool alike(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The pixels of the image (within area, the whole image when area is empty) that show the
// colour; fully transparent pixels show nothing.
inline int count(const QImage &image, const QColor &colour, int tolerance = 3, QRect area = QRect())
{
    if (area.isEmpty())
        area = image.rect();
    area = area.intersected(image.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 0 && alike(pixel, colour, tolerance))
                ++n;
        }
    }
    return n;
}

// The share (0 to 1) of the image's pixels (within area) that show the colour.
inline double share(const QImage &image, const QColor &colour, int tolerance = 3, QRect area = QRect())
{
    if (area.isEmpty())
        area = image.rect();
    area = area.intersected(image.rect());
    return area.isEmpty() ? 0.0 : double(count(image, colour, tolerance, area)) / (area.width() * area.height());
}

// Whether the image is mostly the colour (more than half of its pixels within area): a button
// or tab filled with it, its text, border and rounded corners aside. One only framed or written
// in the colour shows far less of it.
inline bool mostly(const QImage &image, const QColor &colour, int tolerance = 3, QRect area = QRect())
{
    return share(image, colour, tolerance, area) > 0.5;
}

// How a colour text "r,g,b[,a]" looks over a ground of another colour (alpha 255 when absent).
inline QColor blended(const QString &text, const QColor &ground)
{
    const QStringList parts = text.split(QLatin1Char(','));
    const QColor top = colour(text);
    const double alpha = parts.size() > 3 ? parts.at(3).trimmed().toInt() / 255.0 : 1.0;
    const auto mix = [alpha](int a, int b) { return int(a * alpha + b * (1 - alpha) + 0.5); };
    return QColor(mix(top.red(), ground.red()), mix(top.green(), ground.green()), mix(top.blue(), ground.blue()));
}

// The average colour of the image (within area); transparent pixels count as they are stored.
inline QColor average(const QImage &image, QRect area = QRect())
{
    if (area.isEmpty())
        area = image.rect();
    area = area.intersected(image.rect());
    if (area.isEmpty())
        return QColor();
    qint64 r = 0, g = 0, b = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            r += pixel.red();
            g += pixel.green();
            b += pixel.blue();
        }
    }
    const qint64 n = qint64(area.width()) * area.height();
    return QColor(int(r / n), int(g / n), int(b / n));
}

// Whether what is seen is the picture stretched over it: the average colours of the same
// three by three parts of both alike.
inline bool showsPicture(const QImage &seen, const QImage &picture, int tolerance = 12)
{
    if (seen.isNull() || picture.isNull())
        return false;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const auto part = [row, column](const QImage &image) {
                const int w = image.width() / 3, h = image.height() / 3;
                // The middle of each part (the edges of a stretched picture are smoothed).
                return QRect(column * w + w / 4, row * h + h / 4, qMax(1, w / 2), qMax(1, h / 2));
            };
            if (!alike(average(seen, part(seen)), average(picture, part(picture)), tolerance))
                return false;
        }
    }
    return true;
}

// Whether what is seen is the picture drawn at its own size, pixel for pixel: every opaque
// pixel of the picture alike in what is seen (its translucent edges blend with what lies under
// it). Tells apart pictures whose parts average alike, such as an arrow and its mirror image.
inline bool showsPictureExactly(const QImage &seen, const QImage &picture, int tolerance = 8)
{
    if (seen.isNull() || picture.isNull() || seen.size() != picture.size())
        return false;
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QColor want = p.pixelColor(x, y);
            if (want.alpha() < 255)
                continue;
            ++opaque;
            if (!alike(seen.pixelColor(x, y), want, tolerance))
                return false;
        }
    }
    return opaque > 0;
}

// The picture stretched (smoothed) over an image of the size, over a ground of the colour: what
// a background or border picture of a widget of that size looks like. Left on no ground, it is
// what showsPictureExactly looks for where the picture is stretched.
inline QImage stretched(const QImage &picture, const QSize &size, const QColor &ground = Qt::transparent)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(image.rect(), picture);
    return image;
}

// What is wrong where the widget is seen (an image of the widget's size) at its bare points,
// against what should be seen there: empty when nineteen in twenty of them (and at least fifty)
// are alike.
inline QString bareFault(QWidget *w, const QImage &seen, const QImage &expected, int tolerance = 4)
{
    if (seen.size() != w->size() || expected.size() != w->size())
        return QStringLiteral("seen at %1x%2, expected at %3x%4, the widget is %5x%6")
            .arg(seen.width()).arg(seen.height()).arg(expected.width()).arg(expected.height()).arg(w->width()).arg(w->height());
    const QList<QPoint> points = bare(w);
    if (points.size() < 50)
        return QStringLiteral("only %1 points are bare").arg(points.size());
    int wrong = 0;
    QString first;
    for (const QPoint &p : points) {
        if (!alike(seen.pixelColor(p), expected.pixelColor(p), tolerance)) {
            if (!wrong)
                first = QStringLiteral("%1,%2 is %3, not %4").arg(p.x()).arg(p.y()).arg(seen.pixelColor(p).name(), expected.pixelColor(p).name());
            ++wrong;
        }
    }
    return wrong * 20 > points.size() ? QStringLiteral("%1 of %2 bare points: %3").arg(wrong).arg(points.size()).arg(first) : QString();
}

// Whether the widget, as it paints itself, is seen in the colour where none of its parts lies
// over it (nine in ten of its bare points).
inline bool bareIn(QWidget *w, const QColor &colour, int tolerance = 3)
{
    const QImage seen = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QList<QPoint> points = bare(w);
    int right = 0;
    for (const QPoint &p : points)
        right += alike(seen.pixelColor(p), colour, tolerance) ? 1 : 0;
    return !points.isEmpty() && right * 10 >= points.size() * 9;
}

// The relative luminance of a colour as the eye weighs it (0 black to 1 white; WCAG 2).
inline double luminance(const QColor &c)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// How far apart two colours stand (1:1 the same, 21:1 black on white; WCAG 2).
inline double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A picture of one colour, as a test writes it where the program looks for a picture.
inline QImage plain(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace SeenColours
