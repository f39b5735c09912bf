#include "platform/x11/Display.h"

#include <atomic>
#include <mutex>
#include <thread>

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
// Read also by the handler on a host's thread whose own connection had an error; kept after
// the trap ends, since such a call may still be on its way.
std::atomic<XErrorHandler> replacedHandler{nullptr};

int trapError(::Display* display, XErrorEvent* error) {
    if (display == interfaceDisplay()) {
        ++trappedErrors;
        return 0;
    }
    // Another connection's (the host's own, perhaps on another thread): not ours to judge.
    // The first trap stores the handler it replaced just after installing this one.
    XErrorHandler replaced = nullptr;
    while (!(replaced = replacedHandler.load(std::memory_order_acquire))) {
        std::this_thread::yield();
    }
    return replaced(display, error);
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
        replacedHandler.store(XSetErrorHandler(trapError), std::memory_order_release);
    }
}

ErrorTrap::~ErrorTrap() {
    ::Display* display = interfaceDisplay();
    if (!display || --trapDepth > 0) {
        return;
    }
    settle(display);
    // Put back only if it is still ours: a host that installed a handler meanwhile keeps it.
    const XErrorHandler current = XSetErrorHandler(replacedHandler.load(std::memory_order_relaxed));
    if (current != trapError) {
        XSetErrorHandler(current);
    }
}

bool pointerIn(::Display* display, ::Window window, int& x, int& y) {
    ::Window root = 0;
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    unsigned int mask = 0;
    const ErrorTrap trap;
    return XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask);
}

bool ErrorTrap::failed() {
    if (::Display* display = interfaceDisplay()) {
        settle(display);
    }
    return trappedErrors != errorsBefore;
}

} // namespace x11
