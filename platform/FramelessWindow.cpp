#include "platform/FramelessWindow.h"

namespace FramelessWindow {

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

} // namespace FramelessWindow
