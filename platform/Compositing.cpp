#include "platform/Compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace Compositing {
namespace {
int g_override = -1;
int g_cached = -1;

bool askX11()
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    bool running = false;
    if (atom) {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        if (owner) {
            running = owner->owner != XCB_NONE;
            free(owner);
        }
        free(atom);
    }
    xcb_disconnect(connection);
    return running;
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
