#pragma once
#include <Qt>

#include <functional>

class QWidget;

// The window flags of a frameless window: what it is to the desktop and which hints it keeps.
// The one place that chooses them (for the few windows that keep the desktop's frame as well),
// and the one order in which a window is set up with them (setUp). studydesk's dialogs and panels
// reach it through widgets/FramelessDialog.h (which adds their look, moving and modality), the
// computer-based exam's choice of title level and Jotpad's main window directly.
//
//   Type      window type                      a window when a page is its parent?
//   Dialog    Qt::Dialog                       yes (without a type it would be drawn inside the page)
//   Window    Qt::Window                       yes
//   Popup     Qt::Popup                        yes; closes on Esc or a click elsewhere
//   Overlay   Qt::Window, passes input on      yes; never takes the focus or activates
//   Tip       Qt::ToolTip                      yes; above the others, never takes the keys (a
//                                              completion list under the field being typed in)
//   Panel     none                             no: drawn inside its parent (a window only without one)
namespace FramelessWindow {

enum class Type { Dialog, Window, Popup, Overlay, Tip, Panel };

enum class Hint {
    None = 0,
    // Kept above the other windows (Qt::WindowStaysOnTopHint); means nothing to a Panel.
    StaysOnTop = 0x01,
    // The desktop may minimise and maximise it (its task bar entry): the programs' main windows.
    MinMaxButtons = 0x02,
    // Keeps the desktop's frame and title bar, for a small window without a title bar of its
    // own (the computer-based exam's choice of title level); no FramelessWindowHint then.
    DesktopFrame = 0x04,
};
Q_DECLARE_FLAGS(Hints, Hint)

Qt::WindowFlags flags(Type type, Hints hints = Hint::None);

// Sets a window up in the one order: its flags first (on a widget without children they polish
// nothing; set after the form, they would make it a new window and polish every widget of the
// form a second time), then its form (its setupUi(), run once here). As the window is first
// polished, platform/FreshSheets has the sheets set after the form read by that one polish. An
// Overlay passes the mouse on and is shown without being activated. Call it once in the
// constructor, in place of setupUi().
void setUp(QWidget *window, Type type, Hints hints, const std::function<void()> &form);

} // namespace FramelessWindow

Q_DECLARE_OPERATORS_FOR_FLAGS(FramelessWindow::Hints)
