/*
 * Defines the cells' logging category under the name sd.cells.
 */
#include "cells/Logging.h"

Q_LOGGING_CATEGORY(lcCells, "sd.cells")
