/*
 * Keeps one process-wide PublicData, created lazily under a mutex. Its fields hold shared state,
 * its config helpers open a fresh ConfigIni for each call, and two static helpers work on colour
 * and date texts.
 */
#include "core/PublicData.h"

#include <QDate>
#include <mutex>
#include <QStringList>

#include "core/PublicIniData.h"

namespace {
const QString kMalformedColor = QStringLiteral("0,0,0,255");
} // namespace

PublicData *PublicData::getPublicData()
{
    // The lock makes the first creation race-free; every later call returns the same pointer.
    static std::mutex creation;
    static PublicData *instance = nullptr;
    std::lock_guard<std::mutex> lock(creation);
    if (!instance)
        instance = new PublicData;
    return instance;
}

PublicData::PublicData()
    : QObject(nullptr)
{
}

PublicData::~PublicData() = default;

void PublicData::setConfigValue(const QString &key, const QString &value)
{
    // The explicit sync writes the key before returning; a failed write goes to ConfigIni's
    // failure handler.
    ConfigIni ini;
    ini.setValue(key, value);
    ini.sync();
}

QString PublicData::getConfigValue(const QString &key)
{
    ConfigIni ini;
    return ini.value(key).toString();
}

void PublicData::setDataSynchronization(bool on)
{
    // The field changes even when the write below fails.
    isDataSynchronization = on;
    setConfigValue(ConfigKeys::IsDataSynchronization, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString PublicData::lightenColor(const QString &color)
{
    if (color.isEmpty())
        return kMalformedColor;
    const QStringList parts = color.split(QLatin1Char(','));
    if (parts.size() < 4)
        return kMalformedColor;
    // Example: "100,250,30,200" gives "120,255,30,200"; blue and alpha pass unchanged, parts past
    // the fourth are ignored and a non-number part reads as 0.
    const int red = qMin(parts.at(0).trimmed().toInt() + 20, 255);
    const int green = qMin(parts.at(1).trimmed().toInt() + 20, 255);
    const int blue = parts.at(2).trimmed().toInt();
    const int alpha = parts.at(3).trimmed().toInt();
    return QStringLiteral("%1,%2,%3,%4").arg(red).arg(green).arg(blue).arg(alpha);
}

int PublicData::daysBetween(const QString &first, const QString &second)
{
    if (!first.contains(QLatin1Char('-')) || !second.contains(QLatin1Char('-')))
        return 0;
    const auto toDate = [](const QString &text) {
        const QStringList parts = text.split(QLatin1Char('-'));
        if (parts.size() < 3)
            return QDate();
        return QDate(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
    };
    const QDate a = toDate(first);
    const QDate b = toDate(second);
    if (!a.isValid() || !b.isValid())
        return 0;
    // b.daysTo(a) counts from the second date to the first: a first date ten days after the second
    // gives 10, ten days before gives -10.
    return static_cast<int>(b.daysTo(a));
}
