#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.core.debug=true".

#include <QLoggingCategory>

// "sd.core": the data layer: the bank, its driver, settings, the workers.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
