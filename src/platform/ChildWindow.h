// The editor's window: a child of the window the host gives, with its paint, mouse-button
// and wheel messages handed to a listener (the GUI kit's frame). On Windows a registered window
// class of the module; on X11 a child window on the editor's own connection, whose events
// the platform's window thread handles (see EventLoop.h) and whose handle is the X window id; on
// the headless build an entry in a table that tests drive (see
// headless/HeadlessGui.h), with a pixel buffer standing for the screen.
//
// Threads: made, used and destroyed on the host's user-interface thread; on X11 its events
// are handled on the platform's window thread too, under WindowLock (see EventLoop.h).
#pragma once

#include "platform/Graphics.h"
#include "platform/Input.h"
#include "platform/Window.h"

#include <functional>
#include <memory>

namespace platform {

class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // Repaint `area` (client coordinates) through `canvas`.
    virtual void paint(Canvas& canvas, const Rect& area) = 0;
    // The logical `button` went down at `where` (client coordinates). The message may be
    // handled after the button has come up again (a quick tap, a busy thread).
    virtual void mouseDown(Point where, MouseButton button) = 0;
    // The wheel turned by `delta` (120 a notch, positive away from the user) with the pointer
    // at `where` (client coordinates). Answers whether it was used; if not, the parent window
    // gets it.
    virtual bool mouseWheel(Point, int) { return false; }
    // Where the platform runs the window on a thread of its own (X11), called there about 60
    // times a second under WindowLock: the listener's idle work. Never called elsewhere.
    virtual void windowTimer() {}
    // Where the platform runs the window on a thread of its own: whether the listener follows
    // the mouse (a drag, a held button); if so, trackMouse each round of that thread, and
    // endTracking when the gesture must end at once (the window or an ancestor unmapped or
    // destroyed, the window taken from its parent, the pointer grabbed away). Under WindowLock.
    virtual bool tracksMouse() const { return false; }
    virtual void trackMouse() {}
    virtual void endTracking() {}
};

class ChildWindow {
public:
    // A visible child window of `parent` covering `area` of the parent's client area; null
    // when the system refuses (for instance without a parent).
    static std::unique_ptr<ChildWindow> create(WindowHandle parent, const Rect& area,
                                               WindowEvents& events);
    ~ChildWindow(); // destroys the window

    ChildWindow(const ChildWindow&) = delete;
    ChildWindow& operator=(const ChildWindow&) = delete;

    WindowHandle handle() const;
    // A canvas that draws straight into the window's client area.
    std::unique_ptr<Canvas> canvas();
    // The mouse pointer in client coordinates.
    Point cursor() const;
    // Shows a menu of `count` entries below `where` (client coordinates), with entry
    // `checked` marked; answers the chosen entry, or -1 when the menu is dismissed. It waits
    // for the user: the kit uses openMenu.
    int popupMenu(Point where, const char* const* entries, int count, int checked);
    // The same menu, answered through `chosen` (the entry, or -1). Where the host's thread
    // runs the window, popupMenu and then `chosen`, before it returns. Where the platform runs
    // it on a thread of its own (X11), it returns at once, and that thread calls `chosen`
    // later, under WindowLock: with the choice, or -1 when the menu is dismissed, its window
    // or an ancestor is hidden or destroyed, or the pointer is taken. A window destroyed (the
    // editor closed) with its menu open closes the menu without calling `chosen`.
    void openMenu(Point where, const char* const* entries, int count, int checked,
                  std::function<void(int)> chosen);

    struct Impl;

private:
    explicit ChildWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> self;
};

} // namespace platform
