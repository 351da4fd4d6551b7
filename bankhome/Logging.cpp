/*
 * Defines the lcBankHome category that Logging.h declares, named "sd.bankhome".
 */
#include "bankhome/Logging.h"

Q_LOGGING_CATEGORY(lcBankHome, "sd.bankhome")
