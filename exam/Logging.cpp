/*
 * Defines the exam windows' logging category "sd.exam" declared in Logging.h.
 */
#include "exam/Logging.h"

Q_LOGGING_CATEGORY(lcExam, "sd.exam")
