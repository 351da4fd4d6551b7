/*
 * Opens one synchronisation dialog at a time through DataKit once the data services have loaded,
 * and turns each dialog's outcome or failure into a SyncFlow step. The step's kind depends on the
 * occasion, which is worked out from m_exiting and m_startDialog. follow() carries out the step in
 * order: first the dialog part (stay, close now, or close after a delay), then the page reload,
 * automatic-off and program parts. The program part either emits a signal or clears m_exiting.
 */
#include "shell/SyncSession.h"

#include <QTimer>
#include <QWidget>

#include "shell/DataKit.h"
#include "widgets/UserNotice.h"

SyncSession::SyncSession(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

SyncSession::~SyncSession()
{
    // m_dialog is a QPointer, so a dialog already destroyed leaves it null here.
    delete m_dialog;
}

void SyncSession::open(bool autoStart, bool atStart)
{
    // A new synchronisation tells its own outcome.
    emit toolTipChanged(QString());
    // The callback runs once the services are loaded; a null kit means they failed and reason
    // feeds the message shown over the window.
    DataKit::load(this, [this, autoStart, atStart](DataKit *kit, const QString &reason) {
        if (!kit) {
            UserNotice::show(m_window, DataKit::failureMessage(reason));
            return;
        }
        if (m_dialog)
            m_dialog->deleteLater();
        QWidget *dialog = kit->makeSync(
            this, [this](QWidget *sync, SyncOutcome told) { outcome(sync, told); },
            [this](QWidget *sync, const QString &message) { failure(sync, message); });
        m_dialog = dialog;
        // An open without atStart clears m_startDialog, so a later dialog ends the start-up
        // occasion even if the start-up one is still shown.
        m_startDialog = atStart ? dialog : nullptr;
        // A dialog opened while an exit is under way knows it from the start.
        kit->setAtExit(dialog, m_exiting);
        kit->setAutoStart(dialog, autoStart);
        // Centred over the window: a window at x 100 and 1000 wide with a 400-wide dialog gives x
        // = 100 + (1000 − 400) / 2 = 400.
        dialog->move(m_window->x() + (m_window->width() - dialog->width()) / 2,
                     m_window->y() + (m_window->height() - dialog->height()) / 2);
        dialog->show();
    });
}

SyncFlow::Occasion SyncSession::occasion(const QWidget *dialog) const
{
    // An exit under way makes every dialog's occasion AtExit, the start-up one included.
    if (m_exiting)
        return SyncFlow::Occasion::AtExit;
    // A null dialog is never AtStart, even when m_startDialog is also null.
    return dialog && dialog == m_startDialog ? SyncFlow::Occasion::AtStart : SyncFlow::Occasion::OnRequest;
}

void SyncSession::outcome(QWidget *dialog, SyncOutcome told)
{
    // A dialog's result is taken once.
    DataKit::loaded()->dropOutcome(dialog, this);
    const SyncFlow::Occasion now = occasion(dialog);
    follow(dialog, now, SyncFlow::next(now, told));
}

void SyncSession::failure(QWidget *dialog, const QString &message)
{
    const SyncFlow::Occasion now = occasion(dialog);
    // DataKit tells whether the dialog failed on an unreachable service; every other failure is
    // Other.
    const SyncFlow::Step step =
        SyncFlow::next(now, DataKit::loaded()->failedUnreachable(dialog) ? SyncFlow::Failure::Unreachable : SyncFlow::Failure::Other);
    if (step.failureOnToolTip)
        emit toolTipChanged(message);
    follow(dialog, now, step);
}

void SyncSession::follow(QWidget *dialog, SyncFlow::Occasion now, const SyncFlow::Step &step)
{
    using Step = SyncFlow::Step;
    switch (step.dialog) {
    case Step::Dialog::StayShown:
        break;
    case Step::Dialog::Close:
        if (m_dialog)
            m_dialog->close();
        break;
    case Step::Dialog::CloseWhenShown: {
        // The rest of the step follows the close.
        QPointer<QWidget> shown(dialog);
        // The step is captured by value and run after kFailureShownMs, so the failure stays
        // visible for that long first.
        QTimer::singleShot(SyncFlow::kFailureShownMs, this, [this, shown, now, step] {
            // Comparing occasions catches a change of m_exiting during the delay, since that turns
            // AtExit into another occasion or back.
            if (!shown || shown != m_dialog || occasion(shown) != now)
                return; // closed, replaced, or an exit began or was called off meanwhile
            // Where the program stays, the dialog is closed only if it is idle and its failure is
            // still the unreachable one.
            if (step.program == Step::Program::Stays && (DataKit::loaded()->isBusy(shown) || !DataKit::loaded()->failedUnreachable(shown)))
                return; // started again meanwhile
            // Closed by itself at exit, it tells no outcome any more: the exit goes on here.
            if (step.program == Step::Program::Exits)
                DataKit::loaded()->dropOutcome(shown, this);
            shown->close();
            // The rest is replayed with StayShown, so the reload, automatic-off and program parts
            // run once, after the close; the return below keeps them from running before it.
            Step rest = step;
            rest.dialog = Step::Dialog::StayShown;
            follow(shown, now, rest);
        });
        return;
    }
    }
    if (step.reloadPages)
        emit pagesReloadWanted();
    if (step.automaticOff)
        emit automaticOffWanted();
    switch (step.program) {
    case Step::Program::Stays:
        break;
    case Step::Program::Exits:
        emit exitGoesOn();
        break;
    case Step::Program::ExitCalledOff:
        // Calling the exit off only clears the flag; Repairs also clears it before asking for the
        // repair.
        m_exiting = false;
        break;
    case Step::Program::Repairs:
        m_exiting = false;
        emit repairWanted();
        break;
    }
}
