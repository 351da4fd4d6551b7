#pragma once
// The logging categories of this layer. Their debug output is off in the programs unless
// asked for, e.g. QT_LOGGING_RULES="sd.sync.debug=true".

#include <QLoggingCategory>

// "sd.services": downloads, subjects, backup, repair, feedback.
Q_DECLARE_LOGGING_CATEGORY(lcServices)
// "sd.sync": the synchronisation of records.
Q_DECLARE_LOGGING_CATEGORY(lcSync)
