#pragma once
// What the start-up benchmark reads in each program it starts: the time from the moment the
// driver started the process (its CLOCK_MONOTONIC reading in SD_START_NS) to the end of the
// first paint of a window, the CPU time the process used until then (all its threads, the
// loader's work before main() included: on a busy machine the wall time mostly measures the
// wait for a core, this does not), and the resident memory a moment later. Printed on one line:
//   first-paint-ms <ms> rss-kib <KiB> libraries <count> cpu-ms <ms>
// then the program quits. With SD_QUIT_AT_PAINT set it quits right after the first paint (for
// profiling what comes before it); with SD_SMAPS_FILE set it copies its /proc/self/smaps there
// when it prints (the resident size of each mapping at that moment); with SD_FIRST_PAINT_PNG set
// it saves there the window as it has just been painted (after the figures were taken), to compare
// the first paint of two builds; with SD_THREADS_FILE set it writes there, as the CPU time is
// taken, one line per thread still running ("<tid> <name> <cpu-ms>", the main thread first) and
// one for the threads that ended before ("ended - <cpu-ms>": the process's CPU less theirs), to
// see which thread's work a first paint waits for. A program may add figures of
// its own to the line (addFigure: " <name> <value>" after the others).

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

class StartupProbe : public QObject
{
public:
    static StartupProbe *install()
    {
        auto *probe = new StartupProbe;
        probe->setParent(qApp); // goes with the application
        qApp->installEventFilter(probe);
        return probe;
    }
    // A figure printed after the others, under its name.
    void addFigure(const char *name, double value) { m_figures += QByteArray(" ") + name + ' ' + QByteArray::number(value, 'f', 1); }

    // Milliseconds since the driver started the process.
    static double sinceStart()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const double now = ts.tv_sec * 1e9 + ts.tv_nsec;
        return (now - qEnvironmentVariable("SD_START_NS").toDouble()) / 1e6;
    }
    // The CPU time of the process (all its threads) so far.
    static double processCpuMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window()->isVisible()) {
            m_seen = true;
            QPointer<QWidget> window = static_cast<QWidget *>(watched)->window();
            // The paint of the whole window ends before the event loop takes the next event.
            QTimer::singleShot(0, this, [this, window] {
                m_firstPaintMs = sinceStart();
                m_firstPaintCpuMs = processCpuMs();
                const QString threads = qEnvironmentVariable("SD_THREADS_FILE");
                if (!threads.isEmpty())
                    writeThreads(threads, m_firstPaintCpuMs);
                const QString picture = qEnvironmentVariable("SD_FIRST_PAINT_PNG");
                if (!picture.isEmpty() && window)
                    window->grab().save(picture);
                QTimer::singleShot(qEnvironmentVariableIsSet("SD_QUIT_AT_PAINT") ? 0 : 1500, this,
                                   [this] { finish(); });
            });
        }
        return false;
    }

private:
    static QByteArray statusField(const QByteArray &name)
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("0");
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(name + ':'))
                return line.mid(name.size() + 1).simplified().split(' ').value(0);
        return QByteArray("0");
    }
    static int libraryCount()
    {
        QFile f(QStringLiteral("/proc/self/maps"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        QSet<QByteArray> names;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const int slash = line.indexOf('/');
            if (slash >= 0 && line.contains(".so"))
                names.insert(line.mid(slash));
        }
        return names.size();
    }
    // Each running thread's CPU time as the scheduler counts it (its first field, in ns).
    static void writeThreads(const QString &fileName, double processMs)
    {
        QFile out(fileName);
        if (!out.open(QIODevice::WriteOnly))
            return;
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        QList<QByteArray> tids;
        for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            tids.append(tid.toLatin1());
        std::sort(tids.begin(), tids.end(), [&self](const QByteArray &a, const QByteArray &b) {
            return (a == self) != (b == self) ? a == self : a.toLongLong() < b.toLongLong();
        });
        double running = 0;
        for (const QByteArray &tid : tids) {
            QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(QString::fromLatin1(tid)));
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(QString::fromLatin1(tid)));
            if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
                continue;
            const double ms = stat.readAll().split(' ').value(0).toDouble() / 1e6;
            running += ms;
            out.write(tid + ' ' + comm.readAll().trimmed().replace(' ', '_') + ' ' + QByteArray::number(ms, 'f', 2) + '\n');
        }
        out.write("ended - " + QByteArray::number(processMs - running, 'f', 2) + '\n');
    }
    void finish()
    {
        const QString smaps = qEnvironmentVariable("SD_SMAPS_FILE");
        if (!smaps.isEmpty()) {
            QFile in(QStringLiteral("/proc/self/smaps"));
            QFile out(smaps);
            if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
                out.write(in.readAll());
        }
        std::printf("first-paint-ms %.1f rss-kib %s libraries %d cpu-ms %.1f%s\n", m_firstPaintMs,
                    statusField("VmRSS").constData(), libraryCount(), m_firstPaintCpuMs, m_figures.constData());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    bool m_seen = false;
    double m_firstPaintMs = 0;
    double m_firstPaintCpuMs = 0;
    QByteArray m_figures;
};
