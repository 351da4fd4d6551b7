#include "platform/WindowManager.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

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
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    bool running = false;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    if (atom && atom->atom != XCB_NONE && screens.rem) {
        const xcb_window_t named = checkWindow(connection, atom->atom, screens.data->root);
        // A manager that died leaves the root's property naming a window that is gone.
        running = named != XCB_NONE && checkWindow(connection, atom->atom, named) == named;
    }
    std::free(atom);
    xcb_disconnect(connection);
    return running;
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

void overrideForTests(int running)
{
    g_override = running;
}

} // namespace WindowManager
