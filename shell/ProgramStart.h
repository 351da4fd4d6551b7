#pragma once
// studydesk from its one-copy guard to the end of its event loop: what main() does once the
// application object is prepared (a test runs it in a process of its own, with its own folder).
//
// A copy that begins to end (the exit the user confirmed, the session's end) stops answering
// "come to the front" at once: it has no window to bring any more, while its last writes (an
// index of a large bank among them) may keep it, and its lock, for seconds. A start meanwhile
// waits for it to end (kEndingWaitMs at most) and then runs; a copy that still runs brings its
// window to the front and the start ends.

class SingleInstance;

namespace ProgramStart {
// How long a start waits for a copy of its folder that holds the lock without answering (one
// that is ending) before it tells that the folder is in use.
constexpr int kEndingWaitMs = 30000;
// Claims the folder for this copy (instance over the program folder), or brings the running
// copy to the front, or tells that the folder is in use; when this copy runs: its window and
// event loop until the program ends, then the bank's writes finished. The process's exit code.
int run(SingleInstance &instance);
} // namespace ProgramStart
