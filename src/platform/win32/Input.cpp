#include "platform/Input.h"

#include <windows.h>

namespace platform {

int16_t keyState(int virtualKey) {
    return static_cast<int16_t>(GetAsyncKeyState(virtualKey));
}

Point cursorPosition() {
    POINT p{0, 0};
    GetCursorPos(&p);
    return Point{static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
}

int screenWidth() {
    return GetSystemMetrics(SM_CXSCREEN);
}
int screenHeight() {
    return GetSystemMetrics(SM_CYSCREEN);
}
bool mouseButtonsSwapped() {
    return GetSystemMetrics(SM_SWAPBUTTON) != 0;
}

} // namespace platform
