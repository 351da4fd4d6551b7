#include "widgets/FramelessLook.h"

#include <QBitmap>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include "platform/Compositing.h"

namespace FramelessLook {
namespace {

// Cuts the window to the pixels its children paint (alpha of at least one half).
class ShapeKeeper : public QObject
{
public:
    explicit ShapeKeeper(QWidget *window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
            reshape();
        return false;
    }

private:
    void reshape()
    {
        if (m_window->size().isEmpty())
            return;
        QImage image(m_window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        m_window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage alpha = image.createAlphaMask(Qt::ThresholdAlphaDither);
        const QBitmap mask = QBitmap::fromImage(alpha);
        // A window whose children paint nothing keeps its whole rectangle.
        if (QRegion(mask).isEmpty())
            m_window->clearMask();
        else
            m_window->setMask(mask);
    }

    QWidget *m_window;
};

} // namespace

void apply(QWidget *window)
{
    if (Compositing::isAvailable()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    new ShapeKeeper(window);
}

} // namespace FramelessLook
