// Where the editor's windows run on the host's interface thread (Windows, and the headless
// test bed): no window thread of the platform's own, so nothing to dispatch beside the
// host's messages, nothing to exclude, and a button's state is the one the keys read.
#include "platform/ChildWindow.h"
#include "platform/EventLoop.h"
#include "platform/Input.h"

namespace platform {

void dispatchWindowEvents() {}

WindowLock::WindowLock() : owned(true) {}
WindowLock::WindowLock(bool) : owned(true) {}
WindowLock::WindowLock(std::try_to_lock_t) : owned(true) {}
WindowLock::~WindowLock() = default;

bool onWindowThread() {
    return false;
}

bool windowLockHeld() {
    return false;
}

bool windowsOnOwnThread() {
    return false;
}

void finishWindowThread() {}

void ChildWindow::openMenu(Point where, const char* const* entries, int count, int checked,
                           std::function<void(int)> chosen) {
    const int answer = popupMenu(where, entries, count, checked);
    if (chosen) {
        chosen(answer);
    }
}

int16_t trackedButtonState(int virtualKey) {
    return keyState(virtualKey);
}

} // namespace platform
