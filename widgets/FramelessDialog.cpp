#include "widgets/FramelessDialog.h"

#include <QDialog>
#include <QEvent>

#include "platform/FocusFrame.h"
#include "platform/ScreenRoom.h"
#include "platform/WindowMove.h"
#include "widgets/FramelessLook.h"
#include "widgets/FreshSheets.h"
#include "widgets/SheetPictures.h"

namespace FramelessDialog {

namespace {

// Has FreshSheets ask for the rules of the window's containers as the window is first polished
// (before the style polishes it), then goes.
class FirstPolish : public QObject
{
public:
    explicit FirstPolish(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched == parent()) {
            FreshSheets::beforeFirstPolish(static_cast<QWidget *>(watched));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void setUp(QWidget *widget, Kind kind, Options options, const std::function<void()> &form)
{
    FramelessWindow::Hints hints;
    if (options & Option::StaysOnTop)
        hints |= FramelessWindow::Hint::StaysOnTop;
    if (options & Option::MinMaxButtons)
        hints |= FramelessWindow::Hint::MinMaxButtons;
    // Before the form: on a widget without children the flags polish nothing.
    widget->setWindowFlags(FramelessWindow::flags(kind, hints));
    if (kind == Kind::Overlay) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    new FirstPolish(widget);
    if (options & Option::Artwork)
        FramelessLook::prepare(widget);
    // The form's sheets find their large pictures premultiplied in the pixmap cache: Qt does not
    // convert them on its thread pool.
    if (!(options & Option::NoSheetPictures))
        SheetPictures::prepare();
    if (form)
        form();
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
