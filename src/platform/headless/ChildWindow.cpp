// Headless editor windows: a table of live windows, each with a pixel buffer standing for its
// part of the screen and a pending paint area. Tests paint and click them through
// HeadlessGui.h; the event loop's paint dispatch paints the first window with a pending area.
#include "platform/ChildWindow.h"

#include "platform/EventLoop.h"
#include "platform/headless/HeadlessGui.h"
#include "platform/headless/Internal.h"

#include <algorithm>
#include <deque>

namespace headless::internal {
// Defined beside the headless drawing state; resetGui calls it so that one reset clears both the
// graphics records and the window test controls.
void resetGraphics();
}

namespace platform {

// The state behind one headless window. Its address doubles as the window's handle, so find()
// matches handles by comparing pointers with the entries of liveWindows.
struct ChildWindow::Impl {
    WindowHandle parent;
    Rect area;
    // Held by reference, not owned: paint, click and wheel calls reach this listener for as long
    // as the window is listed.
    WindowEvents& events;
    // Sized to the window's area, at least 1 x 1 pixels; paint() and canvas() both draw into it,
    // and windowPixels hands it to tests.
    std::unique_ptr<Image> screen;
    bool pending = true; // a new window is painted at the first opportunity
    // Meaningful only while pending is set. It starts as the whole window in client coordinates
    // and grows by union as further areas are invalidated before a paint.
    Rect pendingArea;
};

} // namespace platform

namespace {

using platform::ChildWindow;
using platform::Rect;

// Listed in creation order, which decides which pending window dispatchPaintMessage paints first;
// the destructor removes each entry.
std::vector<ChildWindow::Impl*> liveWindows;
bool refusing = false;
std::function<void()> creationHook;
// Consumed front first by popupMenu, one per menu shown.
std::deque<int> popupAnswers;
std::function<void()> popupAction;
std::vector<headless::PopupRecord> popups;
// Milliseconds that move only through sleepMilliseconds or setClock; resetGui sets it back to 0.
int64_t virtualClock = 0;
// Counts every dispatchPaintMessage call, whether it painted a window or not.
int dispatches = 0;

// Linear search by pointer identity. A handle is compared before anything is read through it, so a
// handle that is not a listed window answers null.
ChildWindow::Impl* find(platform::WindowHandle handle) {
    for (ChildWindow::Impl* w : liveWindows) {
        if (w == handle) {
            return w;
        }
    }
    return nullptr;
}

// Bounding box of both rectangles: (0,0,10,10) and (5,5,20,8) give (0,0,20,10).
Rect unite(const Rect& a, const Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Paints and clicks reach the listener as the Windows window procedure hands them on:
// nothing the listener throws goes further.
void paint(ChildWindow::Impl& w, const Rect& area) {
    // Cleared before the listener runs, so an invalidation made during the paint sets it again and
    // is painted by a later dispatch instead of being lost.
    w.pending = false;
    try {
        // A fresh canvas for each paint, drawing into the window's own pixel buffer.
        platform::Canvas canvas(*w.screen);
        w.events.paint(canvas, area);
    } catch (...) {
    }
}

} // namespace

namespace platform {

ChildWindow::ChildWindow(std::unique_ptr<Impl> impl) : self(std::move(impl)) {}

ChildWindow::~ChildWindow() {
    // Unlists the window so that find() and dispatchPaintMessage stop reaching its Impl once it is
    // gone.
    liveWindows.erase(std::remove(liveWindows.begin(), liveWindows.end(), self.get()),
                      liveWindows.end());
}

std::unique_ptr<ChildWindow> ChildWindow::create(WindowHandle parent, const Rect& area,
                                                 WindowEvents& events) {
    // A missing parent or refused creation answers null, as a failing system would, and lists
    // nothing.
    if (!parent || refusing) {
        return nullptr;
    }
    // Each side is clamped to at least 1 because Image::blank refuses non-positive sizes: a 0 x 0
    // area gets a 1 x 1 buffer.
    std::unique_ptr<Image> screen =
        Image::blank(std::max(1, area.right - area.left), std::max(1, area.bottom - area.top));
    auto impl =
        std::unique_ptr<Impl>(new Impl{parent,
                                       area,
                                       events,
                                       std::move(screen),
                                       true,
                                       {0, 0, area.right - area.left, area.bottom - area.top}});
    // Listed last: a window that failed to be made must not stay in the table.
    std::unique_ptr<ChildWindow> window(new ChildWindow(std::move(impl)));
    liveWindows.push_back(window->self.get());
    // The hook runs with the window already listed, so windows() and paintWindow can reach it
    // before create returns.
    if (creationHook) {
        creationHook();
    }
    return window;
}

// The Impl pointer is the handle that find() and every headless test call match against.
WindowHandle ChildWindow::handle() const {
    return self.get();
}

std::unique_ptr<Canvas> ChildWindow::canvas() {
    return std::make_unique<Canvas>(*self->screen);
}

// The screen cursor less the window's origin: cursor (130, 40) over an area whose left is 100 and
// top is 30 gives (30, 10).
Point ChildWindow::cursor() const {
    const Point screen = cursorPosition();
    return {screen.x - self->area.left, screen.y - self->area.top};
}

// Records the menu first, then runs any pending action, then answers. So takePopups shows the menu
// even when the action closes its window.
int ChildWindow::popupMenu(Point where, const char* const* entries, int count, int checked) {
    headless::PopupRecord record{where, {}, checked};
    for (int i = 0; i < count; ++i) {
        record.entries.emplace_back(entries[i]);
    }
    popups.push_back(std::move(record));
    if (popupAction) {
        // Taken first: the action may close the window that shows this menu.
        std::function<void()> action = std::move(popupAction);
        popupAction = nullptr;
        action();
    }
    if (popupAnswers.empty()) {
        return -1;
    }
    const int answer = popupAnswers.front();
    popupAnswers.pop_front();
    // A queued answer outside 0..count-1 is still consumed but reported as -1, the dismissed
    // value: answer 5 for a 3-entry menu gives -1.
    return answer >= 0 && answer < count ? answer : -1;
}

int64_t milliseconds() {
    return virtualClock;
}

// Advances the virtual clock instead of waiting, so timing loops under test finish at once and
// deterministically.
void sleepMilliseconds(int ms) {
    virtualClock += ms;
}

// Paints at most one window per call, the first pending one in creation order; other pending
// windows wait for later dispatches.
void dispatchPaintMessage() {
    ++dispatches;
    for (ChildWindow::Impl* w : liveWindows) {
        if (w->pending) {
            paint(*w, w->pendingArea);
            return;
        }
    }
}

} // namespace platform

namespace headless {

namespace internal {
void markWindowInvalid(platform::WindowHandle window, const platform::Rect& area) {
    ChildWindow::Impl* w = find(window);
    if (!w) {
        return;
    }
    // A new area is united with one still pending, or replaces the stale area of a window already
    // painted.
    w->pendingArea = w->pending ? unite(w->pendingArea, area) : area;
    w->pending = true;
}
} // namespace internal

// Windows, key states and keyboard layouts are left as they are: reset() and resetKeyboardLayouts
// handle the last two.
void resetGui() {
    internal::resetGraphics();
    refusing = false;
    creationHook = nullptr;
    popupAnswers.clear();
    popupAction = nullptr;
    popups.clear();
    virtualClock = 0;
    dispatches = 0;
}

// Snapshot in creation order; the handles stay valid only until their windows are destroyed.
std::vector<WindowInfo> windows() {
    std::vector<WindowInfo> all;
    for (ChildWindow::Impl* w : liveWindows) {
        all.push_back({w, w->parent, w->area});
    }
    return all;
}

const platform::Image* windowPixels(platform::WindowHandle window) {
    ChildWindow::Impl* w = find(window);
    return w ? w->screen.get() : nullptr;
}

// Does nothing unless an area is pending, and then paints just that area.
void paintWindow(platform::WindowHandle window) {
    ChildWindow::Impl* w = find(window);
    if (w && w->pending) {
        paint(*w, w->pendingArea);
    }
}

// Paints the full buffer whatever is pending, and clears pending as every paint does.
void paintAll(platform::WindowHandle window) {
    if (ChildWindow::Impl* w = find(window)) {
        paint(*w, {0, 0, w->screen->width(), w->screen->height()});
    }
}

void click(platform::WindowHandle window, platform::Point where, int physicalKey) {
    ChildWindow::Impl* w = find(window);
    if (!w) {
        return;
    }
    // The middle button stays kMiddle whatever the swap. Any other key counts as left unless it is
    // the right button. With swapped buttons, left gives false != true = kPrimary? No: left=true,
    // swapped=true gives kSecondary, and the physical right button gives kPrimary.
    platform::MouseButton button = platform::MouseButton::kMiddle;
    if (physicalKey != platform::kVkMiddleButton) {
        const bool left = physicalKey != platform::kVkRightButton;
        button = left != platform::mouseButtonsSwapped() ? platform::MouseButton::kPrimary
                                                         : platform::MouseButton::kSecondary;
    }
    try {
        w->events.mouseDown(where, button);
    } catch (...) {
    }
}

void click(platform::WindowHandle window, platform::Point where) {
    int pressed = platform::kVkLeftButton;
    // Checks left, right, then middle, and takes the first whose state has the down bit 0x8000
    // set.
    for (int key : {platform::kVkLeftButton, platform::kVkRightButton, platform::kVkMiddleButton}) {
        if (platform::keyState(key) & 0x8000) {
            pressed = key;
            break;
        }
    }
    click(window, where, pressed);
}

// An unknown window answers false. A listener that throws counts as having used the wheel, so the
// turn is not passed to the host.
bool wheel(platform::WindowHandle window, platform::Point where, int delta) {
    ChildWindow::Impl* w = find(window);
    try {
        return w && w->events.mouseWheel(where, delta);
    } catch (...) {
        return true;
    }
}

void refuseWindows(bool refuse) {
    refusing = refuse;
}

void onWindowCreated(std::function<void()> hook) {
    creationHook = std::move(hook);
}

void queuePopupAnswer(int entry) {
    popupAnswers.push_back(entry);
}

void whilePopupOpen(std::function<void()> action) {
    popupAction = std::move(action);
}

// Swapping the records out reports each menu once.
std::vector<PopupRecord> takePopups() {
    std::vector<PopupRecord> taken;
    taken.swap(popups);
    return taken;
}

void setClock(int64_t ms) {
    virtualClock = ms;
}

int paintDispatches() {
    return dispatches;
}

} // namespace headless
