#pragma once
// The frame around the control that takes the keys, drawn by the program itself.
//
// Space and Return act on the focus widget of the window the keys reach. Where no window
// manager runs, no window of the program becomes active unless the program gives it the input
// focus itself: Qt's styles and the ":focus" rules
// of style sheets then draw no focus at all, although the keys still reach each window's focus
// widget. So the frame follows each window's focus widget, not the application's:
//
// - in every visible top-level window (popups and tool tips aside), its focus widget is framed
//   when it is shown, and when that window is the active one or no window of the program is
//   active and no window manager runs;
// - the frame is a child drawn over the control (an orange line of 2 px along its edge), so a
//   control's own style sheet neither hides nor replaces it, and it takes no mouse or key;
// - a control hidden while it holds the focus of a window that is not active gives the focus up
//   (Qt moves the focus away from a hidden control only in the active window), so no key acts on
//   a control that is not shown;
// - a window or dialog the program opens while one of its windows is active becomes the active
//   one, as a window manager makes it (without one only modal dialogs would, and the keys would
//   stay with the window behind); popups, tool tips, tool windows and windows shown without
//   activation (Qt::WA_ShowWithoutActivating, Qt::WindowDoesNotAcceptFocus) are left alone.
//
// - a window that had the keys gives them back, when it closes, to the window it came from
//   (the active one when it opened, else its parent's), as a window manager does: without one
//   the input focus would fall to the root window and no key would reach the program;
// - with no window of the program active the frame shows only where no window manager runs
//   (the keys may come to any window then); with one, another program has the keys.
//
// install() is called once at start-up, after the QApplication exists; calling it again does
// nothing. Everything runs on the GUI thread.

#include <QColor>

class QAbstractButton;
class QWidget;

namespace FocusFrame {
void install();
bool isInstalled();
// Gives the focus to the first shown control of the page that takes Tab (in the window's Tab
// order), as Tab into the page would; returns it, or null when the page has none.
QWidget *focusFirstIn(QWidget *page);
// Return and Enter press the button when it has the focus, as Space does (a push button outside
// a dialog and a tool button take Space only), also where the window has a shortcut on Return.
void pressOnReturn(QAbstractButton *button);
// The frame's colour.
QColor colour();
// The control framed in the top-level window, null when none is (for tests).
QWidget *framedControl(QWidget *window);
}
