#pragma once
#include <QString>

namespace DialogStyles {
// Style of the text buttons of the common dialogs in a skin colour (hover: the lightened colour).
QString textButtonStyle(const QString &color);
}
