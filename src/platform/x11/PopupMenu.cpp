// A popup menu drawn as the classic Windows menu: a raised grey panel, the highlighted entry
// in the selection colour, a tick before the checked one. It runs its own event loop on the
// interface connection: paints for the editor's windows are kept for the next idle, and a
// refused grab ends it at once rather than leaving an unanswerable menu on the screen.
#include "platform/x11/PopupMenu.h"

#include "platform/x11/CanvasImpl.h"
#include "platform/x11/EditorWindows.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using platform::Colour;
using platform::Rect;

constexpr Colour kFace{212, 208, 200};
constexpr Colour kLight{255, 255, 255};
constexpr Colour kShadow{128, 128, 128};
constexpr Colour kDarkShadow{64, 64, 64};
constexpr Colour kText{0, 0, 0};
constexpr Colour kHighlight{10, 36, 106};
constexpr Colour kHighlightText{255, 255, 255};
constexpr platform::Font kMenuFont{"Arial", 11, false, false, false};
constexpr int kBorder = 3;
constexpr int kEntryHeight = 17;
constexpr int kCheckColumn = 17; // the tick's column before the texts
constexpr int kRightMargin = 17;
constexpr int kGrabTries = 20; // 10 ms apart: a host's own grab ending just then
constexpr int kPollMs = 100;

class Menu {
public:
    Menu(::Display* display, const char* const* entries, int count, int checked)
        : display(display), entries(entries), count(count), checked(checked) {
        int widest = 0;
        for (int i = 0; i < count; ++i) {
            widest = std::max(widest, x11::textWidth(entries[i], kMenuFont));
        }
        width = 2 * kBorder + kCheckColumn + widest + kRightMargin;
        height = 2 * kBorder + count * kEntryHeight;
    }
    ~Menu() {
        surface.reset();
        if (window) {
            XUngrabPointer(display, CurrentTime);
            XUngrabKeyboard(display, CurrentTime);
            XDestroyWindow(display, window);
            XFlush(display);
        }
    }
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    bool show(platform::Point where) {
        const int screen = DefaultScreen(display);
        const int screenWidth = DisplayWidth(display, screen);
        const int screenHeight = DisplayHeight(display, screen);
        int x = std::max(0, std::min(where.x, screenWidth - width));
        int y = where.y;
        if (y + height > screenHeight) {
            y = std::max(0, screenHeight - height);
        }
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.save_under = True;
        attributes.background_pixmap = None;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | KeyPressMask | StructureNotifyMask;
        window = XCreateWindow(
            display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
            static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWSaveUnder | CWBackPixmap | CWEventMask, &attributes);
        if (!window) {
            return false;
        }
        surface = x11::makeWindowSurface(display, window, width, height);
        if (!surface) {
            return false;
        }
        XMapRaised(display, window);
        draw();
        // The pointer grab makes the menu modal: every click, outside too, comes here. Without
        // it a click outside could never dismiss the menu, so no grab, no menu.
        bool grabbed = false;
        for (int i = 0; i < kGrabTries && !grabbed; ++i) {
            grabbed =
                XGrabPointer(display, window, False,
                             ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                             GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
            if (!grabbed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (!grabbed) {
            return false;
        }
        // Without the keyboard the menu still works with the mouse.
        XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XFlush(display);
        return true;
    }

    // The event loop; the answer.
    int run() {
        const int fd = ConnectionNumber(display);
        for (;;) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.xany.window != window) {
                    x11::noteEvent(event);
                    continue;
                }
                const int answer = handle(event);
                if (answer != kOpen) {
                    return answer;
                }
            }
            pollfd wait{fd, POLLIN, 0};
            poll(&wait, 1, kPollMs);
        }
    }

private:
    static constexpr int kOpen = -2;

    int entryAt(int x, int y) const {
        if (x < 0 || x >= width || y < kBorder || y >= height - kBorder) {
            return -1;
        }
        return std::min(count - 1, (y - kBorder) / kEntryHeight);
    }

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    void highlight(int entry) {
        if (entry != highlighted) {
            highlighted = entry;
            draw();
        }
    }

    int handle(const XEvent& event) {
        switch (event.type) {
        case Expose:
            draw();
            break;
        case MotionNotify:
            highlight(entryAt(event.xmotion.x, event.xmotion.y));
            break;
        case ButtonPress:
            if (!inside(event.xbutton.x, event.xbutton.y)) {
                return -1;
            }
            break;
        case ButtonRelease: {
            // The release of the click that opened the menu happens outside it and is no
            // choice; a release over an entry is.
            const int entry = entryAt(event.xbutton.x, event.xbutton.y);
            if (entry >= 0) {
                return entry;
            }
            break;
        }
        case KeyPress: {
            XKeyEvent key = event.xkey;
            const KeySym sym = XLookupKeysym(&key, 0);
            if (sym == XK_Escape) {
                return -1;
            }
            if (sym == XK_Up || sym == XK_KP_Up) {
                highlight(highlighted <= 0 ? count - 1 : highlighted - 1);
            } else if (sym == XK_Down || sym == XK_KP_Down) {
                highlight(highlighted < 0 || highlighted >= count - 1 ? 0 : highlighted + 1);
            } else if ((sym == XK_Return || sym == XK_KP_Enter) && highlighted >= 0) {
                return highlighted;
            }
            break;
        }
        case UnmapNotify:
        case DestroyNotify:
            return -1;
        default:
            break;
        }
        return kOpen;
    }

    void draw() {
        auto impl = std::make_unique<platform::Canvas::Impl>();
        impl->target = cairo_surface_reference(surface->pixels());
        impl->window = surface;
        platform::Canvas canvas(std::move(impl));
        canvas.fillRect({0, 0, width, height}, kFace);
        // The raised edge: light above and left, shadows below and right.
        canvas.setLineColour(kLight);
        canvas.moveTo(1, height - 2);
        canvas.lineTo(1, 1);
        canvas.lineTo(width - 1, 1);
        canvas.setLineColour(kShadow);
        canvas.moveTo(1, height - 2);
        canvas.lineTo(width - 2, height - 2);
        canvas.lineTo(width - 2, 0);
        canvas.setLineColour(kDarkShadow);
        canvas.moveTo(0, height - 1);
        canvas.lineTo(width - 1, height - 1);
        canvas.lineTo(width - 1, -1);
        for (int i = 0; i < count; ++i) {
            const Rect row{kBorder, kBorder + i * kEntryHeight, width - kBorder,
                           kBorder + (i + 1) * kEntryHeight};
            const bool lit = i == highlighted;
            if (lit) {
                canvas.fillRect(row, kHighlight);
            }
            const Colour ink = lit ? kHighlightText : kText;
            if (i == checked) {
                // A tick: two strokes, two pixels thick.
                const int cx = row.left + 5;
                const int cy = row.top + kEntryHeight / 2;
                canvas.setLineColour(ink);
                for (int t = 0; t < 2; ++t) {
                    canvas.moveTo(cx, cy - 1 + t);
                    canvas.lineTo(cx + 3, cy + 2 + t);
                    canvas.lineTo(cx + 9, cy - 4 + t);
                }
            }
            canvas.drawText(entries[i] ? entries[i] : "",
                            {row.left + kCheckColumn, row.top, row.right, row.bottom}, kMenuFont,
                            ink, platform::TextAlign::kLeft, false, kFace);
        }
    }

    ::Display* display;
    const char* const* entries;
    int count;
    int checked;
    int width = 0;
    int height = 0;
    int highlighted = -1;
    ::Window window = 0;
    std::shared_ptr<x11::WindowSurface> surface;
};

} // namespace

namespace x11 {

int runPopupMenu(::Display* display, platform::Point where, const char* const* entries, int count,
                 int checked) {
    if (!display || !entries || count <= 0) {
        return -1;
    }
    Menu menu(display, entries, count, checked);
    if (!menu.show(where)) {
        return -1;
    }
    return menu.run();
}

} // namespace x11
