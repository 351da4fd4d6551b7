#include "platform/FramelessWindow.h"

#include <QEvent>
#include <QWidget>

#include "platform/FreshSheets.h"

namespace FramelessWindow {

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

Qt::WindowFlags flags(Type type, Hints hints)
{
    Qt::WindowFlags result = (hints & Hint::DesktopFrame) ? Qt::WindowFlags() : Qt::WindowFlags(Qt::FramelessWindowHint);
    switch (type) {
    case Type::Dialog:
        result |= Qt::Dialog;
        break;
    case Type::Window:
        result |= Qt::Window;
        break;
    case Type::Popup:
        result |= Qt::Popup;
        break;
    case Type::Overlay:
        result |= Qt::Window | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
        break;
    case Type::Tip:
        result |= Qt::ToolTip;
        break;
    case Type::Panel:
        break;
    }
    if (hints & Hint::StaysOnTop)
        result |= Qt::WindowStaysOnTopHint;
    // The buttons keep their own hints: beside Qt::CustomizeWindowHint they would bring the frame back.
    if (hints & Hint::MinMaxButtons)
        result |= Qt::WindowMinMaxButtonsHint;
    else if (!(hints & Hint::DesktopFrame))
        result |= Qt::CustomizeWindowHint; // only the hints given here, none of Qt's defaults
    return result;
}

void setUp(QWidget *window, Type type, Hints hints, const std::function<void()> &form)
{
    // Before the form: on a widget without children the flags polish nothing.
    window->setWindowFlags(flags(type, hints));
    if (type == Type::Overlay) {
        window->setAttribute(Qt::WA_TransparentForMouseEvents);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    new FirstPolish(window);
    if (form)
        form();
}

} // namespace FramelessWindow
