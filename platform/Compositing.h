#pragma once
// Whether the desktop draws translucent windows. On X11 that takes a compositing manager (the
// owner of the _NET_WM_CM_S<screen> selection); plain window managers, VNC and Xvfb have none,
// and a translucent window there shows black where it should be see-through.
namespace Compositing {
bool isAvailable();
// For tests: -1 asks the desktop again, 0 or 1 answers for it.
void overrideForTests(int available);
}
