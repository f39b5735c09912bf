#include "platform/x11/KeyWatch.h"

#include "platform/x11/Published.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

// Xlib 1.7 and later only: referenced weakly, so that the plug-in still loads with an older
// Xlib (and then keeps Xlib's own handling of a lost connection).
#pragma weak XSetIOErrorExitHandler

namespace x11 {

namespace {

constexpr int kKeycodeCount = 256;
constexpr int kWordBits = 32;
constexpr int kKeyWords = kKeycodeCount / kWordBits;
constexpr int kMaxButton = kWordBits - 1;

// What the audio thread reads: pressed keycodes and physical buttons, and the presses that
// no query has seen yet (a tap between two looks must still count once).
std::atomic<uint32_t> keysDown[kKeyWords];
std::atomic<uint32_t> keysLatched[kKeyWords];
std::atomic<uint32_t> buttonsDown{0};
std::atomic<uint32_t> buttonsLatched{0};

std::atomic<KeyWatchSource> watchSource{KeyWatchSource::kNone};
std::atomic<int> watchThreadId{0};
std::atomic<bool> pollingPreferred{false};

// The fallback's pace: a look every millisecond, the pointer mapping at every 100th.
constexpr int kPollMilliseconds = 1;
constexpr int kPollsPerMappingLook = 100;

int16_t stateOf(const std::atomic<uint32_t>& down, std::atomic<uint32_t>& latched, uint32_t bit) {
    const bool isDown = (down.load(std::memory_order_relaxed) & bit) != 0;
    bool pressedSince = false;
    // Only a latched press costs a read-modify-write; the usual answer is two loads.
    if ((latched.load(std::memory_order_relaxed) & bit) != 0) {
        pressedSince = (latched.fetch_and(~bit, std::memory_order_relaxed) & bit) != 0;
    }
    return static_cast<int16_t>(
        static_cast<uint16_t>((isDown ? 0x8000u : 0u) | (pressedSince ? 1u : 0u)));
}

void clearAll() {
    for (int w = 0; w < kKeyWords; ++w) {
        keysDown[w].store(0, std::memory_order_relaxed);
        keysLatched[w].store(0, std::memory_order_relaxed);
    }
    buttonsDown.store(0, std::memory_order_relaxed);
    buttonsLatched.store(0, std::memory_order_relaxed);
}

// Sets the down bits of one word to `now`, latching the bits that went down.
void storeWord(std::atomic<uint32_t>& down, std::atomic<uint32_t>& latched, uint32_t now) {
    const uint32_t before = down.exchange(now, std::memory_order_relaxed);
    if (const uint32_t pressed = now & ~before; pressed != 0) {
        latched.fetch_or(pressed, std::memory_order_relaxed);
    }
}

void setBit(std::atomic<uint32_t>& down, std::atomic<uint32_t>& latched, uint32_t bit,
            bool pressed) {
    if (pressed) {
        down.fetch_or(bit, std::memory_order_relaxed);
        latched.fetch_or(bit, std::memory_order_relaxed);
    } else {
        down.fetch_and(~bit, std::memory_order_relaxed);
    }
}

void setKey(int keycode, bool pressed) {
    if (keycode >= 0 && keycode < kKeycodeCount) {
        setBit(keysDown[keycode / kWordBits], keysLatched[keycode / kWordBits],
               uint32_t{1} << (keycode % kWordBits), pressed);
    }
}

void setButton(int button, bool pressed) {
    if (button >= 1 && button <= kMaxButton) {
        setBit(buttonsDown, buttonsLatched, uint32_t{1} << button, pressed);
    }
}

// The first look of a starting watch: the instance that starts it asks for the layout and
// the screen at once, and keys held then must already read as down.
struct FirstLook {
    std::mutex mutex;
    std::condition_variable done;
    bool taken = false;
};

FirstLook& firstLook();

void signalFirstLook() {
    FirstLook& look = firstLook();
    {
        std::lock_guard<std::mutex> lock(look.mutex);
        look.taken = true;
    }
    look.done.notify_all();
}

// One X connection of the watch thread's own, and the looks it takes at the server.
class Watcher {
public:
    explicit Watcher(int wakeFd) : wake(wakeFd) {}

    void run() {
        watchThreadId.store(static_cast<int>(syscall(SYS_gettid)), std::memory_order_relaxed);
        display = XOpenDisplay(nullptr);
        if (!display) {
            watchSource.store(KeyWatchSource::kNoDisplay, std::memory_order_release);
            signalFirstLook();
            waitForWake();
            return;
        }
        // A server that goes away must not take the host with it: Xlib's default ends the
        // process. This connection is simply given up.
        if (&XSetIOErrorExitHandler != nullptr) {
            XSetIOErrorExitHandler(display, &Watcher::connectionLost, this);
        }
        raw = !pollingPreferred.load(std::memory_order_relaxed) && selectRawEvents();
        selectLayoutEvents();
        // Selected first, then looked at: a key that moves in between arrives as an event
        // after the look and corrects it.
        lookAtKeymap();
        lookAtPointer(true);
        publishScreen(display);
        publishKeyboardLayout(display);
        watchSource.store(raw ? KeyWatchSource::kRawEvents : KeyWatchSource::kPolling,
                          std::memory_order_release);
        signalFirstLook();
        loop();
        if (!lost) {
            XCloseDisplay(display);
        }
    }

private:
    static void connectionLost(Display*, void* self) { static_cast<Watcher*>(self)->lost = true; }

    bool selectRawEvents() {
        int event = 0;
        int error = 0;
        if (!XQueryExtension(display, "XInputExtension", &inputOpcode, &event, &error)) {
            return false;
        }
        // 2.1 is the first version whose raw events reach the root window during grabs.
        int major = 2;
        int minor = 2;
        if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1)) {
            return false;
        }
        // Raw events of every device, whichever window has the focus and whatever grab is in
        // force (XInput 2.1 and later). Only the physical (slave) devices' are kept: a
        // program that grabs a keyboard device for itself (a virtual machine's window) takes
        // it from its master, which then hears nothing of it, a release included.
        unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(mask, XI_RawKeyPress);
        XISetMask(mask, XI_RawKeyRelease);
        XISetMask(mask, XI_RawButtonPress);
        XISetMask(mask, XI_RawButtonRelease);
        // A keyboard unplugged with a key down sends no release: the keymap is looked at
        // again whenever a device goes.
        XISetMask(mask, XI_HierarchyChanged);
        XIEventMask masks[1] = {{XIAllDevices, static_cast<int>(sizeof mask), mask}};
        XISelectEvents(display, DefaultRootWindow(display), masks, 1);
        XSync(display, False);
        return !lost;
    }

    // The layout changes when the keymap, its names or the active group change; a pointer
    // mapping change comes to every client as MappingNotify.
    void selectLayoutEvents() {
        int opcode = 0;
        int error = 0;
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &opcode, &xkbEventBase, &error, &major, &minor)) {
            xkbEventBase = -1;
            return;
        }
        const unsigned long events =
            XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbNamesNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, events, events);
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                              XkbGroupStateMask);
    }

    // With `onlyReleases` (both looks), what the server has down and the watch has up stays
    // up: the server's own state of a master keeps down what a grabbed (and so detached)
    // device let go of.
    void lookAtKeymap(bool onlyReleases = false) {
        char keymap[kKeycodeCount / 8] = {};
        XQueryKeymap(display, keymap);
        for (int w = 0; w < kKeyWords; ++w) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word |= uint32_t{static_cast<unsigned char>(keymap[w * 4 + b])} << (8 * b);
            }
            if (onlyReleases) {
                keysDown[w].fetch_and(word, std::memory_order_relaxed);
            } else {
                storeWord(keysDown[w], keysLatched[w], word);
            }
        }
    }

    // The core pointer reports logical buttons; the watch keeps physical ones, so the
    // pointer mapping is applied backwards.
    void lookAtPointer(bool lookAtMapping, bool onlyReleases = false) {
        if (lookAtMapping) {
            mappingSize = XGetPointerMapping(display, mapping, sizeof mapping);
            publishPointerMapping(mapping, mappingSize);
        }
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int x = 0;
        int y = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
                      &mask);
        uint32_t physical = 0;
        for (int p = 1; p <= mappingSize && p <= kMaxButton; ++p) {
            const int logical = mapping[p - 1];
            if (logical >= 1 && logical <= 5 && (mask & (Button1Mask << (logical - 1))) != 0) {
                physical |= uint32_t{1} << p;
            }
        }
        if (onlyReleases) {
            buttonsDown.fetch_and(physical, std::memory_order_relaxed);
        } else {
            storeWord(buttonsDown, buttonsLatched, physical);
        }
    }

    void handle(XEvent& event) {
        if (event.type == xkbEventBase && xkbEventBase >= 0) {
            layoutChanged = true;
            return;
        }
        if (event.type == MappingNotify) {
            if (event.xmapping.request == MappingPointer) {
                // Raw events say which buttons are down; the server's state could only bring
                // back one that a grabbed device let go of.
                lookAtPointer(true, raw);
            }
            return;
        }
        XGenericEventCookie& cookie = event.xcookie;
        if (cookie.type != GenericEvent || cookie.extension != inputOpcode ||
            !XGetEventData(display, &cookie)) {
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
        // A master's raw event repeats its slave's: each physical event counts once.
        const bool physical =
            cookie.evtype == XI_HierarchyChanged || raw->deviceid == raw->sourceid;
        switch (physical ? cookie.evtype : 0) {
        case XI_RawKeyPress:
            if ((raw->flags & XIKeyRepeat) == 0) {
                setKey(raw->detail, true);
            }
            break;
        case XI_RawKeyRelease:
            setKey(raw->detail, false);
            break;
        // Raw button events name the physical button, before the pointer mapping.
        case XI_RawButtonPress:
            setButton(raw->detail, true);
            break;
        case XI_RawButtonRelease:
            setButton(raw->detail, false);
            break;
        case XI_HierarchyChanged:
            lookAtKeymap(true);
            lookAtPointer(true, true);
            break;
        default:
            break;
        }
        XFreeEventData(display, &cookie);
    }

    void loop() {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
        int polls = 0;
        while (!lost) {
            // Everything the server sent is read, in both ways of watching: a connection
            // left readable would wake poll() at once, forever.
            while (!lost && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            if (lost) {
                break;
            }
            if (layoutChanged) {
                // Once for a burst of changes (a new keymap sends several).
                layoutChanged = false;
                publishKeyboardLayout(display);
                continue; // its replies may have queued events
            }
            if (!raw) {
                lookAtKeymap();
                lookAtPointer(++polls % kPollsPerMappingLook == 0);
            }
            fds[0].revents = 0;
            fds[1].revents = 0;
            if (poll(fds, 2, raw ? -1 : kPollMilliseconds) < 0 && errno != EINTR) {
                break;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
                lost = true;
            }
        }
        // The server is gone: the keys read as up until the last watch ends.
        clearAll();
        waitForWake();
    }

    void waitForWake() const {
        pollfd fd{wake, POLLIN, 0};
        while (poll(&fd, 1, -1) < 0 && errno == EINTR) {
        }
    }

    const int wake;
    Display* display = nullptr;
    int inputOpcode = -1;
    int xkbEventBase = -1;
    bool lost = false;
    bool raw = false; // XInput2 raw events, not polling
    bool layoutChanged = false;
    unsigned char mapping[256] = {};
    int mappingSize = 0;
};

// Wakes the thread out of its poll() to end.
void wakeToEnd(int wake) {
    const uint64_t one = 1;
    while (write(wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// The thread and its users, with the first look it signals. Destroyed when the host unloads
// the library or the process exits; a watch that an instance the host never deleted still
// holds is ended then, since a std::thread destroyed while running would end the process.
struct Watch {
    std::mutex mutex;
    int users = 0;
    std::thread thread;
    int wake = -1;
    FirstLook look;

    Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        if (thread.joinable()) {
            wakeToEnd(wake);
            thread.join();
        }
        if (wake >= 0) {
            close(wake);
        }
    }
};

Watch& watch() {
    static Watch instance;
    return instance;
}

FirstLook& firstLook() {
    return watch().look;
}

} // namespace

void startKeyWatch() {
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.users++ > 0) {
        return;
    }
    w.wake = eventfd(0, EFD_CLOEXEC);
    if (w.wake < 0) {
        return; // no thread: the keys read as up
    }
    FirstLook& look = firstLook();
    std::unique_lock<std::mutex> lookLock(look.mutex);
    look.taken = false;
    try {
        w.thread = std::thread([fd = w.wake] { Watcher(fd).run(); });
    } catch (...) {
        // No thread to be had (out of threads or memory): the keys read as up while this
        // watch lives, and the next first watch tries again.
        close(w.wake);
        w.wake = -1;
        return;
    }
    // Bounded: a server that does not answer must not hang the host's thread.
    look.done.wait_for(lookLock, std::chrono::seconds(1), [&look] { return look.taken; });
}

void stopKeyWatch() {
    Watch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.users == 0 || --w.users > 0) {
        return;
    }
    if (w.thread.joinable()) {
        wakeToEnd(w.wake);
        w.thread.join();
    }
    if (w.wake >= 0) {
        close(w.wake);
        w.wake = -1;
    }
    // Nothing is watched now: a key released before the next watch starts must not stay down.
    clearAll();
    watchSource.store(KeyWatchSource::kNone, std::memory_order_release);
    watchThreadId.store(0, std::memory_order_relaxed);
}

int16_t keycodeState(int keycode) {
    if (keycode < 0 || keycode >= kKeycodeCount) {
        return 0;
    }
    return stateOf(keysDown[keycode / kWordBits], keysLatched[keycode / kWordBits],
                   uint32_t{1} << (keycode % kWordBits));
}

int16_t buttonState(int button) {
    if (button < 1 || button > kMaxButton) {
        return 0;
    }
    return stateOf(buttonsDown, buttonsLatched, uint32_t{1} << button);
}

KeyWatchSource keyWatchSource() {
    return watchSource.load(std::memory_order_acquire);
}

int keyWatchThreadId() {
    return watchThreadId.load(std::memory_order_relaxed);
}

void preferKeyWatchPolling(bool polling) {
    pollingPreferred.store(polling, std::memory_order_relaxed);
}

} // namespace x11
