#pragma once
class QDialog;

// The set-up of a frameless modal dialog: no system frame, kept above the main window, moved by
// dragging its artwork (platform/WindowMove.h), drawn as FramelessLook says for this desktop,
// modal and deleted when it closes; each time it is shown it lies inside the screen's room
// (platform/ScreenRoom.h), where its owner placed it otherwise. Call it after setupUi().
namespace FramelessDialog {
void setUpModal(QDialog *dialog);
}
