#include "widgets/FramelessDialog.h"

#include <QDialog>

#include "platform/FocusFrame.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "platform/FramelessLook.h"
#include "widgets/SheetPictures.h"

namespace FramelessDialog {

void setUp(QWidget *widget, Kind kind, Options options, const std::function<void()> &form)
{
    FramelessWindow::Hints hints;
    if (options & Option::StaysOnTop)
        hints |= FramelessWindow::Hint::StaysOnTop;
    if (options & Option::MinMaxButtons)
        hints |= FramelessWindow::Hint::MinMaxButtons;
    // The flags, then the artwork's rule in the window's sheet, then the form.
    FramelessWindow::setUp(widget, kind, hints, [&] {
        if (options & Option::Artwork)
            FramelessLook::prepare(widget);
        // The form's sheets find their large pictures premultiplied in the pixmap cache: Qt does
        // not convert them on its thread pool.
        if (!(options & Option::NoSheetPictures))
            SheetPictures::prepare();
        if (form)
            form();
    });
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

void setUpModal(QDialog *dialog, const std::function<void()> &form)
{
    setUp(dialog, Kind::Dialog,
          Option::Modal | Option::StaysOnTop | Option::DeleteOnClose | Option::Movable | Option::Artwork, form);
    // Where its owner puts it (over the main window), but never past the screen's room.
    ScreenRoom::keepInside(dialog, ScreenRoom::AsPlaced);
}

void closeButton(QWidget *button)
{
    if (button->toolTip().isEmpty())
        button->setToolTip(QStringLiteral("关闭"));
    button->setFocusPolicy(Qt::NoFocus);
    FocusFrame::keyInstead(button, QStringLiteral("Esc"));
}

} // namespace FramelessDialog
