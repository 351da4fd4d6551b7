#pragma once
// Colour texts of the skins ("r,g,b,a", blanks allowed around the numbers) as QColor.

#include <QColor>
#include <QString>

namespace PracticeColors {
// Red, green, blue and alpha from the text split at ","; missing parts count as 0, a missing
// alpha as 255. An empty text gives an invalid colour.
QColor fromText(const QString &text);
// The text colour that reads on a question background: light on a dark background (the
// "dark" swatch) as a style-sheet fragment ("color: ...;"); nothing on a light one.
QString textOn(const QString &background);
} // namespace PracticeColors
