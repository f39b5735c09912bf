// PLACEHOLDER (skeleton): replaced by the x11 input work before anything lands.
#include "platform/Input.h"

namespace platform {
InputWatch::InputWatch() = default;
InputWatch::~InputWatch() = default;
int16_t keyState(int) {
    return 0;
}
Point cursorPosition() {
    return {};
}
int screenWidth() {
    return 1024;
}
int screenHeight() {
    return 768;
}
bool mouseButtonsSwapped() {
    return false;
}
} // namespace platform
