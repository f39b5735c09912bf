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

} // namespace x11
