#include "widgets/FramelessDialog.h"

#include <QDialog>

#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessLook.h"

namespace FramelessDialog {

void setUpModal(QDialog *dialog)
{
    WindowMove::attach(dialog);
    dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
    FramelessLook::apply(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    // Where its owner puts it (over the main window), but never past the screen's room.
    ScreenRoom::keepInside(dialog, ScreenRoom::AsPlaced);
}

} // namespace FramelessDialog
