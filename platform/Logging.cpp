/*
 * Defines the lcPlatform logging category that the header declares.
 */
#include "platform/Logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "sd.platform")
