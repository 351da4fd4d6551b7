#pragma once
// What the main window does when a synchronisation ends: the one table of the flow of the
// synchronisation, the backup it may lead to (the data repair) and the exit. No widget: the main
// window asks next() and does the step it answers (MainWidget::followSync).
//
//   occasion       ended with                   dialog                   then
//   any            Finished                     closed                   pages reloaded; at exit
//                                                                        the exit goes on
//   any            NotWanted                    closed                   automatic synchronisation
//                                                                        off; an exit is called off
//   any            RepairWanted                 closed                   an exit is called off; the
//                                                                        data repair opens
//   at start       failure: no connection       shown kFailureShownMs,   the failure stays on the
//                                               then closed by itself    button's tool tip
//   at exit        any failure                  shown kFailureShownMs,   the exit goes on
//                                               then closed by itself
//   otherwise      failure (a refusal, a bad    stays shown              the user closes it
//                  reply, no connection on
//                  request)
//
// The dialog at exit left while it runs (Escape, its close button) stops the run and tells
// Finished only once the user has closed its notice of what became of the upload.
// A dialog closed by itself at exit tells no outcome any more (its close would say Finished).
// A dialog due to close by itself stays when, meanwhile, it was closed or replaced, the exit
// began or ended, or (at start) it was started again.

#include "widgets/SyncOutcome.h"

class SyncFlow
{
public:
    // How long a failed synchronisation at start (no connection) or at exit stays on screen
    // before it closes by itself.
    static constexpr int kFailureShownMs = 1500;

    // When the synchronisation runs: the one at start, one the user asked for, the one at exit.
    enum class Occasion { AtStart, OnRequest, AtExit };
    // How a synchronisation failed: no connection to the service, or anything else (a refusal,
    // a reply that cannot be read, a failed save).
    enum class Failure { Unreachable, Other };

    struct Step {
        enum class Dialog {
            Close,          // at once
            CloseWhenShown, // after kFailureShownMs, unless the situation changed (see above)
            StayShown,
        };
        // What becomes of the program: it stays, an exit under way goes on (once the dialog is
        // closed), an exit under way is called off, or the exit is called off for the data repair.
        enum class Program { Stays, Exits, ExitCalledOff, Repairs };

        Dialog dialog = Dialog::StayShown;
        Program program = Program::Stays;
        bool reloadPages = false;      // the question-bank module shows the synchronised records
        bool automaticOff = false;     // the 自动同步 box is unticked
        bool failureOnToolTip = false; // the failure stays on the 数据同步 button's tool tip
    };

    // The step after the dialog told its outcome.
    static Step next(Occasion occasion, SyncOutcome outcome);
    // The step after the dialog told a failure.
    static Step next(Occasion occasion, Failure failure);
};
