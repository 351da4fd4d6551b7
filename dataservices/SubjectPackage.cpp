#include "dataservices/SubjectPackage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "core/SqliteClass.h"
#include "dataservices/DownLoadQThread.h"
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

// Removes a file, a link or a folder with everything in it (links are not followed).
void removeAny(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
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
    return !folder.isEmpty() && QFileInfo(folder + QLatin1Char('/') + BankFile).isFile();
}

int removeSubjectFolder(const QString &folder, const QString &currentFolder)
{
    const QString clean = QDir::cleanPath(folder);
    const QStringList parts = clean.split(QLatin1Char('/'));
    if (parts.size() != 2 || parts.first() != DataFolder || !isPlainSegment(parts.last())) {
        qDebug().noquote() << QStringLiteral("removeSubjectFolder: refused [%1]").arg(folder);
        return -1;
    }
    const QFileInfo info(clean);
    if (!info.exists() && !info.isSymLink())
        return 0;
    const QString path = canonical(clean);
    if (path == canonical(DataFolder) || (!currentFolder.isEmpty() && path == canonical(currentFolder))) {
        qDebug().noquote() << QStringLiteral("removeSubjectFolder: [%1] is in use").arg(folder);
        return -1;
    }
    DownLoadQThread files;
    return files.removeDirWithContent(clean);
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
    : QThread(parent)
    , m_package(package)
    , m_target(target)
    , m_key(bankKey)
{
}

PackageInstaller::~PackageInstaller()
{
    requestStop();
    wait();
}

void PackageInstaller::run()
{
    QString message;
    QString detail;
    const bool ok = install(&message, &detail);
    if (!ok)
        qDebug().noquote() << QStringLiteral("PackageInstaller:") << detail;
    emit sendInstalled(ok, message, detail);
}

bool PackageInstaller::install(QString *message, QString *detail)
{
    using namespace SubjectPackage;
    emit sendProgress(10);
    const QString staging = DataFolder + QStringLiteral("/.installing-") + QFileInfo(m_target).fileName();
    QDir(staging).removeRecursively();

    auto fail = [&](const QString &userText, const QString &why) {
        QDir(staging).removeRecursively();
        QFile::remove(m_package);
        *message = userText;
        *detail = why;
        return false;
    };

    SafeUnzip::Result r = SafeUnzip::extract(m_package, staging, &m_stop);
    if (!r.ok())
        return fail(SafeUnzip::describe(r.failure), r.detail);
    emit sendProgress(50);

    const QString images = staging + QStringLiteral("/images.zip");
    if (QFileInfo(images).isFile()) {
        r = SafeUnzip::extract(images, staging, &m_stop);
        if (!r.ok())
            return fail(SafeUnzip::describe(r.failure), QStringLiteral("images.zip: ") + r.detail);
        QFile::remove(images);
    }
    emit sendProgress(80);

    QString why;
    if (!SqliteClass::probeBankFile(staging + QLatin1Char('/') + BankFile, m_key, &why))
        return fail(QStringLiteral("数据包中没有可用的题库"), why);
    if (m_stop)
        return fail(SafeUnzip::describe(SafeUnzip::Failure::Stopped), QString());
    if (!moveIntoPlace(staging, &why))
        return fail(SafeUnzip::describe(SafeUnzip::Failure::Write), why);
    QDir(staging).removeRecursively();
    QFile::remove(m_package);
    emit sendProgress(100);
    return true;
}

bool PackageInstaller::moveIntoPlace(const QString &staging, QString *detail)
{
    if (!QDir().mkpath(m_target)) {
        *detail = QStringLiteral("cannot create %1").arg(m_target);
        return false;
    }
    // The bank goes last, so the subject counts as installed only when everything is there.
    QStringList names = QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                QDir::Name);
    if (names.removeAll(SubjectPackage::BankFile) > 0)
        names << SubjectPackage::BankFile;
    const QDir target(m_target);
    for (const QString &name : qAsConst(names)) {
        const QString to = target.filePath(name);
        const QString aside = target.filePath(QStringLiteral(".replaced-") + name);
        const QFileInfo existing(to);
        const bool present = existing.exists() || existing.isSymLink();
        if (present) {
            SubjectPackage::removeAny(aside);
            if (!QDir().rename(to, aside)) {
                *detail = QStringLiteral("cannot move %1 aside").arg(to);
                return false;
            }
        }
        if (!QDir().rename(staging + QLatin1Char('/') + name, to)) {
            if (present)
                QDir().rename(aside, to);
            *detail = QStringLiteral("cannot move %1 into place").arg(to);
            return false;
        }
        if (present)
            SubjectPackage::removeAny(aside);
    }
    return true;
}
