// What the editor window's two halves share on X11: the window's own record, which
// ChildWindow.cpp makes and destroys with the window and its surface, and into which
// WindowEvents.cpp notes paint areas and clicks from the connection's events.
//
// Threads: changed under WindowLock only (the window thread, or a host's thread that opens,
// idles or closes the editor).
#pragma once

#include "platform/ChildWindow.h"
#include "platform/x11/CanvasImpl.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

namespace x11 {
class PopupMenu;
}

namespace platform {

// A press or a release, as the connection delivered it.
struct Click {
    uint8_t button = 0;
    bool press = false;
    bool releasedSince = false; // a press whose release was applied while another was handled
    uint32_t releaseTime = 0;   // the server's time of that release
    int16_t x = 0;
    int16_t y = 0;
    int16_t rootX = 0;
    int16_t rootY = 0;
    uint32_t time = 0;
    uint16_t state = 0;
};

struct ChildWindow::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t window = 0;
    xcb_window_t parent = 0;
    WindowEvents& events;
    int width = 0;
    int height = 0;
    std::shared_ptr<x11::WindowSurface> surface;
    int slot = -1;  // in the invalidation table
    Rect exposed{}; // asked for by the X server, not painted yet
    std::deque<Click> clicks;
    bool gone = false; // destroyed with the host's window: no more requests to it
    // The menu that is up (openMenu), who hears its answer, and that answer once given
    // (handed on by the next round that hands on clicks).
    std::unique_ptr<x11::PopupMenu> menu;
    std::function<void(int)> menuChosen;
    int menuAnswer = -2; // PopupMenu::kOpen: none waiting
    int64_t shownAt = 0; // when a gesture's window was last found still shown

    explicit Impl(WindowEvents& listener);
    ~Impl();
};

} // namespace platform

namespace x11 {

// Enters `w` among the open windows whose events are handled; false when as many are open as
// the invalidation table holds.
bool enlistWindow(platform::ChildWindow::Impl& w);
// Takes `w` out of them; when the last goes, no button is held any more.
void delistWindow(const platform::ChildWindow::Impl& w);

inline bool isEmpty(const platform::Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

inline platform::Rect unite(const platform::Rect& a, const platform::Rect& b) {
    if (isEmpty(a)) {
        return b;
    }
    if (isEmpty(b)) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace x11
