#pragma once
// The subjects installed under "data", found by the bank each folder holds: its subject code
// (sysConfig "sysKeMu"), whatever the folder is called. The catalogue installs a subject into
// "data/installnew_<code>", but a subject may lie elsewhere under "data" too (the demo subject,
// a direct install into "data" itself).

#include <QMap>
#include <QString>
#include <QStringList>

namespace InstalledSubjects {

// The folders that hold a bank file: dataFolder itself and each folder directly inside it, in
// name order (the install staging folders ".installing-…" are left out).
QStringList bankFolders(const QString &dataFolder);
// Subject code → folder for each bank under dataFolder that opens with key. Where two folders
// hold the same code, preferred is the one named preferredFolder (the subject in use), else the
// first in name order. Slow (every bank's key is derived): call it off the GUI thread.
QMap<QString, QString> byCode(const QString &dataFolder, const QString &key, const QString &preferredFolder);
// The subject code a catalogue package name stands for ("installnew_<code>"); empty otherwise.
QString codeOfPackage(const QString &packageName);
// True when the two folder texts name the same folder ("./data" and "data").
bool sameFolder(const QString &a, const QString &b);

} // namespace InstalledSubjects
