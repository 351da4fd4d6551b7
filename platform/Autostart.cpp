#include "platform/Autostart.h"

#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace Autostart {

QString folder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

QString entryPath(const QString &appName)
{
    QString name = appName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return folder() + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

QString execValue(const QString &executablePath)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; then the value, a string of the desktop
    // file, doubles every backslash, and '%' (a field code) is doubled.
    QString quoted;
    for (const QChar c : QFileInfo(executablePath).absoluteFilePath()) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool setEnabled(const QString &appName, const QString &executablePath, bool on, int *errorNumber)
{
    const auto fail = [&](int reason) {
        if (errorNumber)
            *errorNumber = reason;
        return false;
    };
    const QString path = entryPath(appName);
    if (!on) {
        // The removal lives in the folder's entries: the choice to start no more survives a
        // power cut only once the folder is synced.
        if (QFile::exists(path)) {
            if (::unlink(QFile::encodeName(path).constData()) != 0)
                return fail(errno);
            if (!DurableFile::syncFolder(folder()))
                return fail(DurableFile::lastErrorNumber());
        }
        return true;
    }

    if (!QDir().mkpath(folder()))
        return fail(DurableFile::writeAccessError(QFileInfo(folder()).absolutePath()));
    QString name = appName;
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(name, execValue(executablePath));
    // Written beside the entry (a name the desktop does not read), synced, renamed over it and
    // the folder synced: the entry is the old one or the new one, never cut short, and it
    // survives a power cut once this returns. Only this program writes its entry.
    DurableFile::ScratchFile scratch(path, QStringLiteral(".saving"));
    if (scratch.open(0) != DurableFile::ScratchFile::Done)
        return fail(DurableFile::lastErrorNumber());
    if (!DurableFile::write(scratch.file(), text.toUtf8()) || !scratch.commit())
        return fail(DurableFile::lastErrorNumber());
    return true;
}

bool isEnabled(const QString &appName)
{
    return QFile::exists(entryPath(appName));
}

}
