#include "ChildKill.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

namespace ChildKill {

namespace {
// How long a child has to print the line its kill is counted from.
constexpr int kReportMs = 120000;
} // namespace

bool runAndKillEach(const char *variable, const QList<Run> &runs, int maxDelayMs)
{
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    std::vector<std::unique_ptr<QProcess>> children;
    bool ok = true;
    int running = 0;
    QEventLoop loop;
    const auto kill = [](QProcess *child) {
        const qint64 pid = child->processId();
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    };
    for (const Run &run : runs) {
        auto child = std::make_unique<QProcess>();
        QProcess *p = child.get();
        QProcessEnvironment env = base;
        env.insert(QString::fromLatin1(variable), run.value);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(run.workingDirectory);
        // A child that never reports its line is killed, and the run fails.
        auto *silent = new QTimer(p);
        silent->setSingleShot(true);
        QObject::connect(silent, &QTimer::timeout, p, [&ok, p, kill] {
            ok = false;
            kill(p);
        });
        // Its moment to die, counted from the line.
        auto *death = new QTimer(p);
        death->setSingleShot(true);
        QObject::connect(death, &QTimer::timeout, p, [p, kill] { kill(p); });
        const QByteArray after = run.after;
        QObject::connect(p, &QProcess::readyReadStandardOutput, p, [p, silent, death, after, maxDelayMs] {
            while (p->canReadLine()) {
                if (p->readLine().trimmed() == after && silent->isActive()) {
                    silent->stop();
                    death->start(QRandomGenerator::global()->bounded(0, std::max(1, maxDelayMs)));
                }
            }
        });
        QObject::connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                         [&ok, silent, &running, &loop](int, QProcess::ExitStatus status) {
            // Ended before it reported, or by itself before its moment to die: it was not
            // killed where the test meant it to be.
            if (silent->isActive() || status != QProcess::CrashExit)
                ok = false;
            if (--running == 0)
                loop.quit();
        });
        QObject::connect(p, &QProcess::errorOccurred, &loop, [&ok, &running, &loop](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            ok = false;
            if (--running == 0)
                loop.quit();
        });
        ++running;
        silent->start(kReportMs);
        p->start(QCoreApplication::applicationFilePath(), QStringList());
        children.push_back(std::move(child));
    }
    if (running > 0)
        loop.exec();
    return ok;
}

bool runAndKill(const char *variable, const QString &value, const QString &workingDirectory, int maxDelayMs)
{
    return runAndKillEach(variable, {Run{value, workingDirectory}}, maxDelayMs);
}

void reportReady()
{
    reportStep("ready");
}

void reportStep(const char *line)
{
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

} // namespace ChildKill
