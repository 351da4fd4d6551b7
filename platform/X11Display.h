#pragma once

#include <QByteArray>

#include <cstdlib>

#include <xcb/xcb.h>

// What the desktop helpers of this layer ask the X server: each question on a connection of its
// own, opened and closed around it, so nothing depends on how Qt keeps its own connection.
namespace X11Display {

// Runs ask(connection, screenNumber) on a fresh connection to the display of DISPLAY; false
// where no connection can be made. What it asked of the server is done when it returns.
template <typename Ask>
bool ask(Ask &&question)
{
    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    const bool answer = question(connection, screenNumber);
    // A request that has no reply (a focus change, say) is only written out: a server slow to
    // read it sees the connection closed first and drops what it had not read yet. A round trip
    // before closing has it carry out every request of the question.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return answer;
}

// The atom of that name; XCB_NONE where it cannot be had (or, with onlyIfExists, does not exist).
inline xcb_atom_t atom(xcb_connection_t *connection, const QByteArray &name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists ? 1 : 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_NONE);
    std::free(reply);
    return atom;
}

} // namespace X11Display
