/*
 * Parses skin colour texts into a QColor and picks a readable text colour for a given background.
 */
#include "widgets/PracticeColors.h"

#include <QStringList>

namespace PracticeColors {

QColor fromText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QColor();
    const QStringList parts = text.split(QLatin1Char(','));
    auto part = [&parts](int i, int fallback) {
        bool ok = false;
        const int value = parts.value(i).trimmed().toInt(&ok);
        // Parts that are not numbers fall back and numbers clamp to 0–255: " 300, x ,10" gives
        // 255, 0, 10 and alpha 255.
        return ok ? qBound(0, value, 255) : fallback;
    };
    return QColor(part(0, 0), part(1, 0), part(2, 0), part(3, 255));
}

QString textOn(const QString &background)
{
    const QColor c = fromText(background);
    // Relative luminance below one half: a dark background.
    const bool dark = c.isValid() && (0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF()) < 0.5;
    return dark ? QStringLiteral("color: rgba(235,235,235,255);") : QString();
}

} // namespace PracticeColors
