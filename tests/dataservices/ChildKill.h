#pragma once
// Crash tests: this test program started again as a child (with one environment variable that
// makes its main() do the work instead of the tests), killed with SIGKILL at a random moment
// after it reported "ready" on its standard output.

#include <QString>

namespace ChildKill {

// Starts the child in workingDirectory with variable=value, waits for its "ready" line, lets it
// run for a random 0..maxDelayMs ms and kills it. False when it did not start or report.
bool runAndKill(const char *variable, const QString &value, const QString &workingDirectory, int maxDelayMs);

// For the child: tells the parent that the work begins.
void reportReady();

} // namespace ChildKill
