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

// What is known of a subject: its goods and ISN (sysConfig "sysTypeGoods" and "sysTypeISN",
// which the repair's package information asks for) and its code ("sysKeMu": its package is
// "installnew_<code>.zip").
struct Subject {
    QString goods;
    QString isn;
    QString code;
    // Enough to ask for its package: the code, or the goods.
    bool isKnown() const { return !code.isEmpty() || !goods.isEmpty(); }
};

// The subject of the bank in folder where the bank cannot say it itself (it does not open, or
// its sysConfig cannot be read), each part from the first place that knows it:
//   1. known: what the program read from the bank when it started;
//   2. the backup beside the bank ("BKDarezedAD.db"), its sysConfig;
//   3. Config.ini: the package of a direct install into "data" ("DownLoadUrl/Url",
//      installedPackageUrl), for "data" itself;
//   4. the folder's name, where the catalogue installed the subject ("installnew_<code>").
// Slow (the backup's key is derived): off the GUI thread.
Subject subjectOf(const QString &folder, const QString &key, const Subject &known, const QString &installedPackageUrl);

} // namespace InstalledSubjects
