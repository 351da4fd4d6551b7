#include "shell/SyncSession.h"

#include <QTimer>
#include <QWidget>

#include "dataservices/DataSynchronizationDialog.h"

SyncSession::SyncSession(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

SyncSession::~SyncSession()
{
    delete m_dialog;
}

void SyncSession::open(bool autoStart, bool atStart)
{
    if (m_dialog)
        m_dialog->deleteLater();
    // A new synchronisation tells its own outcome.
    emit toolTipChanged(QString());
    auto *dialog = new DataSynchronizationDialog;
    m_dialog = dialog;
    m_startDialog = atStart ? dialog : nullptr;
    connect(dialog, &DataSynchronizationDialog::sendDataSychronizationType, this,
            [this, dialog](SyncOutcome told) { outcome(dialog, told); });
    connect(dialog, &DataSynchronizationDialog::sendSynchronizationFailed, this,
            [this, dialog](const QString &message) { failure(dialog, message); });
    dialog->setAutoStart(autoStart);
    dialog->move(m_window->x() + (m_window->width() - dialog->width()) / 2,
                 m_window->y() + (m_window->height() - dialog->height()) / 2);
    dialog->show();
}

SyncFlow::Occasion SyncSession::occasion(const DataSynchronizationDialog *dialog) const
{
    if (m_exiting)
        return SyncFlow::Occasion::AtExit;
    return dialog && dialog == m_startDialog ? SyncFlow::Occasion::AtStart : SyncFlow::Occasion::OnRequest;
}

void SyncSession::outcome(DataSynchronizationDialog *dialog, SyncOutcome told)
{
    // A dialog's result is taken once.
    disconnect(dialog, &DataSynchronizationDialog::sendDataSychronizationType, this, nullptr);
    const SyncFlow::Occasion now = occasion(dialog);
    follow(dialog, now, SyncFlow::next(now, told));
}

void SyncSession::failure(DataSynchronizationDialog *dialog, const QString &message)
{
    const SyncFlow::Occasion now = occasion(dialog);
    const SyncFlow::Step step =
        SyncFlow::next(now, dialog->failedUnreachable() ? SyncFlow::Failure::Unreachable : SyncFlow::Failure::Other);
    if (step.failureOnToolTip)
        emit toolTipChanged(message);
    follow(dialog, now, step);
}

void SyncSession::follow(DataSynchronizationDialog *dialog, SyncFlow::Occasion now, const SyncFlow::Step &step)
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
        QPointer<DataSynchronizationDialog> shown(dialog);
        QTimer::singleShot(SyncFlow::kFailureShownMs, this, [this, shown, now, step] {
            if (!shown || shown != m_dialog || occasion(shown) != now)
                return; // closed, replaced, or an exit began or was called off meanwhile
            if (step.program == Step::Program::Stays && (shown->isBusy() || !shown->failedUnreachable()))
                return; // started again meanwhile
            // Closed by itself at exit, it tells no outcome any more: the exit goes on here.
            if (step.program == Step::Program::Exits)
                disconnect(shown, &DataSynchronizationDialog::sendDataSychronizationType, this, nullptr);
            shown->close();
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
        m_exiting = false;
        break;
    case Step::Program::Repairs:
        m_exiting = false;
        emit repairWanted();
        break;
    }
}
