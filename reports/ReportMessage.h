#pragma once
// Tells the user about a failure of the report pages: the common message box, shown without
// waiting and deleted when closed.

#include <QString>

namespace ReportMessage {
void show(const QString &text, const QString &skinColour);
}
