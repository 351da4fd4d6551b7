#include "video/engine/LessonScramble.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace LessonScramble {

namespace {
// Number of bytes before the first zero, never looking past the payload.
int leadingLength(const std::uint8_t *data, int size)
{
    int n = 0;
    while (n < size && data[n] != 0)
        ++n;
    return n;
}

QString &configOverride()
{
    static QString path;
    return path;
}
} // namespace

void scramble(std::uint8_t *data, int size, std::uint8_t k)
{
    if (!data || size <= 0)
        return;
    const int count = leadingLength(data, size) > 1 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        if (data[i] < k)
            data[i] = static_cast<std::uint8_t>(data[i] + k);
    }
}

void descramble(std::uint8_t *data, int size, std::uint8_t k)
{
    if (!data || size <= 0)
        return;
    // A stored first byte equal to K comes from a zero first byte: the writer processed that
    // byte alone, so byte 1 is the original and must stay. Any other first byte: the writer's
    // choice is repeated on the stored bytes.
    const int count = data[0] == k ? 1 : (leadingLength(data, size) > 1 ? 2 : 1);
    for (int i = 0; i < count; ++i) {
        if (data[i] >= k)
            data[i] = static_cast<std::uint8_t>(data[i] - k);
    }
}

std::uint8_t readScrambleByte(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    const QString text = ini.value(QStringLiteral("Video/ScrambleByte")).toString().trimmed();
    if (text.isEmpty())
        return DefaultByte;
    bool ok = false;
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const uint value = hex ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (!ok || value > 255)
        return DefaultByte;
    return static_cast<std::uint8_t>(value);
}

std::uint8_t scrambleByteSetting()
{
    const QString overridden = configOverride();
    if (!overridden.isEmpty())
        return readScrambleByte(overridden);
    return readScrambleByte(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Config.ini")));
}

void setConfigPathOverride(const QString &iniPath)
{
    configOverride() = iniPath;
}

} // namespace LessonScramble
