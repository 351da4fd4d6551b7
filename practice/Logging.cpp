/*
 * Defines the practice logging category under the name sd.practice.
 */
#include "practice/Logging.h"

Q_LOGGING_CATEGORY(lcPractice, "sd.practice")
