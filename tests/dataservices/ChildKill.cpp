#include "ChildKill.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace ChildKill {

bool runAndKillEach(const char *variable, const QList<Run> &runs, int maxDelayMs)
{
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    std::vector<std::unique_ptr<QProcess>> children;
    for (const Run &run : runs) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = base;
        env.insert(QString::fromLatin1(variable), run.value);
        child->setProcessEnvironment(env);
        child->setWorkingDirectory(run.workingDirectory);
        child->start(QCoreApplication::applicationFilePath(), QStringList());
        children.push_back(std::move(child));
    }
    // Each child's moment to die, counted from its "ready".
    std::vector<QDeadlineTimer> killAt;
    bool ok = true;
    for (auto &child : children) {
        if (!child->waitForStarted() || !child->waitForReadyRead(20000)) {
            ok = false;
            killAt.emplace_back(0);
            continue;
        }
        killAt.emplace_back(QRandomGenerator::global()->bounded(0, std::max(1, maxDelayMs)));
    }
    std::vector<size_t> order(children.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return killAt[a] < killAt[b]; });
    for (const size_t i : order) {
        const qint64 left = killAt[i].remainingTime();
        if (left > 0)
            QThread::msleep(ulong(left));
        const qint64 pid = children[i]->processId();
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    }
    for (auto &child : children)
        ok = child->waitForFinished() && ok;
    return ok;
}

bool runAndKill(const char *variable, const QString &value, const QString &workingDirectory, int maxDelayMs)
{
    return runAndKillEach(variable, {Run{value, workingDirectory}}, maxDelayMs);
}

void reportReady()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

} // namespace ChildKill
