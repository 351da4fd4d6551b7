/*
 * Defines the core layer's "sd.core" logging category that the header declares.
 */
#include "core/Logging.h"

Q_LOGGING_CATEGORY(lcCore, "sd.core")
