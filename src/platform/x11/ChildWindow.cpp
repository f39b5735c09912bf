// The editor's window on X11: a child of the host's window on the editor's own connection
// (WindowThread.h). Its pixels are kept in memory (see CanvasImpl.h) and copied to the window
// after each paint and each step of a tracking loop. Its events are noted and handed on by
// WindowEvents.cpp.
#include "platform/ChildWindow.h"

#include "platform/EventLoop.h"
#include "platform/x11/CanvasImpl.h"
#include "platform/x11/ChildWindowImpl.h"
#include "platform/x11/Connection.h"
#include "platform/x11/EditorWindows.h"
#include "platform/x11/PopupMenu.h"
#include "platform/x11/WindowThread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using platform::Rect;

// Our windows use the screen's colour for their background, so an area that the frame has
// not painted yet never shows what lay under it: the panel's grey.
constexpr uint32_t kBackground = 0xD4D0C8;

} // namespace

namespace x11 {

WindowSurface::WindowSurface(cairo_surface_t* pixels, xcb_connection_t* connection,
                             xcb_window_t window)
    : memory(pixels), connection(connection), window(window) {
    gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, nullptr);
}

WindowSurface::~WindowSurface() {
    detach();
    cairo_surface_destroy(memory);
}

void WindowSurface::markDrawn(const platform::Rect& area) {
    drawn = unite(drawn, area);
}

void WindowSurface::present() {
    const int width = cairo_image_surface_get_width(memory);
    const int height = cairo_image_surface_get_height(memory);
    const Rect area{std::max(drawn.left, 0), std::max(drawn.top, 0), std::min(drawn.right, width),
                    std::min(drawn.bottom, height)};
    drawn = {};
    if (!connection || isEmpty(area)) {
        return;
    }
    cairo_surface_flush(memory);
    // The drawn rectangle's rows, gathered (RGB24 is the screen's own layout, as the
    // connection checked when it was made), as many to a request as the server takes.
    const int stride = cairo_image_surface_get_stride(memory);
    const uint8_t* data = cairo_image_surface_get_data(memory);
    const int rowBytes = (area.right - area.left) * 4;
    const uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4u;
    const int rowsPerRequest =
        std::max(1, static_cast<int>((maxBytes > 1024 ? maxBytes - 1024 : 0) / rowBytes));
    for (int top = area.top; top < area.bottom; top += rowsPerRequest) {
        const int rows = std::min(rowsPerRequest, area.bottom - top);
        rowsToSend.resize(static_cast<size_t>(rows) * rowBytes);
        for (int r = 0; r < rows; ++r) {
            std::memcpy(rowsToSend.data() + static_cast<size_t>(r) * rowBytes,
                        data + static_cast<size_t>(top + r) * stride + area.left * 4, rowBytes);
        }
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc,
                      static_cast<uint16_t>(area.right - area.left), static_cast<uint16_t>(rows),
                      static_cast<int16_t>(area.left), static_cast<int16_t>(top), 0, 24,
                      static_cast<uint32_t>(rowsToSend.size()), rowsToSend.data());
    }
    xcb_flush(connection);
}

void WindowSurface::detach() {
    if (connection) {
        xcb_free_gc(connection, gc);
        xcb_flush(connection);
        connection = nullptr;
    }
}

std::shared_ptr<WindowSurface> makeWindowSurface(xcb_connection_t* connection, xcb_window_t window,
                                                 int width, int height) {
    cairo_surface_t* memory = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(memory) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_stride(memory) != width * 4) {
        cairo_surface_destroy(memory);
        return nullptr;
    }
    return std::make_shared<WindowSurface>(memory, connection, window);
}

} // namespace x11

namespace platform {

ChildWindow::Impl::Impl(WindowEvents& listener) : events(listener) {}
ChildWindow::Impl::~Impl() = default;

ChildWindow::ChildWindow(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}

ChildWindow::~ChildWindow() {
    const WindowLock lock;
    // A menu still up goes with the window, answering nobody: the editor is closing.
    self->menuChosen = nullptr;
    self->menu.reset();
    x11::delistWindow(*self);
    x11::releaseInvalidationSlot(self->slot);
    if (self->surface) {
        self->surface->detach(); // canvases still open draw into memory only
    }
    if (self->window && !self->gone) {
        // The host may have destroyed its window, and ours with it, already: the error, if
        // any, comes back on our connection and is dropped with the other events.
        xcb_destroy_window(self->connection, self->window);
        xcb_flush(self->connection);
    }
    if (self->connection) {
        x11::endEditorConnectionUse();
    }
}

std::unique_ptr<ChildWindow> ChildWindow::create(WindowHandle parent, const Rect& area,
                                                 WindowEvents& events) {
    const auto parentWindow = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(parent));
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (!parentWindow || width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) {
        return nullptr;
    }
    const WindowLock lock;
    std::unique_ptr<Impl> impl(new Impl(events));
    impl->width = width;
    impl->height = height;
    impl->parent = parentWindow;
    impl->connection = x11::useEditorConnection(impl->screen);
    std::unique_ptr<ChildWindow> made(new ChildWindow(std::move(impl)));
    Impl& w = *made->self;
    if (!w.connection) {
        return nullptr; // no display, or none that takes our pixels
    }
    xcb_connection_t* c = w.connection;
    // The screen's own depth and visual, whatever the host's window uses: then the border
    // and the colour map must be given too.
    const uint32_t values[] = {kBackground, 0,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                               w.screen->default_colormap};
    const xcb_window_t window = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(
        c,
        xcb_create_window_checked(
            c, w.screen->root_depth, window, parentWindow, static_cast<int16_t>(area.left),
            static_cast<int16_t>(area.top), static_cast<uint16_t>(width),
            static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, w.screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values));
    if (error) {
        std::free(error);
        return nullptr; // never made: the parent was not a window, or the server is gone
    }
    w.window = window;
    w.surface = x11::makeWindowSurface(c, w.window, width, height);
    if (!w.surface) {
        return nullptr; // the destructor destroys the window
    }
    if (!x11::enlistWindow(w)) {
        return nullptr; // out of memory
    }
    // The first paint comes from the first round, whether or not the server sends an Expose.
    w.slot = x11::claimInvalidationSlot(w.window, {0, 0, width, height});
    if (w.slot < 0) {
        w.exposed = {0, 0, width, height};
    }
    xcb_map_window(c, w.window);
    xcb_flush(c);
    return made;
}

WindowHandle ChildWindow::handle() const {
    return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(self->window));
}

std::unique_ptr<Canvas> ChildWindow::canvas() {
    auto impl = std::make_unique<Canvas::Impl>();
    impl->target = cairo_surface_reference(self->surface->pixels());
    impl->window = self->surface;
    return std::make_unique<Canvas>(std::move(impl));
}

Point ChildWindow::cursor() const {
    const WindowLock lock;
    int x = 0;
    int y = 0;
    if (self->gone || !x11::pointerIn(self->connection, self->window, x, y)) {
        return {};
    }
    return {x, y};
}

int ChildWindow::popupMenu(Point where, const char* const* entries, int count, int checked) {
    const WindowLock lock; // for as long as the menu is up
    if (!entries || count <= 0 || self->gone) {
        return -1;
    }
    self->surface->present();
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        self->connection,
        xcb_translate_coordinates(self->connection, self->window, self->screen->root,
                                  static_cast<int16_t>(where.x), static_cast<int16_t>(where.y)),
        nullptr);
    if (!at) {
        return -1;
    }
    const Point onScreen{at->dst_x, at->dst_y};
    std::free(at);
    return x11::runPopupMenu(self->connection, self->screen, onScreen, entries, count, checked);
}

void ChildWindow::openMenu(Point where, const char* const* entries, int count, int checked,
                           std::function<void(int)> chosen) {
    const WindowLock lock;
    if (self->menu || self->menuChosen) {
        return; // one menu at a time
    }
    std::unique_ptr<x11::PopupMenu> menu;
    if (entries && count > 0 && !self->gone && !self->menu) {
        self->surface->present();
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            self->connection,
            xcb_translate_coordinates(self->connection, self->window, self->screen->root,
                                      static_cast<int16_t>(where.x), static_cast<int16_t>(where.y)),
            nullptr);
        if (at) {
            menu = x11::PopupMenu::show(self->connection, self->screen, {at->dst_x, at->dst_y},
                                        entries, count, checked);
            std::free(at);
        }
    }
    if (!menu) {
        // Nothing to choose from: answered in the next round, as a dismissed menu would be.
        self->menuChosen = std::move(chosen);
        self->menuAnswer = -1;
        return;
    }
    self->menu = std::move(menu);
    self->menuChosen = std::move(chosen);
    self->menuAnswer = x11::PopupMenu::kOpen;
}

} // namespace platform
