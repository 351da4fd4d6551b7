#pragma once
// The signals that ask a program to end (SIGTERM from the session's end or `kill`, SIGHUP from a
// closed terminal, SIGINT from Ctrl+C) end it as its own exit does: the event loop quits, so
// what runs when the program ends (aboutToQuit, the destructors after exec()) stores what is
// not stored yet and lets the bank's writers finish. Without this the system's default ends the
// process where it stands.
//
// A signal the program was started to ignore (nohup, a background job) stays ignored. The
// handler only writes the signal's number into a socket pair; a QSocketNotifier on the GUI
// thread reads it and quits the event loop there.

namespace EndSignals {

// Once, on the GUI thread, after the application object exists. False (with a warning in the
// log) where the signals could not be taken over: they then keep the system's default.
bool install();

// A signal came and asked the event loop to quit (GUI thread). A quit asked for before the main
// event loop runs is lost to it (QCoreApplication::exec() starts anew): main() checks this
// first and ends instead.
bool received();

} // namespace EndSignals
