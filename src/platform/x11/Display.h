// The X server connections of the x11 platform layer. Xlib is not made thread-safe here
// (that would need XInitThreads before the host's first X call, which a plug-in cannot
// arrange), so each connection belongs to one thread: the interface thread's connection
// serves the editor's windows, its drawing and the cursor; the key watch opens one of its
// own, on which it also reads the keyboard layout, the pointer mapping and the screen.
//
// Xlib's error handler is one for the whole process, and the host's toolkit owns it (or
// Xlib's default, which ends the process). The editor's requests can fail through no fault
// of its own (a window the host destroyed without waiting), so while the x11 layer works on
// the interface connection an ErrorTrap stands in for the handler: errors of that
// connection are taken, every other connection's go on to the handler it replaced.
//
// Threads: interfaceDisplay() and ErrorTrap on the host's user-interface thread only.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// The user-interface thread's connection to the display named by $DISPLAY, opened on first
// use; null when there is no display (then keys, cursor and editor all read as idle).
::Display* interfaceDisplay();

// Where the pointer is, in the coordinates of `window` (the root window's are the screen's);
// false when it is on another screen. Traps the request's error.
bool pointerIn(::Display* display, ::Window window, int& x, int& y);

// Takes the errors of the interface connection's requests for as long as the outermost trap
// lives; its end waits for the server to have answered every request made so far (one round
// trip, only if one is outstanding), so no error of ours is read after the handler is back.
// Traps nest.
class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Whether a request made while this trap lived has failed (waits for the answers).
    bool failed();

private:
    unsigned long errorsBefore;
};

} // namespace x11
