// The cairo objects behind platform::Image and platform::Canvas, shared by the x11 files.
// Every canvas draws into an image surface in memory: an image, or the window's own copy of
// its pixels (a WindowSurface), whose drawn parts are then copied to the X window. Lines,
// rectangles and image copies are set pixel by pixel, as GDI sets them; cairo renders the
// texts.
//
// Threads: whichever thread holds WindowLock (the window thread, or a host's thread that
// opens, idles or closes the editor); images also on any thread that owns them.
#pragma once

#include "platform/Graphics.h"

#include <cairo.h>
#include <xcb/xcb.h>

#include <memory>
#include <vector>

namespace x11 {

// The pixels of one X window kept in memory: canvases draw here and mark what they drew;
// present() copies that to the window.
class WindowSurface {
public:
    WindowSurface(cairo_surface_t* pixels, xcb_connection_t* connection, xcb_window_t window);
    ~WindowSurface();
    WindowSurface(const WindowSurface&) = delete;
    WindowSurface& operator=(const WindowSurface&) = delete;

    cairo_surface_t* pixels() const { return memory; }
    void markDrawn(const platform::Rect& area);
    // Copies what was drawn since the last call to the window (nothing once detached).
    void present();
    // The window is going: nothing more reaches it.
    void detach();

private:
    cairo_surface_t* memory;
    xcb_connection_t* connection; // null once detached
    xcb_window_t window;
    xcb_gcontext_t gc = 0;
    platform::Rect drawn{};
    std::vector<uint8_t> rowsToSend; // kept between presents
};

// A surface for `window` (width x height, of the screen's depth and visual) on `connection`;
// null when it cannot be made.
std::shared_ptr<WindowSurface> makeWindowSurface(xcb_connection_t* connection, xcb_window_t window,
                                                 int width, int height);

// The width in pixels of `text` (UTF-8) in `font`, as drawText lays it out.
int textWidth(const char* text, const platform::Font& font);

} // namespace x11

namespace platform {

struct Image::Impl {
    cairo_surface_t* surface = nullptr; // CAIRO_FORMAT_RGB24
    int width = 0;
    int height = 0;
};

struct Canvas::Impl {
    cairo_surface_t* target = nullptr;          // referenced while the canvas lives
    std::shared_ptr<x11::WindowSurface> window; // set when drawing into a window
    Colour pen{};
    int penX = 0;
    int penY = 0;
};

} // namespace platform
