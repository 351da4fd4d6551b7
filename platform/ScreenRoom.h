#pragma once
// Where top-level windows open: inside the room the screen gives windows (its available
// geometry, the desktop less panels and docks), at most that size. A window larger than the
// room by design takes the room's size, so its layout shrinks it and its scroll areas scroll;
// one that cannot go below its minimum size keeps it and opens at the room's top left corner,
// so its title bar stays on the screen.
//
//   ScreenRoom::keepInside(window, ScreenRoom::Centre);  // after setupUi(), before show()
//
// Sizes are those of the window without a system frame (the windows that use this are
// frameless, or their frame is the window manager's).

#include <QRect>

class QWidget;

namespace ScreenRoom {

enum Placement {
    // Centred in the room when first shown; later shows keep the place the user gave it.
    Centre,
    // Where its owner put it; only pulled inside the room where it would stick out.
    AsPlaced,
};

// The room of the screen the window is on (for a window not shown yet: of its parent's
// screen, else of the screen under its middle, else of the primary screen).
QRect available(const QWidget *window);

// The size a window of this size and minimum size takes in the room.
QSize fittedSize(const QSize &size, const QSize &minimum, const QRect &room);

// Sizes and places the window now as Centre does at its first show.
void centre(QWidget *window);

// From now on each time the window is shown it takes at most the room's size and lies inside
// the room (its top left corner at least); where it is placed follows `placement`. A widget
// that is at times a pane inside another window is left alone while it is one.
void keepInside(QWidget *window, Placement placement);

// A window that grew (a page that needs more room widened or heightened it) past the right
// (lower) edge of the room moves back in, no further than the left (top) edge. Called from its
// resize event with the size it had; a window not shown, maximised or full-screen stays.
void pullBackInside(QWidget *window, const QSize &oldSize);

// For tests: the room every window is given (an empty rectangle: the screens' own again).
void overrideForTests(const QRect &room);

} // namespace ScreenRoom
