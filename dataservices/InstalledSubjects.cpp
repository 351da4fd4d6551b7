/*
 * Finds the subject banks under a data folder and reads their settings. bankFolders lists the data
 * folder and its direct subfolders that are not symbolic links and hold an installed package.
 * byCode maps each readable "sysKeMu" code to one of those folders. subjectOf fills a subject's
 * empty goods, ISN and code, in turn, from the backup file's settings, the installed package URL
 * and the folder's name.
 */
#include "dataservices/InstalledSubjects.h"

#include <QDir>
#include <QFileInfo>

#include "core/BankFiles.h"
#include "dataservices/SubjectPackage.h"

namespace InstalledSubjects {

QStringList bankFolders(const QString &dataFolder)
{
    QStringList folders;
    if (SubjectPackage::isInstalled(dataFolder))
        folders << dataFolder;
    // The children are sorted by name, and that order decides which folder byCode keeps for a
    // shared code.
    const QStringList children = QDir(dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &child : children) {
        const QString folder = dataFolder + QLatin1Char('/') + child;
        if (!QFileInfo(folder).isSymLink() && SubjectPackage::isInstalled(folder))
            folders << folder;
    }
    return folders;
}

QMap<QString, QString> byCode(const QString &dataFolder, const QString &key, const QString &preferredFolder)
{
    QMap<QString, QString> found;
    for (const QString &folder : bankFolders(dataFolder)) {
        const BankResult<QString> stored = BankFiles::bankSettingOf(folder + QLatin1Char('/') + SubjectPackage::BankFile,
                                                                    key, QStringLiteral("sysKeMu"));
        // A folder whose setting cannot be read, or reads blank, adds no entry.
        if (!stored)
            continue;
        const QString code = stored->trimmed();
        if (code.isEmpty())
            continue;
        // The first folder wins a code unless a later one is the preferred folder. For example,
        // "data" and "data/installnew_x" both hold code x, and "data/installnew_x" is preferred:
        // the map ends with x → "data/installnew_x".
        if (!found.contains(code) || sameFolder(folder, preferredFolder))
            found.insert(code, folder);
    }
    return found;
}

QString codeOfPackage(const QString &packageName)
{
    static const QString prefix = QStringLiteral("installnew_");
    if (!packageName.startsWith(prefix))
        return QString();
    return packageName.mid(prefix.size());
}

bool sameFolder(const QString &a, const QString &b)
{
    // An empty text never matches, not even another empty one, so an empty preferred folder
    // prefers none.
    if (a.isEmpty() || b.isEmpty())
        return false;
    return QDir::cleanPath(QDir(a).absolutePath()) == QDir::cleanPath(QDir(b).absolutePath());
}

Subject subjectOf(const QString &folder, const QString &key, const Subject &known, const QString &installedPackageUrl)
{
    Subject subject = known;
    // Only empty parts are filled, so a source tried earlier always wins over a later one.
    const auto fill = [](QString &part, const QString &value) {
        if (part.isEmpty())
            part = value.trimmed();
    };
    const QString backup = folder + QStringLiteral("/BKDarezedAD.db");
    if (QFileInfo(backup).isFile()) {
        const struct {
            const char *setting;
            QString *part;
        } settings[] = {{"sysTypeGoods", &subject.goods}, {"sysTypeISN", &subject.isn}, {"sysKeMu", &subject.code}};
        for (const auto &setting : settings) {
            if (!setting.part->isEmpty())
                continue;
            const BankResult<QString> stored = BankFiles::bankSettingOf(backup, key, QLatin1String(setting.setting));
            if (stored)
                fill(*setting.part, *stored);
        }
    }
    // The package URL is used only for the data folder itself.
    if (!installedPackageUrl.trimmed().isEmpty() && sameFolder(folder, SubjectPackage::DataFolder))
        fill(subject.code, codeOfPackage(SubjectPackage::packageName(SubjectPackage::packageUrl(installedPackageUrl.trimmed()))));
    fill(subject.code, codeOfPackage(QFileInfo(QDir::cleanPath(folder)).fileName()));
    return subject;
}

} // namespace InstalledSubjects
