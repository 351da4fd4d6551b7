#include "core/PublicIniData.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <QUrl>

#include <sys/stat.h>

#include "core/DurableFile.h"
#include "core/Logging.h"

namespace {
std::function<void(const QString &)> &writeFailureHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

// Which file is at path: a write through QSettings puts a new file there.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 changedNs = 0;
    bool operator==(const FileIdentity &o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && changedNs == o.changedNs;
    }
};

FileIdentity identityOf(const QString &path)
{
    FileIdentity id;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    return id;
}

// Whether this thread's last failed write of a settings file met a full disk.
thread_local bool t_lastFailureFull = false;

void reportWriteFailure(const QString &fileName, bool diskFull)
{
    qCWarning(lcCore, "Config.ini: cannot write %s%s", qPrintable(fileName), diskFull ? " (disk full)" : "");
    t_lastFailureFull = diskFull;
    if (writeFailureHandler())
        writeFailureHandler()(fileName);
}

// Qt's writer keeps the reason of a failed write to itself: the disk counts as full when it
// has no room for the file as it is (the new one is about as large) and a block more.
bool noRoomForSettings(const QString &path)
{
    return DurableFile::hasNoRoomFor(path, QFileInfo(path).size() + 4096);
}

QByteArray contentOf(const QString &path, bool *exists)
{
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

// Whether text is a whole file of Qt's INI writer for keys: it writes one line per key (line
// breaks inside values are escaped), each section under a "[section]" line (a key never starts
// with "[", which it escapes) and ends every line with a line break. A file cut short lacks its
// last line break or its last keys.
bool isWholeIni(const QByteArray &text, int keys)
{
    if (text.isEmpty())
        return keys == 0;
    if (!text.endsWith('\n'))
        return false;
    int lines = 0;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('['))
            ++lines;
    }
    return lines == keys;
}

// Puts back what the file held before a write that Qt's writer cut short: through a synced
// scratch file and a rename, or by removing the cut file when there was none.
bool putBack(const QString &path, bool existed, const QByteArray &content)
{
    if (!existed)
        return QFile::remove(path);
    DurableFile::ScratchFile scratch(path, QStringLiteral(".part"));
    return scratch.open(0) == DurableFile::ScratchFile::Done && DurableFile::write(scratch.file(), content)
        && scratch.commit();
}
}

ConfigIni::ConfigIni(const QString &fileName)
    : QSettings(fileName, QSettings::IniFormat)
{
    setIniCodec("GB2312");
}

ConfigIni::~ConfigIni()
{
    sync();
}

void ConfigIni::sync()
{
    const QString path = fileName();
    const FileIdentity before = identityOf(path);
    bool existed = false;
    const QByteArray content = contentOf(path, &existed);
    QSettings::sync();
    if (status() == QSettings::AccessError) {
        if (!m_failureReported)
            reportWriteFailure(path, noRoomForSettings(path));
        m_failureReported = true;
        return;
    }
    if (identityOf(path) == before)
        return;
    // A disk that fills up during the writer's last flush leaves the new file cut short, and
    // the writer reports success all the same: the old content goes back, and a full disk is
    // told (a write cut short is what a full disk does).
    bool written = false;
    if (!isWholeIni(contentOf(path, &written), allKeys().size())) {
        qCWarning(lcCore, "Config.ini: the write of %s was cut short; the old content is put back%s", qPrintable(path),
                 putBack(path, existed, content) ? "" : " (failed)");
        if (!m_failureReported)
            reportWriteFailure(path, true);
        m_failureReported = true;
        return;
    }
    // The new file's content is synced before its rename; the rename itself lives in the
    // folder's entries, which only a sync of the folder makes durable.
    QString why;
    if (!DurableFile::syncFolder(QFileInfo(path).absolutePath(), &why)) {
        qCWarning(lcCore, "Config.ini: folder not synced: %s", qPrintable(why));
        if (!m_failureReported)
            reportWriteFailure(path, DurableFile::isDiskFull(DurableFile::lastErrorNumber()));
        m_failureReported = true;
    }
}

void ConfigIni::setWriteFailureHandler(std::function<void(const QString &)> handler)
{
    writeFailureHandler() = std::move(handler);
}

QString ConfigIni::failureMessage(const QString &fileName)
{
    if (t_lastFailureFull)
        return QStringLiteral("设置没有保存：%1。").arg(DurableFile::diskFullMessage(QFileInfo(fileName).absolutePath()));
    return QStringLiteral("设置没有保存：无法写入%1（文件只读或磁盘已满）。").arg(QFileInfo(fileName).fileName());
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
    return WebServices::host(host) + pathAndQuery;
}

QString WebServices::signKey()
{
    return ConfigDefaults::orDefault(ConfigKeys::SignKey, ConfigIni().value(ConfigKeys::SignKey).toString());
}

int WebServices::requestTimeoutMs()
{
    bool ok = false;
    const int stored = ConfigIni().value(ConfigKeys::RequestTimeoutMs).toString().trimmed().toInt(&ok);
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
