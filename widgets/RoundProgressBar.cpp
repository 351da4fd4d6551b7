/*
 * Paints a fixed-size ring from scratch each time: a gradient plate, a pie in the theme's main
 * colour whose span pieSpan derives from the value text and the maximum, a translucent inner disc,
 * and the text. paintEvent recomputes the radii and centre from the widget size before drawing any
 * layer. A theme change only schedules a repaint.
 */
#include "widgets/RoundProgressBar.h"

#include <QPainter>
#include <QRadialGradient>
#include <QStringList>
#include <QtMath>

#include "widgets/Theme.h"

RoundProgressBar::RoundProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    connect(&Theme::current(), &Theme::changed, this, qOverload<>(&QWidget::update));
    setFixedSize(52, 52);
    m_maximum = 100;
    // Until setValueText is called, the ring shows 90 of 100.
    m_valueText = QStringLiteral("90");
    update();
}

void RoundProgressBar::setValueText(const QString &text)
{
    m_valueText = text;
    // repaint paints immediately, unlike update, which waits for the event loop.
    repaint();
}

void RoundProgressBar::setMaximumValue(float maximum)
{
    m_maximum = maximum;
}

int RoundProgressBar::pieSpan() const
{
    if (!(m_maximum > 0) || !qIsFinite(m_maximum))
        return 0;
    // A text that does not parse gives 0, and a span of 0 draws no pie.
    const float value = m_valueText.toFloat();
    if (!qIsFinite(value))
        return 0;
    // Qt counts positive angles counter-clockwise, so a negative span runs clockwise. For example,
    // 45 of 100 gives −162°, and × 16 that is −2592.
    const double degrees = -(double(value) / double(m_maximum) * 360.0);
    // A value beyond the maximum (or below 0) still draws at most one turn.
    return static_cast<int>(qBound(-360.0, degrees, 360.0) * 16.0);
}

void RoundProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    m_radius = qMin(width(), height()) / 2;
    m_plateRadius = 0.8 * m_radius;
    m_pieRadius = 0.7 * m_radius;
    m_innerRadius = 0.7 * 0.7 * m_radius;
    // At 52 × 52 this gives radius 26, plate 20.8, pie 18.2, inner 12.74, and a centre of (25, 25)
    // through integer division.
    m_centre = QPointF((width() - 1) / 2, (height() - 1) / 2);

    // Plate.
    painter.save();
    painter.setPen(Qt::NoPen);
    QRadialGradient plate(m_centre, m_plateRadius, m_centre);
    plate.setColorAt(0, QColor(240, 240, 240));
    plate.setColorAt(1, QColor(220, 220, 220));
    painter.setBrush(plate);
    painter.drawEllipse(m_centre, m_plateRadius, m_plateRadius);
    painter.restore();

    // Pie.
    painter.save();
    // A colour text of fewer than four numbers draws no pie.
    const QColor color = Theme::current().mainColor();
    const int span = pieSpan();
    if (Theme::current().color().count(QLatin1Char(',')) >= 3 && span != 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(color, Qt::SolidPattern));
        const QRectF square(m_centre.x() - m_pieRadius, m_centre.y() - m_pieRadius, 2 * m_pieRadius, 2 * m_pieRadius);
        // The pie starts at 12 o'clock (90° × 16) and runs clockwise for a negative span.
        painter.drawPie(square, 90 * 16, span);
    }
    painter.restore();

    // Inner disc.
    painter.save();
    // The disc is drawn at 70% opacity over the pie; the text goes back to full opacity.
    painter.setOpacity(0.7);
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    QRadialGradient inner(m_centre, m_innerRadius, m_centre);
    inner.setColorAt(0, QColor(220, 220, 220));
    inner.setColorAt(0.5, QColor(220, 220, 220));
    inner.setColorAt(0.8, QColor(240, 240, 240));
    inner.setColorAt(1, QColor(220, 220, 220));
    painter.setBrush(inner);
    painter.drawEllipse(m_centre, m_innerRadius, m_innerRadius);
    painter.restore();

    // Text.
    painter.save();
    painter.setOpacity(1);
    painter.setPen(QColor(120, 120, 120));
    painter.setFont(QFont(QStringLiteral("微软雅黑"), 11));
    const QRectF textRect(m_centre.x() - m_innerRadius, m_centre.y() - m_innerRadius, 2 * m_innerRadius, 2 * m_innerRadius);
    painter.drawText(textRect, Qt::AlignCenter, m_valueText);
    painter.restore();
}
