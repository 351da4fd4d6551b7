#include "dataservices/SafeUnzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTextCodec>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <cerrno>

#include "platform/CauseWords.h"
#include "platform/DurableFile.h"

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

// The current entry's name from its raw bytes; false when the entry cannot be read.
bool currentName(QuaZip &zip, QString *name)
{
    unz_file_info64 raw;
    if (unzGetCurrentFileInfo64(zip.getUnzFile(), &raw, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray bytes(int(raw.size_filename), Qt::Uninitialized);
    if (unzGetCurrentFileInfo64(zip.getUnzFile(), &raw, bytes.data(), uLong(bytes.size()), nullptr, 0, nullptr, 0)
        != UNZ_OK)
        return false;
    *name = decodeEntryName(bytes, raw.flag & UNZ_ENCODING_UTF8);
    return true;
}

// A failed write: a full disk or anything else.
Result writeFailed(bool diskFull, const QString &folder, const QString &detail)
{
    Result r = failed(diskFull ? Failure::DiskFull : Failure::Write, detail);
    r.folder = folder;
    return r;
}

// Two entries on one path, or a file where another entry needs a folder: the text of the
// clash, or an empty text.
QString findClash(const QList<Entry> &entries)
{
    QHash<QString, QString> files; // path -> stored name
    QSet<QString> folders;
    for (const Entry &e : entries) {
        if (e.folder) {
            folders.insert(e.relative);
        } else {
            const auto it = files.constFind(e.relative);
            if (it != files.constEnd())
                return QStringLiteral("%1 and %2 both land on %3").arg(it.value(), e.name, e.relative);
            files.insert(e.relative, e.name);
        }
        for (int slash = e.relative.indexOf(QLatin1Char('/')); slash > 0;
             slash = e.relative.indexOf(QLatin1Char('/'), slash + 1))
            folders.insert(e.relative.left(slash));
    }
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (folders.contains(it.key()))
            return QStringLiteral("%1 is both a file and a folder").arg(it.key());
    }
    return QString();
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
        if (!currentName(zip, &e.name))
            return failed(Failure::Damaged, QStringLiteral("entry %1 unreadable").arg(seen));
        info.name = e.name;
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
    const QString clash = findClash(*entries);
    if (!clash.isEmpty())
        return failed(Failure::NameClash, clash);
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

namespace {
// A reading that a codec gives without a complaint and without a replacement character (Qt's
// GB18030 decoder puts U+FFFD for a byte that starts no character without counting it invalid).
bool cleanReading(QTextCodec *codec, const QByteArray &bytes, QString *text)
{
    QTextCodec::ConverterState state;
    *text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0 && !text->contains(QChar::ReplacementCharacter);
}

// The bytes read with codec character by character, a byte that starts no character of it
// written as "%XX": a name that neither reading takes whole still lands, without U+FFFD.
QString escapedReading(QTextCodec *codec, const QByteArray &bytes)
{
    QString name;
    int at = 0;
    while (at < bytes.size()) {
        bool taken = false;
        for (int length = 1; length <= 4 && at + length <= bytes.size() && !taken; ++length) {
            QString character;
            if (cleanReading(codec, bytes.mid(at, length), &character) && !character.isEmpty()) {
                name += character;
                at += length;
                taken = true;
            }
        }
        if (!taken) {
            name += QStringLiteral("%%1").arg(uchar(bytes.at(at)), 2, 16, QLatin1Char('0')).toUpper();
            ++at;
        }
    }
    return name;
}
} // namespace

// Short GBK names are often valid UTF-8 too. Two characters of GB2312 make valid UTF-8 in two
// ways: two letters of U+0080..U+07FF ("图一" reads as the Greek and Cyrillic "ͼһ"), or one
// four-byte sequence outside the Basic Multilingual Plane ("颞部", f2a8b2bf, reads as U+A8CBF).
// Letters below the CJK blocks without a CJK character, and unassigned or private-use
// characters, are not what a name in a package holds: such a reading gives way to a clean GBK
// reading. Assigned characters beyond the BMP (emoji, the CJK extensions), which some zip tools
// write as UTF-8 without the flag, stay UTF-8. A GBK reading with a replacement character is not
// clean; no name lands with one.
QString decodeEntryName(const QByteArray &bytes, bool utf8Flag)
{
    QTextCodec *utf8Codec = QTextCodec::codecForName("UTF-8");
    QString utf8;
    const bool validUtf8 = cleanReading(utf8Codec, bytes, &utf8);
    if (utf8Flag)
        return validUtf8 ? utf8 : escapedReading(utf8Codec, bytes);
    QTextCodec *gbk = QTextCodec::codecForName("GB18030");
    if (!gbk)
        return validUtf8 ? utf8 : escapedReading(utf8Codec, bytes);
    QString other;
    const bool cleanGbk = cleanReading(gbk, bytes, &other);
    if (!validUtf8)
        return cleanGbk ? other : escapedReading(gbk, bytes);
    bool belowCjk = false;
    bool cjk = false;
    bool unlikely = false; // unassigned or private use
    for (const uint c : utf8.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_NotAssigned || category == QChar::Other_PrivateUse)
            unlikely = true;
        else if (c >= 0x80 && c < 0x2E80)
            belowCjk = true;
        else if (c >= 0x2E80)
            cjk = true; // the CJK blocks and everything assigned above them
    }
    if (!unlikely && (!belowCjk || cjk))
        return utf8;
    return cleanGbk ? other : utf8;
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

bool syncTree(const QString &folder, QString *why)
{
    return DurableFile::syncFileSystem(folder, why);
}

Result extract(const QString &zipPath, const QString &targetFolder, const std::atomic<bool> *stop,
               const Progress &progress, const Limits &limits, Sync sync)
{
    QuaZip zip(zipPath);
    QList<Entry> entries;
    const Result listed = listEntries(zip, zipPath, limits, &entries);
    if (!listed.ok())
        return listed;
    const qint64 total = listed.bytes;

    if (!QDir().mkpath(targetFolder))
        return writeFailed(DurableFile::isDiskFull(errno), targetFolder,
                           QStringLiteral("cannot create %1").arg(targetFolder));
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
                return writeFailed(DurableFile::isDiskFull(errno), targetFolder,
                                   QStringLiteral("cannot create %1").arg(path));
            continue;
        }
        if (!prepareFolder(QFileInfo(path).path(), canonicalTarget))
            return writeFailed(DurableFile::isDiskFull(errno), targetFolder,
                               QStringLiteral("cannot create the folder of %1").arg(path));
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
            return writeFailed(DurableFile::isDiskFull(errno), targetFolder,
                               QStringLiteral("cannot write %1: %2").arg(path, out.errorString())); // for the log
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
            QString why;
            if (!DurableFile::write(out, buffer, &why)) {
                in.close();
                return writeFailed(DurableFile::isDiskFull(DurableFile::lastErrorNumber()), targetFolder,
                                   QStringLiteral("cannot write %1: %2").arg(path, why));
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
        // Written out now (a full disk shows here); made durable with the rest at the end.
        if (!out.flush())
            return writeFailed(DurableFile::isDiskFull(out), targetFolder,
                               QStringLiteral("cannot write %1: %2").arg(path, out.errorString())); // for the log
        out.close();
        result.written << e.relative;
    }
    if (zip.getZipError() != 0)
        return failed(Failure::Damaged, QStringLiteral("directory of %1 unreadable").arg(zipPath));
    // One flush of the file system for every file and folder written (a sync per file costs a
    // journal commit each: many times the unpacking itself for a package of 5,000 pictures).
    QString why;
    if (sync == Sync::Tree && !syncTree(canonicalTarget, &why))
        return writeFailed(DurableFile::isDiskFull(DurableFile::lastErrorNumber()), targetFolder,
                           QStringLiteral("cannot sync %1: %2").arg(canonicalTarget, why));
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
    case Failure::DiskFull:
        return CauseWords::why(FailureCause::DiskFull, QStringLiteral("数据文件"), QString());
    case Failure::NameClash:
        return QStringLiteral("数据包中有重名的文件");
    case Failure::Stopped:
        return QStringLiteral("操作已取消");
    }
    return QString();
}

QString describe(const Result &result)
{
    if (result.failure == Failure::DiskFull && !result.folder.isEmpty())
        return DurableFile::diskFullMessage(result.folder);
    return describe(result.failure);
}

} // namespace SafeUnzip
