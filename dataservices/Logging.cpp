/*
 * Defines the two logging categories that the header declares.
 */
#include "dataservices/Logging.h"

Q_LOGGING_CATEGORY(lcServices, "sd.services")
Q_LOGGING_CATEGORY(lcSync, "sd.sync")
