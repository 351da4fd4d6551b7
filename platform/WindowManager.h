#pragma once
// Whether a window manager runs on the desktop. On X11 that is the window named by the root
// window's _NET_SUPPORTING_WM_CHECK (a window that names itself the same way); without one (a bare
// X server, Xvfb, some kiosks) no window is activated unless the program gives it the input focus
// itself, and the keys go to the window under the pointer.
namespace WindowManager {
bool isRunning();
// For tests: -1 asks the desktop again, 0 or 1 answers for it.
void overrideForTests(int running);
}
