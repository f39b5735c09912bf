// The axis menus' popup on X11: an override-redirect window of our own, modal while it is up
// (pointer and keyboard grabbed), drawn with the platform canvas.
//
// Threads: the interface thread, whose connection it uses.
#pragma once

#include "platform/Input.h"

#include <X11/Xlib.h>

namespace x11 {

// Shows `count` entries with their top left corner at `where` (root coordinates; moved to
// stay on the screen), entry `checked` marked, and waits for the user: a click on an entry
// or Return on the highlighted one answers it; a click outside, Escape, or a grab that the
// server refuses answers -1.
int runPopupMenu(::Display* display, platform::Point where, const char* const* entries, int count,
                 int checked);

} // namespace x11
