// A popup menu drawn as the classic Windows menu: a raised grey panel, the highlighted entry
// in the selection colour, a tick before the checked one. The editor's menus are states that
// the window thread's rounds hand their events to (PopupMenu); runPopupMenu runs the same
// menu in a loop of its own on the editor's connection, where paints for the editor's windows
// are kept for later and releases let the editor's buttons go. A refused grab ends it at once
// rather than leaving an unanswerable menu on the screen.
#include "platform/x11/PopupMenu.h"

#include "platform/x11/CanvasImpl.h"
#include "platform/x11/EditorWindows.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

// The keys the menu answers, by X keycode (the kernel's key code plus 8, as on every server
// with the evdev keymap).
constexpr uint8_t kEscape = 9;
constexpr uint8_t kReturn = 36;
constexpr uint8_t kKeypadEnter = 104;
constexpr uint8_t kUp = 111;
constexpr uint8_t kDown = 116;
constexpr uint8_t kKeypadUp = 80;
constexpr uint8_t kKeypadDown = 88;

class Menu {
public:
    Menu(xcb_connection_t* connection, const xcb_screen_t* screen, const char* const* texts,
         int count, int checked)
        : connection(connection), screen(screen), count(count), checked(checked) {
        for (int i = 0; i < count; ++i) {
            entries.emplace_back(texts[i] ? texts[i] : "");
        }
        int widest = 0;
        for (int i = 0; i < count; ++i) {
            widest = std::max(widest, x11::textWidth(entries[i].c_str(), kMenuFont));
        }
        width = 2 * kBorder + kCheckColumn + widest + kRightMargin;
        height = 2 * kBorder + count * kEntryHeight;
    }
    ~Menu() {
        surface.reset();
        if (window) {
            xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
            xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
            xcb_destroy_window(connection, window);
            xcb_flush(connection);
        }
    }
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    bool show(platform::Point where) {
        const int screenWidth = screen->width_in_pixels;
        const int screenHeight = screen->height_in_pixels;
        const int x = std::max(0, std::min(where.x, screenWidth - width));
        int y = where.y;
        if (y + height > screenHeight) {
            // No room below: above the point, as far as the screen allows.
            y = std::max(0, std::min(where.y, screenHeight) - height);
        }
        const uint32_t values[] = {1, 1, // override redirect, save under
                                   XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                       XCB_EVENT_MASK_BUTTON_RELEASE |
                                       XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS |
                                       XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        const xcb_window_t made = xcb_generate_id(connection);
        xcb_generic_error_t* error = xcb_request_check(
            connection,
            xcb_create_window_checked(
                connection, XCB_COPY_FROM_PARENT, made, screen->root, static_cast<int16_t>(x),
                static_cast<int16_t>(y), static_cast<uint16_t>(width),
                static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                XCB_COPY_FROM_PARENT,
                XCB_CW_OVERRIDE_REDIRECT | XCB_CW_SAVE_UNDER | XCB_CW_EVENT_MASK, values));
        if (error) {
            std::free(error);
            return false;
        }
        window = made;
        surface = x11::makeWindowSurface(connection, window, width, height);
        if (!surface) {
            return false;
        }
        const uint32_t top = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &top);
        xcb_map_window(connection, window);
        draw();
        // The pointer grab makes the menu modal: every click, outside too, comes here. Without
        // it a click outside could never dismiss the menu, so no grab, no menu.
        bool grabbed = false;
        for (int i = 0; i < kGrabTries && !grabbed; ++i) {
            xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
                connection,
                xcb_grab_pointer(connection, 0, window,
                                 XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                     XCB_EVENT_MASK_POINTER_MOTION,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                 XCB_CURRENT_TIME),
                nullptr);
            grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(reply);
            if (!grabbed) {
                if (xcb_connection_has_error(connection)) {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (!grabbed) {
            return false;
        }
        // Without the keyboard the menu still works with the mouse.
        std::free(
            xcb_grab_keyboard_reply(connection,
                                    xcb_grab_keyboard(connection, 0, window, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        xcb_flush(connection);
        return true;
    }

    // The event loop; the answer.
    int run() {
        const int fd = xcb_get_file_descriptor(connection);
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                int answer = kOpen;
                if (windowOf(*event) == window) {
                    answer = handleEvent(*event);
                } else {
                    x11::noteEvent(*event);
                }
                std::free(event);
                if (answer != kOpen) {
                    return answer;
                }
            }
            if (xcb_connection_has_error(connection)) {
                return -1;
            }
            pollfd wait{fd, POLLIN, 0};
            poll(&wait, 1, kPollMs);
        }
    }

    bool owns(const xcb_generic_event_t& event) const {
        return window && windowOf(event) == window;
    }

    static constexpr int kOpen = x11::PopupMenu::kOpen;

    int handle(const xcb_generic_event_t& event) { return handleEvent(event); }

private:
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

    static xcb_window_t windowOf(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case XCB_EXPOSE:
            return reinterpret_cast<const xcb_expose_event_t&>(event).window;
        case XCB_MOTION_NOTIFY:
            return reinterpret_cast<const xcb_motion_notify_event_t&>(event).event;
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
            return reinterpret_cast<const xcb_button_press_event_t&>(event).event;
        case XCB_KEY_PRESS:
            return reinterpret_cast<const xcb_key_press_event_t&>(event).event;
        case XCB_UNMAP_NOTIFY:
            return reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
        case XCB_DESTROY_NOTIFY:
            return reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        default:
            return 0;
        }
    }

    int handleEvent(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case XCB_EXPOSE:
            draw();
            break;
        case XCB_MOTION_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
            const int entry = entryAt(e.event_x, e.event_y);
            // Moved onto an entry: from now on a release there chooses it (press, drag,
            // release, as menus do).
            armed = armed || entry >= 0;
            highlight(entry);
            break;
        }
        case XCB_BUTTON_PRESS: {
            const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
            if (!inside(e.event_x, e.event_y)) {
                return -1;
            }
            armed = true; // a fresh press in the menu: its release chooses
            break;
        }
        case XCB_BUTTON_RELEASE: {
            const auto& e = reinterpret_cast<const xcb_button_release_event_t&>(event);
            x11::noteEvent(event); // the button is up for the editor too
            // The release of the click that opened the menu is no choice, even when the menu
            // opened under the pointer (at the bottom of the screen, in a corner).
            const int entry = entryAt(e.event_x, e.event_y);
            if (armed && entry >= 0) {
                return entry;
            }
            break;
        }
        case XCB_KEY_PRESS: {
            const uint8_t key = reinterpret_cast<const xcb_key_press_event_t&>(event).detail;
            if (key == kEscape) {
                return -1;
            }
            if (key == kUp || key == kKeypadUp) {
                highlight(highlighted <= 0 ? count - 1 : highlighted - 1);
            } else if (key == kDown || key == kKeypadDown) {
                highlight(highlighted < 0 || highlighted >= count - 1 ? 0 : highlighted + 1);
            } else if ((key == kReturn || key == kKeypadEnter) && highlighted >= 0) {
                return highlighted;
            }
            break;
        }
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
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
            canvas.drawText(entries[i].c_str(),
                            {row.left + kCheckColumn, row.top, row.right, row.bottom}, kMenuFont,
                            ink, platform::TextAlign::kLeft, false, kFace);
        }
    }

    xcb_connection_t* connection;
    const xcb_screen_t* screen;
    std::vector<std::string> entries;
    int count;
    int checked;
    int width = 0;
    int height = 0;
    int highlighted = -1;
    bool armed = false; // a release over an entry chooses it
    xcb_window_t window = 0;
    std::shared_ptr<x11::WindowSurface> surface;
};

} // namespace

namespace x11 {

struct PopupMenu::Impl {
    std::unique_ptr<Menu> menu;
};

PopupMenu::PopupMenu(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}
PopupMenu::~PopupMenu() = default;

std::unique_ptr<PopupMenu> PopupMenu::show(xcb_connection_t* connection, const xcb_screen_t* screen,
                                           platform::Point where, const char* const* entries,
                                           int count, int checked) {
    if (!connection || !screen || !entries || count <= 0) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->menu = std::make_unique<Menu>(connection, screen, entries, count, checked);
    if (!impl->menu->show(where)) {
        return nullptr;
    }
    return std::unique_ptr<PopupMenu>(new PopupMenu(std::move(impl)));
}

bool PopupMenu::owns(const xcb_generic_event_t& event) const {
    return self->menu->owns(event);
}

int PopupMenu::handle(const xcb_generic_event_t& event) {
    return self->menu->handle(event);
}

int runPopupMenu(xcb_connection_t* connection, const xcb_screen_t* screen, platform::Point where,
                 const char* const* entries, int count, int checked) {
    if (!connection || !screen || !entries || count <= 0) {
        return -1;
    }
    Menu menu(connection, screen, entries, count, checked);
    if (!menu.show(where)) {
        return -1;
    }
    return menu.run();
}

} // namespace x11
