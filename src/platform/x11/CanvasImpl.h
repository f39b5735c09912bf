// The cairo objects behind platform::Image and platform::Canvas, shared by the x11 files.
// Every canvas draws into an image surface in memory: an image, or the window's own copy of
// its pixels (a WindowSurface), whose drawn parts are then copied to the X window. Lines,
// rectangles and image copies are set pixel by pixel, as GDI sets them; cairo renders the
// texts.
//
// Threads: the editor's user-interface thread only.
#pragma once

#include "platform/Graphics.h"

#include <X11/Xlib.h>
#include <cairo.h>

#include <memory>

namespace x11 {

// The pixels of one X window kept in memory: canvases draw here and mark what they drew;
// present() copies that to the window.
class WindowSurface {
public:
    WindowSurface(cairo_surface_t* pixels, cairo_surface_t* window);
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
    cairo_surface_t* target; // an xlib surface of the window; null once detached
    platform::Rect drawn{};
};

// A surface for `window` (width x height) of `display`; null when it cannot be made.
std::shared_ptr<WindowSurface> makeWindowSurface(::Display* display, ::Window window, int width,
                                                 int height);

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
