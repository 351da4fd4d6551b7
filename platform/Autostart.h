#pragma once
#include <QString>

// Start of a program at log-on through an XDG autostart entry: a desktop file named after the
// program in $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
namespace Autostart {

// Folder of the autostart entries.
QString folder();
// Full path of the entry of appName.
QString entryPath(const QString &appName);
// Writes (on) or removes (off) the entry that starts executablePath, and syncs its folder so
// that the choice survives a power cut; false when that fails, with the reason (errno, 0 when
// unknown) in *errorNumber.
bool setEnabled(const QString &appName, const QString &executablePath, bool on, int *errorNumber = nullptr);
// True when the entry exists.
bool isEnabled(const QString &appName);
// The Exec value for one program path, quoted as desktop entries require.
QString execValue(const QString &executablePath);

}
