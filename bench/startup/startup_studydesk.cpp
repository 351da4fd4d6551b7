// studydesk's start as its main() does it, with the probe: run in a program folder with a bank.
#include <QTranslator>

#include "StartupProbe.h"
#include "shell/DataKit.h"
#include "shell/ModuleKit.h"
#include "shell/MainWidget.h"
#include "shell/StartUpController.h"
#include "shell/StudyApplication.h"

int main(int argc, char *argv[])
{
    StudyApplication::prepareProcess();
    QApplication app(argc, argv);
    QTranslator translator;
    StudyApplication::prepareApplication(translator);
    StartupProbe::install();
    // The libraries studydesk loads after its start lie beside it in the build's program folder
    // (this program runs from a copy of that folder without them).
    DataKit::setFolder(QStringLiteral(SD_PROGRAM_FOLDER));
    ModuleKit::setFolder(QStringLiteral(SD_PROGRAM_FOLDER));
    // The bank's key derivation runs while the window is made.
    StartUpController::prepareConfiguredBank();
    MainWidget window;
    window.initStartUp();
    return app.exec();
}
