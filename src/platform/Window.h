// The one window operation the plug-in object needs outside the editor: asking a window to
// repaint part of itself. Window handles are opaque here.
//
// Threads: any; the system queues the repaint for the window's own thread.
#pragma once

namespace platform {

using WindowHandle = void*;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Marks `area` of `window` (client coordinates) for repainting, erasing the background first
// when `erase` is set. A null window is ignored.
void invalidateRect(WindowHandle window, const Rect& area, bool erase);

} // namespace platform
