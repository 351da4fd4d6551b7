#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.bankhome.debug=true".

#include <QLoggingCategory>

// "sd.bankhome": the bank home page, record lists, search.
Q_DECLARE_LOGGING_CATEGORY(lcBankHome)
