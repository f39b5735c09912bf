/*
 * Asks the system to repaint one rectangle of a window; a null window handle does nothing.
 */
#include "platform/Window.h"

#include <windows.h>

namespace platform {

void invalidateRect(WindowHandle window, const Rect& area, bool erase) {
    if (!window) {
        return;
    }
    RECT r{area.left, area.top, area.right, area.bottom};
    // With erase set, the system clears the area's background before the next paint.
    InvalidateRect(static_cast<HWND>(window), &r, erase ? TRUE : FALSE);
}

} // namespace platform
