// The clock and waits of the kit's tracking loops, and the X events they, the window thread
// and the editor's idle handle. An X host does not dispatch a plug-in's window events (the
// window belongs to the plug-in's own connection): the window thread and the editor's idle
// read them (dispatchWindowEvents), and a tracking loop's paint dispatch paints without
// handing on further clicks.
#include "platform/EventLoop.h"
#include "platform/x11/EditorWindows.h"

#include <chrono>
#include <thread>

namespace platform {

int64_t milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepMilliseconds(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void dispatchPaintMessage() {
    const WindowLock lock;
    x11::paintOne();
}

void dispatchWindowEvents() {
    const WindowLock lock;
    x11::dispatchEvents(true);
}

void refreshInputState() {
    // Each step of a tracking loop: what the step drew goes to the screen now, while the
    // canvas that drew it stays open for the next step. The loop's button is let go by the
    // release that the editor's connection delivers.
    const WindowLock lock;
    x11::dispatchEvents(false);
    x11::presentAll();
}

} // namespace platform
