#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool setEnabled(const QString &appName, const QString &executablePath, bool on)
{
    const QString path = entryPath(appName);
    if (!on)
        return !QFile::exists(path) || QFile::remove(path);

    if (!QDir().mkpath(folder()))
        return false;
    QString name = appName;
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(name, execValue(executablePath));
    file.write(text.toUtf8());
    return file.commit();
}

bool isEnabled(const QString &appName)
{
    return QFile::exists(entryPath(appName));
}

}
