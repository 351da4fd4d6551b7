#include "PublicData.h"

#include <QMutex>

PublicData *PublicData::getPublicData()
{
    static QBasicMutex creation;
    static PublicData *instance = nullptr;
    QMutexLocker lock(&creation);
    if (!instance)
        instance = new PublicData;
    return instance;
}

PublicData::PublicData()
    : QObject(nullptr)
{
    logoPath = logoDir + QStringLiteral("/logo.png");
    bigLogoPath = logoDir + QStringLiteral("/biglogo.png");
    proxyButtonPath = logoDir + QStringLiteral("/ProxyButton");
    skinTable.insert(QStringLiteral("blue"), new SkinColors(QStringLiteral("95,182,2,255"), QStringLiteral("239,245,233,255")));
    skinTable.insert(QStringLiteral("green"), new SkinColors(QStringLiteral("39,153,250,255"), QStringLiteral("239,246,252,255")));
    skinTable.insert(QStringLiteral("pink"), new SkinColors(QStringLiteral("255,127,167,255"), QStringLiteral("254,242,245,255")));
    skinTable.insert(QStringLiteral("back"), new SkinColors(QStringLiteral("53,53,53,255"), QStringLiteral("244,244,244,255")));
    skinTable.insert(QStringLiteral("skin_5"), new SkinColors(QStringLiteral("0, 159, 168,255"), QStringLiteral("236,245,246,255")));
    skinTable.insert(QStringLiteral("skin_6"), new SkinColors(QStringLiteral("251,65,65,255"), QStringLiteral("250,245,245,255")));
    skinTable.insert(QStringLiteral("skin_7"), new SkinColors(QStringLiteral("0, 126, 138,255"), QStringLiteral("0, 126, 138,30")));
    skinTable.insert(QStringLiteral("skin_8"), new SkinColors(QStringLiteral("0, 123, 168,255"), QStringLiteral("0, 123, 168,30")));
}

PublicData::~PublicData()
{
    qDeleteAll(skinTable);
}
