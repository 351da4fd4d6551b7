#pragma once
// The answer curve of review by period: for the questions of the chosen period it counts per
// time slot (hour of the day, day of the week, day of the month, month of the year) how many
// were answered, answered right and answered wrong, and paints the three counts as filled
// areas over a 20-step scale. Painted by hand, no chart library.
//
// Weekdays are taken from the date's day number, so the slots are right under any locale. A
// question without a readable answer time is counted in no slot.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class MainQuestion;

namespace Ui {
class DrawCurveForm;
}

class DrawCurveForm : public QWidget
{
    Q_OBJECT
public:
    struct Bucket {
        QString label;
        int wrong = 0;
        int right = 0;
        int total = 0;
    };

    explicit DrawCurveForm(QWidget *parent = nullptr);
    ~DrawCurveForm() override;

    void setColors(QColor total, QColor right, QColor wrong);
    // "r,g,b,a": axes, grid, ticks and labels.
    void setSkinColor(QString colour);
    // Period code 0 today (per hour), 1 week (per weekday), 2 month (per day), 3 all (per
    // month). Returns "total,right,wrong" and repaints.
    QString setData(int code, const QList<MainQuestion *> &questions);

    // The slot of an answer time under a period code ("" when it has none).
    static QString bucketKey(int code, const QDateTime &time);

    QList<Bucket> buckets() const { return m_buckets; }
    int yMaximum() const;
    int code() const { return m_code; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::DrawCurveForm *ui;
    QString m_skinColor;
    QColor m_total;
    QColor m_right;
    QColor m_wrong;
    int m_code = -1;
    bool m_hasData = false;
    QList<Bucket> m_buckets;
    double m_n = 0;
};
