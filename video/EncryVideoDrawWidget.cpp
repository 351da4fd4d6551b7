/*
 * Keeps a copy of the last picture given and paints it stretched over the whole widget. The mutex
 * guards m_image between setImage and paintEvent.
 */
#include "video/EncryVideoDrawWidget.h"

#include <QPainter>
#include <QVBoxLayout>

EncryVideoDrawWidget::EncryVideoDrawWidget(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("EncryVideoDrawWidget"));
    resize(400, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    setWindowTitle(QStringLiteral("Form"));
    setAttribute(Qt::WA_StyledBackground);
}

void EncryVideoDrawWidget::setImage(const QImage &image)
{
    {
        std::lock_guard<std::mutex> locker(m_lock);
        // copy() detaches the stored picture from the caller's image data.
        m_image = image.copy();
    }
    update();
}

void EncryVideoDrawWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    std::lock_guard<std::mutex> locker(m_lock);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // The picture is stretched to fill the widget without keeping its aspect ratio. Until a
    // picture arrives, only the styled background is painted.
    painter.drawImage(rect(), m_image.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
