#include "widgets/FramelessDialog.h"

#include <QDialog>

#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessLook.h"

namespace FramelessDialog {
namespace {

Qt::WindowFlags flagsFor(Kind kind, Options options)
{
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    switch (kind) {
    case Kind::Dialog:
        flags |= Qt::Dialog;
        break;
    case Kind::Window:
        flags |= Qt::Window;
        break;
    case Kind::Popup:
        flags |= Qt::Popup;
        break;
    case Kind::Overlay:
        flags |= Qt::Window | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
        break;
    case Kind::Panel:
        break;
    }
    if (options & Option::StaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // The buttons keep their own hints: beside Qt::CustomizeWindowHint they would bring the frame back.
    if (options & Option::MinMaxButtons)
        flags |= Qt::WindowMinMaxButtonsHint;
    else
        flags |= Qt::CustomizeWindowHint; // only the hints given here, none of Qt's defaults
    return flags;
}

} // namespace

void setUp(QWidget *widget, Kind kind, Options options)
{
    widget->setWindowFlags(flagsFor(kind, options));
    if (kind == Kind::Overlay) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    if (options & Option::DeleteOnClose)
        widget->setAttribute(Qt::WA_DeleteOnClose);
    if (options & Option::Artwork)
        FramelessLook::apply(widget);
    if (options & Option::Movable)
        WindowMove::attach(widget);
    if (options & Option::Modal) {
        if (auto *dialog = qobject_cast<QDialog *>(widget))
            dialog->setModal(true);
        else
            widget->setWindowModality(Qt::ApplicationModal);
    }
}

void setUpModal(QDialog *dialog)
{
    setUp(dialog, Kind::Dialog,
          Option::Modal | Option::StaysOnTop | Option::DeleteOnClose | Option::Movable | Option::Artwork);
    // Where its owner puts it (over the main window), but never past the screen's room.
    ScreenRoom::keepInside(dialog, ScreenRoom::AsPlaced);
}

} // namespace FramelessDialog
