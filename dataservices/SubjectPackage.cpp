#include "dataservices/SubjectPackage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>

#include "core/BackgroundJob.h"
#include "platform/DurableFile.h"
#include "core/FileOps.h"
#include "core/BankFiles.h"
#include "dataservices/Logging.h"
#include "dataservices/SafeUnzip.h"

namespace SubjectPackage {

namespace {
bool isPlainSegment(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 128)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString canonical(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}
} // namespace

QString packageUrl(const QString &downlink)
{
    QString url = downlink;
    return url.replace(QStringLiteral("install_"), QStringLiteral("installnew_"));
}

QString packageName(const QString &packageUrl)
{
    QString name = QUrl(packageUrl, QUrl::TolerantMode).fileName(QUrl::FullyDecoded);
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return isPlainSegment(name) ? name : QString();
}

QString localFolder(const QString &name)
{
    return name.isEmpty() ? QString() : DataFolder + QLatin1Char('/') + name;
}

bool isInstalled(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // A bank is a whole number of database pages (512 bytes at the least); an empty or cut
    // file is what an interrupted copy leaves and never opens.
    const QFileInfo bank(folder + QLatin1Char('/') + BankFile);
    return bank.isFile() && bank.size() > 0 && bank.size() % 512 == 0;
}

int restoreReplaced(const QString &folder)
{
    const QDir dir(folder);
    const QString prefix = QStringLiteral(".replaced-");
    int restored = 0;
    const QStringList aside = dir.entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : aside) {
        const QString original = dir.filePath(name.mid(prefix.size()));
        const QFileInfo there(original);
        if (there.exists() || there.isSymLink())
            FileOps::removeAll(dir.filePath(name)); // the new one made it in: the old one is not needed
        else if (QDir().rename(dir.filePath(name), original))
            ++restored;
    }
    if (!aside.isEmpty())
        DurableFile::syncFolder(folder);
    return restored;
}

int removeSubjectFolder(const QString &folder, const QString &currentFolder)
{
    const QString clean = QDir::cleanPath(folder);
    const QStringList parts = clean.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts.first() != DataFolder || !isPlainSegment(parts.last())) {
        qCWarning(lcServices).noquote() << QStringLiteral("removeSubjectFolder: refused [%1]").arg(folder);
        return -1;
    }
    const QFileInfo info(clean);
    if (!info.exists() && !info.isSymLink())
        return 0;
    const QString path = canonical(clean);
    if (path == canonical(DataFolder) || (!currentFolder.isEmpty() && path == canonical(currentFolder))) {
        qCWarning(lcServices).noquote() << QStringLiteral("removeSubjectFolder: [%1] is in use").arg(folder);
        return -1;
    }
    QString error;
    if (FileOps::removeAll(clean, &error))
        return 0;
    qCWarning(lcServices).noquote() << QStringLiteral("removeSubjectFolder:") << error;
    return -1;
}

int emptyPackageFolder(const QString &folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::Readable | QDir::Writable,
        QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!QFile::remove(entry.absoluteFilePath()))
            return -1;
    }
    return 0;
}

} // namespace SubjectPackage

PackageInstaller::PackageInstaller(const QString &package, const QString &target, const QString &bankKey,
                                   QObject *parent)
    : QObject(parent)
    , m_package(package)
    , m_target(target)
    , m_key(bankKey)
    , m_job(new BackgroundJob(this))
{
}

PackageInstaller::~PackageInstaller()
{
    requestStop();
    m_job->wait(); // before the install's data goes
}

void PackageInstaller::start()
{
    if (isRunning())
        return;
    // The install's outcome travels in the job's result; the end is told on this thread.
    m_job->run(this, [this](JobControl &) { return run(); }, [this](const Outcome &outcome, const QString &) {
        emit sendInstalled(outcome.ok, outcome.message, outcome.detail);
    });
}

bool PackageInstaller::isRunning() const
{
    return m_job->isBusy();
}

PackageInstaller::Outcome PackageInstaller::run()
{
    Outcome outcome;
    outcome.ok = install(&outcome.message, &outcome.detail);
    if (!outcome.ok)
        qCWarning(lcServices).noquote() << QStringLiteral("PackageInstaller:") << outcome.detail;
    return outcome;
}

bool PackageInstaller::install(QString *message, QString *detail)
{
    using namespace SubjectPackage;
    emit sendProgress(10);
    const QString staging = DataFolder + QStringLiteral("/.installing-") + QFileInfo(m_target).fileName();
    FileOps::removeAll(staging);

    // What an install stopped between moving an old folder aside and moving the new one in
    // left behind goes back first.
    restoreReplaced(m_target);

    auto fail = [&](const QString &userText, const QString &why) {
        FileOps::removeAll(staging);
        QFile::remove(m_package);
        *message = userText;
        *detail = why;
        return false;
    };

    // A full disk is told for the subject's folder, not the staging folder beside it.
    const auto describe = [this](SafeUnzip::Result r) {
        r.folder = QFileInfo(m_target).absoluteFilePath();
        return SafeUnzip::describe(r);
    };
    // Both archives are unpacked first and made durable together, once, before anything moves.
    SafeUnzip::Result r = SafeUnzip::extract(m_package, staging, &m_stop, {}, {}, SafeUnzip::Sync::ByCaller);
    if (!r.ok())
        return fail(describe(r), r.detail);
    emit sendProgress(50);

    const QString images = staging + QStringLiteral("/images.zip");
    if (QFileInfo(images).isFile()) {
        r = SafeUnzip::extract(images, staging, &m_stop, {}, {}, SafeUnzip::Sync::ByCaller);
        if (!r.ok())
            return fail(describe(r), QStringLiteral("images.zip: ") + r.detail);
        QFile::remove(images);
    }
    emit sendProgress(80);

    const BankResult<> probed = BankFiles::probeBankFile(staging + QLatin1Char('/') + BankFile, m_key);
    if (!probed)
        return fail(QStringLiteral("数据包中没有可用的题库"), probed.error());
    QString why;
    if (m_stop)
        return fail(SafeUnzip::describe(SafeUnzip::Failure::Stopped), QString());
    // Every unpacked file and folder is durable under its staging name before the first rename.
    if (!SafeUnzip::syncTree(staging, &why)) {
        SafeUnzip::Result synced;
        synced.failure = DurableFile::isDiskFull(DurableFile::lastErrorNumber()) ? SafeUnzip::Failure::DiskFull
                                                                                 : SafeUnzip::Failure::Write;
        return fail(describe(synced), QStringLiteral("cannot sync %1: %2").arg(staging, why));
    }
    if (!moveIntoPlace(staging, &why)) {
        SafeUnzip::Result moved;
        moved.failure = DurableFile::isDiskFull(DurableFile::lastErrorNumber()) ? SafeUnzip::Failure::DiskFull
                                                                                : SafeUnzip::Failure::Write;
        return fail(describe(moved), why);
    }
    FileOps::removeAll(staging);
    QFile::remove(m_package);
    emit sendProgress(100);
    return true;
}

namespace {
// Syncs folder and every folder below it (links not followed): folders only, a few syncs. A
// folder moved here keeps its entries, made durable before the move; syncing it again under
// its new name does not rely on the file system tying those entries to the folder rather than
// to its old path.
bool syncFolders(const QString &folder, QString *why)
{
    const QFileInfoList below = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &sub : below) {
        if (!sub.isSymLink() && !syncFolders(sub.absoluteFilePath(), why))
            return false;
    }
    return DurableFile::syncFolder(folder, why);
}
} // namespace

bool PackageInstaller::moveIntoPlace(const QString &staging, QString *detail)
{
    const bool created = !QFileInfo::exists(m_target);
    if (!QDir().mkpath(m_target)) {
        *detail = QStringLiteral("cannot create %1").arg(m_target);
        return false;
    }
    QString why;
    if (created && !DurableFile::syncFolder(QFileInfo(QFileInfo(m_target).absoluteFilePath()).absolutePath(), &why)) {
        *detail = QStringLiteral("cannot sync the folder of %1: %2").arg(m_target, why);
        return false;
    }
    // The bank goes last, so the subject counts as installed only when everything is there.
    QStringList names = QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                QDir::Name);
    const bool withBank = names.removeAll(SubjectPackage::BankFile) > 0;
    const QDir target(m_target);
    for (const QString &name : qAsConst(names)) {
        const QString from = staging + QLatin1Char('/') + name;
        const QString to = target.filePath(name);
        const QFileInfo incoming(from);
        const QFileInfo existing(to);
        const bool present = existing.exists() || existing.isSymLink();
        const bool incomingFolder = incoming.isDir() && !incoming.isSymLink();
        const bool existingFolder = existing.isDir() && !existing.isSymLink();
        if (!present || (!incomingFolder && !existingFolder)) {
            // A file replaces a file in one rename: there is never a moment without one.
            if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
                *detail = QStringLiteral("cannot move %1 into place").arg(to);
                return false;
            }
            continue;
        }
        // A folder cannot be renamed over a folder that has files in it (nor a file and a
        // folder over each other): the old one moves aside first and comes back when the new one does not get in (here, or at the next
        // install of the subject after a kill in between).
        const QString aside = target.filePath(QStringLiteral(".replaced-") + name);
        FileOps::removeAll(aside);
        if (!QDir().rename(to, aside)) {
            *detail = QStringLiteral("cannot move %1 aside").arg(to);
            return false;
        }
        if (!QDir().rename(from, to)) {
            QDir().rename(aside, to);
            *detail = QStringLiteral("cannot move %1 into place").arg(to);
            return false;
        }
        FileOps::removeAll(aside);
    }
    for (const QString &name : qAsConst(names)) {
        const QFileInfo moved(target.filePath(name));
        if (moved.isDir() && !moved.isSymLink() && !syncFolders(moved.absoluteFilePath(), &why)) {
            *detail = QStringLiteral("cannot sync %1: %2").arg(moved.filePath(), why);
            return false;
        }
    }
    // Everything else is durable in place before the bank's rename makes the subject count.
    if (!DurableFile::syncFolder(m_target, &why)) {
        *detail = QStringLiteral("cannot sync %1: %2").arg(m_target, why);
        return false;
    }
    if (withBank && !DurableFile::replace(staging + QLatin1Char('/') + SubjectPackage::BankFile,
                                          target.filePath(SubjectPackage::BankFile), &why)) {
        *detail = QStringLiteral("cannot move %1 into place: %2").arg(target.filePath(SubjectPackage::BankFile), why);
        return false;
    }
    return true;
}
