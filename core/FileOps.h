#pragma once
// Copying and removing files and folders, for every place that does it (packages, repair,
// downloads). Links are never followed: a copy leaves them out and a removal removes the link
// itself, so nothing outside the folder being worked on is read or touched. Replacing a file the user cannot lose is
// DurableFile::replace, not this.

#include <QString>

#include <atomic>

namespace FileOps {

// Copies the content of fromFolder into toFolder, folders below included. toFolder is made
// when missing (its parent must exist). A file of the same name in the target is replaced when
// replaceExisting is set, else the copy fails there. Files only in the target stay. false at
// the first failure (a missing source included), with the reason in error; a file cut short
// by a full disk is removed and leaves ENOSPC in DurableFile::lastErrorNumber(). With stop
// raised (looked at before each file), false: the files copied so far stay.
bool copyFolder(const QString &fromFolder, const QString &toFolder, bool replaceExisting, QString *error = nullptr,
                const std::atomic<bool> *stop = nullptr);

// Removes a file, a link or a folder with everything in it, read-only entries included. true
// when it is gone (also when it was not there); false at the first entry that cannot go, with
// the reason in error.
bool removeAll(const QString &path, QString *error = nullptr);

} // namespace FileOps
