#include "platform/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "platform/X11Display.h"

namespace Compositing {
namespace {
int g_override = -1;
int g_cached = -1;

bool askX11()
{
    return X11Display::ask([](xcb_connection_t *connection, int screenNumber) {
        const xcb_atom_t atom = X11Display::atom(connection, "_NET_WM_CM_S" + QByteArray::number(screenNumber), false);
        if (atom == XCB_NONE)
            return false;
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr);
        const bool running = owner && owner->owner != XCB_NONE;
        free(owner);
        return running;
    });
}
} // namespace

bool isAvailable()
{
    if (g_override >= 0)
        return g_override == 1;
    if (g_cached < 0) {
        // X11 is asked. Wayland composites by design, and the offscreen platform keeps the
        // alpha channel in what it renders. Any other platform (framebuffers, VNC, minimal)
        // is taken to have no compositor: an opaque window looks right everywhere.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("xcb"))
            g_cached = int(askX11());
        else
            g_cached = int(platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("offscreen")
                           || platform == QLatin1String("windows") || platform == QLatin1String("cocoa"));
    }
    return g_cached == 1;
}

void overrideForTests(int available)
{
    g_override = available;
}

} // namespace Compositing
