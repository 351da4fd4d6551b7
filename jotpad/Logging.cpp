/*
 * Defines lcJotpad, the "jotpad" logging category this layer logs through.
 */
#include "jotpad/Logging.h"

Q_LOGGING_CATEGORY(lcJotpad, "jotpad")
