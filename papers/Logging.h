#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.papers.debug=true".

#include <QLoggingCategory>

// "sd.papers": paper sets and test sites.
Q_DECLARE_LOGGING_CATEGORY(lcPapers)
