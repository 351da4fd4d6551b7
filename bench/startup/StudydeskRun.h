#pragma once
// What the benchmarks of a first opening share: studydesk's start as its main() does it, up to a
// window that has started (the bank's key derivation runs while the window is made; the steps of
// the start at once, initStartUp, where main() runs them in turns of the event loop), and the
// line each prints for an opening.

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTranslator>

#include <cstdio>
#include <memory>

#include "GuiStretch.h"
#include "shell/MainWidget.h"
#include "shell/StartUpController.h"
#include "shell/StudyApplication.h"

namespace StudydeskRun {

// The process's resident memory in KiB, as /proc tells it ("0" when it cannot be read).
inline QByteArray residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray("0");
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0);
    return QByteArray("0");
}

// The process prepared, its application made, studydesk's window made and started; the GUI
// thread's stretches are counted from here (GuiStretch). beforeBank runs once the application
// is prepared and before the bank is (a benchmark's own settings).
class Process
{
public:
    template <class BeforeBank>
    Process(int &argc, char **argv, BeforeBank beforeBank)
        : m_prepared((StudyApplication::prepareProcess(), true))
        , m_app(argc, argv)
    {
        StudyApplication::prepareApplication(m_translator);
        GuiStretch::install();
        beforeBank();
        StartUpController::prepareConfiguredBank();
        m_window = std::make_unique<MainWidget>();
        m_window->initStartUp();
    }
    Process(int &argc, char **argv) : Process(argc, argv, [] {}) {}

    MainWidget &window() { return *m_window; }
    int exec() { return m_app.exec(); }

private:
    bool m_prepared;
    QApplication m_app;
    QTranslator m_translator;
    std::unique_ptr<MainWidget> m_window;
};

// One opening's line: open <name> longest-ms <wall> cpu-ms <cpu> most-cpu-ms <cpu> rss-kib <rss>
// (the longest stretch since GuiStretch::restart, the GUI thread's CPU time in it, the most CPU
// time of any stretch; rss as the caller gives it).
inline void printOpening(const QString &name, const QByteArray &rss)
{
    const GuiStretch::Stretch s = GuiStretch::longest();
    std::printf("open %s longest-ms %.1f cpu-ms %.1f most-cpu-ms %.1f rss-kib %s\n", qPrintable(name), s.wallMs, s.cpuMs,
                s.mostCpuMs, rss.constData());
    std::fflush(stdout);
}

} // namespace StudydeskRun
