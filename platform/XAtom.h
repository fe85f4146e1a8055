// An X atom by name, for the few places that speak to the X server
// directly: the forms' window-manager check, and the tests' and tools'
// probes of the desktop. Header-only, so that programs linking nothing of
// ours but xcb can use it.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// XCB_ATOM_NONE when the server does not answer, or, with onlyIfExists,
// when no client has made the atom yet.
inline xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name, bool onlyIfExists = false)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}
