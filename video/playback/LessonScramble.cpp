#include "video/playback/LessonScramble.h"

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

int readings(const std::uint8_t *stored, int size, std::uint8_t k, std::uint8_t starts[MaxReadings][2])
{
    if (!stored || size <= 0)
        return 0;
    const int n = size > 1 ? 2 : 1;
    std::uint8_t restored[2] = {stored[0], n > 1 ? stored[1] : std::uint8_t(0)};
    const std::uint8_t kept[2] = {restored[0], restored[1]};
    // descramble() only looks at the first two bytes and whether they are zero.
    descramble(restored, n, k);
    const bool lowered[2] = {restored[0] != kept[0], restored[1] != kept[1]};
    int count = 0;
    // Bit 0: byte 0 kept as stored; bit 1: byte 1 kept as stored.
    for (int keep = 0; keep < MaxReadings; ++keep) {
        if (((keep & 1) && !lowered[0]) || ((keep & 2) && !lowered[1]))
            continue;
        starts[count][0] = (keep & 1) ? kept[0] : restored[0];
        starts[count][1] = (keep & 2) ? kept[1] : restored[1];
        ++count;
    }
    return count;
}

bool isAmbiguous(const std::uint8_t *original, int size, std::uint8_t k)
{
    if (!original || size <= 0)
        return false;
    const int n = size > 1 ? 2 : 1;
    std::uint8_t start[2] = {original[0], n > 1 ? original[1] : std::uint8_t(0)};
    scramble(start, n, k);
    descramble(start, n, k);
    return start[0] != original[0] || (n > 1 && start[1] != original[1]);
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
