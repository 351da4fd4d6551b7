/*
 * Defines this layer's logging category "sd.shell", declared in Logging.h.
 */
#include "shell/Logging.h"

Q_LOGGING_CATEGORY(lcShell, "sd.shell")
