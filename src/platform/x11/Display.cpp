#include "platform/x11/Display.h"

#include <mutex>

namespace x11 {

::Display* interfaceDisplay() {
    // Opened once for the life of the module: hosts load and unload plug-ins at will, and an
    // X connection closed while the host's toolkit still shares its thread buys nothing.
    static std::once_flag opened;
    static ::Display* display = nullptr;
    std::call_once(opened, [] { display = XOpenDisplay(nullptr); });
    return display;
}

} // namespace x11
