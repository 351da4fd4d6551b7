#pragma once
#include <QString>

// Where the program's files live on this desktop.
namespace ProgramFiles {
// Folder of the running executable (Config.ini, data/ and the companion program sit beside it).
QString programDir();
// File name of a companion executable of ours in the program folder (no ".exe" here).
QString executablePath(const QString &baseName);
// A program's file name on this desktop: the name without a ".exe" ending.
QString programFileName(const QString &name);
// The updater of the installation and the new updater that a download leaves beside it
// (relative names in the program folder).
QString updaterFileName();
QString newUpdaterFileName();
}
