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

bool runAndKillEach(const char *variable, const QList<Run> &runs, int maxDelayMs, QList<QByteArrayList> *printed)
{
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    std::vector<std::unique_ptr<QProcess>> children;
    std::vector<std::unique_ptr<QByteArrayList>> lines; // each child's, where its reader keeps them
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
        const int delayMs = run.maxDelayMs >= 0 ? run.maxDelayMs : maxDelayMs;
        lines.push_back(std::make_unique<QByteArrayList>());
        QByteArrayList *said = lines.back().get();
        const auto readLines = [p, silent, death, after, delayMs, said] {
            while (p->canReadLine()) {
                const QByteArray line = p->readLine().trimmed();
                said->append(line);
                if (line == after && silent->isActive()) {
                    silent->stop();
                    death->start(QRandomGenerator::global()->bounded(0, std::max(1, delayMs)));
                }
            }
        };
        QObject::connect(p, &QProcess::readyReadStandardOutput, p, readLines);
        QObject::connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                         [&ok, silent, &running, &loop, readLines](int, QProcess::ExitStatus status) {
            readLines(); // what it printed before its end and was not read yet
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
    if (printed) {
        printed->clear();
        for (const auto &said : lines)
            printed->append(*said);
    }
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
    // One call per line: stdio writes it whole while another thread reports too.
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace ChildKill
