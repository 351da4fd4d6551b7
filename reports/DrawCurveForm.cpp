/*
 * Draws a chart of answer counts per time slot. Either setData overload goes through count, which
 * rebuilds m_buckets as a "-" end, one bucket per slot label of the period code, and another "-"
 * end, then sorts each question group's first question into its slot and returns the totals.
 * paintEvent draws a y axis with twenty grid lines scaled by yMaximum, thins the x labels by
 * labelStep and fills the total, wrong and right areas in that order. The axis colour follows the
 * theme through applySkin; the three fill colours come from setColors.
 */
#include "reports/DrawCurveForm.h"
#include "ui_DrawCurveForm.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QStringList>

#include "core/Records.h"
#include "widgets/Theme.h"

namespace {
// Buckets of a period code, without the two "-" ends.
QStringList slotLabels(int code)
{
    auto numbered = [](int first, int last) {
        QStringList labels;
        // Numbers below 10 get a leading zero: 1 gives "01", 12 gives "12".
        for (int i = first; i <= last; ++i)
            labels << (i < 10 ? QStringLiteral("0%1").arg(i) : QStringLiteral("%1").arg(i));
        return labels;
    };
    // Code 0 or below gives hours 00…23 (24 slots), 1 gives seven weekdays from Sunday, 2 gives
    // days 01…31, and any other code gives months 01…12.
    if (code <= 0)
        return numbered(0, 23);
    if (code == 1)
        return {QStringLiteral("周日"), QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六")};
    if (code == 2)
        return numbered(1, 31);
    return numbered(1, 12);
}

// "r,g,b,a" as a colour; grey until a skin colour of four numbers is known.
QColor axisColour(const QString &colour)
{
    const QStringList parts = colour.split(QLatin1Char(','));
    // Fewer than four comma-separated parts gives the fixed grey; parts after the fourth are
    // ignored, and a part that is not a number reads as 0.
    if (parts.size() < 4)
        return QColor(91, 91, 91, 255);
    return QColor(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt(),
                  parts.at(3).trimmed().toInt());
}
} // namespace

DrawCurveForm::DrawCurveForm(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::DrawCurveForm)
{
    ui->setupUi(this);
    // Small enough for the 33 day labels of a month side by side.
    setStyleSheet(QStringLiteral("font: 9pt \"微软雅黑\";"));
    Theme::follow(this, [this] { applySkin(); });
}

DrawCurveForm::~DrawCurveForm()
{
    delete ui;
}

void DrawCurveForm::setColors(QColor total, QColor right, QColor wrong)
{
    m_total = total;
    m_right = right;
    m_wrong = wrong;
}

void DrawCurveForm::applySkin()
{
    const QString colour = Theme::current().color();
    m_skinColor = colour;
    update();
}

int DrawCurveForm::scaleFor(int largest)
{
    // Picks the smallest fixed scale that holds largest: 450 gives 500, 2001 gives 8000.
    for (int scale : {100, 500, 2000, 8000}) {
        if (largest <= scale)
            return scale;
    }
    // Above 8000 it rounds up to a multiple of 8000: 8001 gives 16000, 16000 stays 16000.
    return (largest + 7999) / 8000 * 8000;
}

int DrawCurveForm::yMaximum() const
{
    // Before any setData, the axis runs to 200.
    if (!m_hasData)
        return 200;
    return scaleFor(m_largest);
}

namespace {
// The slot of an answer time under a period code, 1 … number of labels (0 for none): the label
// at slot - 1 in slotLabels(code), found without making the label.
int slotOf(int code, const QDateTime &time)
{
    if (!time.isValid())
        return 0;
    if (code <= 0)
        return time.time().hour() + 1;
    if (code == 1)
        return time.date().dayOfWeek() % 7 + 1; // 周日 first
    if (code == 2)
        return time.date().day();
    return time.date().month();
}
} // namespace

QString DrawCurveForm::setData(int code, const QuestionRecords &questions)
{
    return count(code, questions.size(), [&questions](int i) -> const MainQuestion & { return questions.at(i); });
}

QString DrawCurveForm::setData(int code, const QuestionRecords &questions, const QVector<int> &positions)
{
    // Counts only the groups at the listed positions; each position must be a valid index into
    // questions.
    return count(code, positions.size(),
                 [&questions, &positions](int i) -> const MainQuestion & { return questions.at(positions.at(i)); });
}

template <class At>
QString DrawCurveForm::count(int code, int n, At at)
{
    m_code = code;
    m_hasData = true;
    m_buckets.clear();
    Bucket end;
    end.label = QStringLiteral("-");
    m_buckets << end;
    for (const QString &label : slotLabels(code)) {
        Bucket bucket;
        bucket.label = label;
        m_buckets << bucket;
    }
    m_buckets << end;
    // m_n includes both ends, for example 24 + 2 = 26 for hours.
    m_n = m_buckets.size();

    // Every answer counted by its slot's number (tens of thousands of them: no label made, no
    // lookup by text).
    const int slotCount = m_buckets.size() - 2;
    // Index 0 stays unused so that counted[slot] lines up with m_buckets[slot], whose index 0 is
    // the leading end.
    QVector<Bucket> counted(slotCount + 1);
    for (int i = 0; i < n; ++i) {
        const MainQuestion &group = at(i);
        // A group with no questions is skipped; otherwise only its first question's time and
        // status count.
        if (group.questions.isEmpty())
            continue;
        const QuestionData &question = group.questions.at(0);
        const int slot = slotOf(code, question.userTime);
        // Slot 0, which means an invalid time, never counts.
        if (slot < 1 || slot > slotCount)
            continue;
        Bucket &bucket = counted[slot];
        ++bucket.total;
        // An answer that is neither Wrong nor Right adds only to total.
        if (question.userStatus == AnswerState::Wrong)
            ++bucket.wrong;
        else if (question.userStatus == AnswerState::Right)
            ++bucket.right;
    }

    int total = 0;
    int right = 0;
    int wrong = 0;
    m_largest = 0;
    for (int slot = 1; slot <= slotCount; ++slot) {
        Bucket &bucket = m_buckets[slot];
        bucket.total = counted.at(slot).total;
        bucket.right = counted.at(slot).right;
        bucket.wrong = counted.at(slot).wrong;
        // m_largest later picks the y scale through scaleFor.
        m_largest = qMax(m_largest, bucket.total);
        total += bucket.total;
        right += bucket.right;
        wrong += bucket.wrong;
    }
    update();
    // For example "120,90,25": total, right, wrong over all slots.
    return QStringLiteral("%1,%2,%3").arg(total).arg(right).arg(wrong);
}

void DrawCurveForm::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const QColor axis = axisColour(m_skinColor);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int fh = metrics.ascent() + metrics.descent();
    const int ymax = yMaximum();
    const int wL = metrics.horizontalAdvance(QString::number(ymax)) + 5;
    const int wD = metrics.horizontalAdvance(QStringLiteral("(日)"));

    // The plot width leaves room for the value labels (wL), a right margin as wide as "(日)" and
    // the 20-pixel offset of the y axis.
    const int W = width() - wL - wD - 20;
    const int K = height() - 3 * fh;
    const double Hp = K - 10;
    const int step = labelStep();

    painter.setPen(QPen(axis, 1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    // Moves the origin to the bottom left, so heights above the x axis (at y = -10) are negative.
    painter.translate(wL, Hp + 1.75 * fh);

    // W / m_n is integer division, so D is truncated: W = 500 and m_n = 26 give 19, not 19.23.
    const double D = m_n > 0 ? W / m_n : 0;
    const double yunit = Hp / 20;
    // yscale turns counts into pixels: a ymax of 500 over an Hp of 400 gives 0.8 pixels per
    // answer.
    const double yscale = Hp / ymax;

    painter.drawLine(QPointF(20, -10), QPointF(20, -K));
    for (int i = 1; i <= 20; ++i) {
        const int yi = int(-i * yunit - 10);
        painter.drawLine(QPointF(16, yi), QPointF(W, yi));
        // Grid labels are whole twentieths of ymax: for 500 they read 25, 50, … 500.
        const QString label = QString::number((ymax * i) / 20);
        const int baseline = int(-10 - (i * yunit + fh / 2 - metrics.ascent()));
        painter.drawText(QPointF(16 - metrics.horizontalAdvance(label), baseline), label);
    }
    painter.drawLine(QPointF(20, -10), QPointF(W, -10));

    QPolygon total;
    QPolygon wrong;
    QPolygon right;
    const int n = m_buckets.size();
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n) {
            painter.setPen(QPen(axis, 0.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
            const int x = int((i + 1) * D + 20);
            painter.drawLine(QPointF(x, -10), QPointF(x, -6));
        }
        const Bucket &bucket = m_buckets.at(i);
        // The first and last slots are the "-" ends; the thinned labels count from slot 1.
        if (i == 0 || i == n - 1 || (i - 1) % step == 0)
            painter.drawText(QPointF(int(i * D) + 20, fh), bucket.label);
        const int x = int(i * D + 20);
        // The "-" ends hold zero counts, so each polygon starts and ends on the x axis and closes
        // its area.
        total << QPoint(x, int(-(bucket.total * yscale + 10)));
        wrong << QPoint(x, int(-(bucket.wrong * yscale + 10)));
        right << QPoint(x, int(-(bucket.right * yscale + 10)));
    }

    // Each area lies between the x axis and its series (a general polygon: the series are not
    // convex); wrong and right over the total.
    auto fill = [&painter](const QPolygon &series, const QColor &colour) {
        if (series.isEmpty())
            return;
        painter.setPen(QPen(colour, 1, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        painter.setBrush(QBrush(colour, Qt::SolidPattern));
        painter.drawPolygon(series, Qt::OddEvenFill);
    };
    fill(total, m_total);
    fill(wrong, m_wrong);
    fill(right, m_right);

    if (showsNoAnswers()) {
        // Without the translation, the centred text uses the widget's own rectangle.
        painter.resetTransform();
        QFont big = font();
        big.setPointSize(12);
        painter.setFont(big);
        painter.setPen(axis);
        painter.drawText(rect(), Qt::AlignCenter, noAnswersText());
    }
}

int DrawCurveForm::labelStep() const
{
    const int n = m_buckets.size();
    if (n < 3)
        return 1;
    const QFontMetrics metrics(font());
    const int wL = metrics.horizontalAdvance(QString::number(yMaximum())) + 5;
    const int wD = metrics.horizontalAdvance(QStringLiteral("(日)"));
    // Unlike paintEvent, D is not truncated here.
    const double D = double(width() - wL - wD - 20) / n;
    int widest = 0;
    for (const Bucket &bucket : m_buckets)
        widest = qMax(widest, metrics.horizontalAdvance(bucket.label));
    // A label needs its own width and the width of a blank beside it.
    const int needed = widest + metrics.horizontalAdvance(QLatin1Char(' '));
    // With no room at all the step is n, so only the two ends and slot 1 get labels.
    if (D <= 0)
        return n;
    int step = 1;
    // Takes the smallest step whose spacing fits a label: D = 15 with 32 needed gives step 3.
    while (step < n && step * D < needed)
        ++step;
    return step;
}
