#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="jotpad.debug=true".

#include <QLoggingCategory>

// "jotpad": the Jotpad program.
Q_DECLARE_LOGGING_CATEGORY(lcJotpad)
