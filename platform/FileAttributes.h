#pragma once
#include <QString>

// The "read-only" state of a file as the programs see it on this desktop: a file is normal when
// it exists and its owner may read and write it.
namespace FileAttributes {
bool isNormal(const QString &path);
// Gives the owner read and write permission. False when the file is missing or the
// permissions cannot be changed.
bool setNormal(const QString &path);
}
