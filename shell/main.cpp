#include <QApplication>
#include <QTranslator>

#include "shell/MainWidget.h"
#include "shell/StudyApplication.h"

int main(int argc, char *argv[])
{
    StudyApplication::prepareProcess();
    QApplication app(argc, argv);
    QTranslator translator;
    StudyApplication::prepareApplication(translator);

    MainWidget window;
    if (window.initStartUp() == -1)
        return 0;
    return app.exec();
}
