// The first opening of one module in a fresh studydesk process as the program does it: the
// module library (libstudymodulekit.so) is not linked here, so the opening loads it, as in
// studydesk. studydesk's start as its main() does it; once the window has painted and the event
// loop has been idle for a second and a half, the module named on the command line (Questions,
// Video, TestSites, ...; Questions when none) is opened as its tile or button opens it. Prints
//   open <name> longest-ms <wall> cpu-ms <cpu> most-cpu-ms <cpu> rss-kib <KiB before> <KiB after>
// (the longest stretch in which the GUI thread did not return to its event loop in the 800 ms
// after the opening, the GUI thread's CPU time in it, the most CPU time of any stretch, the
// resident memory before and after) and quits. Run in a program folder with a bank;
// SD_MODULE_FOLDER names the folder of the module and data services libraries (studydesk's program
// folder).
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

#include "GuiStretch.h"
#include "shell/MainWidget.h"
#include "shell/DataKit.h"
#include "shell/ModuleKit.h"
#include "shell/StartUpController.h"
#include "shell/StudyApplication.h"

namespace {
QByteArray residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QByteArray("0");
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0);
    return QByteArray("0");
}
} // namespace

int main(int argc, char *argv[])
{
    StudyApplication::prepareProcess();
    QApplication app(argc, argv);
    QTranslator translator;
    StudyApplication::prepareApplication(translator);
    GuiStretch::install();
    ModuleKit::setFolder(qEnvironmentVariable("SD_MODULE_FOLDER"));
    DataKit::setFolder(qEnvironmentVariable("SD_MODULE_FOLDER"));
    StartUpController::prepareConfiguredBank();
    MainWidget window;
    window.initStartUp();

    ModuleId module = ModuleId::Questions;
    const QString wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (ModuleId m : ModuleIds::all)
        if (ModuleIds::name(m) == wanted)
            module = m;
    QByteArray before;
    QTimer::singleShot(1500, &window, [&] {
        before = residentKiB();
        GuiStretch::restart();
        window.openModule(module);
        QTimer::singleShot(800, &window, [&] {
            const GuiStretch::Stretch s = GuiStretch::longest();
            std::printf("open %s longest-ms %.1f cpu-ms %.1f most-cpu-ms %.1f rss-kib %s %s\n",
                        qPrintable(ModuleIds::name(module)), s.wallMs, s.cpuMs, s.mostCpuMs, before.constData(),
                        residentKiB().constData());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
    return app.exec();
}
