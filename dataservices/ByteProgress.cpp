/*
 * Puts a byte count on a progress bar's int range, or leaves the bar alone when the total is
 * unknown.
 */
#include "dataservices/ByteProgress.h"

#include <QProgressBar>

namespace ByteProgress {

bool show(QProgressBar &bar, qint64 current, qint64 total)
{
    if (total <= 0)
        return false;
    // Above an int's range both values are divided by 1024: a 3 GiB total of 3221225472 bytes
    // becomes 3145728.
    if (total > 0x7fffffff) {
        current /= 1024;
        total /= 1024;
    }
    bar.setRange(0, int(total));
    bar.setValue(int(qMin(current, total)));
    return true;
}

} // namespace ByteProgress
