#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.platform.debug=true".

#include <QLoggingCategory>

// "sd.platform": what the programs take from the desktop.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
