/*
 * Defines the "sd.questionbank" logging category declared in Logging.h.
 */
#include "questionbank/Logging.h"

Q_LOGGING_CATEGORY(lcQuestionBank, "sd.questionbank")
