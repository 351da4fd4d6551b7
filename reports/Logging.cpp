/*
 * Defines the category that Logging.h declares, under the name sd.reports.
 */
#include "reports/Logging.h"

Q_LOGGING_CATEGORY(lcReports, "sd.reports")
