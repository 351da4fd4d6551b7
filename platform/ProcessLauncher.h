#pragma once
#include <QString>
#include <QStringList>

// Starts programs of ours as processes of their own. The program is always named by its
// absolute path (a relative name is refused, so nothing is ever looked up in PATH); the new
// process is detached: it outlives the starter, and its output is not piped back into a buffer
// that nobody reads.
//
// The programs go through one launcher, the desktop's by default; tests install their own to
// see what would have been started.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher();

    // True when the program was started.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory) = 0;

    // The launcher in use.
    static ProcessLauncher *instance();
    // Installs a launcher (not owned); nullptr puts the desktop's back.
    static void setInstance(ProcessLauncher *launcher);
};

// The desktop's launcher.
class DesktopProcessLauncher : public ProcessLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override;
};
