#include "widgets/FramelessDialog.h"

#include <QDialog>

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
}

} // namespace FramelessDialog
