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
#include <QTimer>

#include "StudydeskRun.h"
#include "shell/DataKit.h"
#include "shell/ModuleKit.h"

int main(int argc, char *argv[])
{
    StudydeskRun::Process process(argc, argv, [] {
        ModuleKit::setFolder(qEnvironmentVariable("SD_MODULE_FOLDER"));
        DataKit::setFolder(qEnvironmentVariable("SD_MODULE_FOLDER"));
    });
    MainWidget &window = process.window();

    ModuleId module = ModuleId::Questions;
    const QString wanted = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (ModuleId m : ModuleIds::all)
        if (ModuleIds::name(m) == wanted)
            module = m;
    QByteArray before;
    QTimer::singleShot(1500, &window, [&] {
        before = StudydeskRun::residentKiB();
        GuiStretch::restart();
        window.openModule(module);
        QTimer::singleShot(800, &window, [&] {
            StudydeskRun::printOpening(ModuleIds::name(module), before + ' ' + StudydeskRun::residentKiB());
            QCoreApplication::exit(0);
        });
    });
    return process.exec();
}
