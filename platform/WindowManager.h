#pragma once
// Whether a window manager runs on the desktop. On X11 that is the window named by the root
// window's _NET_SUPPORTING_WM_CHECK (a window that names itself the same way); without one (a bare
// X server, Xvfb, some kiosks) no window is activated unless the program gives it the input focus
// itself, and the keys go to the window under the pointer.
namespace WindowManager {
bool isRunning();
// Whether another program's window can be used beside ours: placed, raised and given the keys by
// the desktop. Not so only on X11 without a window manager, where such a window opens at the
// screen's corner, under ours, without the keys. Other platforms answer yes unless a test says
// otherwise through overrideForTests.
bool placesOtherPrograms();
// For tests: -1 asks the desktop again, 0 or 1 answers for it.
void overrideForTests(int running);
}
