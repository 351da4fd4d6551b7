#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.exam.debug=true".

#include <QLoggingCategory>

// "sd.exam": the exam windows.
Q_DECLARE_LOGGING_CATEGORY(lcExam)
