#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.shell.debug=true".

#include <QLoggingCategory>

// "sd.shell": the main window, home screen and start-up.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
