/*
 * Picks the launcher used to start programs: the installed one when set, else a desktop launcher
 * built on first call, which refuses an empty or relative program path and otherwise starts the
 * program detached through QProcess, with its standard input read from the null device.
 */
#include "platform/ProcessLauncher.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>

#include "platform/Logging.h"

namespace {
ProcessLauncher *g_installed = nullptr;
}

ProcessLauncher::~ProcessLauncher() = default;

ProcessLauncher *ProcessLauncher::instance()
{
    static DesktopProcessLauncher desktop;
    return g_installed ? g_installed : &desktop;
}

void ProcessLauncher::setInstance(ProcessLauncher *launcher)
{
    // Not owned: whoever installs a launcher must set nullptr again before destroying it, or
    // instance() hands out a dangling pointer.
    g_installed = launcher;
}

bool DesktopProcessLauncher::startDetached(const QString &program, const QStringList &arguments,
                                           const QString &workingDirectory)
{
    if (program.isEmpty() || !QFileInfo(program).isAbsolute()) {
        qCWarning(lcPlatform) << "not started, no absolute program path:" << program;
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // The child keeps this process's standard channels; nothing is read back.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}
