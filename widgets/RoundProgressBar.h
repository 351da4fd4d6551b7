#pragma once
// A 52 × 52 progress ring: a pie of value / maximum of the circle, in the skin colour (the
// theme's, read when painted), with the value text in its centre. The progress bar's own value and range are not used.

#include <QPointF>
#include <QProgressBar>
#include <QString>

class RoundProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit RoundProgressBar(QWidget *parent = nullptr);

    void setValueText(const QString &text); // repaints at once
    void setMaximumValue(float maximum);     // shown at the next repaint

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The pie's span in sixteenths of a degree (negative: clockwise); 0 when there is nothing
    // to draw (maximum not above 0, or a value that is not a finite number).
    int pieSpan() const;

    QString m_valueText;
    float m_maximum = 100;
    double m_radius = 0;
    double m_plateRadius = 0;
    double m_pieRadius = 0;
    double m_innerRadius = 0;
    QPointF m_centre;
};
