#include "platform/x11/KeyWatch.h"

#include "platform/KeyChanges.h"
#include "platform/x11/Connection.h"
#include "platform/x11/Published.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xkb.h names a field `explicit`, a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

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

// Stamps a change of a key or button that a virtual-key code names (code 0: none does).
void publishChange(int virtualKey, bool pressed, int64_t time) {
    if (virtualKey != 0) {
        platform::publishKeyChange(platform::KeyChange{time, virtualKey, pressed});
    }
}

// Stamps the changes of one word of keys (`firstKeycode` its first) or of the buttons.
void publishWord(uint32_t before, uint32_t now, int firstKeycode, bool keys, int64_t time) {
    for (uint32_t changed = before ^ now; changed != 0; changed &= changed - 1) {
        int bit = 0;
        while ((changed & (uint32_t{1} << bit)) == 0) {
            ++bit;
        }
        const int code = firstKeycode + bit;
        publishChange(keys ? virtualKeyOfKeycode(code) : virtualKeyOfButton(code),
                      (now & (uint32_t{1} << bit)) != 0, time);
    }
}

// Sets the down bits of one word to `now`, latching the bits that went down; answers the
// bits before.
uint32_t storeWord(std::atomic<uint32_t>& down, std::atomic<uint32_t>& latched, uint32_t now) {
    const uint32_t before = down.exchange(now, std::memory_order_relaxed);
    if (const uint32_t pressed = now & ~before; pressed != 0) {
        latched.fetch_or(pressed, std::memory_order_relaxed);
    }
    return before;
}

// Answers whether the bit changed.
bool setBit(std::atomic<uint32_t>& down, std::atomic<uint32_t>& latched, uint32_t bit,
            bool pressed) {
    if (pressed) {
        const uint32_t before = down.fetch_or(bit, std::memory_order_relaxed);
        latched.fetch_or(bit, std::memory_order_relaxed);
        return (before & bit) == 0;
    }
    return (down.fetch_and(~bit, std::memory_order_relaxed) & bit) != 0;
}

void setKey(int keycode, bool pressed, int64_t time) {
    if (keycode >= 0 && keycode < kKeycodeCount &&
        setBit(keysDown[keycode / kWordBits], keysLatched[keycode / kWordBits],
               uint32_t{1} << (keycode % kWordBits), pressed)) {
        publishChange(virtualKeyOfKeycode(keycode), pressed, time);
    }
}

void setButton(int button, bool pressed, int64_t time) {
    if (button >= 1 && button <= kMaxButton &&
        setBit(buttonsDown, buttonsLatched, uint32_t{1} << button, pressed)) {
        publishChange(virtualKeyOfButton(button), pressed, time);
    }
}

// The server is gone: every key and button reads as up, and the ones down are stamped up.
void releaseAll() {
    const int64_t time = platform::monotonicNanoseconds();
    for (int w = 0; w < kKeyWords; ++w) {
        publishWord(keysDown[w].exchange(0, std::memory_order_relaxed), 0, w * kWordBits, true,
                    time);
    }
    publishWord(buttonsDown.exchange(0, std::memory_order_relaxed), 0, 0, false, time);
    clearAll();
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

// The watch's connection lent to other threads for the pointer's place (the mouse poll asks
// for it whether or not an editor is open). XCB lets any thread make a request and wait for
// its reply; what that wait reads of the watch's own events is queued where the watch
// thread's poll() does not see it, so the borrower wakes the thread afterwards. The watch
// thread lends the connection after its first look and takes it back before it disconnects,
// both under the mutex, so a borrower never meets a closed connection or wake descriptor.
// A forked child's copy names its parent's connection, whose socket it shares: it is not
// borrowed there (`lender`). Constant-initialised and trivially destroyed, so a watch thread
// still running at the process's exit never meets it destroyed.
struct PointerLine {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    int wake = -1;
    std::atomic<pid_t> lender{0};
};

PointerLine lent;

void lendConnection(xcb_connection_t* connection, xcb_window_t root, int wake) {
    std::lock_guard<std::mutex> lock(lent.mutex);
    lent.connection = connection;
    lent.root = root;
    lent.wake = wake;
    lent.lender.store(connection ? getpid() : 0, std::memory_order_relaxed);
}

// Wakes the watch thread: to end when `ending` is set, otherwise to read what another thread
// queued on its connection.
void nudge(int wake) {
    const uint64_t one = 1;
    while (write(wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// One X connection of the watch thread's own, and the looks it takes at the server. A lost
// connection is seen through xcb_connection_has_error: the watch then reads every key as up
// and waits to be ended; nothing of the host's (its Xlib handlers) runs here.
class Watcher {
public:
    Watcher(int wakeFd, const std::atomic<bool>& endingFlag) : wake(wakeFd), ending(endingFlag) {}
    ~Watcher() {
        if (connection) {
            lendConnection(nullptr, 0, -1);
            xcb_disconnect(connection);
        }
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void run() {
        watchThreadId.store(static_cast<int>(syscall(SYS_gettid)), std::memory_order_relaxed);
        connection = connectDisplay(screen);
        if (!connection) {
            watchSource.store(KeyWatchSource::kNoDisplay, std::memory_order_release);
            signalFirstLook();
            waitForWake();
            return;
        }
        raw = !pollingPreferred.load(std::memory_order_relaxed) && selectRawEvents();
        selectLayoutEvents();
        // Selected first, then looked at: a key that moves in between arrives as an event
        // after the look and corrects it.
        lookAtKeymap();
        lookAtPointer(true);
        publishScreen(*screen);
        if (keyboard >= 0) {
            publishKeyboardLayout(connection, keyboard);
        }
        lendConnection(connection, screen->root, wake);
        watchSource.store(raw ? KeyWatchSource::kRawEvents : KeyWatchSource::kPolling,
                          std::memory_order_release);
        signalFirstLook();
        loop();
    }

private:
    bool lost() const { return xcb_connection_has_error(connection) != 0; }

    bool selectRawEvents() {
        const xcb_query_extension_reply_t* input =
            xcb_get_extension_data(connection, &xcb_input_id);
        if (!input || !input->present) {
            return false;
        }
        inputOpcode = input->major_opcode;
        // 2.1 is the first version whose raw events reach the root window during grabs.
        xcb_input_xi_query_version_reply_t* version = xcb_input_xi_query_version_reply(
            connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
        const bool recent =
            version && (version->major_version > 2 ||
                        (version->major_version == 2 && version->minor_version >= 1));
        std::free(version);
        if (!recent) {
            return false;
        }
        // Raw events of every device, whichever window has the focus and whatever grab is in
        // force (XInput 2.1 and later). Only the physical (slave) devices' are kept: a
        // program that grabs a keyboard device for itself (a virtual machine's window) takes
        // it from its master, which then hears nothing of it, a release included. A keyboard
        // unplugged with a key down sends no release: the keymap is looked at again whenever
        // a device goes.
        struct {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL, 1},
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                   XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                   XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_HIERARCHY};
        xcb_generic_error_t* error = xcb_request_check(
            connection,
            xcb_input_xi_select_events_checked(connection, screen->root, 1, &mask.head));
        std::free(error);
        return !error && !lost();
    }

    // The layout changes when the keymap, its names or the active group change; a pointer
    // mapping change comes to every client as MappingNotify.
    void selectLayoutEvents() {
        uint8_t eventBase = 0;
        if (!xkb_x11_setup_xkb_extension(
                connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &eventBase, nullptr)) {
            return;
        }
        keyboard = xkb_x11_get_core_keyboard_device_id(connection);
        if (keyboard < 0) {
            return;
        }
        xkbEventBase = eventBase;
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = XCB_XKB_STATE_PART_GROUP_STATE;
        details.stateDetails = XCB_XKB_STATE_PART_GROUP_STATE;
        details.affectNames = XCB_XKB_NAME_DETAIL_SYMBOLS | XCB_XKB_NAME_DETAIL_GROUP_NAMES;
        details.namesDetails = XCB_XKB_NAME_DETAIL_SYMBOLS | XCB_XKB_NAME_DETAIL_GROUP_NAMES;
        const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY |
                                XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY |
                                XCB_XKB_EVENT_TYPE_NAMES_NOTIFY;
        const uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS;
        xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(keyboard), events,
                                  0, 0, parts, parts, &details);
    }

    // With `onlyReleases` (both looks), what the server has down and the watch has up stays
    // up: the server's own state of a master keeps down what a grabbed (and so detached)
    // device let go of.
    void lookAtKeymap(bool onlyReleases = false) {
        xcb_query_keymap_reply_t* reply =
            xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
        if (!reply) {
            return;
        }
        const int64_t time = platform::monotonicNanoseconds();
        for (int w = 0; w < kKeyWords; ++w) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word |= uint32_t{reply->keys[w * 4 + b]} << (8 * b);
            }
            if (onlyReleases) {
                const uint32_t before = keysDown[w].fetch_and(word, std::memory_order_relaxed);
                publishWord(before, before & word, w * kWordBits, true, time);
            } else {
                publishWord(storeWord(keysDown[w], keysLatched[w], word), word, w * kWordBits, true,
                            time);
            }
        }
        std::free(reply);
    }

    // The core pointer reports logical buttons; the watch keeps physical ones, so the
    // pointer mapping is applied backwards.
    void lookAtPointer(bool lookAtMapping, bool onlyReleases = false) {
        if (lookAtMapping) {
            xcb_get_pointer_mapping_reply_t* reply = xcb_get_pointer_mapping_reply(
                connection, xcb_get_pointer_mapping(connection), nullptr);
            if (reply) {
                mappingSize = xcb_get_pointer_mapping_map_length(reply);
                std::copy_n(xcb_get_pointer_mapping_map(reply), mappingSize, mapping);
                std::free(reply);
                publishPointerMapping(mapping, mappingSize);
            }
        }
        xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
            connection, xcb_query_pointer(connection, screen->root), nullptr);
        if (!pointer) {
            return;
        }
        const unsigned int mask = pointer->mask;
        std::free(pointer);
        uint32_t physical = 0;
        for (int p = 1; p <= mappingSize && p <= kMaxButton; ++p) {
            const int logical = mapping[p - 1];
            if (logical >= 1 && logical <= 5 &&
                (mask & (XCB_BUTTON_MASK_1 << (logical - 1))) != 0) {
                physical |= uint32_t{1} << p;
            }
        }
        const int64_t time = platform::monotonicNanoseconds();
        if (onlyReleases) {
            const uint32_t before = buttonsDown.fetch_and(physical, std::memory_order_relaxed);
            publishWord(before, before & physical, 0, false, time);
        } else {
            publishWord(storeWord(buttonsDown, buttonsLatched, physical), physical, 0, false, time);
        }
    }

    void handle(const xcb_generic_event_t& event) {
        const uint8_t type = event.response_type & 0x7F;
        if (xkbEventBase >= 0 && type == xkbEventBase) {
            layoutChanged = true;
            return;
        }
        if (type == XCB_MAPPING_NOTIFY) {
            if (reinterpret_cast<const xcb_mapping_notify_event_t&>(event).request ==
                XCB_MAPPING_POINTER) {
                // Raw events say which buttons are down; the server's state could only bring
                // back one that a grabbed device let go of.
                lookAtPointer(true, raw);
            }
            return;
        }
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (type != XCB_GE_GENERIC || generic.extension != inputOpcode) {
            return;
        }
        if (generic.event_type == XCB_INPUT_HIERARCHY) {
            lookAtKeymap(true);
            lookAtPointer(true, true);
            return;
        }
        const auto& rawEvent = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
        // A master's raw event repeats its slave's: each physical event counts once.
        if (rawEvent.deviceid != rawEvent.sourceid) {
            return;
        }
        const int detail = static_cast<int>(rawEvent.detail);
        // Stamped as read: the event came as the change happened, and the thread reads the
        // connection as soon as the server writes to it.
        const int64_t time = platform::monotonicNanoseconds();
        switch (generic.event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
            if ((rawEvent.flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) == 0) {
                setKey(detail, true, time);
            }
            break;
        case XCB_INPUT_RAW_KEY_RELEASE:
            setKey(detail, false, time);
            break;
        // Raw button events name the physical button, before the pointer mapping.
        case XCB_INPUT_RAW_BUTTON_PRESS:
            setButton(detail, true, time);
            break;
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            setButton(detail, false, time);
            break;
        default:
            break;
        }
    }

    void loop() {
        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wake, POLLIN, 0}};
        int polls = 0;
        while (!lost()) {
            // Everything the server sent is read, in both ways of watching: a connection
            // left readable would wake poll() at once, forever.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                handle(*event);
                std::free(event);
            }
            if (lost()) {
                break;
            }
            if (layoutChanged) {
                // Once for a burst of changes (a new keymap sends several).
                layoutChanged = false;
                publishKeyboardLayout(connection, keyboard);
                continue; // its replies may have queued events
            }
            if (!raw) {
                lookAtKeymap();
                lookAtPointer(++polls % kPollsPerMappingLook == 0);
            }
            xcb_flush(connection);
            fds[0].revents = 0;
            fds[1].revents = 0;
            if (poll(fds, 2, raw ? -1 : kPollMilliseconds) < 0 && errno != EINTR) {
                break;
            }
            if (fds[1].revents != 0 && woken()) {
                return;
            }
        }
        // The server is gone: the keys read as up until the last watch ends.
        releaseAll();
        waitForWake();
    }

    void waitForWake() const {
        pollfd fd{wake, POLLIN, 0};
        while (poll(&fd, 1, -1) >= 0 || errno == EINTR) {
            if (fd.revents != 0 && woken()) {
                return;
            }
            fd.revents = 0;
        }
    }

    // Reads the wake descriptor; answers whether the watch is to end. Only this process's
    // stopKeyWatch sets the flag: a pointer borrower's nudge, or a write from any other
    // process that shares the descriptor, only wakes the thread.
    bool woken() const {
        uint64_t count = 0;
        if (read(wake, &count, sizeof count) < 0) {
            // another wake already drained it
        }
        return ending.load(std::memory_order_acquire);
    }

    const int wake;
    const std::atomic<bool>& ending;
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    int inputOpcode = -1;
    int xkbEventBase = -1;
    int32_t keyboard = -1; // XKB's id of the core keyboard
    bool raw = false;      // XInput2 raw events, not polling
    bool layoutChanged = false;
    uint8_t mapping[256] = {};
    int mappingSize = 0;
};

// The thread and its users, with the first look it signals. Destroyed when the host unloads
// the library or the process exits. A watch that an instance the host never deleted still
// holds is left running then, detached: a destructor that joined could block a host's exit
// (or join the very thread that runs it), and a std::thread destroyed while joinable would
// end the process.
//
// A child that the host forks has a copy of all this but not the thread, and shares the wake
// descriptor and the X connection's socket with its parent. In a process other than the one
// that started the watch (`starter`), the destructor and stopKeyWatch touch nothing the
// parent shares: a child that ends with exit() leaves the parent's keys playing.
struct Watch {
    std::mutex mutex;
    int users = 0;
    std::thread thread;
    int wake = -1;
    std::atomic<bool> ending{false};
    std::atomic<pid_t> starter{0};
    FirstLook look;

    Watch() = default;
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() {
        if (!thread.joinable()) {
            return;
        }
        if (startedHere()) {
            ending.store(true, std::memory_order_release);
            nudge(wake); // it ends at its next look, if the process lasts that long
        }
        thread.detach();
    }

    bool startedHere() const { return starter.load(std::memory_order_relaxed) == getpid(); }

    // In a forked child: what the parent started is the parent's. The copy of its thread is
    // let go (there is no such thread here) and the copy of its descriptor closed, which
    // closes nothing of the parent's; a watch of this process's own can then start.
    void forgetInherited() {
        if (thread.joinable()) {
            thread.detach();
        }
        if (wake >= 0) {
            close(wake);
            wake = -1;
        }
        users = 0;
        clearAll();
        watchSource.store(KeyWatchSource::kNone, std::memory_order_release);
        watchThreadId.store(0, std::memory_order_relaxed);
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
    if (w.users > 0 && !w.startedHere()) {
        w.forgetInherited();
    }
    if (w.users++ > 0) {
        return;
    }
    w.starter.store(getpid(), std::memory_order_relaxed);
    w.ending.store(false, std::memory_order_relaxed);
    w.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (w.wake < 0) {
        return; // no thread: the keys read as up
    }
    FirstLook& look = firstLook();
    std::unique_lock<std::mutex> lookLock(look.mutex);
    look.taken = false;
    try {
        w.thread = std::thread([fd = w.wake, &ending = w.ending] { Watcher(fd, ending).run(); });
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
    // A forked child's instances end without touching the parent's watch (and without the
    // lock, which a thread of the parent may have held at the fork).
    if (!w.startedHere()) {
        return;
    }
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.users == 0 || --w.users > 0) {
        return;
    }
    if (w.thread.joinable()) {
        w.ending.store(true, std::memory_order_release);
        nudge(w.wake);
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

bool watchedPointer(int& x, int& y) {
    if (lent.lender.load(std::memory_order_relaxed) != getpid()) {
        return false; // none lent, or lent in the process this one was forked from
    }
    std::lock_guard<std::mutex> lock(lent.mutex);
    if (!lent.connection) {
        return false;
    }
    const bool onScreen = pointerIn(lent.connection, lent.root, x, y);
    nudge(lent.wake);
    return onScreen;
}

void preferKeyWatchPolling(bool polling) {
    pollingPreferred.store(polling, std::memory_order_relaxed);
}

} // namespace x11
