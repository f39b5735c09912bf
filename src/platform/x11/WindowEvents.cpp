// The editor windows' events on X11. The window thread (or a host's idle, when the thread is
// not at it) reads the editor connection's events, notes paint areas, clicks and releases,
// repaints what the X server and invalidateRect asked for, and then hands the clicks and
// wheel turns on one at a time, in the order the connection delivered them.
#include "platform/EventLoop.h"
#include "platform/x11/ChildWindowImpl.h"
#include "platform/x11/EditorWindows.h"
#include "platform/x11/PopupMenu.h"
#include "platform/x11/WindowThread.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

using platform::ChildWindow;
using platform::Click;
using platform::Rect;
using x11::isEmpty;
using x11::unite;

// The open windows, in the order they opened: a vector made by the first window and freed
// with the last, so that no destructor of it runs at the process's exit while the window
// thread may still look at it. Under WindowLock, like everything in this file but the held
// buttons.
class WindowList {
public:
    ChildWindow::Impl* const* begin() const { return windows ? windows->data() : nullptr; }
    ChildWindow::Impl* const* end() const {
        return windows ? windows->data() + windows->size() : nullptr;
    }
    bool empty() const { return !windows || windows->empty(); }
    bool contains(const ChildWindow::Impl* w) const {
        return std::find(begin(), end(), w) != end();
    }
    bool add(ChildWindow::Impl* w) {
        try {
            if (!windows) {
                windows = new std::vector<ChildWindow::Impl*>;
            }
            windows->push_back(w);
            return true;
        } catch (...) {
            return false;
        }
    }
    void remove(const ChildWindow::Impl* w) {
        if (!windows) {
            return;
        }
        windows->erase(std::remove(windows->begin(), windows->end(), w), windows->end());
        if (windows->empty()) {
            delete windows;
            windows = nullptr;
        }
    }
    // A copy, for rounds in which handing something on may open or close windows.
    std::vector<ChildWindow::Impl*> snapshot() const {
        return windows ? *windows : std::vector<ChildWindow::Impl*>{};
    }

private:
    std::vector<ChildWindow::Impl*>* windows = nullptr;
};
WindowList liveWindows;
int handlingClicks = 0; // clicks being handled, nested

// The logical buttons (bit n for button n) that went down in an editor window and have not
// come up there yet; read by trackedButtonState on the thread that tracks them.
std::atomic<uint32_t> heldButtons{0};

// A press handled late (its thread was busy, the host idled rarely) must still last as long
// as the user held it: the button then reads as held from the press's handling for the time
// between the press and its release on the server's clock. Per button: when its press was
// handled (our clock), the press's time (the server's), and the moment a release already
// seen lets it go (our clock; 0 while none).
struct HeldPress {
    std::atomic<int64_t> handledAt{0};
    std::atomic<uint32_t> pressTime{0};
    std::atomic<int64_t> releaseAt{0};
};
HeldPress heldPresses[4];
constexpr uint32_t kLongestTap = 5000; // ms: a longer gap is a clock that jumped
// ms: the shortest hold a click gives, however quick (press and release may reach us in one
// read): longer than an audio block, so that what a click starts never ends where it starts.
constexpr uint32_t kShortestTap = 25;

bool isMouseButton(int button) {
    return button >= 1 && button <= 3; // the wheel's buttons are no button held
}

void setHeld(int button, bool down) {
    if (!isMouseButton(button)) {
        return;
    }
    const uint32_t bit = uint32_t{1} << button;
    heldPresses[button].releaseAt.store(0, std::memory_order_relaxed);
    if (down) {
        heldButtons.fetch_or(bit, std::memory_order_relaxed);
    } else {
        heldButtons.fetch_and(~bit, std::memory_order_relaxed);
    }
}

// The press of `button` at server time `time` is being handled now.
void pressHandled(int button, uint32_t time) {
    if (isMouseButton(button)) {
        setHeld(button, true);
        heldPresses[button].pressTime.store(time, std::memory_order_relaxed);
        heldPresses[button].handledAt.store(platform::milliseconds(), std::memory_order_relaxed);
    }
}

// The release of `button` at server time `time` has been read: the button goes up as long
// after its press's handling as it was held.
void releaseRead(int button, uint32_t time) {
    if (!isMouseButton(button)) {
        return;
    }
    HeldPress& held = heldPresses[button];
    const uint32_t length = time - held.pressTime.load(std::memory_order_relaxed);
    const int64_t at = held.handledAt.load(std::memory_order_relaxed) +
                       std::clamp(length, kShortestTap, kLongestTap);
    if (at > platform::milliseconds()) {
        held.releaseAt.store(at, std::memory_order_relaxed);
    } else {
        setHeld(button, false);
    }
}

ChildWindow::Impl* find(xcb_window_t window) {
    for (ChildWindow::Impl* w : liveWindows) {
        if (w->window == window) {
            return w;
        }
    }
    return nullptr;
}

Click clickOf(const xcb_button_press_event_t& e, bool press) {
    Click c;
    c.button = e.detail;
    c.press = press;
    c.x = e.event_x;
    c.y = e.event_y;
    c.rootX = e.root_x;
    c.rootY = e.root_y;
    c.time = e.time;
    c.state = e.state;
    return c;
}

// Notes one event of the editor's connection. With `keepClicks` false (a popup menu holds the
// pointer) presses are dropped, and releases only let their buttons go.
void noteEventFor(ChildWindow::Impl& w, const xcb_generic_event_t& event, bool keepClicks) {
    switch (event.response_type & 0x7F) {
    case XCB_EXPOSE: {
        const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
        w.exposed = unite(w.exposed, {e.x, e.y, e.x + e.width, e.y + e.height});
        break;
    }
    case XCB_BUTTON_PRESS:
        if (keepClicks && !w.gone) {
            w.clicks.push_back(
                clickOf(reinterpret_cast<const xcb_button_press_event_t&>(event), true));
        }
        break;
    case XCB_BUTTON_RELEASE:
        if (keepClicks && !w.gone) {
            w.clicks.push_back(
                clickOf(reinterpret_cast<const xcb_button_press_event_t&>(event), false));
        } else {
            setHeld(reinterpret_cast<const xcb_button_release_event_t&>(event).detail, false);
        }
        break;
    case XCB_DESTROY_NOTIFY:
        // The host destroyed its window, and ours with it, before closing the editor.
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == w.window) {
            w.gone = true;
            w.clicks.clear();
            w.surface->detach();
        }
        break;
    default:
        break; // errors of our unchecked requests, and the rest: nothing to do
    }
}

xcb_window_t eventWindow(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7F) {
    case XCB_EXPOSE:
        return reinterpret_cast<const xcb_expose_event_t&>(event).window;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        return reinterpret_cast<const xcb_button_press_event_t&>(event).event;
    case XCB_DESTROY_NOTIFY:
        return reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
    default:
        return 0;
    }
}

// Hands `event` to the open menu whose window it is for; false when none is.
bool toMenu(const xcb_generic_event_t& event) {
    for (ChildWindow::Impl* w : liveWindows) {
        if (w->menu && w->menu->owns(event)) {
            const int answer = w->menu->handle(event);
            if (answer != x11::PopupMenu::kOpen) {
                w->menu.reset();
                w->menuAnswer = answer;
            }
            return true;
        }
    }
    return false;
}

void readEvents(xcb_connection_t* connection) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        if (!toMenu(*event)) {
            if (ChildWindow::Impl* w = find(eventWindow(*event))) {
                noteEventFor(*w, *event, true);
            }
        }
        std::free(event);
    }
}

// A gesture (a control following the mouse, a menu) lives while its window is viewable and
// in the parent it was made in; the window or an ancestor unmapped or destroyed, or the
// window reparented, ends it. Asked of the server while a gesture lasts.
bool stillShown(ChildWindow::Impl& w) {
    if (w.gone) {
        return false;
    }
    const xcb_get_window_attributes_cookie_t attributes =
        xcb_get_window_attributes(w.connection, w.window);
    const xcb_query_tree_cookie_t tree = xcb_query_tree(w.connection, w.window);
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(w.connection, attributes, nullptr);
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(w.connection, tree, nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE && t && t->parent == w.parent;
    std::free(a);
    std::free(t);
    return shown;
}

constexpr int64_t kShownCheckMilliseconds = 16;

bool inGesture(const ChildWindow::Impl& w) {
    return w.menu || w.events.tracksMouse();
}

// Ends at once the gestures whose windows went: the control lets go (its end reaches the
// host), the menu answers nothing, and no button counts as held any more (its release went
// elsewhere, or nowhere).
void endLostGestures() {
    const int64_t now = platform::milliseconds();
    for (ChildWindow::Impl* w : liveWindows.snapshot()) {
        if (!liveWindows.contains(w) || !inGesture(*w)) {
            continue;
        }
        // Asked at most once a timer's period (a destroyed window is known at once).
        if (!w->gone && now - w->shownAt < kShownCheckMilliseconds) {
            continue;
        }
        w->shownAt = now;
        if (stillShown(*w)) {
            continue;
        }
        for (int button = 1; button <= 3; ++button) {
            setHeld(button, false);
        }
        if (w->menu) {
            w->menu.reset();
            w->menuAnswer = -1;
        }
        try {
            w->events.endTracking();
        } catch (...) {
        }
    }
}

// Hands each menu's answer to whoever waits for it.
void answerMenus() {
    for (ChildWindow::Impl* w : liveWindows.snapshot()) {
        if (!liveWindows.contains(w) || w->menuAnswer == x11::PopupMenu::kOpen) {
            continue;
        }
        const int answer = w->menuAnswer;
        w->menuAnswer = x11::PopupMenu::kOpen;
        std::function<void(int)> chosen = std::move(w->menuChosen);
        w->menuChosen = nullptr;
        if (chosen) {
            try {
                chosen(answer);
            } catch (...) {
            }
        }
    }
}

// While a click is handled (a control tracks the button), the releases noted since are
// applied at once: the tracking ends with its own button's release. A press still waiting
// keeps the mark that its release has been applied already.
void applyReleases(ChildWindow::Impl& w) {
    for (auto it = w.clicks.begin(); it != w.clicks.end();) {
        if (it->press) {
            ++it;
            continue;
        }
        auto press =
            std::find_if(std::make_reverse_iterator(it), w.clicks.rend(), [&](const Click& c) {
                return c.press && !c.releasedSince && c.button == it->button;
            });
        if (press != w.clicks.rend()) {
            press->releasedSince = true;
            press->releaseTime = it->time;
        } else {
            releaseRead(it->button, it->time);
        }
        it = w.clicks.erase(it);
    }
}

// Paints what is pending for `w`; answers whether there was anything.
bool paintPending(ChildWindow::Impl& w) {
    const Rect area = unite(w.exposed, x11::takeInvalidArea(w.slot));
    w.exposed = {};
    const Rect clipped{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, w.width),
                       std::min(area.bottom, w.height)};
    if (isEmpty(clipped) || w.gone) {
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

void forwardWheel(ChildWindow::Impl& w, const Click& click) {
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        w.connection, xcb_translate_coordinates(w.connection, w.window, w.parent, click.x, click.y),
        nullptr);
    if (!at) {
        return;
    }
    xcb_button_press_event_t forwarded{};
    forwarded.response_type = XCB_BUTTON_PRESS;
    forwarded.detail = click.button;
    forwarded.time = click.time;
    forwarded.root = w.screen->root;
    forwarded.event = w.parent;
    forwarded.child = XCB_NONE;
    forwarded.root_x = click.rootX;
    forwarded.root_y = click.rootY;
    forwarded.event_x = at->dst_x;
    forwarded.event_y = at->dst_y;
    forwarded.state = click.state;
    forwarded.same_screen = 1;
    std::free(at);
    xcb_send_event(w.connection, 1, w.parent, XCB_EVENT_MASK_BUTTON_PRESS,
                   reinterpret_cast<const char*>(&forwarded));
    xcb_flush(w.connection);
}

// Hands on one press of `w`. The listener may close the editor from within (a host's
// callback), which destroys `w`: nothing of it is used after the call.
void handleClick(ChildWindow::Impl& w, const Click& click) {
    const platform::Point where{click.x, click.y};
    platform::WindowEvents& events = w.events;
    const xcb_window_t window = w.window;
    const x11::ModalScope modal;
    ++handlingClicks;
    try {
        if (click.button == 4 || click.button == 5) {
            const bool used = events.mouseWheel(where, click.button == 4 ? 120 : -120);
            if (!used) {
                if (ChildWindow::Impl* still = find(window)) {
                    // Not ours to use: the host's window gets the turn, as without us.
                    forwardWheel(*still, click);
                }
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

void noteEvent(const xcb_generic_event_t& event) {
    if (ChildWindow::Impl* w = find(eventWindow(event))) {
        noteEventFor(*w, event, false);
    } else if ((event.response_type & 0x7F) == XCB_BUTTON_RELEASE) {
        setHeld(reinterpret_cast<const xcb_button_release_event_t&>(event).detail, false);
    }
}

void presentAll() {
    for (ChildWindow::Impl* w : liveWindows) {
        w->surface->present();
    }
}

void paintOne() {
    xcb_connection_t* connection = editorConnection();
    if (!connection || liveWindows.empty()) {
        return;
    }
    readEvents(connection);
    for (ChildWindow::Impl* w : liveWindows) {
        if (paintPending(*w)) {
            return;
        }
    }
}

void dispatchEvents(bool clicks) {
    xcb_connection_t* connection = editorConnection();
    if (!connection || liveWindows.empty()) {
        return;
    }
    readEvents(connection);
    for (ChildWindow::Impl* w : liveWindows) {
        paintPending(*w);
    }
    if (!clicks || handlingClicks > 0) {
        for (ChildWindow::Impl* w : liveWindows) {
            applyReleases(*w);
        }
        return;
    }
    answerMenus();
    // A window in a gesture takes no new click until it ends (as a tracking loop would):
    // its releases are applied, its presses wait.
    for (ChildWindow::Impl* w : liveWindows) {
        if (inGesture(*w)) {
            applyReleases(*w);
        }
    }
    // One event at a time, looking the window up again after each: handling a press may
    // close the editor or open another.
    for (;;) {
        auto next =
            std::find_if(liveWindows.begin(), liveWindows.end(), [](const ChildWindow::Impl* w) {
                return !w->clicks.empty() && !inGesture(*w);
            });
        if (next == liveWindows.end()) {
            break;
        }
        const Click click = (*next)->clicks.front();
        (*next)->clicks.pop_front();
        if (!click.press) {
            releaseRead(click.button, click.time);
            continue;
        }
        pressHandled(click.button, click.time);
        if (click.releasedSince) {
            releaseRead(click.button, click.releaseTime);
        }
        handleClick(**next, click);
        readEvents(connection);
    }
    presentAll();
    xcb_flush(connection);
}

bool buttonHeld(int button) {
    if (!isMouseButton(button) ||
        (heldButtons.load(std::memory_order_relaxed) & (uint32_t{1} << button)) == 0) {
        return false;
    }
    const int64_t releaseAt = heldPresses[button].releaseAt.load(std::memory_order_relaxed);
    if (releaseAt != 0 && platform::milliseconds() >= releaseAt) {
        setHeld(button, false);
        return false;
    }
    return true;
}

void runWindows(bool timer) {
    dispatchEvents(true);
    endLostGestures();
    // The gestures that go on take their step.
    for (ChildWindow::Impl* w : liveWindows.snapshot()) {
        if (liveWindows.contains(w) && w->events.tracksMouse()) {
            try {
                w->events.trackMouse();
            } catch (...) {
            }
        }
    }
    presentAll();
    if (!timer) {
        return;
    }
    // Each window's timer, looking the windows up again after each: one may close.
    for (ChildWindow::Impl* w : liveWindows.snapshot()) {
        if (liveWindows.contains(w)) {
            try {
                w->events.windowTimer();
            } catch (...) {
            }
        }
    }
    presentAll();
}

void paintPendingWindows() {
    for (ChildWindow::Impl* w : liveWindows) {
        paintPending(*w);
    }
}

bool windowsHaveWork() {
    if (xcb_connection_t* connection = editorConnection()) {
        readEvents(connection);
    }
    // A window in a gesture has work in a release (which may end it), not in a press (which
    // waits for the gesture's end).
    return std::any_of(liveWindows.begin(), liveWindows.end(), [](const ChildWindow::Impl* w) {
        const bool clicks = inGesture(*w)
                                ? std::any_of(w->clicks.begin(), w->clicks.end(),
                                              [](const platform::Click& c) { return !c.press; })
                                : !w->clicks.empty();
        return !w->gone &&
               (clicks || !isEmpty(w->exposed) || w->menuAnswer != x11::PopupMenu::kOpen);
    });
}

void loseWindows() {
    for (ChildWindow::Impl* w : liveWindows) {
        w->gone = true;
        w->clicks.clear();
        w->surface->detach();
    }
    heldButtons.store(0, std::memory_order_relaxed);
}

bool windowsTrackMouse() {
    return std::any_of(liveWindows.begin(), liveWindows.end(),
                       [](const ChildWindow::Impl* w) { return w->events.tracksMouse(); });
}

bool windowsOpen() {
    return !liveWindows.empty();
}

bool enlistWindow(ChildWindow::Impl& w) {
    return liveWindows.add(&w);
}

void delistWindow(const ChildWindow::Impl& w) {
    liveWindows.remove(&w);
    if (liveWindows.empty()) {
        heldButtons.store(0, std::memory_order_relaxed);
    }
}

} // namespace x11
