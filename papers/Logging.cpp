/*
 * Defines the lcPapers logging category under the name sd.papers.
 */
#include "papers/Logging.h"

Q_LOGGING_CATEGORY(lcPapers, "sd.papers")
