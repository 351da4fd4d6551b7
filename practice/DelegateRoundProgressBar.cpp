/*
 * Draws a round progress gauge for a delegate. setGeometry() stores the cell, value text and
 * maximum and derives the radii and centre that draw() uses, so it comes first. draw() paints a
 * grey disc, a coloured sector from twelve o'clock clockwise in proportion to value over maximum,
 * a translucent inner disc and the value text.
 */
#include "practice/DelegateRoundProgressBar.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>

DelegateRoundProgressBar::DelegateRoundProgressBar(QObject *parent)
    : QObject(parent)
{
}

void DelegateRoundProgressBar::setGeometry(const QRect &rect, const QString &value, const QString &maximum)
{
    m_rect = rect;
    m_value = value;
    // A maximum that is not a number reads as 0, so spanAngle() draws no sector.
    m_maximum = maximum.toFloat();
    const int width = rect.right() - rect.left() + 1;
    const int height = rect.bottom() - rect.top() + 1;
    // For a 100 by 100 cell the radius is 50, giving an outer disc of 40, a sector of 35 and an
    // inner disc of 24.5; integer division rounds odd sizes down.
    m_radius = qMin(width, height) / 2;
    m_outerRadius = 0.8 * m_radius;
    m_pieRadius = 0.7 * m_radius;
    m_innerRadius = 0.7 * 0.7 * m_radius;
    m_centre = QPoint((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
}

void DelegateRoundProgressBar::setRingColor(const QColor &colour)
{
    m_ringColor = colour;
}

int DelegateRoundProgressBar::spanAngle() const
{
    // A total of 0 has no fraction: no sector rather than a division by zero.
    if (!(m_maximum > 0))
        return 0;
    const double value = m_value.toDouble();
    // Angles are in sixteenths of a degree: a value of 3 over 12 gives 1440, a quarter turn.
    const double span = value / m_maximum * 360.0 * 16.0;
    if (!std::isfinite(span))
        return 0;
    return -int(span); // truncated toward zero, clockwise
}

void DelegateRoundProgressBar::draw(QPainter *painter)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QPointF c(m_centre);

    // Background disc.
    QRadialGradient plate(c, m_outerRadius);
    plate.setColorAt(0, QColor(240, 240, 240));
    plate.setColorAt(1, QColor(220, 220, 220));
    painter->setPen(Qt::NoPen);
    painter->setBrush(plate);
    painter->drawEllipse(c, m_outerRadius, m_outerRadius);

    // Value sector.
    const int span = spanAngle();
    if (span != 0) {
        painter->setBrush(m_ringColor);
        // A start angle of 90 degrees is twelve o'clock.
        painter->drawPie(QRectF(c.x() - m_pieRadius, c.y() - m_pieRadius, 2 * m_pieRadius, 2 * m_pieRadius), 90 * 16,
                         span);
    }

    // Inner disc.
    painter->setOpacity(0.7);
    // At 70% opacity, the inner disc lets the sector's middle show faintly through it.
    QRadialGradient inner(c, m_innerRadius);
    inner.setColorAt(0, QColor(220, 220, 220));
    inner.setColorAt(0.5, QColor(220, 220, 220));
    inner.setColorAt(0.8, QColor(240, 240, 240));
    inner.setColorAt(1, QColor(220, 220, 220));
    painter->setPen(QPen(QColor(200, 200, 200), 1));
    painter->setBrush(inner);
    painter->drawEllipse(c, m_innerRadius, m_innerRadius);
    painter->setOpacity(1);

    // Value text.
    painter->setPen(QColor(120, 120, 120));
    painter->setFont(QFont(QStringLiteral("微软雅黑"), 11));
    painter->drawText(QRectF(c.x() - m_innerRadius, c.y() - m_innerRadius, 2 * m_innerRadius, 2 * m_innerRadius),
                      Qt::AlignCenter, m_value);
    // Restoring gives the caller back its pen, brush, font, opacity and hints.
    painter->restore();
}
