#pragma once
// Crash tests: this test program started again as a child (with one environment variable that
// makes its main() do the work instead of the tests), killed with SIGKILL at a random moment
// after it reported "ready" on its standard output. Several children may run at once, each in
// a folder of its own, so that a crash test's rounds do not wait for one another.

#include <QList>
#include <QString>

namespace ChildKill {

struct Run {
    QString value;            // of the variable
    QString workingDirectory;
};

// Starts one child per run at once, each with variable=run.value in its working directory,
// waits for each one's "ready" line, lets each run for its own random 0..maxDelayMs ms after it
// and kills it; returns once all have ended. False when one did not start or report.
bool runAndKillEach(const char *variable, const QList<Run> &runs, int maxDelayMs);

// One child, as above.
bool runAndKill(const char *variable, const QString &value, const QString &workingDirectory, int maxDelayMs);

// For the child: tells the parent that the work begins.
void reportReady();

} // namespace ChildKill
