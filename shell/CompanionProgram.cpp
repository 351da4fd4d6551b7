/*
 * Maps a tile id to a program file and starts it detached from the program folder, logging success
 * or failure by file name.
 */
#include "shell/CompanionProgram.h"

#include <QDebug>
#include <QFileInfo>

#include "platform/ProcessLauncher.h"
#include "platform/ProgramFiles.h"
#include "shell/Logging.h"

namespace CompanionProgram {

QString programForTile(int id)
{
    return id == 6 ? ProgramFiles::executablePath(QStringLiteral("Jotpad.exe")) : QString();
}

bool startForTile(int id)
{
    const QString program = programForTile(id);
    const QString name = QFileInfo(program).fileName();
    // An empty path short-circuits, so no launch is tried for ids other than 6 and the failure is
    // logged with an empty name.
    const bool started = !program.isEmpty()
        && ProcessLauncher::instance()->startDetached(program, {QStringLiteral("0")}, ProgramFiles::programDir());
    if (started)
        qCDebug(lcShell).noquote() << QStringLiteral("启动[%1]成功").arg(name);
    else
        qCWarning(lcShell).noquote() << QStringLiteral("启动[%1]失败.").arg(name);
    return started;
}

}
