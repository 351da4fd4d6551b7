/*
 * Wraps QSettings as ConfigIni, which records the keys changed and whether a write is pending,
 * writes through DurableIni on sync() and on destruction, and reports a failure once per object.
 * The failure goes to a process-wide handler, with the cause and lost keys left in thread-local
 * state for that handler to query. ConfigDefaults and WebServices turn stored texts into usable
 * values with fallbacks, and the PublicIniData singleton copies the main settings into fields when
 * readIni is called.
 */
#include "core/PublicIniData.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <QUrl>

#include "core/Logging.h"
#include "platform/DurableIni.h"

namespace {
std::function<void(const QString &)> &writeFailureHandler()
{
    // A single handler shared by every thread; an empty function means no one is told.
    static std::function<void(const QString &)> handler;
    return handler;
}

// Whether this thread's last failed write of a settings file met a full disk.
thread_local bool t_lastFailureFull = false;
// The keys whose changes it lost.
thread_local QStringList t_lastFailureKeys;
}

ConfigIni::ConfigIni(const QString &fileName)
    : QSettings(fileName, QSettings::IniFormat)
{
    setIniCodec("GB2312");
}

ConfigIni::~ConfigIni()
{
    // Pending changes are written when the object leaves scope, so a caller that never calls sync
    // still saves its changes.
    sync();
}

void ConfigIni::sync()
{
    const DurableIni::Outcome written = DurableIni::sync(*this, m_pending);
    // m_pending is cleared only on success, so a failed write stays pending and the destructor's
    // sync tries again.
    if (written.ok)
        m_pending = false;
    // Only the first failure of an object reaches the handler; its later failures pass silently.
    if (written.ok || m_failureReported)
        return;
    m_failureReported = true;
    // The thread-local cause and keys are set before the handler runs, so failureMessage,
    // failureCause and failedKeys answer for this write.
    t_lastFailureFull = written.diskFull;
    t_lastFailureKeys = m_changed;
    if (writeFailureHandler())
        writeFailureHandler()(fileName());
}

void ConfigIni::setValue(const QString &key, const QVariant &value)
{
    // Plain values only (what the file holds as one text): a list or anything else is written.
    const int type = value.userType();
    const bool plain = type == QMetaType::QString || type == QMetaType::Int || type == QMetaType::UInt
        || type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Bool || type == QMetaType::Double;
    // Example: the file holds "1" and setValue(key, 1) is called; both read as "1", so nothing is
    // marked pending. Lists and other non-plain types are always written.
    if (plain && contains(key)) {
        const QVariant stored = QSettings::value(key);
        if (stored.userType() == QMetaType::QString && stored.toString() == value.toString())
            return;
    }
    // m_changed keeps each key once, however often it changes.
    if (!m_changed.contains(key))
        m_changed << key;
    m_pending = true;
    QSettings::setValue(key, value);
}

void ConfigIni::remove(const QString &key)
{
    if (!m_changed.contains(key))
        m_changed << key;
    // Marked pending even when the key was absent.
    m_pending = true;
    QSettings::remove(key);
}

QStringList ConfigIni::failedKeys()
{
    return t_lastFailureKeys;
}

QString ConfigKeys::userSettingName(const QString &key)
{
    // Entries refer to the ConfigKeys strings themselves; a key missing from the table gives empty
    // text.
    static const struct {
        const QString &key;
        const char *name;
    } names[] = {
        {SkinColor, "皮肤"},
        {SkinImage, "皮肤"},
        {QuestionColor, "做题背景颜色"},
        {QuestionButton, "做题按钮样式"},
        {QuestionFont, "做题字号"},
        {QuestionCellCount, "每页题数"},
        {IsChecked, "做题设置"},
        {ViewReportFontColor, "报告的文字颜色"},
        {ViewReportBkColor, "报告的背景颜色"},
        {IsDataSynchronization, "自动同步"},
        {DBPath, "所选的科目"},
        {VideoVolume, "视频音量"},
    };
    for (const auto &entry : names) {
        // First match wins; the two skin keys share one name.
        if (entry.key == key)
            return QString::fromUtf8(entry.name);
    }
    return QString();
}

void ConfigIni::setWriteFailureHandler(std::function<void(const QString &)> handler)
{
    writeFailureHandler() = std::move(handler);
}

QString ConfigIni::failureMessage(const QString &fileName)
{
    return DurableIni::failureMessage(fileName, t_lastFailureFull);
}

FileFailure ConfigIni::failureCause(const QString &fileName)
{
    const QFileInfo file(fileName);
    // A full disk names the folder; any other failure names the file, and an unrecognised
    // file-system cause becomes Unknown.
    if (t_lastFailureFull)
        return {FailureCause::DiskFull, file.absolutePath()};
    const FileFailure found = FailureCauses::ofWrite(file.absoluteFilePath());
    return found.isKnown() ? found : FileFailure{FailureCause::Unknown, file.absoluteFilePath()};
}

QString ConfigDefaults::forKey(const QString &key)
{
    // Keys outside this chain, such as SkinColor or the report colours, give empty text.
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
    if (key == ConfigKeys::ApiHost)
        return ApiHost;
    if (key == ConfigKeys::DownloadHost)
        return DownloadHost;
    if (key == ConfigKeys::SyncHost)
        return SyncHost;
    if (key == ConfigKeys::WebSiteHost)
        return WebSiteHost;
    if (key == ConfigKeys::SkillPracticeHost)
        return SkillPracticeHost;
    if (key == ConfigKeys::PartnerSiteHost)
        return PartnerSiteHost;
    if (key == ConfigKeys::PartnerMemberHost)
        return PartnerMemberHost;
    if (key == ConfigKeys::RequestTimeoutMs)
        return RequestTimeoutMs;
    if (key == ConfigKeys::SignKey)
        return SignKey;
    return QString();
}

QString ConfigDefaults::orDefault(const QString &key, const QString &value)
{
    // Only a truly empty value falls back; a value of spaces is returned as it is.
    return value.isEmpty() ? forKey(key) : value;
}

QString WebServices::settingKey(Host host)
{
    switch (host) {
    case Host::Api:
        return ConfigKeys::ApiHost;
    case Host::Download:
        return ConfigKeys::DownloadHost;
    case Host::Sync:
        return ConfigKeys::SyncHost;
    case Host::WebSite:
        return ConfigKeys::WebSiteHost;
    case Host::SkillPractice:
        return ConfigKeys::SkillPracticeHost;
    case Host::PartnerSite:
        return ConfigKeys::PartnerSiteHost;
    case Host::PartnerMember:
        return ConfigKeys::PartnerMemberHost;
    }
    // Reached only for a Host value outside the enum.
    return QString();
}

QString WebServices::defaultValue(Host host)
{
    return ConfigDefaults::forKey(settingKey(host));
}

QString WebServices::normalisedHost(const QString &value)
{
    QString text = value.trimmed();
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QString();
    return url.toString(QUrl::FullyEncoded);
}

QString WebServices::host(Host host)
{
    const QString key = settingKey(host);
    const QString stored = ConfigIni().value(key).toString();
    // A blank value falls back silently; a non-blank but unusable one is logged before the
    // fallback.
    if (!stored.trimmed().isEmpty()) {
        const QString usable = normalisedHost(stored);
        if (!usable.isEmpty())
            return usable;
        qCWarning(lcCore) << "Config.ini" << key << "is not an http or https host, the default is used:" << stored;
    }
    return defaultValue(host);
}

QString WebServices::address(Host host, const QString &pathAndQuery)
{
    // Plain concatenation: the host never ends in "/", so pathAndQuery should start with one.
    return WebServices::host(host) + pathAndQuery;
}

QString WebServices::signKey()
{
    // Unlike host(), the stored value is not trimmed or checked.
    return ConfigDefaults::orDefault(ConfigKeys::SignKey, ConfigIni().value(ConfigKeys::SignKey).toString());
}

int WebServices::requestTimeoutMs()
{
    bool ok = false;
    const int stored = ConfigIni().value(ConfigKeys::RequestTimeoutMs).toString().trimmed().toInt(&ok);
    // Example: " 2500 " gives 2500; "50", "700000" or "abc" give the default of 30000.
    if (ok && stored >= 100 && stored <= 600000)
        return stored;
    return ConfigDefaults::RequestTimeoutMs.toInt();
}

PublicIniData *PublicIniData::getPublicIniData()
{
    static std::mutex creation;
    static PublicIniData *instance = nullptr;
    std::lock_guard<std::mutex> lock(creation);
    if (!instance)
        instance = new PublicIniData;
    return instance;
}

PublicIniData::PublicIniData()
    : QObject(nullptr)
{
    // These two links are fixed here and readIni does not change them.
    shortLinkUrl = QStringLiteral("https://m.example.com/app");
    partnerCourseUrl = QStringLiteral("https://edu.example.com/course/index.html");
}

void PublicIniData::readIni(const QString &fileName)
{
    // A ConfigIni with the given file, so GB2312 texts decode as elsewhere; nothing is set, so its
    // closing sync has nothing pending.
    ConfigIni ini(fileName);
    const auto text = [&ini](const QString &key) { return ini.value(key).toString(); };
    // Each call overwrites these fields, and an absent key leaves its field empty.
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
