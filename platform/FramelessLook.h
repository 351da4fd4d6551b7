#pragma once
class QWidget;

// The look of the frameless dialogs and panels. Their artwork (a border image) carries a soft drop
// shadow in a see-through margin around the visible frame.
//
// - A window on a desktop that composites (platform/Compositing.h) is translucent and shows the
//   artwork with its shadow.
// - A window on a desktop that does not (plain X11 window managers, VNC, Xvfb) would show that
//   margin black or grey. It is drawn opaque instead: only the artwork's frame shows (cut to its
//   rounded corners by a mask), its inside filled with the artwork's own colour, with no shadow.
// - A panel drawn inside another window (no window of its own) always keeps its shadow: the
//   window under it blends it.
// In every case the artwork takes no background from the style sheets of the windows around it,
// so no box is drawn around the shadow.
//
// prepare() is called before the window's form is made, apply() after it. The artwork's rule goes
// into the window's style sheet while the window holds no widgets: a sheet given to a window
// that has none of its own yet polishes every widget inside it.
namespace FramelessLook {
void prepare(QWidget *window);
void apply(QWidget *window);
}
