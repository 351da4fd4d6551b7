#pragma once
class QDialog;

// The set-up of a frameless modal dialog: no system frame, kept above the main window, moved by
// dragging its artwork (platform/WindowMove.h), drawn as FramelessLook says for this desktop,
// modal and deleted when it closes. Call it after setupUi().
namespace FramelessDialog {
void setUpModal(QDialog *dialog);
}
