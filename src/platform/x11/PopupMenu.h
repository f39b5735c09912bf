// The axis menus' popup on X11: an override-redirect window of our own, modal while it is up
// (pointer and keyboard grabbed), drawn with the platform canvas.
//
// Threads: under WindowLock, on the editor's connection.
#pragma once

#include "platform/Input.h"

#include <xcb/xcb.h>

namespace x11 {

// Shows `count` entries with their top left corner at `where` (root coordinates; above it
// when there is no room below, and moved to stay on the screen), entry `checked` marked, and
// waits for the user: a release over an entry, once the pointer has moved onto one or a
// button went down in the menu, or Return on the highlighted one answers it; a click
// outside, Escape, a lost connection or a grab that the server refuses answers -1. The
// release of the click that opened the menu, wherever the menu lands under the pointer,
// chooses nothing.
int runPopupMenu(xcb_connection_t* connection, const xcb_screen_t* screen, platform::Point where,
                 const char* const* entries, int count, int checked);

} // namespace x11
