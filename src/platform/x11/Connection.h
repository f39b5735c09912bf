// The X server connections of the x11 platform layer. All of them are XCB connections: a
// request's error comes back to whoever asks for it (a checked request, a reply) or arrives
// as an event of that connection, and a broken connection is reported by
// xcb_connection_has_error. Nothing here touches the process-wide state that Xlib keeps for
// the host (its error and I/O error handlers, its thread setup), so a host's toolkit and its
// traps on other threads never meet ours, and a server that goes away never runs the host's
// handlers on a thread of ours.
//
// There are two connections, each made when first needed and closed when its last user
// goes: the key watch's (KeyWatch.h), and the editor's, which the editor's windows, their
// drawing, the popup menus and the window thread use (WindowThread.h).
//
// Threads: any; XCB connections may be used from several threads at once.
#pragma once

#include <xcb/xcb.h>

namespace x11 {

// A new connection to the display named by $DISPLAY and its default screen. A server that
// cannot be reached is tried again a few times over 150 ms (a busy one turns clients away
// for a moment). Null (with nothing left open) when it still cannot be reached.
xcb_connection_t* connectDisplay(xcb_screen_t*& screen);

// Where the pointer is, in the coordinates of `window` (the root window's are the screen's);
// false when it is on another screen or the window is gone.
bool pointerIn(xcb_connection_t* connection, xcb_window_t window, int& x, int& y);

// Whether the screen keeps its pixels as 32-bit words of 0x00RRGGBB in this machine's byte
// order at depth 24, the layout of our drawing's memory, which present() sends as it is.
bool takesOurPixels(const xcb_setup_t* setup, const xcb_screen_t* screen);

} // namespace x11
