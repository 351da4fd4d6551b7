/*
 * Makes zip archives entry by entry with QuaZip, choosing how names are encoded and whether each
 * entry is compressed or is a symbolic link. It also offers small file helpers for checking what
 * an unpacking left on disk.
 */
#include "ZipFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace ZipFixtures {

bool writeZip(const QString &path, const QList<Entry> &entries, Names names)
{
    QuaZip zip(path);
    if (names == Names::Utf8Flagged)
        zip.setUtf8Enabled(true);
    else if (names == Names::Utf8Unflagged)
        zip.setFileNameCodec("UTF-8");
    else if (names == Names::Gbk)
        zip.setFileNameCodec("GBK");
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Entry &e : entries) {
        QuaZipNewInfo info(e.name);
        // Unix type and permission bits go in the high 16 bits of the external attributes: a link,
        // a folder when the name ends with '/', or else a regular file.
        info.externalAttr = (e.link ? 0120777u : (e.name.endsWith('/') ? 040755u : 0100644u)) << 16;
        QuaZipFile out(&zip);
        // Links and stored entries use method 0, with no compression; all other entries deflate at
        // the default level.
        if (!out.open(QIODevice::WriteOnly, info, nullptr, 0, e.stored || e.link ? 0 : Z_DEFLATED,
                      e.stored || e.link ? 0 : Z_DEFAULT_COMPRESSION))
            return false;
        if (out.write(e.data) != e.data.size())
            return false;
        out.close();
        if (out.getZipError() != 0)
            return false;
    }
    zip.close();
    return zip.getZipError() == 0;
}

QByteArray zipBytes(const QList<Entry> &entries, Names names)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.zip"));
    // The temporary folder is removed on return, after its file was read; a failed write gives
    // empty bytes.
    return writeZip(path, entries, names) ? readFile(path) : QByteArray();
}

QByteArray noise(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    // Xorshift steps from the seed produce one low byte per step, so the same seed always gives
    // the same bytes.
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xff);
    }
    return data;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QStringList tree(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

} // namespace ZipFixtures
