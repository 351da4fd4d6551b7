#pragma once
class QWidget;

// The see-through look of the frameless dialogs: their artwork has soft, transparent edges.
// Where the desktop composites, the window is translucent. Where it does not (plain X11 window
// managers, VNC, Xvfb), the window stays opaque and is cut to the shape of its artwork, so no
// black rectangle shows around it.
namespace FramelessLook {
void apply(QWidget *window);
}
