/*
 * Sets up the drawing area in code (size, green gradient, an empty vertical layout) and passes
 * every resize on as a resized signal with the new width and height.
 */
#include "video/VideoDrawClass.h"

#include <QResizeEvent>
#include <QVBoxLayout>

VideoDrawClass::VideoDrawClass(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VideoDrawClass"));
    resize(573, 434);
    setStyleSheet(QStringLiteral(
        "background-color: qlineargradient(spread:repeat, x1:0.483, y1:0.00568182, x2:0.494318, y2:0.994, "
        "stop:0.102273 rgba(0, 255, 0, 55), stop:0.3125 rgba(0, 255, 0, 62), stop:0.5625 rgba(0, 255, 0, 62), "
        "stop:0.823864 rgba(0, 255, 0, 62));"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    setWindowTitle(QStringLiteral("Form"));
    // Gives the widget a native window handle of its own for the engine to draw into.
    setAttribute(Qt::WA_NativeWindow);
    setEnabled(false);
}

void VideoDrawClass::setEngineDrawing(bool drawing)
{
    // With updates off, Qt does not repaint over the engine's pixels; turning them back on
    // schedules one repaint.
    setUpdatesEnabled(!drawing);
    if (!drawing)
        update();
}

void VideoDrawClass::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resized(event->size().width(), event->size().height());
}
