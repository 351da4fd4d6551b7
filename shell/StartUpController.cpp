#include "shell/StartUpController.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "core/Account.h"
#include "core/AnswerStore.h"
#include "core/InstalledEdition.h"
#include "core/ModuleSet.h"
#include "core/PublicData.h"
#include "core/PublicIniData.h"
#include "core/Records.h"
#include "core/SettingStore.h"
#include "core/SqliteClass.h"
#include "platform/FileAttributes.h"
#include "platform/MachineIdentity.h"
#include "platform/ProgramFiles.h"
#include "shell/Logging.h"

const char *const StartUpController::ProgramVersion = "14.044";
const char *const StartUpController::DatabaseVersion = "2.010";
const char *const StartUpController::ImagesVersion = "1.017";

namespace {
const QString kDataFolder = QStringLiteral("./data");
const QString kBankFile = QStringLiteral("/DarezedAD.db");
const QString kSubjectIni = QStringLiteral("subject.ini");

// A bank is there when the folder holds a DarezedAD.db with content; an empty file is what a
// failed first open leaves behind and counts as no bank.
bool bankPresent(const QString &folder)
{
    const QFileInfo info(folder + kBankFile);
    return info.isFile() && info.size() > 0;
}

// What keeps the bank of folder from being read although something is in its place: a folder
// on the way that may not be entered, a folder or a link that leads nowhere or in a circle where
// the file should be, a file this user may not read. Unknown where there is no such thing (no
// bank at all, or one that can be read).
FileFailure bankBlocked(const QString &folder)
{
    const FileFailure found = FailureCauses::ofRead(folder + kBankFile);
    return found.cause == FailureCause::Missing ? FileFailure{} : found;
}

// The cause of a failed open of the bank file at path.
FileFailure causeOfOpen(const SqliteClass::OpenResult &opened, const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    switch (opened.state) {
    case SqliteClass::OpenState::WrongKey:
        switch (opened.code & 0xff) {
        case 11: // SQLITE_CORRUPT: the key opened it, its pages are damaged
            return {FailureCause::Damaged, file};
        case 5:  // SQLITE_BUSY
        case 6:  // SQLITE_LOCKED
            return {FailureCause::Held, file};
        default:
            return {FailureCause::WrongKey, file};
        }
    case SqliteClass::OpenState::StuckInWal:
        return {FailureCause::Held, file};
    default: {
        const FileFailure read = FailureCauses::ofRead(path);
        return read.isKnown() ? read : FileFailure{FailureCause::Unknown, file};
    }
    }
}

// The folder whose bank prepareConfiguredBank began to open, until start() takes it.
QString g_preparedFolder;

void prepareBank(const QString &folder)
{
    // Its file is made writable first (the program's files must not be read-only).
    const QString bankFile = folder + kBankFile;
    if (!FileAttributes::isNormal(bankFile))
        FileAttributes::setNormal(bankFile);
    SqliteClass::getSqliteClass()->prepareOpen(folder, SqliteClass::bankKey());
}

// Writes a setting only when it changes: each write replaces Config.ini and syncs it to disk.
void writeStartSetting(const QString &key, const QString &value)
{
    ConfigIni ini;
    if (ini.value(key).toString() != value)
        ini.setValue(key, value);
}
} // namespace

StartUpController::StartUpController(QObject *parent)
    : QObject(parent)
{
}

StartUpController::~StartUpController() = default;

StartUpController::Result StartUpController::start()
{
    return begin() ? finish() : Result::Catalogue;
}

bool StartUpController::begin()
{
    PublicData *data = PublicData::getPublicData();
    // The version in memory (request header, about box) is the one read before the raise.
    const QString version = data->version;
    if (m_folder.isEmpty())
        m_folder = kDataFolder;

    // The configured folder first, then "./data" (which then becomes the configured one). A bank
    // that is there but cannot be read (a folder that may not be entered, a folder or a broken
    // link in its place, a file this user may not read) is told with its cause before the
    // catalogue: the user can put it right, and nothing is downloaded over it.
    const bool configured = !data->dbPath.isEmpty();
    if (!configured || !bankPresent(m_folder)) {
        FileFailure blocked = configured ? bankBlocked(m_folder) : FileFailure{};
        if (!blocked.isKnown()) {
            m_folder = kDataFolder;
            blocked = bankPresent(m_folder) ? FileFailure{} : bankBlocked(m_folder);
        }
        if (!blocked.isKnown() && bankPresent(m_folder)) {
            data->setConfigValue(ConfigKeys::DBPath, kDataFolder);
            data->dbPath = kDataFolder;
        } else {
            raiseStoredVersions();
            data->version = version;
            data->setConfigValue(ConfigKeys::AppModel, QStringLiteral("0"));
            if (blocked.isKnown()) {
                qCWarning(lcShell).noquote() << "the bank of" << m_folder << "cannot be read:" << FailureCauses::name(blocked.cause);
                emit bankFailed(OpenFailure{blocked, -1, FailureCauses::name(blocked.cause)});
            }
            emit catalogueWanted();
            return false;
        }
    }

    // The bank opens on a thread of its own while the window prepares: the key derivation of
    // its first read takes tens of ms. Nothing reads the bank before openBank takes the open
    // over. An open begun before the window was made (prepareConfiguredBank) is this one.
    if (g_preparedFolder != m_folder)
        prepareBank(m_folder);
    g_preparedFolder.clear();
    raiseStoredVersions();
    data->version = version;

    if (!m_updaterTimer) {
        m_updaterTimer = new QTimer(this);
        m_updaterTimer->setSingleShot(true);
        connect(m_updaterTimer, &QTimer::timeout, this, &StartUpController::takeOverUpdater);
        m_updaterTimer->start(kUpdaterDelayMs);
    }
    writeStartSetting(ConfigKeys::AppModel, QStringLiteral("0"));

    // What the window makes while the bank opens may show the edition's settings.
    readEditionSettings();
    emit bankOpening();
    return true;
}

StartUpController::Result StartUpController::finish()
{
    PublicData *data = PublicData::getPublicData();
    if (const std::optional<OpenFailure> failed = openBankFiles(m_folder)) {
        // The bank file stays as it is: the user's records may still be recovered from it.
        emit bankFailed(*failed);
        emit catalogueWanted();
        return Result::Catalogue;
    }

    bool modulesRead = false;
    BankError modulesFailure;
    emit modulesAbsent(absentModules(InstalledEdition::current().edition(), &modulesRead, &modulesFailure));
    if (!modulesRead)
        emit modulesNotRead(modulesFailure);
    emit bankOpened();
    if (data->isDataSynchronization && m_syncOffered && !data->subjectCode.isEmpty())
        emit synchronisationWanted();
    return Result::Window;
}

void StartUpController::prepareConfiguredBank()
{
    // A disc installation to be taken over names another folder: start() opens that one.
    if (QFile::exists(kSubjectIni) && ConfigIni(kSubjectIni).value(QStringLiteral("pname/IsSave")).toString().isEmpty())
        return;
    QString folder = ConfigIni().value(ConfigKeys::DBPath).toString();
    if (folder.isEmpty())
        folder = kDataFolder;
    // Without a bank there start() looks further (or shows the catalogue).
    if (!bankPresent(folder))
        return;
    prepareBank(folder);
    g_preparedFolder = folder;
}

void StartUpController::takeStoredSettings()
{
    PublicData *data = PublicData::getPublicData();
    ConfigIni ini;
    data->version = ini.value(ConfigKeys::VersionProgram).toString();
    data->dbPath = ini.value(ConfigKeys::DBPath).toString();
}

QString StartUpController::takeOverDiscInstallation()
{
    if (!QFile::exists(kSubjectIni)) {
        qCDebug(lcShell) << "您安装的是网络安装版";
        return QString();
    }
    qCDebug(lcShell) << "您安装的是光盘版";
    ConfigIni disc(kSubjectIni);
    if (!disc.value(QStringLiteral("pname/IsSave")).toString().isEmpty())
        return QString();
    disc.setValue(QStringLiteral("pname/IsSave"), QStringLiteral("1"));
    disc.sync();
    const QString folder = disc.value(QStringLiteral("pname/name")).toString();
    if (folder.isEmpty())
        return QString();
    qCDebug(lcShell) << "DBPath:" << folder;
    PublicData *data = PublicData::getPublicData();
    data->setConfigValue(ConfigKeys::DBPath, folder);
    data->dbPath = folder;
    return folder;
}

void StartUpController::raiseStoredVersions()
{
    ConfigIni ini;
    const struct {
        const QString &key;
        const char *builtIn;
    } versions[] = {
        {ConfigKeys::VersionProgram, ProgramVersion},
        {ConfigKeys::VersionDatabase, DatabaseVersion},
        {ConfigKeys::VersionImages, ImagesVersion},
    };
    for (const auto &version : versions) {
        const QString builtIn = QString::fromLatin1(version.builtIn);
        if (builtIn.toFloat() > ini.value(version.key).toString().toFloat())
            ini.setValue(version.key, builtIn);
    }
    ini.sync();
}

void StartUpController::makeWritable(const QString &filePath)
{
    const QString path = QDir::toNativeSeparators(filePath);
    qCDebug(lcShell) << "filePath:" << path;
    if (FileAttributes::isNormal(filePath))
        return;
    if (FileAttributes::setNormal(filePath))
        qCDebug(lcShell) << "修改文件属性成功.";
    else
        qCWarning(lcShell) << "修改文件属性失败.";
}

std::optional<StartUpController::OpenFailure> StartUpController::openBank(const QString &folder)
{
    readEditionSettings();
    return openBankFiles(folder);
}

void StartUpController::readEditionSettings()
{
    PublicData *data = PublicData::getPublicData();
    PublicIniData *keys = PublicIniData::getPublicIniData();
    {
        ConfigIni ini;
        InstalledEdition &edition = InstalledEdition::current();
        edition.setProxyButtonText(0, ini.value(keys->proxyButtonText1Key).toString());
        edition.setProxyButtonText(1, ini.value(keys->proxyButtonText2Key).toString());
        edition.setProxyButtonText(2, ini.value(keys->proxyButtonText3Key).toString());
        edition.setProxyLogo(ini.value(keys->proxyVelmoraLogoKey).toString());
        edition.setProxyType(ini.value(keys->proxyTypeKey).toString().toInt());
        const QString sync = ini.value(ConfigKeys::IsDataSynchronization).toString();
        if (sync.isEmpty())
            data->isDataSynchronization = true;
        else if (sync == QLatin1String("0"))
            data->isDataSynchronization = false;

        QString contact = ini.value(keys->contact1Key).toString();
        contact.replace(QLatin1Char('\t'), QLatin1Char('\n'));
        edition.setContactText(contact);
    }
}

std::optional<StartUpController::OpenFailure> StartUpController::openBankFiles(const QString &folder)
{
    PublicData *data = PublicData::getPublicData();
    makeWritable(folder + kBankFile);
    makeWritable(QStringLiteral("Config.ini"));

    SqliteClass *db = SqliteClass::getSqliteClass();
    const SqliteClass::OpenResult opened = db->openDatabase(folder, SqliteClass::bankKey(), SqliteClass::BankAt::Folder);
    if (!opened) {
        // Its cause, which the window words; the open's result code stays for what is offered.
        qCWarning(lcShell).noquote() << "the bank of" << folder << "did not open:" << opened.error;
        return OpenFailure{causeOfOpen(opened, folder + kBankFile), opened.code, opened.error};
    }
    // Without its question types a page shows a question without its type's name and score.
    const BankResult<> types = db->loadQuestionTypes();
    if (!types)
        qCWarning(lcShell).noquote() << "question types not read:" << types.error();

    // A key that the bank lacks, or that cannot be read (logged), leaves its field as it was.
    const struct {
        const char *key;
        QString *value;
        QString *memo;
    } settings[] = {{"sysTypeISN", &data->sysTypeISN, &data->subjectTitle},
                    {"sysTypeGoods", &data->sysTypeGoods, nullptr},
                    {"sysKeMu", &data->subjectCode, nullptr},
                    {"sysDataSynchronization", &data->sysDataSynchronization, nullptr}};
    for (const auto &setting : settings) {
        const BankResult<std::optional<SysConfigRow>> row = db->settings().sysConfig(QLatin1String(setting.key));
        if (!row) {
            qCWarning(lcShell) << "setting" << setting.key << "not read:" << row.error();
            continue;
        }
        if (!*row)
            continue;
        *setting.value = (*row)->value;
        if (setting.memo)
            *setting.memo = (*row)->memo;
    }

    Account::current().setMachineId(MachineIdentity::installationId(ProgramFiles::programDir()));

    const BankResult<QVector<UserRecord>> users = db->answers().loadUserData();
    if (!users)
        qCWarning(lcShell) << users.error();
    return std::nullopt;
}

Modules StartUpController::absentModules(Edition edition, bool *ok, BankError *failure)
{
    SqliteClass *db = SqliteClass::getSqliteClass();
    Modules absent;
    if (ok)
        *ok = false;
    const auto read = [db, failure](const QString &key, QString &value) {
        const BankResult<std::optional<SysConfigRow>> row = db->settings().sysConfig(key);
        if (!row) {
            qCWarning(lcShell) << row.error();
            if (failure)
                *failure = row.bankError();
            return false;
        }
        if (*row)
            value = (*row)->value;
        return true;
    };

    ModuleSet &set = ModuleSet::current();
    const Module order[] = {Module::Video, Module::SecretPapers, Module::QuestionBank, Module::PredictedPapers,
                            Module::CircledPapers, Module::TestSites};
    // A read that fails leaves the modules not decided yet unknown: none of them is offered, by
    // the home screen (the set) or by the title bar (the absent ones) alike.
    Modules decided;
    const auto notDecided = [&] {
        for (Module module : order) {
            if (decided.testFlag(module))
                continue;
            set.set(module, false);
            absent |= module;
        }
        return absent;
    };
    for (Module module : order) {
        const QString key = ModuleSet::storedKey(module);
        QString value;
        if (!read(key, value))
            return notDecided();
        if (module == Module::QuestionBank && value == QLatin1String("N")) {
            // The question bank is always offered: a bank that says otherwise is corrected.
            const BankResult<> corrected = db->settings().updateSysConfig(key, QStringLiteral("Y"));
            if (!corrected.ok()) {
                qCWarning(lcShell) << corrected.error();
                if (failure)
                    *failure = corrected.bankError();
                return notDecided();
            }
            if (!read(key, value))
                return notDecided();
        }
        bool present = value == QLatin1String("Y");
        if (module == Module::Video || module == Module::SecretPapers)
            present = present && edition == Edition::AllModules;
        set.set(module, present);
        decided |= module;

        if (module == Module::CircledPapers) {
            // Circled papers take the place of the predicted papers.
            if (present) {
                absent |= Module::PredictedPapers;
                set.set(Module::PredictedPapers, false);
            } else {
                absent |= Module::CircledPapers;
            }
        } else if (!present) {
            absent |= module;
        }
    }
    if (ok)
        *ok = true;
    return absent;
}

void StartUpController::takeOverUpdater()
{
    if (m_updaterTimer)
        m_updaterTimer->stop();
    const QString fresh = ProgramFiles::newUpdaterFileName();
    const QString current = ProgramFiles::updaterFileName();
    if (!QFileInfo::exists(fresh))
        return;
    // The new updater goes in place also when there is no old one to replace.
    bool ok = true;
    if (QFileInfo::exists(current) || QFileInfo(current).isSymLink())
        ok = QFile::remove(current);
    if (ok)
        ok = QFile::rename(fresh, current);
    if (ok)
        qCDebug(lcShell).noquote() << QStringLiteral("%1改名[%2]成功").arg(fresh, current);
    else
        qCWarning(lcShell).noquote() << QStringLiteral("[%1]失败").arg(current);
}
