#include "platform/WindowManager.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/X11Display.h"

namespace WindowManager {
namespace {
int g_override = -1;
int g_cached = -1;

// The window that _NET_SUPPORTING_WM_CHECK names on the given window, XCB_NONE for none.
xcb_window_t checkWindow(xcb_connection_t *connection, xcb_atom_t atom, xcb_window_t on)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, on, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t named = XCB_NONE;
    if (reply) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= int(sizeof(xcb_window_t)))
            std::memcpy(&named, xcb_get_property_value(reply), sizeof(xcb_window_t));
        std::free(reply);
    }
    return named;
}

bool askX11()
{
    return X11Display::ask([](xcb_connection_t *connection, int screenNumber) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        const xcb_atom_t atom = X11Display::atom(connection, "_NET_SUPPORTING_WM_CHECK", true);
        if (atom == XCB_NONE || !screens.rem)
            return false;
        const xcb_window_t named = checkWindow(connection, atom, screens.data->root);
        // A manager that died leaves the root's property naming a window that is gone.
        return named != XCB_NONE && checkWindow(connection, atom, named) == named;
    });
}
} // namespace

bool isRunning()
{
    if (g_override >= 0)
        return g_override == 1;
    if (g_cached < 0) {
        // X11 is asked. Other platforms either always manage windows (Wayland, Windows, macOS)
        // or have no manager at all (offscreen, framebuffers, VNC, minimal).
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("xcb"))
            g_cached = int(askX11());
        else
            g_cached = int(platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("windows")
                           || platform == QLatin1String("cocoa"));
    }
    return g_cached == 1;
}

bool placesOtherPrograms()
{
    if (g_override >= 0)
        return g_override == 1;
    return QGuiApplication::platformName() != QLatin1String("xcb") || isRunning();
}

void overrideForTests(int running)
{
    g_override = running;
}

} // namespace WindowManager
