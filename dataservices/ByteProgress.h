#pragma once
// A download's progress in bytes on a progress bar.

#include <QtGlobal>

class QProgressBar;

namespace ByteProgress {
// Shows current of total bytes on bar (counted in KiB when total does not fit an int); false,
// and the bar unchanged, when total is not known (0 or less).
bool show(QProgressBar &bar, qint64 current, qint64 total);
} // namespace ByteProgress
