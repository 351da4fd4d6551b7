#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.widgets.debug=true".

#include <QLoggingCategory>

// "sd.widgets": the common dialogs and widgets.
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
