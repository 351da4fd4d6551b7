#include "jotpad/MainWidget.h"
#include "platform/DesktopDefaults.h"
#include "jotpad/PublicData.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Every relative path (NoteBook.db, Config.ini) resolves against the program folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    Q_INIT_RESOURCE(jotpad_resources);
    DesktopDefaults::apply();
    jotpad::MainWidget w;
    w.show();
    return app.exec();
}
