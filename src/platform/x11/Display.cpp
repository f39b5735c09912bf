#include "platform/x11/Display.h"

#include <mutex>

namespace x11 {

::Display* interfaceDisplay() {
    // Opened at first use and kept for the life of the process. Closing it when the host
    // unloads the library would run cairo's hooks for the connection, which leave memory of
    // their own behind; a connection kept costs one socket per load of the library that opened
    // an editor, and most hosts load a library once.
    static std::once_flag opened;
    static ::Display* display = nullptr;
    std::call_once(opened, [] { display = XOpenDisplay(nullptr); });
    return display;
}

namespace {

// Interface thread only, like the traps themselves.
int trapDepth = 0;
unsigned long trappedErrors = 0;
XErrorHandler replacedHandler = nullptr;

int trapError(::Display* display, XErrorEvent* error) {
    if (display == interfaceDisplay()) {
        ++trappedErrors;
        return 0;
    }
    // Another connection's (the host's own, perhaps on another thread): not ours to judge.
    return replacedHandler ? replacedHandler(display, error) : 0;
}

// Every request made so far has been answered, and its error, if any, handled.
void settle(::Display* display) {
    if (NextRequest(display) - 1 != LastKnownRequestProcessed(display)) {
        XSync(display, False);
    }
}

} // namespace

ErrorTrap::ErrorTrap() : errorsBefore(trappedErrors) {
    ::Display* display = interfaceDisplay();
    if (display && trapDepth++ == 0) {
        replacedHandler = XSetErrorHandler(trapError);
    }
}

ErrorTrap::~ErrorTrap() {
    ::Display* display = interfaceDisplay();
    if (!display || --trapDepth > 0) {
        return;
    }
    settle(display);
    // Put back only if it is still ours: a host that installed a handler meanwhile keeps it.
    const XErrorHandler current = XSetErrorHandler(replacedHandler);
    if (current != trapError) {
        XSetErrorHandler(current);
    }
    replacedHandler = nullptr;
}

bool ErrorTrap::failed() {
    if (::Display* display = interfaceDisplay()) {
        settle(display);
    }
    return trappedErrors != errorsBefore;
}

} // namespace x11
