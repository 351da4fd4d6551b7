/*
 * Shortens a text with a trailing ellipsis once its advance in the font reaches the width; shorter
 * texts come back unchanged.
 */
#include "widgets/ElidedText.h"

#include <QFont>
#include <QFontMetrics>

namespace ElidedText {

QString elide(const QFont &font, const QString &text, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) >= width)
        return metrics.elidedText(text, Qt::ElideRight, width);
    return text;
}

} // namespace ElidedText
