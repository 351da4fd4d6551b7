#pragma once
// Text encodings the servers of our lessons expect.

#include <QByteArray>
#include <QString>

namespace TextEncoding {
// Appends the GB2312 percent-encoding of text to out (nothing when GB2312 cannot encode it).
void urlEncodeGb2312(const QString &text, QByteArray &out);
} // namespace TextEncoding
