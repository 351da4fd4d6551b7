#include "dataservices/SafeUnzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace SafeUnzip {

namespace {
struct Entry {
    QString name;     // as stored
    QString relative; // checked path below the target; empty for the target itself
    bool folder = false;
    qint64 size = 0;
};

Result failed(Failure failure, const QString &detail)
{
    Result r;
    r.failure = failure;
    r.detail = detail;
    return r;
}

// The relative path, or false when the name leaves the folder or is absolute.
bool normalise(const QString &entryName, QString *relative)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return false; // a drive
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..") || part.contains(QChar(0)))
            return false;
        parts << part;
    }
    *relative = parts.join(QLatin1Char('/'));
    return true;
}

bool isLink(const QuaZipFileInfo64 &info)
{
    const quint32 mode = info.externalAttr >> 16;
    return info.isSymbolicLink() || (mode & 0170000) == 0120000;
}

bool looksLikeZip(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(2) == "PK";
}

// Opens and lists the archive; every entry checked.
Result listEntries(QuaZip &zip, const QString &zipPath, const Limits &limits, QList<Entry> *entries)
{
    const QFileInfo archive(zipPath);
    if (!archive.isFile())
        return failed(Failure::Open, QStringLiteral("no file %1").arg(zipPath));
    if (!zip.open(QuaZip::mdUnzip)) {
        return failed(looksLikeZip(zipPath) ? Failure::Damaged : Failure::Open,
                      QStringLiteral("cannot open %1 (%2)").arg(zipPath).arg(zip.getZipError()));
    }
    const int count = zip.getEntriesCount();
    if (count < 0)
        return failed(Failure::Damaged, QStringLiteral("no directory in %1").arg(zipPath));
    if (count > limits.maxEntries)
        return failed(Failure::TooLarge, QStringLiteral("%1 entries").arg(count));

    const qint64 archiveSize = archive.size();
    const qint64 allowed = qMin(limits.maxTotal, archiveSize * limits.ratio + limits.slack);
    qint64 total = 0;
    int seen = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return failed(Failure::Damaged, QStringLiteral("entry %1 unreadable").arg(seen));
        ++seen;
        Entry e;
        e.name = info.name;
        if (!normalise(info.name, &e.relative))
            return failed(Failure::UnsafeName, info.name);
        if (isLink(info))
            return failed(Failure::Link, info.name);
        if (info.flags & 1)
            return failed(Failure::Encrypted, info.name);
        e.folder = info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'));
        if (!e.folder && e.relative.isEmpty())
            return failed(Failure::UnsafeName, info.name);
        if (info.compressedSize > quint64(archiveSize))
            return failed(Failure::Damaged, QStringLiteral("%1 larger than the archive").arg(info.name));
        if (info.uncompressedSize > quint64(limits.maxTotal))
            return failed(Failure::TooLarge, info.name);
        e.size = qint64(info.uncompressedSize);
        total += e.size;
        if (total > allowed)
            return failed(Failure::TooLarge, QStringLiteral("%1 bytes declared in %2 bytes").arg(total).arg(archiveSize));
        entries->append(e);
    }
    if (zip.getZipError() != 0 || seen != count)
        return failed(Failure::Damaged, QStringLiteral("directory of %1 cut short").arg(zipPath));
    Result ok;
    ok.bytes = total;
    return ok;
}

// The folder where an entry's file goes, created, and proven to lie inside the target.
bool prepareFolder(const QString &folder, const QString &canonicalTarget)
{
    if (!QDir().mkpath(folder))
        return false;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical == canonicalTarget || canonical.startsWith(canonicalTarget + QLatin1Char('/'));
}
} // namespace

QString safeRelativePath(const QString &entryName)
{
    QString relative;
    return normalise(entryName, &relative) ? relative : QString();
}

Result check(const QString &zipPath, const Limits &limits)
{
    QuaZip zip(zipPath);
    QList<Entry> entries;
    Result r = listEntries(zip, zipPath, limits, &entries);
    for (const Entry &e : qAsConst(entries)) {
        if (!e.folder)
            r.written << e.relative;
    }
    if (zip.isOpen())
        zip.close();
    r.bytes = r.ok() ? r.bytes : 0;
    return r;
}

Result extract(const QString &zipPath, const QString &targetFolder, const std::atomic<bool> *stop,
               const Progress &progress, const Limits &limits)
{
    QuaZip zip(zipPath);
    QList<Entry> entries;
    const Result listed = listEntries(zip, zipPath, limits, &entries);
    if (!listed.ok())
        return listed;
    const qint64 total = listed.bytes;

    if (!QDir().mkpath(targetFolder))
        return failed(Failure::Write, QStringLiteral("cannot create %1").arg(targetFolder));
    const QString canonicalTarget = QFileInfo(targetFolder).canonicalFilePath();
    const QDir target(canonicalTarget);

    Result result;
    QByteArray buffer;
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        if (stop && stop->load())
            return failed(Failure::Stopped, QString());
        if (index >= entries.size())
            return failed(Failure::Damaged, QStringLiteral("entries changed while reading"));
        const Entry &e = entries.at(index);
        const QString path = target.filePath(e.relative);
        if (e.folder) {
            if (!prepareFolder(path, canonicalTarget))
                return failed(Failure::Write, QStringLiteral("cannot create %1").arg(path));
            continue;
        }
        if (!prepareFolder(QFileInfo(path).path(), canonicalTarget))
            return failed(Failure::Write, QStringLiteral("cannot create the folder of %1").arg(path));
        const QFileInfo existing(path);
        if (existing.isSymLink() || existing.exists()) {
            if (existing.isDir() && !existing.isSymLink())
                return failed(Failure::Write, QStringLiteral("%1 is a folder").arg(path));
            if (!QFile::remove(path))
                return failed(Failure::Write, QStringLiteral("cannot replace %1").arg(path));
        }

        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly))
            return failed(Failure::Damaged, QStringLiteral("cannot read %1 (%2)").arg(e.name).arg(in.getZipError()));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            in.close();
            return failed(Failure::Write, QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
        }
        qint64 written = 0;
        for (;;) {
            if (stop && stop->load()) {
                in.close();
                return failed(Failure::Stopped, QString());
            }
            buffer = in.read(256 * 1024);
            if (buffer.isEmpty())
                break;
            if (out.write(buffer) != buffer.size()) {
                in.close();
                return failed(Failure::Write, QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
            }
            written += buffer.size();
            result.bytes += buffer.size();
            if (progress)
                progress(result.bytes, total);
        }
        const bool readError = in.getZipError() != 0;
        in.close(); // checks the entry's CRC
        if (readError || in.getZipError() != 0 || written != e.size)
            return failed(Failure::Damaged, QStringLiteral("%1 damaged (%2)").arg(e.name).arg(in.getZipError()));
        if (!out.flush())
            return failed(Failure::Write, QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
        out.close();
        result.written << e.relative;
    }
    if (zip.getZipError() != 0)
        return failed(Failure::Damaged, QStringLiteral("directory of %1 unreadable").arg(zipPath));
    return result;
}

QString describe(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return QString();
    case Failure::Open:
        return QStringLiteral("下载的文件不是有效的数据包");
    case Failure::Damaged:
        return QStringLiteral("数据包已损坏或不完整");
    case Failure::UnsafeName:
    case Failure::Link:
    case Failure::Encrypted:
        return QStringLiteral("数据包含有不安全的内容");
    case Failure::TooLarge:
        return QStringLiteral("数据包大小异常");
    case Failure::Write:
        return QStringLiteral("无法写入数据文件，请检查磁盘空间和权限");
    case Failure::Stopped:
        return QStringLiteral("操作已取消");
    }
    return QString();
}

} // namespace SafeUnzip
