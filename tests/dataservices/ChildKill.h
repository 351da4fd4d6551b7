#pragma once
// Crash tests: this test program started again as a child (with one environment variable that
// makes its main() do the work instead of the tests), killed with SIGKILL at a random moment
// after it reported "ready" on its standard output, or after a word it prints as a step of its
// work begins. Several children may run at once, each in a folder of its own, so that a crash
// test's rounds do not wait for one another.

#include <QByteArray>
#include <QList>
#include <QString>

namespace ChildKill {

struct Run {
    QString value;            // of the variable
    QString workingDirectory;
    // The line of the child's output from which its random moment to die is counted: "ready",
    // or a line the child prints at a later step (reportStep), so that the kill comes after it.
    QByteArray after = "ready";
    // The kill comes at a random 0..maxDelayMs ms after that line; below 0: the maxDelayMs of
    // the call. A step's own length here keeps the kill inside that step.
    int maxDelayMs = -1;
};

// Starts one child per run at once, each with variable=run.value in its working directory,
// waits for each one's run.after line, lets each run for its own random delay after it and
// kills it; returns once all have ended. False when one did not start or report (each has two
// minutes for it, however busy the machine), or ended by itself instead of by its kill. With
// printed, each child's lines (trimmed, in the order printed, up to its death) in the order of
// runs: what it had begun when it was killed.
bool runAndKillEach(const char *variable, const QList<Run> &runs, int maxDelayMs, QList<QByteArrayList> *printed = nullptr);

// One child, as above.
bool runAndKill(const char *variable, const QString &value, const QString &workingDirectory, int maxDelayMs);

// For the child: tells the parent that the work begins.
void reportReady();

// For the child: tells the parent that a step is through, or begins (one line, flushed; whole
// when several threads of the child report at once).
void reportStep(const char *line);

} // namespace ChildKill
