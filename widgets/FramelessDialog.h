#pragma once
#include <QFlags>

#include <functional>

class QDialog;
class QWidget;

#include "platform/FramelessWindow.h"

// The set-up of every frameless window and panel of studydesk. A widget says what it is to the
// desktop (Kind: its window type, see platform/FramelessWindow.h, which chooses the flags), what
// it needs (Options) and how its form is made (its setupUi()). Every kind is frameless
// (Qt::FramelessWindowHint). Call it once in the constructor, in place of setupUi().
//
// The flags come first (and the artwork's rule in the window's style sheet, platform/FramelessLook),
// then the form, then what needs the form (the artwork's marks, the moving): flags or a first
// style sheet given to a window full of widgets polish every widget of the form a second time.
// The flags and the form go through FramelessWindow::setUp (platform/FramelessWindow.h), whose
// platform/FreshSheets has the sheets set after the form (the skin's colours, say) read by the
// window's one polish.
namespace FramelessDialog {

using Kind = FramelessWindow::Type;

enum class Option {
    None = 0,
    // Blocks the rest of the program while shown (application modal, as QDialog::setModal).
    Modal = 0x01,
    // Kept above the other windows (Qt::WindowStaysOnTopHint); means nothing to a Panel.
    StaysOnTop = 0x02,
    // Deleted when it closes (Qt::WA_DeleteOnClose).
    DeleteOnClose = 0x04,
    // Moved by dragging it anywhere its children leave the mouse to it (platform/WindowMove.h).
    // Widgets moved by a part of themselves attach WindowMove with that part instead.
    Movable = 0x08,
    // Drawn as platform/FramelessLook says for this desktop: an artwork with a soft shadow in a
    // see-through margin (translucent where a compositor runs, cut to the artwork's frame where
    // none does).
    Artwork = 0x10,
    // The desktop may minimise and maximise it (its task bar entry): the program's main windows.
    MinMaxButtons = 0x20,
    // Its form names none of the large pictures of widgets/SheetPictures, so its set-up does not
    // wait for their decoding: the main window, which starts it at its first paint
    // (SheetPictures::start), as that paint comes before any of them is shown.
    NoSheetPictures = 0x40,
};
Q_DECLARE_FLAGS(Options, Option)

// `form` makes the widget's form (its setupUi()); it runs once, after the flags.
void setUp(QWidget *widget, Kind kind, Options options, const std::function<void()> &form);

// A frameless modal dialog as most are: a dialog window kept above the others, moved by
// dragging its artwork, drawn as FramelessLook says, modal and deleted when it closes; each time
// it is shown it lies inside the screen's room (platform/ScreenRoom.h), where its owner placed it
// otherwise.
void setUpModal(QDialog *dialog, const std::function<void()> &form);

// The close button of a dialog's title bar: Esc is its key (QDialog's, or the dialog's own), so
// it stays out of the Tab chain and its tool tip says "关闭（Esc）": the dialog opens with the
// focus on its own buttons and fields (platform/FocusFrame).
void closeButton(QWidget *button);

} // namespace FramelessDialog

Q_DECLARE_OPERATORS_FOR_FLAGS(FramelessDialog::Options)
