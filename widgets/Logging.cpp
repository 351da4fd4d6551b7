/*
 * Defines the lcWidgets logging category that this layer's debug output goes through.
 */
#include "widgets/Logging.h"

Q_LOGGING_CATEGORY(lcWidgets, "sd.widgets")
