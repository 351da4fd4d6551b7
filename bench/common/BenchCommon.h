#pragma once
// What the benchmarks share: the program set-up, Config.ini, a synthetic bank built once into a
// folder and opened, the figures of a series of times and the GUI thread's longest gap.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVector>
#include <algorithm>
#include <functional>

#include "BankBuilder.h"

namespace BenchCommon {

struct Figures {
    double median = 0, min = 0, max = 0;
};
Figures figures(QVector<double> times);
QString line(const QString &what, const Figures &f, const QString &unit = QStringLiteral("ms"));

// Resources, CJK font, no quit on the last window, warnings other than style-sheet notes to
// stderr.
void initProgram();
// "--repeats N" (at least 1), else the default.
int repeats(const QStringList &args, int fallback);
// The folder of "--bank DIR", else the fallback; made the current directory.
QString programFolder(const QStringList &args, const QString &fallback);
// Writes Config.ini in the program folder (the current directory): the question cells' colour
// and font, and the given further lines of that section.
void writeConfig(const QByteArray &moreCellLines = QByteArray());
// Builds the synthetic bank of that size into folder/bank unless it is there (extra, when
// given, adds to it before it is written), and opens it with its question types; false with
// the reason printed.
bool openSyntheticBank(const QString &folder, const BankBuilder::SyntheticSize &size,
                       const std::function<bool(BankBuilder &)> &extra = {});

// The longest gap between two turns of the GUI thread's event loop while it runs.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, (now - m_last) / 1e6);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longest = 0;
};

} // namespace BenchCommon
