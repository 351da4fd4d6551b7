#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.practice.debug=true".

#include <QLoggingCategory>

// "sd.practice": chapter practice and its pages.
Q_DECLARE_LOGGING_CATEGORY(lcPractice)
