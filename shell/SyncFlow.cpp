#include "shell/SyncFlow.h"

SyncFlow::Step SyncFlow::next(Occasion occasion, SyncOutcome outcome)
{
    Step step;
    step.dialog = Step::Dialog::Close;
    switch (outcome) {
    case SyncOutcome::Finished:
        step.reloadPages = true;
        step.program = occasion == Occasion::AtExit ? Step::Program::Exits : Step::Program::Stays;
        break;
    case SyncOutcome::NotWanted:
        // The user stays: a later synchronisation must not close the program.
        step.automaticOff = true;
        step.program = Step::Program::ExitCalledOff;
        break;
    case SyncOutcome::RepairWanted:
        // The exit gives way to the repair, which restarts the program when it completes.
        step.program = Step::Program::Repairs;
        break;
    }
    return step;
}

SyncFlow::Step SyncFlow::next(Occasion occasion, Failure failure)
{
    Step step;
    switch (occasion) {
    case Occasion::AtExit:
        // The failure is shown for a moment and the exit goes on; the rows not sent wait in the
        // journal for the next synchronisation.
        step.dialog = Step::Dialog::CloseWhenShown;
        step.program = Step::Program::Exits;
        break;
    case Occasion::AtStart:
        if (failure == Failure::Unreachable) {
            // Offline at start: shown for a moment, then on the button's tool tip; the rows
            // not sent wait in the journal.
            step.dialog = Step::Dialog::CloseWhenShown;
            step.failureOnToolTip = true;
        }
        break;
    case Occasion::OnRequest:
        break;
    }
    return step;
}
