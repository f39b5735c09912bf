// What the GUI kit needs of the system's clock and message queue while it tracks the mouse
// itself (knob drags, held buttons): a millisecond clock, a short wait, the dispatch of one
// pending paint message, and a point at which input state is brought up to date; and, for
// the editor's idle, the handling of window events where the host does not deliver them.
//
// Threads: the editor's user-interface thread, and where the platform runs the windows on a
// thread of its own (X11), that thread.
#pragma once

#include <cstdint>
#include <mutex>

namespace platform {

// Milliseconds since some fixed moment.
int64_t milliseconds();
void sleepMilliseconds(int ms);
// Dispatches one pending paint message of this thread's windows, if there is one.
void dispatchPaintMessage();
// Handles the pending events of this thread's editor windows where the system leaves that
// to the plug-in: on X11 the host calls the editor's idle and never dispatches to the
// plug-in's windows, so paints, clicks and wheel turns are handled here. Within a click's
// handling (a control tracking the mouse) only paints are. On Windows the host's message
// loop dispatches, and the headless build's tests do: there it does nothing.
void dispatchWindowEvents();
// Called once per step of a mouse-tracking loop. The system keeps its key and button states
// current by itself, so on Windows this does nothing; the headless build applies the next
// step of a test's scripted mouse (see headless/HeadlessInput.h).
void refreshInputState();

// Where the platform runs the editor's windows on a thread of its own (X11), the kit's work
// on them is done under this lock: that thread holds it while it handles their events and
// idles them, and a host's thread that opens, closes or idles an editor takes it before any
// lock of the editor's own. Recursive. Elsewhere the host's interface thread runs the
// windows and the lock holds nothing.
class WindowLock {
public:
    WindowLock(); // waits for the lock
    // Takes it unless another thread holds it for long (handling a click): see held().
    explicit WindowLock(bool unlessHeldForLong);
    // Takes it only if no other thread holds it now: for a caller that must never wait, such
    // as a host's setParameter, which may hold a lock of the host's that the window thread's
    // own callbacks to the host (automation) wait for.
    explicit WindowLock(std::try_to_lock_t);
    ~WindowLock();
    WindowLock(const WindowLock&) = delete;
    WindowLock& operator=(const WindowLock&) = delete;

    bool held() const { return owned; }

private:
    bool owned = false;
};

// Whether the calling thread holds WindowLock (never where the lock holds nothing). The
// editor's calls to its host made there are queued for the host's idle (HostCallQueue.h).
bool windowLockHeld();

// Whether the platform runs the editor's windows on a thread of its own (X11): a control that
// follows the mouse is then a state that each round of that thread advances, and a popup
// menu answers later, never a loop that holds the thread.
bool windowsOnOwnThread();

// Waits for a window thread that ended by itself (its last window closed from inside its own
// round) to be gone; nothing on the window thread itself, nor where there is no such thread.
void finishWindowThread();

// Whether the calling thread is the platform's own window thread (never on Windows or the
// headless build). The host is not called back from there for things that belong to its
// interface thread (its idle).
bool onWindowThread();

} // namespace platform
