#pragma once
// The keys of every window of the program: one rule for all of them, and the frame around the
// control that takes the keys, drawn by the program itself. install() sets up both, once, at
// start-up, after the QApplication exists (calling it again does nothing); everything runs on
// the GUI thread. No window or page opts in: what follows holds for every widget of the program.
//
// The rule:
// - every control a mouse can use (a button, a list, tree or table, a text box, a choice box,
//   a slider, a tab bar) takes Tab: one made to take no keyboard focus is given Tab focus when
//   it is polished and whenever it is shown (a click still does not move the focus to it); a
//   list, tree or table does not keep Tab for its cells (arrows move in it). A control that
//   does what a key does and names that key in its tool tip (a dialog's close button: Esc) may
//   stay out of the chain: keyInstead();
// - Return and Enter press the button that has the focus, as Space does, also where the
//   window has a shortcut on Return (a page's default action); on a radio or check box they
//   press the default button (QPushButton::isDefault) of the dialog or panel it lies in, where
//   there is one, and Space presses the box;
// - a control that paints its own buttons (platform/PaintedParts.h) is a control with parts:
//   the arrows (and Tab, where it goes through them) move between its parts, Return, Enter and
//   Space press the part;
// - a scroll area (not a list or text box) is a stop of Tab only while it can scroll (the arrows
//   scroll it); one that cannot leaves Tab to the controls in it, so no stop does nothing;
// - a widget the mouse passes through (Qt::WA_TransparentForMouseEvents: a caption drawn as a
//   button) is no control;
// - Return in a list, tree or table opens its current row as a double click would (clicked,
//   then doubleClicked), where the view does not take the key itself;
// - a text box is left by Ctrl+Tab forwards and by Shift+Tab (with Ctrl or without) backwards;
//   a one-line box also by Tab; in a multi-line box Tab types a tab (unless the box is set to
//   change focus on Tab);
// - a control that takes the focus is scrolled into view in each scroll area it lies in, and in
//   a list, tree or table that holds it as a cell's widget.
//
// The windows:
// - a window or dialog the program shows while one of its windows has the keys, or while no
//   window has them where no window manager runs, is raised and takes the keys, as a window
//   manager makes it (without one only modal dialogs would, a window shown again would stay
//   where it lay in the stack, and the keys would stay with the window behind); popups, tool
//   tips, tool windows and windows shown without activation (Qt::WA_ShowWithoutActivating,
//   Qt::WindowDoesNotAcceptFocus) are left alone;
// - a window that had the keys gives them back, when it closes, to the window it came from
//   (the active one when it opened, else its parent's), as a window manager does: without one
//   the input focus would fall to the root window and no key would reach the program; a window
//   opened after it and still up keeps them;
// - bringForward() is what an opener does when its window is open already, perhaps behind
//   another: that window comes to the front with the keys.
//
// The frame:
// - in every visible top-level window (popups and tool tips aside), its focus widget is framed
//   when it is shown, and when that window is the active one or no window of the program is
//   active and no window manager runs (Qt's styles and the ":focus" rules of style sheets draw
//   no focus in a window that is not active, although the keys still reach its focus widget);
//   with a window manager and no window of the program active, another program has the keys;
// - the frame is a child drawn over the control (along its edge, inside it: a dark line of 1 px,
//   an orange line of 2 px, a dark line of 1 px), so a control's own style sheet neither hides
//   nor replaces it, and it takes no mouse or key. The orange and the dark stand 9:1 apart, so
//   one of them stands 3:1 or more apart from any colour beside the frame: the page around the
//   control and the control's own face, whatever the skin (an orange line alone would vanish on
//   an orange button and stands 2.3:1 from white);
// - a control that paints its own buttons (platform/PaintedParts.h) is framed around the part
//   the keys press;
// - a control that goes from under the keys (hidden by itself or with a panel it lies in,
//   deleted, or moved wholly out of its window's sight by a move of its own after it was seen
//   with them: clipped away by the widgets it lies in, a column slid out, a page scrolled past
//   it; what a layout clips keeps them, and a scroll area it lies in scrolls to it where the
//   layout put it, wholly or in part, out of the part shown) passes them on from where it stood
//   in the Tab
//   chain: to the first control after it that is shown, in sight, enabled and takes Tab, up to
//   the end of the chain, else to the nearest such before it (never round to the window's first
//   control, a title bar's button); where no control takes them they are given up. In every
//   window, active or not (Qt moves the focus from a hidden control only in the active window,
//   round the chain, and leaves a window whose focus widget is deleted with none), so no key
//   acts on a control that is not seen. A control given them while hidden (a stacked page shown
//   again gives them back to the control that had them there, gone meanwhile with a part of the
//   page) passes them on likewise, in the next turn. A panel set up with focusBackOnHide gives
//   them back to its opener instead; a page that puts them elsewhere as it deletes its control
//   keeps its choice (a deletion is looked at in the next turn);
// - a control disabled while it holds the focus, where no other control of its window takes it,
//   takes it back when it is enabled again (unless another control has it by then).

#include <QColor>
#include <QString>

class QPainter;
class QRect;
class QWidget;

namespace FocusFrame {
void install();
// True for a control the rule gives Tab: a control a mouse can use (not a part of a composite
// control, a scroll bar or a header, nor a list, tree or table whose rows cannot be chosen and
// whose cells show widgets: that is a frame for the controls in its cells; one whose rows cannot
// be chosen but that shows rows of its own is a list), in a window that is no popup or tool tip.
// A view whose rows cannot be chosen is looked at again when widgets come to or leave its cells.
bool isKeyControl(const QWidget *widget);
// The control stays out of the Tab chain: key (as shown to the user, "Esc") does what it does,
// and its tool tip says so ("关闭（Esc）").
void keyInstead(QWidget *control, const QString &key);
// Gives the focus to the first shown control of the page that takes Tab (in the window's Tab
// order), as Tab into the page would; returns it, or null when the page has none. A page with
// an entry (setEntry) gives them to it instead, while it is shown, enabled and takes Tab.
QWidget *focusFirstIn(QWidget *page);
// The control inside page that takes the keys when the page is entered by focusFirstIn (the
// question-bank module shown again: the entry of the page it shows), in place of its first
// control; null gives them to the first control again. The Tab chain stays as it is.
void setEntry(QWidget *page, QWidget *control);
// The window comes to the front (shown again if it was minimised) and takes the keys.
void bringForward(QWidget *window);
// A panel shown inside a window (a chooser): when it hides while it holds the focus, the focus
// goes back to opener (the control that opened it), not on along the Tab chain.
void focusBackOnHide(QWidget *panel, QWidget *opener);
// The frame's colour (its middle line) and that of its edges.
QColor colour();
QColor edgeColour();
// Draws the frame along the inside of rect, as around a control: for a delegate that frames a
// button of its own painting.
void paint(QPainter *painter, const QRect &rect);
// The control framed in the top-level window, null when none is (for tests).
QWidget *framedControl(QWidget *window);
}
