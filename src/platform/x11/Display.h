// The X server connections of the x11 platform layer. Xlib is not made thread-safe here
// (that would need XInitThreads before the host's first X call, which a plug-in cannot
// arrange), so each connection belongs to one thread: the interface thread's connection
// serves the editor's windows, its drawing and the cursor; the key watch opens one of its
// own, on which it also reads the keyboard layout, the pointer mapping and the screen.
//
// Threads: interfaceDisplay() on the host's user-interface thread only.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// The user-interface thread's connection to the display named by $DISPLAY, opened on first
// use; null when there is no display (then keys, cursor and editor all read as idle).
::Display* interfaceDisplay();

} // namespace x11
