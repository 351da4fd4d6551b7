#pragma once
// The logging category of this layer. Its debug output is off in the programs unless asked
// for: QT_LOGGING_RULES="sd.cells.debug=true".

#include <QLoggingCategory>

// "sd.cells": the question cells.
Q_DECLARE_LOGGING_CATEGORY(lcCells)
