#include "jotpad/MainWidget.h"
#include "platform/DesktopDefaults.h"
#include "jotpad/PublicData.h"

#include "platform/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Diagnostics are off unless asked for (QT_LOGGING_RULES="default.debug=true").
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // Every relative path (NoteBook.db, Config.ini) resolves against the program folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // One Jotpad per note store: a second start brings the running one to the front.
    SingleInstance instance(QStringLiteral("Jotpad"), QCoreApplication::applicationDirPath());
    if (!instance.claim())
        return 0;
    Q_INIT_RESOURCE(jotpad_resources);
    DesktopDefaults::apply();
    jotpad::MainWidget w;
    QObject::connect(&instance, &SingleInstance::activationRequested, &w, [&w] {
        if (w.isMinimized())
            w.showNormal();
        w.show();
        w.raise();
        w.activateWindow();
    });
    w.show();
    return app.exec();
}
