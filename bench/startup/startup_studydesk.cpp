// studydesk's start as its main() does it, with the probe: run in a program folder with a bank.
#include <QTranslator>

#include "StartupProbe.h"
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
    // The bank's key derivation runs while the window is made.
    StartUpController::prepareConfiguredBank();
    MainWidget window;
    window.initStartUp();
    return app.exec();
}
