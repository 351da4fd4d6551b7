#pragma once
// The settings of studydesk in Config.ini (program folder): the key paths of every setting,
// the defaults that stand for an empty value, and the holder of the main settings as read at
// start-up.

#include <QObject>
#include <QSettings>
#include <functional>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/FailureCause.h"

// Config.ini as every part of studydesk opens it: INI format, Chinese texts in GB2312. Reading
// and writing through the same codec keeps the shipped GB2312 texts intact when the program
// writes any key (a settings object without the codec would write them back as Latin-1 escapes).
//
// Changes are written when the object goes; a write that fails (a read-only file or folder, a
// full disk) is handed to the write-failure handler, which the program uses to tell the user.
class ConfigIni : public QSettings
{
public:
    explicit ConfigIni(const QString &fileName = QStringLiteral("Config.ini"));
    ~ConfigIni() override;

    // Writes pending changes (a new file renamed over the old) and, when the file was
    // replaced, syncs its folder so the rename survives a power cut.
    void sync();
    // Sets key to value; a value the file holds already is no change and writes nothing (a
    // file that cannot be written is not tried again for what it says already).
    void setValue(const QString &key, const QVariant &value);
    // Removes key (and the keys under it); written like a change.
    void remove(const QString &key);

    // Called with the file's name after a failed write (on the thread that wrote).
    static void setWriteFailureHandler(std::function<void(const QString &fileName)> handler);
    // What the user is told about this thread's last failed write of fileName: a full disk
    // with the folder ("设置没有保存：磁盘空间不足,无法写入<folder>。"), else that the file
    // could not be written. For the failure handler, on the thread that wrote.
    static QString failureMessage(const QString &fileName);
    // Why this thread's last failed write of fileName failed, as the user can act on it: a full
    // disk (the folder), else what the file system says of writing the file (read-only, its
    // folder read-only, another user's, a read-only disk). For the failure handler, on the
    // thread that wrote; widgets/FailureWords.h words it.
    static FileFailure failureCause(const QString &fileName);
    // The keys whose changes this thread's last failed write of a settings file lost. For the
    // failure handler, on the thread that wrote.
    static QStringList failedKeys();

private:
    bool m_failureReported = false;
    bool m_pending = false; // changes not yet written (set or removed since the last sync)
    QStringList m_changed; // the keys set to another value since the object was made
};

// Key paths ("Section/Key") of Config.ini.
namespace ConfigKeys {
inline const QString Contact1 = QStringLiteral("ContactUs/Contact1");
inline const QString HygienicQualification = QStringLiteral("ContactUs/Hygienicqualification");
inline const QString PhysicianQualification = QStringLiteral("ContactUs/Physicianqualification");
inline const QString LicensedPharmacist = QStringLiteral("ContactUs/Licensedpharmacist");
inline const QString ProxyButtonText1 = QStringLiteral("ProxyUI/ProxyButtonText1");
inline const QString ProxyButtonText2 = QStringLiteral("ProxyUI/ProxyButtonText2");
inline const QString ProxyButtonText3 = QStringLiteral("ProxyUI/ProxyButtonText3");
inline const QString ProxyKestraUrl = QStringLiteral("ProxyUI/ProxyKestraUrl");
inline const QString ProxyVelmoraLogo = QStringLiteral("ProxyUI/ProxyVelmoraLogo");
inline const QString SkinColor = QStringLiteral("QuestionCell/SkinColor");
inline const QString SkinImage = QStringLiteral("QuestionCell/SkinImage");
inline const QString QuestionColor = QStringLiteral("QuestionCell/questioncolor");
inline const QString QuestionButton = QStringLiteral("QuestionCell/questionbutton");
inline const QString QuestionFont = QStringLiteral("QuestionCell/questionfont");
inline const QString QuestionCellCount = QStringLiteral("QuestionCell/questionCellCount");
inline const QString IsChecked = QStringLiteral("QuestionCell/IsChecked");
inline const QString ViewReportFontColor = QStringLiteral("QuestionCell/ViewReportFontColor");
inline const QString ViewReportBkColor = QStringLiteral("QuestionCell/ViewReportBkColor");
inline const QString VersionProgram = QStringLiteral("Version/PROGRAM");
inline const QString VersionDatabase = QStringLiteral("Version/DATABASE");
inline const QString VersionImages = QStringLiteral("Version/IMAGES");
inline const QString AppModel = QStringLiteral("AppModel/model");
inline const QString IsChoose = QStringLiteral("AppModel/IsChoose");
inline const QString IsDataSynchronization = QStringLiteral("AppModel/IsDataSycnchronization");
inline const QString LogoType = QStringLiteral("Logo/Type");
inline const QString ProxyType = QStringLiteral("Logo/ProxyType");
inline const QString RemoveType = QStringLiteral("Remove/Type");
inline const QString DBPath = QStringLiteral("Data/DBPath");
inline const QString VideoVolume = QStringLiteral("Video/VideoVolumn");
inline const QString DownLoadUrl = QStringLiteral("DownLoadUrl/Url");
// The maker's web services: scheme and host (an optional port) of each, and the request-signing
// constant. Paths and queries are the callers'.
inline const QString ApiHost = QStringLiteral("WebServices/ApiHost");
inline const QString DownloadHost = QStringLiteral("WebServices/DownloadHost");
inline const QString SyncHost = QStringLiteral("WebServices/SyncHost");
inline const QString WebSiteHost = QStringLiteral("WebServices/WebSiteHost");
inline const QString SkillPracticeHost = QStringLiteral("WebServices/SkillPracticeHost");
inline const QString PartnerSiteHost = QStringLiteral("WebServices/PartnerSiteHost");
inline const QString PartnerMemberHost = QStringLiteral("WebServices/PartnerMemberHost");
inline const QString SignKey = QStringLiteral("WebServices/SignKey");
// Milliseconds a web request may go without receiving data before it fails.
inline const QString RequestTimeoutMs = QStringLiteral("WebServices/RequestTimeoutMs");
// The name of a setting the user chooses, as the user knows it ("皮肤"); an empty text for the
// keys the program keeps for itself (versions, the edition, service addresses, maintenance).
QString userSettingName(const QString &key);
} // namespace ConfigKeys

// What an empty (or absent) value means, for the keys whose readers fall back to a value.
namespace ConfigDefaults {
inline const QString QuestionColor = QStringLiteral("255,255,255,255");
inline const QString QuestionButton = QStringLiteral("bg2.png");
inline const QString QuestionFont = QStringLiteral("12");
inline const QString VideoVolume = QStringLiteral("50");
inline const QString DBPath = QStringLiteral("./data");
inline const QString ReportFontColor = QStringLiteral("0,0,0,255");      // the report window's reset
inline const QString ReportBkColor = QStringLiteral("255,255,255,255");  // the report window's reset
inline const QString ApiHost = QStringLiteral("https://api.example.com");
inline const QString DownloadHost = QStringLiteral("https://download.example.com");
inline const QString SyncHost = QStringLiteral("https://sync.example.com");
inline const QString WebSiteHost = QStringLiteral("https://www.example.com");
inline const QString SkillPracticeHost = QStringLiteral("https://www.example.com");
inline const QString PartnerSiteHost = QStringLiteral("https://edu.example.com");
inline const QString PartnerMemberHost = QStringLiteral("https://member.edu.example.com");
inline const QString SignKey = QStringLiteral("Sd7q2Kx9Lm4Vt8Rw"); // 16 characters, as the services expect
inline const QString RequestTimeoutMs = QStringLiteral("30000");
// The value a reader uses for key when the stored value is empty; the empty text when the key
// has no such default (empty then means "off", 0 or "not set", as the key list says).
QString forKey(const QString &key);
// value, or the default of key when value is empty.
QString orDefault(const QString &key, const QString &value);
} // namespace ConfigDefaults

// The maker's web services as this installation reaches them (Config.ini, section WebServices).
// Every request of the program builds its address here, so a setting moves all of them.
namespace WebServices {
enum class Host {
    Api,           // link lists, subject catalogue, repair information, feedback and error reports
    Download,      // subject and repair packages
    Sync,          // synchronisation of the answer records
    WebSite,       // the maker's web site (product pages, banner page, service links)
    SkillPractice, // the skill-practice web pages
    PartnerSite,   // the partner education site of edition 1 (its home page)
    PartnerMember, // the partner's member host (course selection)
};
QString settingKey(Host host);
QString defaultValue(Host host);
// "scheme://host" or "scheme://host:port" with the scheme http or https. The stored value is
// used when it is exactly that (a trailing "/" is dropped); an empty value, or one with another
// scheme, no host, a path, a query or user data, gives the default.
QString host(Host host);
// The host followed by a path (with its query), e.g. address(Host::Api, "/client/indexUrl.php?").
QString address(Host host, const QString &pathAndQuery);
// Checks one value as host() does; the normalised form, or an empty text when it is not usable.
QString normalisedHost(const QString &value);
// The request-signing constant: the stored value, or the built-in one when empty.
QString signKey();
// Milliseconds a request may go without data (setting RequestTimeoutMs): the stored value when it
// is a whole number from 100 to 600000, else 30000.
int requestTimeoutMs();
} // namespace WebServices

// Holder of the main settings: the key paths and their values as text, read once at start-up.
class PublicIniData : public QObject
{
    Q_OBJECT
public:
    static PublicIniData *getPublicIniData();

    // Reads the values of the keys marked below from the INI file. A missing file leaves
    // every value empty.
    void readIni(const QString &fileName);

    // Pairs of key path and value (values empty until readIni; "key only" values stay empty).
    QString contact1Key = ConfigKeys::Contact1;
    QString contact1;
    QString hygienicQualificationKey = ConfigKeys::HygienicQualification;
    QString hygienicQualification;
    QString physicianQualificationKey = ConfigKeys::PhysicianQualification;
    QString physicianQualification;
    QString licensedPharmacistKey = ConfigKeys::LicensedPharmacist;
    QString licensedPharmacist;
    QString proxyButtonText1Key = ConfigKeys::ProxyButtonText1;
    QString proxyButtonText1;
    QString proxyButtonText2Key = ConfigKeys::ProxyButtonText2;
    QString proxyButtonText2;
    QString proxyButtonText3Key = ConfigKeys::ProxyButtonText3;
    QString proxyButtonText3;
    QString skinColorKey = ConfigKeys::SkinColor;
    QString skinColor;
    QString questionColorKey = ConfigKeys::QuestionColor;
    QString questionColor;
    QString questionButtonKey = ConfigKeys::QuestionButton;
    QString questionButton;
    QString questionFontKey = ConfigKeys::QuestionFont;
    QString questionFont;
    QString questionCellCountKey = ConfigKeys::QuestionCellCount;
    QString questionCellCount;
    QString skinImageKey = ConfigKeys::SkinImage;
    QString skinImage;
    QString isCheckedKey = ConfigKeys::IsChecked; // key only
    QString isChecked;
    QString versionProgramKey = ConfigKeys::VersionProgram;
    QString versionProgram;
    QString versionDatabaseKey = ConfigKeys::VersionDatabase;
    QString versionDatabase;
    QString versionImagesKey = ConfigKeys::VersionImages;
    QString versionImages;
    QString appModelKey = ConfigKeys::AppModel;
    QString appModel;
    QString isChooseKey = ConfigKeys::IsChoose;
    QString isChoose;
    QString logoTypeKey = ConfigKeys::LogoType;
    QString logoType;
    QString proxyTypeKey = ConfigKeys::ProxyType; // key only
    QString proxyType;
    QString removeTypeKey = ConfigKeys::RemoveType;
    QString removeType;
    QString dbPathKey = ConfigKeys::DBPath;
    QString dbPath;
    QString videoVolumeKey = ConfigKeys::VideoVolume;
    QString videoVolume;
    QString proxyKestraUrlKey = ConfigKeys::ProxyKestraUrl;
    QString proxyKestraUrl;
    QString proxyVelmoraLogoKey = ConfigKeys::ProxyVelmoraLogo; // key only
    QString proxyVelmoraLogo;
    QString downLoadUrlKey = ConfigKeys::DownLoadUrl;
    QString downLoadUrl;

    // The two links without a key (the home screen's extra buttons of one edition).
    QString shortLinkUrl;
    QString partnerCourseUrl;

private:
    PublicIniData();
};
