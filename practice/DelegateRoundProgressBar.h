#pragma once
// Paints one progress ring of a section cell into a rectangle: a grey disc, a sector of
// value / maximum in the ring colour from twelve o'clock clockwise, an inner disc and the
// value text. A maximum of 0 (a section without questions) draws no sector.

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

class DelegateRoundProgressBar : public QObject
{
    Q_OBJECT
public:
    explicit DelegateRoundProgressBar(QObject *parent = nullptr);

    void setGeometry(const QRect &rect, const QString &value, const QString &maximum);
    void setRingColor(const QColor &colour);
    void draw(QPainter *painter);

    // The sector's span in sixteenths of a degree (negative: clockwise); 0 draws no sector.
    int spanAngle() const;
    int radius() const { return m_radius; }
    QPoint centre() const { return m_centre; }

private:
    QRect m_rect;
    QString m_value;
    float m_maximum = 0;
    QColor m_ringColor;
    int m_radius = 0;
    double m_outerRadius = 0;
    double m_pieRadius = 0;
    double m_innerRadius = 0;
    QPoint m_centre;
};
