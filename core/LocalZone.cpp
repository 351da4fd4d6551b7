/*
 * Pins TZ to the system zone file unless TZ is set or the file is absent.
 */
#include "core/LocalZone.h"

#include <QFileInfo>
#include <QtGlobal>
#include <ctime>

namespace LocalZone {

void pinForRun()
{
    if (!qEnvironmentVariableIsEmpty("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace LocalZone
