// PLACEHOLDER (skeleton): replaced by the x11 editor work before anything lands.
#include "platform/EventLoop.h"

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
void dispatchPaintMessage() {}
void refreshInputState() {}

} // namespace platform
