#pragma once
// Zip archives for the tests of unpacking and package installation, written entry by entry so
// that hostile names, links and damaged archives can be made on purpose.

#include <QByteArray>
#include <QList>
#include <QString>

namespace ZipFixtures {

struct Entry {
    QString name;
    QByteArray data;
    bool link = false;   // a symbolic link whose target is data
    bool stored = false; // no compression
};

// How entry names are stored: in the locale's encoding without a flag (QuaZip's default),
// as UTF-8 with the archive's UTF-8 flag, as UTF-8 without it, or as GBK without it (what
// Chinese Windows zip tools write).
enum class Names { Default, Utf8Flagged, Utf8Unflagged, Gbk };

// Writes the archive; false when QuaZip could not.
bool writeZip(const QString &path, const QList<Entry> &entries, Names names = Names::Default);
// The archive's bytes (written through a temporary file).
QByteArray zipBytes(const QList<Entry> &entries, Names names = Names::Default);
// Bytes of a given length that do not compress.
QByteArray noise(int size, quint32 seed = 1);
// A file's bytes ("<missing>" when it cannot be read).
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);
// Relative paths of every file, link and folder below folder, sorted (hidden ones included).
QStringList tree(const QString &folder);

} // namespace ZipFixtures
