/*
 * Appends text to out as GB2312 URL encoding: bytes 1–127 are copied, other bytes become %XX in
 * uppercase hex; out stays unchanged when the codec is missing or cannot encode text.
 */
#include "core/TextEncoding.h"

#include <QTextCodec>

namespace TextEncoding {

void urlEncodeGb2312(const QString &text, QByteArray &out)
{
    QTextCodec *codec = QTextCodec::codecForName("GB2312");
    if (!codec || !codec->canEncode(text))
        return;
    const QByteArray bytes = codec->fromUnicode(text);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 1 && byte <= 127)
            out.append(c);
        else
            out.append(QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper().toLatin1());
    }
}

} // namespace TextEncoding
