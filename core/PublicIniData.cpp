#include "PublicIniData.h"

#include <QMutex>

ConfigIni::ConfigIni(const QString &fileName)
    : QSettings(fileName, QSettings::IniFormat)
{
    setIniCodec("GB2312");
}

QString ConfigDefaults::forKey(const QString &key)
{
    if (key == ConfigKeys::QuestionColor)
        return QuestionColor;
    if (key == ConfigKeys::QuestionButton)
        return QuestionButton;
    if (key == ConfigKeys::QuestionFont)
        return QuestionFont;
    if (key == ConfigKeys::VideoVolume)
        return VideoVolume;
    if (key == ConfigKeys::DBPath)
        return DBPath;
    return QString();
}

QString ConfigDefaults::orDefault(const QString &key, const QString &value)
{
    return value.isEmpty() ? forKey(key) : value;
}

PublicIniData *PublicIniData::getPublicIniData()
{
    static QBasicMutex creation;
    static PublicIniData *instance = nullptr;
    QMutexLocker lock(&creation);
    if (!instance)
        instance = new PublicIniData;
    return instance;
}

PublicIniData::PublicIniData()
    : QObject(nullptr)
{
    shortLinkUrl = QStringLiteral("https://m.example.com/app");
    partnerCourseUrl = QStringLiteral("https://edu.example.com/course/index.html");
}

void PublicIniData::readIni(const QString &fileName)
{
    ConfigIni ini(fileName);
    const auto text = [&ini](const QString &key) { return ini.value(key).toString(); };
    contact1 = text(contact1Key);
    hygienicQualification = text(hygienicQualificationKey);
    physicianQualification = text(physicianQualificationKey);
    licensedPharmacist = text(licensedPharmacistKey);
    proxyButtonText1 = text(proxyButtonText1Key);
    proxyButtonText2 = text(proxyButtonText2Key);
    proxyButtonText3 = text(proxyButtonText3Key);
    skinColor = text(skinColorKey);
    questionColor = text(questionColorKey);
    questionButton = text(questionButtonKey);
    questionFont = text(questionFontKey);
    questionCellCount = text(questionCellCountKey);
    skinImage = text(skinImageKey);
    versionProgram = text(versionProgramKey);
    versionDatabase = text(versionDatabaseKey);
    versionImages = text(versionImagesKey);
    appModel = text(appModelKey);
    isChoose = text(isChooseKey);
    logoType = text(logoTypeKey);
    removeType = text(removeTypeKey);
    dbPath = text(dbPathKey);
    videoVolume = text(videoVolumeKey);
    proxyKestraUrl = text(proxyKestraUrlKey);
    downLoadUrl = text(downLoadUrlKey);
}
