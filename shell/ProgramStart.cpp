#include "shell/ProgramStart.h"

#include <QApplication>

#include "core/BankWriter.h"
#include "platform/EndSignals.h"
#include "platform/SingleInstance.h"
#include "shell/MainWidget.h"
#include "shell/StartUpController.h"
#include "widgets/UserNotice.h"

int ProgramStart::run(SingleInstance &instance)
{
    // One studydesk per program folder (its bank, records and settings): a second start brings
    // the running one to the front and ends, waits for one that is ending, or says that the
    // folder is in use where it cannot reach the running one.
    switch (instance.claim(kEndingWaitMs)) {
    case SingleInstance::Claim::Run:
        break;
    case SingleInstance::Claim::Shown:
        return 0;
    case SingleInstance::Claim::InUse: {
        UserNotice::Notice notice;
        notice.text = SingleInstance::folderInUseText(instance.folder());
        notice.centred = true;
        UserNotice::showAndWait(notice);
        return 0;
    }
    }

    // SIGTERM (the session's end) ends the program as its own exit does: the bank's writers
    // finish and what is not stored yet is stored.
    EndSignals::install();
    // The bank's key derivation runs while the window is made.
    StartUpController::prepareConfiguredBank();
    MainWidget window;
    window.setSingleInstance(&instance);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        // The main window, or what start-up shows instead of it (the subject catalogue); a
        // dialog open over them comes first.
        SingleInstance::bringToFront(window.isVisible() ? QWidgetList{&window} : QApplication::topLevelWidgets());
    });
    // Ending, however it ends: a later start no longer reaches this copy and waits for it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::handOver);
    // The start's steps run in the event loop, one per turn: none of them keeps it waiting for
    // the others (the window is shown by the last one, or the subject catalogue instead).
    window.startInTurns();
    // The session ended while the window was made: nothing more is started.
    if (EndSignals::received())
        return 0;
    const int code = QApplication::exec();
    // Every write the pages asked for is in the bank before the windows go; what they write
    // as they go is finished by the writer when the application object takes it along.
    BankWriter::instance().finish();
    return code;
}
