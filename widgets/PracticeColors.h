#pragma once
// Colour texts of the skins ("r,g,b,a", blanks allowed around the numbers) as QColor.

#include <QColor>
#include <QString>

namespace PracticeColors {
// Red, green, blue and alpha from the text split at ","; missing parts count as 0, a missing
// alpha as 255. An empty text gives an invalid colour.
QColor fromText(const QString &text);
} // namespace PracticeColors
