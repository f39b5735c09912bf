#include "platform/x11/WindowThread.h"

#include "platform/EventLoop.h"
#include "platform/HostCallQueue.h"
#include "platform/x11/Connection.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// About sixty rounds of timer work a second, as a busy host would idle.
constexpr int kTimerMilliseconds = 16;
// While a control follows the mouse, a round every few milliseconds takes its step (as the
// kit's tracking loops step on the host's thread), so that a held button ends within that
// of its release.
constexpr int kTrackMilliseconds = 4;
// While another thread holds the lock, how often the window thread looks whether it is to end.
constexpr auto kLockRetry = std::chrono::milliseconds(1);

// Tried in short steps where a wait must stay interruptible (a timed lock would do, but the
// thread sanitizer does not see what it orders).
std::recursive_mutex windowMutex;
std::atomic<std::thread::id> windowThreadId{};
// How deep the calling thread holds the lock.
thread_local int lockDepth = 0;
// Clicks being handled on the window thread (its own count; only that thread changes it).
std::atomic<int> modalDepth{0};

// One connection and its thread, from the first window to the last.
struct Session {
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    int wake = -1;
    std::atomic<bool> stop{false};
    bool detached = false; // under windowMutex: the thread ends and frees this by itself
    std::thread thread;

    ~Session() {
        if (connection) {
            xcb_disconnect(connection);
        }
        if (wake >= 0) {
            close(wake);
        }
    }
};

// Under windowMutex.
Session* session = nullptr;
int users = 0;
// A thread that ended by itself (the last window closed within its round), to be joined by
// finishWindowThread or the next session's start. A pointer, so that no static destructor
// meets a thread still joinable.
std::thread* endedThread = nullptr;

void joinEndedThread() {
    if (endedThread) {
        endedThread->join();
        delete endedThread;
        endedThread = nullptr;
    }
}

int64_t now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool lockUnlessStopped(const Session& s) {
    while (!s.stop.load(std::memory_order_acquire)) {
        if (windowMutex.try_lock()) {
            return true;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
    return false;
}

void run(Session* s) {
    windowThreadId.store(std::this_thread::get_id(), std::memory_order_relaxed);
    pollfd fds[2] = {{xcb_get_file_descriptor(s->connection), POLLIN, 0}, {s->wake, POLLIN, 0}};
    bool lost = false;
    bool tracking = false;
    int64_t nextTimer = now();
    while (!s->stop.load(std::memory_order_acquire)) {
        int64_t wait = nextTimer - now();
        if (tracking && wait > kTrackMilliseconds) {
            wait = kTrackMilliseconds;
        }
        fds[0].revents = 0;
        fds[1].revents = 0;
        if (poll(fds, 2, wait > 0 ? static_cast<int>(wait) : 0) < 0 && errno != EINTR) {
            break;
        }
        if (fds[1].revents != 0) {
            uint64_t count = 0;
            if (read(s->wake, &count, sizeof count) < 0) {
                // drained by nobody else: nothing to do
            }
        }
        if (!lockUnlessStopped(*s)) {
            break;
        }
        const int64_t at = now();
        const bool timer = at >= nextTimer;
        if (timer) {
            nextTimer = at + kTimerMilliseconds;
        }
        try {
            if (!lost && xcb_connection_has_error(s->connection)) {
                // The server went away: the editor carries on without a screen, and the
                // descriptor, readable for ever now, is no longer waited on.
                lost = true;
                fds[0].fd = -1;
                x11::loseWindows();
            }
            x11::runWindows(timer);
            if (x11::windowsHaveWork()) {
                nextTimer = now(); // events that the round's own requests queued
            }
            tracking = x11::windowsTrackMouse();
        } catch (...) {
        }
        const bool detached = s->detached;
        windowMutex.unlock();
        if (detached) {
            windowThreadId.store(std::thread::id{}, std::memory_order_relaxed);
            delete s; // closes the connection
            return;
        }
        // The editor's calls kept for a host that never idles, with no lock of ours held.
        try {
            platform::HostCallQueue::deliverStale();
        } catch (...) {
        }
    }
    windowThreadId.store(std::thread::id{}, std::memory_order_relaxed);
}

} // namespace

namespace platform {

WindowLock::WindowLock() : owned(true) {
    windowMutex.lock();
    ++lockDepth;
}

WindowLock::WindowLock(bool unlessHeldForLong) {
    if (!unlessHeldForLong) {
        windowMutex.lock();
        owned = true;
        ++lockDepth;
        return;
    }
    // A round of the window thread is short: worth waiting for, so that a host's idle does
    // its work. A click it handles may last as long as the user holds the button: not.
    while (!(owned = windowMutex.try_lock())) {
        if (modalDepth.load(std::memory_order_relaxed) > 0) {
            return;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
    ++lockDepth;
}

WindowLock::WindowLock(std::try_to_lock_t) : owned(windowMutex.try_lock()) {
    if (owned) {
        ++lockDepth;
    }
}

WindowLock::~WindowLock() {
    if (!owned) {
        return;
    }
    if (--lockDepth == 0 && session && !onWindowThread()) {
        // A host's thread that made or changed windows (an editor's open) leaves them painted:
        // the editor shows whole from its first frame on the screen.
        try {
            x11::paintPendingWindows();
        } catch (...) {
        }
    }
    // Another thread's requests may have read the window thread's events into the
    // connection's queue, where its poll() does not see them: it looks at once.
    if (session && !onWindowThread()) {
        const uint64_t one = 1;
        if (write(session->wake, &one, sizeof one) < 0) {
            // a full counter already wakes it
        }
    }
    windowMutex.unlock();
}

void finishWindowThread() {
    if (onWindowThread()) {
        return;
    }
    const WindowLock lock; // the ending thread's last round never waits for it
    joinEndedThread();
}

bool windowLockHeld() {
    return lockDepth > 0;
}

bool windowsOnOwnThread() {
    return true;
}

bool onWindowThread() {
    return windowThreadId.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

} // namespace platform

namespace x11 {

ModalScope::ModalScope() {
    if (platform::onWindowThread()) {
        modalDepth.fetch_add(1, std::memory_order_relaxed);
    }
}

ModalScope::~ModalScope() {
    if (platform::onWindowThread()) {
        modalDepth.fetch_sub(1, std::memory_order_relaxed);
    }
}

xcb_connection_t* useEditorConnection(xcb_screen_t*& screen) {
    const platform::WindowLock lock;
    if (session) {
        ++users;
        screen = session->screen;
        return session->connection;
    }
    joinEndedThread();
    auto* s = new (std::nothrow) Session;
    if (!s) {
        return nullptr;
    }
    s->connection = connectDisplay(s->screen);
    s->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!s->connection || s->wake < 0 || !takesOurPixels(xcb_get_setup(s->connection), s->screen)) {
        delete s;
        return nullptr;
    }
    try {
        s->thread = std::thread(run, s);
    } catch (...) {
        delete s; // no thread: no editor either
        return nullptr;
    }
    session = s;
    users = 1;
    screen = s->screen;
    return s->connection;
}

void endEditorConnectionUse() {
    const platform::WindowLock lock;
    if (!session || --users > 0) {
        return;
    }
    Session* s = session;
    session = nullptr;
    s->stop.store(true, std::memory_order_release);
    if (platform::onWindowThread()) {
        // The last window went from within the thread's own round (a host that closed the
        // editor from a callback): it cannot join itself, so it ends after this round and
        // closes the connection itself.
        s->detached = true;
        endedThread = new (std::nothrow) std::thread(std::move(s->thread));
        if (!endedThread) {
            s->thread.detach(); // out of memory: it ends by itself all the same
        }
        return;
    }
    const uint64_t one = 1;
    while (write(s->wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // The thread never waits for the lock held here: it only tries it while not stopped.
    s->thread.join();
    delete s;
}

xcb_connection_t* editorConnection() {
    return session ? session->connection : nullptr;
}

} // namespace x11
