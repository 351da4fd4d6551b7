#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.reports.debug=true".

#include <QLoggingCategory>

// "sd.reports": reports and learning records.
Q_DECLARE_LOGGING_CATEGORY(lcReports)
