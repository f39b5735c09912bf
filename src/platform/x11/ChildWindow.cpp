// The editor's window on X11: a child of the host's window on the interface thread's own
// connection. Its pixels are kept in memory (see CanvasImpl.h) and copied to the window
// after each paint and each step of a tracking loop. The host never dispatches this
// connection's events: the editor's idle reads them (EventLoop.cpp), notes paint areas and
// clicks, repaints what the X server and invalidateRect asked for, and then hands the clicks
// and wheel turns on one at a time.
#include "platform/ChildWindow.h"

#include "platform/x11/CanvasImpl.h"
#include "platform/x11/Display.h"
#include "platform/x11/EditorWindows.h"
#include "platform/x11/PopupMenu.h"

#include <cairo-xlib.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace platform {

struct ChildWindow::Impl {
    ::Display* display = nullptr;
    ::Window window = 0;
    ::Window parent = 0;
    WindowEvents& events;
    int width = 0;
    int height = 0;
    std::shared_ptr<x11::WindowSurface> surface;
    int slot = -1;  // in the invalidation table
    Rect exposed{}; // asked for by the X server, not painted yet
    std::deque<XButtonEvent> clicks;
    bool gone = false; // destroyed with the host's window: no more requests to it
};

} // namespace platform

namespace {

using platform::ChildWindow;
using platform::Rect;

std::vector<ChildWindow::Impl*> liveWindows; // interface thread only
int handlingClicks = 0;                      // clicks being handled, nested

ChildWindow::Impl* find(::Window window) {
    for (ChildWindow::Impl* w : liveWindows) {
        if (w->window == window) {
            return w;
        }
    }
    return nullptr;
}

bool isEmpty(const Rect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

Rect unite(const Rect& a, const Rect& b) {
    if (isEmpty(a)) {
        return b;
    }
    if (isEmpty(b)) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void noteEventFor(ChildWindow::Impl& w, const XEvent& event, bool keepClicks) {
    switch (event.type) {
    case Expose:
        w.exposed = unite(w.exposed,
                          {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                           event.xexpose.y + event.xexpose.height});
        break;
    case ButtonPress:
        if (keepClicks && !w.gone) {
            w.clicks.push_back(event.xbutton);
        }
        break;
    case DestroyNotify:
        // The host destroyed its window, and ours with it, before closing the editor.
        if (event.xdestroywindow.window == w.window) {
            w.gone = true;
            w.clicks.clear();
            w.surface->detach();
        }
        break;
    default:
        break; // motion and releases: the kit polls the pointer and the buttons itself
    }
}

void readEvents(::Display* display) {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (ChildWindow::Impl* w = find(event.xany.window)) {
            noteEventFor(*w, event, true);
        }
    }
}

// Paints what is pending for `w`; answers whether there was anything.
bool paintPending(ChildWindow::Impl& w) {
    const Rect area = unite(w.exposed, x11::takeInvalidArea(w.slot));
    w.exposed = {};
    const Rect clipped{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, w.width),
                       std::min(area.bottom, w.height)};
    if (isEmpty(clipped)) {
        return false;
    }
    // As on Windows, nothing the listener throws goes further: the paint is dropped.
    try {
        auto impl = std::make_unique<platform::Canvas::Impl>();
        impl->target = cairo_surface_reference(w.surface->pixels());
        impl->window = w.surface;
        platform::Canvas canvas(std::move(impl));
        w.events.paint(canvas, clipped);
    } catch (...) {
    }
    w.surface->present();
    return true;
}

platform::MouseButton logicalButton(unsigned int button) {
    // X reports buttons after the pointer mapping: 1 is the user's primary button.
    return button == 3
               ? platform::MouseButton::kSecondary
               : (button == 2 ? platform::MouseButton::kMiddle : platform::MouseButton::kPrimary);
}

// Hands on one click of `w`. The listener may close the editor from within (a host's idle),
// which destroys `w`: nothing of it is used after the call.
void handleClick(ChildWindow::Impl& w, const XButtonEvent& click) {
    const platform::Point where{click.x, click.y};
    platform::WindowEvents& events = w.events;
    ++handlingClicks;
    try {
        if (click.button == 4 || click.button == 5) {
            const bool used = events.mouseWheel(where, click.button == 4 ? 120 : -120);
            if (!used && find(click.window)) {
                // Not ours to use: the host's window gets the turn, as it would without us.
                XEvent forwarded{};
                forwarded.xbutton = click;
                forwarded.xbutton.window = w.parent;
                forwarded.xbutton.send_event = True;
                ::Window child = 0;
                XTranslateCoordinates(w.display, w.window, w.parent, click.x, click.y,
                                      &forwarded.xbutton.x, &forwarded.xbutton.y, &child);
                XSendEvent(w.display, w.parent, True, ButtonPressMask, &forwarded);
            }
        } else if (click.button >= 1 && click.button <= 3) {
            events.mouseDown(where, logicalButton(click.button));
        }
    } catch (...) {
    }
    --handlingClicks;
}

} // namespace

namespace x11 {

WindowSurface::WindowSurface(cairo_surface_t* pixels, cairo_surface_t* window)
    : memory(pixels), target(window) {}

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
    if (!target || isEmpty(area)) {
        return;
    }
    cairo_surface_flush(memory);
    const ErrorTrap trap;
    cairo_t* cr = cairo_create(target);
    cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, memory, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    XFlush(cairo_xlib_surface_get_display(target));
}

void WindowSurface::detach() {
    if (target) {
        const ErrorTrap trap;
        cairo_surface_finish(target);
        cairo_surface_destroy(target);
        target = nullptr;
    }
}

std::shared_ptr<WindowSurface> makeWindowSurface(::Display* display, ::Window window, int width,
                                                 int height) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) {
        return nullptr;
    }
    cairo_surface_t* memory = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_t* target =
        cairo_xlib_surface_create(display, window, attributes.visual, width, height);
    if (cairo_surface_status(memory) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(memory);
        cairo_surface_destroy(target);
        return nullptr;
    }
    return std::make_shared<WindowSurface>(memory, target);
}

void noteEvent(const XEvent& event) {
    if (ChildWindow::Impl* w = find(event.xany.window)) {
        noteEventFor(*w, event, false);
    }
}

void presentAll() {
    for (ChildWindow::Impl* w : liveWindows) {
        w->surface->present();
    }
}

void paintOne() {
    ::Display* display = interfaceDisplay();
    if (!display || liveWindows.empty()) {
        return;
    }
    const ErrorTrap trap;
    readEvents(display);
    for (ChildWindow::Impl* w : liveWindows) {
        if (paintPending(*w)) {
            return;
        }
    }
}

void dispatchEvents(bool clicks) {
    ::Display* display = interfaceDisplay();
    if (!display || liveWindows.empty()) {
        return;
    }
    // The whole dispatch, clicks and the tracking loops they run included.
    const ErrorTrap trap;
    readEvents(display);
    for (ChildWindow::Impl* w : liveWindows) {
        paintPending(*w);
    }
    if (!clicks || handlingClicks > 0) {
        return;
    }
    // One click at a time, looking the window up again after each: handling one may close
    // the editor or open another.
    for (;;) {
        auto next = std::find_if(liveWindows.begin(), liveWindows.end(),
                                 [](const ChildWindow::Impl* w) { return !w->clicks.empty(); });
        if (next == liveWindows.end()) {
            break;
        }
        const XButtonEvent click = (*next)->clicks.front();
        (*next)->clicks.pop_front();
        handleClick(**next, click);
        readEvents(display);
    }
    presentAll();
}

} // namespace x11

namespace platform {

ChildWindow::ChildWindow(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}

ChildWindow::~ChildWindow() {
    liveWindows.erase(std::remove(liveWindows.begin(), liveWindows.end(), self.get()),
                      liveWindows.end());
    x11::releaseInvalidationSlot(self->slot);
    if (self->surface) {
        self->surface->detach(); // canvases still open draw into memory only
    }
    if (self->window && !self->gone) {
        // The host may have destroyed its window, and ours with it, already.
        x11::ErrorTrap guard;
        XDestroyWindow(self->display, self->window);
    }
}

std::unique_ptr<ChildWindow> ChildWindow::create(WindowHandle parent, const Rect& area,
                                                 WindowEvents& events) {
    ::Display* display = x11::interfaceDisplay();
    const auto parentWindow = static_cast<::Window>(reinterpret_cast<uintptr_t>(parent));
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (!display || !parentWindow || width <= 0 || height <= 0) {
        return nullptr;
    }
    std::unique_ptr<ChildWindow> made(new ChildWindow(std::unique_ptr<Impl>(
        new Impl{display, 0, parentWindow, events, width, height, nullptr, -1, {}, {}, false})));
    Impl& w = *made->self;
    x11::ErrorTrap guard;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None; // the frame paints every pixel: no flash of grey
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            StructureNotifyMask;
    w.window =
        XCreateWindow(display, parentWindow, area.left, area.top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixmap | CWEventMask, &attributes);
    if (guard.failed()) {
        w.window = 0; // never made: the parent was not a window
        return nullptr;
    }
    w.surface = x11::makeWindowSurface(display, w.window, width, height);
    if (!w.surface) {
        return nullptr; // the destructor destroys the window
    }
    liveWindows.push_back(&w);
    // The first paint comes from the first idle, whether or not the server sends an Expose.
    w.slot = x11::claimInvalidationSlot(w.window, {0, 0, width, height});
    if (w.slot < 0) {
        w.exposed = {0, 0, width, height};
    }
    XMapWindow(display, w.window);
    XFlush(display);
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
    int x = 0;
    int y = 0;
    if (self->gone || !x11::pointerIn(self->display, self->window, x, y)) {
        return {};
    }
    return {x, y};
}

int ChildWindow::popupMenu(Point where, const char* const* entries, int count, int checked) {
    if (!entries || count <= 0 || self->gone) {
        return -1;
    }
    const x11::ErrorTrap trap;
    self->surface->present();
    ::Window child = 0;
    int rootX = 0;
    int rootY = 0;
    XTranslateCoordinates(self->display, self->window, DefaultRootWindow(self->display), where.x,
                          where.y, &rootX, &rootY, &child);
    return x11::runPopupMenu(self->display, {rootX, rootY}, entries, count, checked);
}

} // namespace platform
