#include "ChildKill.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace ChildKill {

bool runAndKill(const char *variable, const QString &value, const QString &workingDirectory, int maxDelayMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(workingDirectory);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForStarted() || !child.waitForReadyRead(20000)) {
        child.kill();
        child.waitForFinished();
        return false;
    }
    QThread::msleep(QRandomGenerator::global()->bounded(0, maxDelayMs));
    ::kill(pid_t(child.processId()), SIGKILL);
    return child.waitForFinished();
}

void reportReady()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

} // namespace ChildKill
