#pragma once
#include <QString>

// Start of a program at log-on through an XDG autostart entry: a desktop file named after the
// program in $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
namespace Autostart {

// Folder of the autostart entries.
QString folder();
// Full path of the entry of appName.
QString entryPath(const QString &appName);
// Writes (on) or removes (off) the entry that starts executablePath; false when that fails.
bool setEnabled(const QString &appName, const QString &executablePath, bool on);
// True when the entry exists.
bool isEnabled(const QString &appName);
// The Exec value for one program path, quoted as desktop entries require.
QString execValue(const QString &executablePath);

}
