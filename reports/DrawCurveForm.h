#pragma once
// The answer curve of review by period: for the questions of the chosen period it counts per
// time slot (hour of the day, day of the week, day of the month, month of the year) how many
// were answered, answered right and answered wrong, and paints the three counts as filled
// areas over a 20-step scale. The scale is the smallest of 100, 500, 2000 and 8000 that holds
// the largest slot (beyond 8000, the next multiple of 8000), so that a few answers still show.
// Slot labels that would run together are thinned to every second (third ...) one. A period
// without answers says so over the empty chart. Painted by hand, no chart library.
//
// Weekdays are taken from the date's day number, so the slots are right under any locale. A
// question without a readable answer time is counted in no slot.

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

#include "core/Records.h"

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
    // Period code 0 today (per hour), 1 week (per weekday), 2 month (per day), 3 all (per
    // month). Returns "total,right,wrong" and repaints.
    QString setData(int code, const QuestionRecords &questions);
    // The same for the records at the positions given (none copied).
    QString setData(int code, const QuestionRecords &questions, const QVector<int> &positions);

    QList<Bucket> buckets() const { return m_buckets; }
    int yMaximum() const;
    // The scale that holds a slot of this many answers.
    static int scaleFor(int largest);
    // Every how many slots a label is drawn at the present width (1: all).
    int labelStep() const;
    // Data was set and none of it falls in a slot: the chart says so.
    bool showsNoAnswers() const { return m_hasData && m_largest == 0; }
    static QString noAnswersText() { return QStringLiteral("该时间段内没有做题记录"); }
    int code() const { return m_code; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Paints the skin of the theme (followed from the constructor on).
    void applySkin();
    // Counts n records, the i-th of them given by at(i), into the slots of the code.
    template <class At>
    QString count(int code, int n, At at);
    Ui::DrawCurveForm *ui;
    QString m_skinColor;
    QColor m_total;
    QColor m_right;
    QColor m_wrong;
    int m_code = -1;
    bool m_hasData = false;
    QList<Bucket> m_buckets;
    int m_largest = 0; // the largest slot total
    double m_n = 0;
};
