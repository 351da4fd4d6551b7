#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.questionbank.debug=true".

#include <QLoggingCategory>

// "sd.questionbank": the question-bank module window.
Q_DECLARE_LOGGING_CATEGORY(lcQuestionBank)
