#include "platform/FramelessLook.h"

#include <QEvent>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVariant>
#include <QWidget>

#include "platform/Compositing.h"

namespace FramelessLook {
namespace {

const char kArtworkProperty[] = "framelessArtwork";

// Shown pixels of the artwork: its frame line and everything inside it. The shadow stays below.
constexpr int kOpaqueAlpha = 250;
constexpr int kMaxCornerRadius = 16;

// Keeps an opaque window to the artwork's frame: measures the frame when the window is shown or
// resized, cuts the window to it and fills it with the artwork's colour under the children.
class OpaqueFrame : public QObject
{
public:
    explicit OpaqueFrame(QWidget *window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || !m_window->isWindow())
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            reshape();
            break;
        case QEvent::Paint:
            if (m_fill.isValid()) {
                QPainter painter(m_window);
                painter.fillRect(m_window->rect(), m_fill);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void reshape()
    {
        if (m_window->size().isEmpty())
            return;
        if (QLayout *layout = m_window->layout())
            layout->activate();
        QImage image(m_window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Each child on its own, at its place: only the artwork and what lies on it count. (Once
        // the window has a mask, rendering the window itself draws only the masked part, moved
        // to the mask's corner; the children carry no mask.)
        for (QObject *object : m_window->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !child->isHidden())
                child->render(&image, child->pos(), QRegion(), QWidget::DrawChildren);
        }

        const int w = image.width();
        const int h = image.height();
        auto opaque = [&](int x, int y) { return qAlpha(image.pixel(x, y)) >= kOpaqueAlpha; };
        int left = 0;
        int right = w - 1;
        int top = 0;
        int bottom = h - 1;
        while (left < w && !opaque(left, h / 2))
            ++left;
        while (right > left && !opaque(right, h / 2))
            --right;
        while (top < h && !opaque(w / 2, top))
            ++top;
        while (bottom > top && !opaque(w / 2, bottom))
            --bottom;
        if (left >= w || top >= h) {
            // Nothing opaque across the middle: the window shows as it is, filled.
            m_fill = m_window->palette().color(m_window->backgroundRole());
            m_window->clearMask();
            return;
        }
        const QRect frame(QPoint(left, top), QPoint(right, bottom));
        // The inside of the frame gives the colour; the frame line itself is the border.
        const QPoint inside(qMin(left + 3, right), qMin(top + frame.height() / 2, bottom));
        m_fill = QColor::fromRgba(image.pixel(inside));
        m_fill.setAlpha(255);

        // Corner radius: how far along the top line the frame becomes opaque.
        int radius = 0;
        while (radius < kMaxCornerRadius && left + radius < right && !opaque(left + radius, top))
            ++radius;
        if (radius >= kMaxCornerRadius)
            radius = 0;

        if (radius == 0 && frame == m_window->rect()) {
            m_window->clearMask();
            return;
        }
        if (radius == 0) {
            m_window->setMask(QRegion(frame));
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(frame).adjusted(0, 0, 1, 1), radius, radius);
        m_window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    QWidget *m_window;
    QColor m_fill;
};

QString artworkRule()
{
    return QStringLiteral("\nQWidget[%1=\"true\"]{background-color: transparent;}").arg(QLatin1String(kArtworkProperty));
}

// Nearer style sheets win: a window around this one (the main window names its own frame
// "widget" too, with a white background) no longer fills the artwork's see-through margin.
void addArtworkRule(QWidget *window)
{
    const QString rule = artworkRule();
    if (!window->styleSheet().endsWith(rule))
        window->setStyleSheet(window->styleSheet() + rule);
}

// The artwork is the plain widget (or widgets) the window's layout or geometry holds directly.
void keepArtworkClear(QWidget *window)
{
    bool any = false;
    for (QObject *child : window->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow() || w->metaObject() != &QWidget::staticMetaObject)
            continue;
        w->setProperty(kArtworkProperty, true);
        any = true;
    }
    if (any)
        addArtworkRule(window);
}

} // namespace

void prepare(QWidget *window)
{
    addArtworkRule(window);
}

void apply(QWidget *window)
{
    keepArtworkClear(window);
    if (Compositing::isAvailable()) {
        // Set before the window is made: the desktop gives it an alpha channel then or never.
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    // Whether it is a window is decided when it is shown: a panel is one only without a parent.
    new OpaqueFrame(window);
}

} // namespace FramelessLook
