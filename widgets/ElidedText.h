#pragma once
// Texts shortened to the width a list row gives them.

#include <QString>

class QFont;

namespace ElidedText {
// The text, elided on the right to width when it does not fit.
QString elide(const QFont &font, const QString &text, int width);
} // namespace ElidedText
