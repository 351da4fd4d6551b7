#include <QApplication>
#include <QTranslator>

#include "platform/SingleInstance.h"
#include "shell/MainWidget.h"
#include "shell/StudyApplication.h"

int main(int argc, char *argv[])
{
    StudyApplication::prepareProcess();
    QApplication app(argc, argv);
    QTranslator translator;
    StudyApplication::prepareApplication(translator);

    // One studydesk per program folder (its bank, records and settings): a second start brings
    // the running one to the front and ends.
    SingleInstance instance(QStringLiteral("studydesk"), QCoreApplication::applicationDirPath());
    if (!instance.claim())
        return 0;

    MainWidget window;
    window.setSingleInstance(&instance);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        // The main window, or what start-up shows instead of it (the subject catalogue).
        const QWidgetList shown = window.isVisible() ? QWidgetList{&window} : QApplication::topLevelWidgets();
        for (QWidget *w : shown) {
            if (!w->isVisible())
                continue;
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
        }
    });
    if (window.initStartUp() == -1)
        return 0;
    return app.exec();
}
