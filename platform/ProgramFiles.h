#pragma once
#include <QString>

// Where the program's files live on this desktop.
namespace ProgramFiles {
// Folder of the running executable (Config.ini, data/ and the companion program sit beside it).
QString programDir();
// File name of a companion executable of ours in the program folder (no ".exe" here).
QString executablePath(const QString &baseName);
}
