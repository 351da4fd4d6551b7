#include "jotpad/JotpadWindow.h"
#include "platform/DesktopDefaults.h"
#include "platform/FocusFrame.h"
#include "jotpad/JotpadState.h"
#include "jotpad/NoteListModel.h"
#include "jotpad/NoteStore.h"
#include "jotpad/StoreNotice.h"

#include "platform/EndSignals.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    DesktopDefaults::skipGlIntegration();
    jotpad::NoteListModel::keepFreedMemory();
    QApplication app(argc, argv);
    // Diagnostics are off unless asked for (QT_LOGGING_RULES="jotpad.debug=true"; the desktop
    // layer's "sd.platform.debug=true").
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\njotpad.debug=false\nsd.*.debug=false"));
    // Every relative path (NoteBook.db, Config.ini) resolves against the program folder.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // One Jotpad per note store: a second start brings the running one to the front, or says
    // that the folder is in use where it cannot reach the running one.
    SingleInstance instance(QStringLiteral("Jotpad"), QCoreApplication::applicationDirPath());
    const SingleInstance::Claim claimed = instance.claim();
    if (claimed == SingleInstance::Claim::Shown)
        return 0;
    Q_INIT_RESOURCE(jotpad_resources);
    DesktopDefaults::apply();
    // The control that takes the keys shows an orange frame, with or without a window manager.
    FocusFrame::install();
    if (claimed == SingleInstance::Claim::InUse) {
        // The box is the only window: the program ends when it is closed.
        jotpad::StoreNotice::show(nullptr, SingleInstance::folderInUseText(QCoreApplication::applicationDirPath()));
        return app.exec();
    }
    // SIGTERM (the session's end) ends Jotpad as its own exit does: the open note is stored.
    EndSignals::install();
    int code = 0;
    {
        jotpad::JotpadWindow w;
        QObject::connect(&instance, &SingleInstance::activationRequested, &w, [&w] {
            w.show();
            SingleInstance::bringToFront({&w});
        });
        w.show();
        if (!EndSignals::received())
            code = app.exec();
    }
    // The window's last writes (the open note, stored as the window goes) are in the store before
    // the program ends.
    jotpad::NoteStore::instance().finish();
    return code;
}
