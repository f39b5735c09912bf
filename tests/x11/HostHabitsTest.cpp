// zabrin.so as real Linux hosts and desktops treat it: a toolkit's error trap on another
// thread around the editor's popup menu and an unload after it, hundreds of load-open-unload
// cycles, a TCP display that dies under a host whose I/O error handler exits (and under one
// that carries on), hosts that idle the editor never, at 10 Hz or at 60 Hz, an axis menu
// clicked at the screen's bottom edge and corner, and two editors run by two host threads at
// once. Habits that end a process, or that need an environment of their own, run this
// program again as a child ("--habit NAME") and judge how it ended.
// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "HostHabits.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace habits;
using namespace std::chrono_literals;

namespace {

const char* const kLibraryPath = ZABRIN_SO_PATH;

// The host's window colour, which the editor's artwork does not use.
constexpr unsigned long kParentBackground = 0x20D040;
// Where the host puts its window, and places on the 554 x 250 editor: the upper section of
// the piano key of note 60 and the left button's y-axis menu (x 528-548, y 28-38).
constexpr int kParentX = 40;
constexpr int kParentY = 30;
constexpr int kPianoC3X = 244;
constexpr int kPianoC3Y = 200;
constexpr int kAxisMenuX = 535;
constexpr int kAxisMenuY = 33;
constexpr int kAxisMenuRight = 548;
constexpr int kAxisMenuBottom = 38;
constexpr Bytes kNoteOnC3{0x90, 0x3C, 0x7F, 0x00};
constexpr Bytes kNoteOffC3{0x90, 0x3C, 0x00, 0x00};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The first event equal to `bytes` from position `from` on; -1 when none.
int findMidi(const std::vector<StampedMidi>& events, const Bytes& bytes, size_t from = 0) {
    for (size_t i = from; i < events.size(); ++i) {
        if (events[i].bytes == bytes) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// --- Child processes: each habit answers 0 when the host came through it unharmed --------

int fail(int code, const std::string& what) {
    std::fprintf(stderr, "host habit: %s\n", what.c_str());
    return code;
}

std::atomic<int> hostErrors{0};
int hostErrorHandler(::Display*, XErrorEvent*) {
    hostErrors.fetch_add(1);
    return 0;
}
int toolkitErrorHandler(::Display*, XErrorEvent*) {
    return 0;
}

// A toolkit's error trap pushed on a thread of the host while the editor's axis menu is up,
// and popped (the handler it replaced put back) once the menu has gone; then the instance
// closed and the library unloaded, and an X error of the host's own.
int errorTrapAroundThePopupThenUnload() {
    const Connection hostConnection = connect();
    const Connection toolkitConnection = connect();
    ::Display* host = hostConnection.get();
    ::Display* toolkit = toolkitConnection.get();
    if (!host || !toolkit) {
        return fail(10, "no display");
    }
    // The host's own handler, as a toolkit installs one at its start.
    XSetErrorHandler(hostErrorHandler);
    const ::Window parent = makeParent(host, kParentX, kParentY, kParentBackground);
    x11_test::PluginLibrary library;
    std::string error;
    if (!library.open(kLibraryPath, error)) {
        return fail(11, error);
    }
    AddressRange range;
    bool menuSeen = false;
    {
        Plugin plugin(library.vstPluginMain());
        if (!plugin.made()) {
            return fail(11, "no instance");
        }
        plugin.switchOn();
        if (plugin.openEditor(parent) != 1) {
            return fail(12, "effEditOpen refused");
        }
        range = addressRangeOf(kLibraryPath);
        std::atomic<bool> menuGone{false};
        std::atomic<bool> popNow{false};
        std::thread toolkitThread([&] {
            moveTo(toolkit, kParentX + kAxisMenuX, kParentY + kAxisMenuY);
            button(toolkit, 1, true);
            button(toolkit, 1, false);
            menuSeen = waitUntil([&] { return shownPopup(toolkit) != 0; });
            const XErrorHandler replaced = XSetErrorHandler(toolkitErrorHandler);
            dismissPopup(toolkit);
            menuGone = true;
            waitUntil([&] { return popNow.load(); });
            XSetErrorHandler(replaced);
        });
        // The interface thread idles the editor all along (the menu may hold one idle).
        while (!menuGone) {
            plugin.dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(10ms);
        }
        for (int i = 0; i < 3; ++i) {
            plugin.dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(10ms);
        }
        popNow = true;
        toolkitThread.join();
        plugin.dispatch(vst::effEditClose);
        plugin.close();
    }
    if (!menuSeen) {
        return fail(13, "the axis menu did not open");
    }
    if (!library.close()) {
        return fail(14, "the library stayed in the process after dlclose");
    }
    int result = 0;
    // Swapped and put back: what the handlers are now.
    const XErrorHandler errorHandler = XSetErrorHandler(nullptr);
    XSetErrorHandler(errorHandler);
    const XIOErrorHandler ioHandler = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(ioHandler);
    if (range.contains(reinterpret_cast<const void*>(errorHandler))) {
        result = fail(20, "the X error handler points into the unloaded library");
    }
    if (range.contains(reinterpret_cast<const void*>(ioHandler))) {
        result = fail(21, "the X I/O error handler points into the unloaded library");
    }
    // An error of the host's own: a request on a window that does not exist.
    XMapWindow(host, 0);
    XSync(host, False);
    if (hostErrors.load() != 1) {
        result = fail(22, "the host's handler heard " + std::to_string(hostErrors.load()) +
                              " errors, not its one");
    }
    return result;
}

// DISPLAY names no server: the editor cannot be shown.
int editorWithoutAServer() {
    x11_test::PluginLibrary library;
    std::string error;
    if (!library.open(kLibraryPath, error)) {
        return fail(11, error);
    }
    Plugin plugin(library.vstPluginMain());
    if (!plugin.made()) {
        return fail(11, "no instance");
    }
    plugin.switchOn();
    const intptr_t answer = plugin.openEditor(0x400001);
    plugin.dispatch(vst::effEditIdle);
    plugin.dispatch(vst::effEditClose);
    plugin.close();
    library.close();
    return answer == 0 ? 0 : fail(30, "effEditOpen answered " + std::to_string(answer));
}

int exitWith42(::Display*) {
    std::exit(42);
}

// The host's display (TCP) dies while a key is held and the editor is open. With
// `exitOnLoss` the host's I/O error handler ends the process with 42, as toolkits do, and
// the host's main loop reads its connection; otherwise the host has no handler of its own
// and carries on: blocks and idles go on, the held key must read as up (its note-off), and
// the editor and the instance must close and the library unload.
int displayLost(bool exitOnLoss) {
    if (exitOnLoss) {
        XSetIOErrorHandler(exitWith42);
    }
    // Never closed: its server goes. Kept where the leak check sees it.
    static ::Display* host = nullptr;
    host = XOpenDisplay(nullptr);
    if (!host) {
        return fail(10, "no display");
    }
    const ::Window parent = makeParent(host, kParentX, kParentY, kParentBackground);
    x11_test::PluginLibrary library;
    std::string error;
    if (!library.open(kLibraryPath, error)) {
        return fail(11, error);
    }
    auto plugin = std::make_unique<Plugin>(library.vstPluginMain());
    if (!plugin->made()) {
        return fail(11, "no instance");
    }
    plugin->switchOn();
    auto audio = std::make_unique<Audio>(std::vector<Plugin*>{plugin.get()});
    if (plugin->openEditor(parent) != 1) {
        return fail(12, "effEditOpen refused");
    }
    for (int i = 0; i < 5; ++i) {
        plugin->dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(10ms);
    }
    key(host, XK_a); // pressed and released: the watch is running
    XTestFakeKeyEvent(host, XKeysymToKeycode(host, XK_s), True, 0);
    XSync(host, False);
    if (findMidi(plugin->waitForMidi(3, kHangGuard), {0x90, 0x3E, 0x7F, 0x00}) < 0) {
        return fail(13, "the held key did not play");
    }
    // Ready: the parent kills the server now.
    if (write(3, "r", 1) != 1) {
        return fail(14, "no pipe to the test");
    }
    if (exitOnLoss) {
        // The toolkit's main loop at 10 Hz: the editor idled and a round trip on the host's
        // own connection, as a toolkit makes one for its own work. XPending alone may never
        // read the loss (measured: with a window mapped and a key held, it did not); a round
        // trip always does, and Xlib then calls the host's handler on the host's thread.
        const auto end = Clock::now() + 10s;
        while (Clock::now() < end) {
            plugin->dispatch(vst::effEditIdle);
            XSync(host, False);
            std::this_thread::sleep_for(100ms);
        }
        return fail(40, "still running 10 s after the server went");
    }
    const bool released = waitUntil(
        [&] {
            plugin->dispatch(vst::effEditIdle);
            return findMidi(plugin->midi(), {0x90, 0x3E, 0x00, 0x00}) >= 0;
        },
        kHangGuard);
    for (int i = 0; i < 20; ++i) {
        plugin->dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(10ms);
    }
    const uint64_t blocks = audio->blocks();
    const bool playing = waitUntil([&] { return audio->blocks() > blocks; });
    audio.reset();
    plugin->dispatch(vst::effEditClose);
    plugin->close();
    plugin.reset();
    library.close();
    if (!released) {
        return fail(41, "the key held when the display went still reads as down");
    }
    return playing ? 0 : fail(42, "the audio thread stopped");
}

// Two instances, each with its editor opened, idled and closed over and over by a host
// thread of its own, at once. With `shared` the host made Xlib thread-safe and its threads
// share one connection (as Qt does); otherwise each thread has its own.
int twoEditorsOnTwoThreads(bool shared) {
    if (shared) {
        XInitThreads();
    }
    const Connection firstConnection = connect();
    const Connection secondConnection = shared ? nullptr : connect();
    ::Display* first = firstConnection.get();
    ::Display* second = shared ? first : secondConnection.get();
    if (!first || !second) {
        return fail(10, "no display");
    }
    const ::Window firstParent = makeParent(first, kParentX, kParentY, kParentBackground);
    const ::Window secondParent = makeParent(second, kParentX, kParentY + 300, kParentBackground);
    x11_test::PluginLibrary library;
    std::string error;
    if (!library.open(kLibraryPath, error)) {
        return fail(11, error);
    }
    std::atomic<int> failures{0};
    {
        Plugin one(library.vstPluginMain());
        Plugin two(library.vstPluginMain());
        if (!one.made() || !two.made()) {
            return fail(11, "no instance");
        }
        one.switchOn();
        two.switchOn();
        Audio audio({&one, &two});
        auto run = [&failures](Plugin& plugin, ::Display* display, ::Window parent,
                               const char* who) {
            constexpr int kCycles = 50;
            for (int cycle = 0; cycle < kCycles; ++cycle) {
                if (plugin.openEditor(parent) != 1) {
                    fail(0, std::string(who) + ": effEditOpen refused");
                    ++failures;
                    return;
                }
                const bool painted = waitUntil(
                    [&] {
                        plugin.dispatch(vst::effEditIdle);
                        return paintedShare(display, parent, kParentBackground) > 0.9;
                    },
                    kHangGuard);
                plugin.dispatch(vst::effEditIdle);
                plugin.dispatch(vst::effEditClose);
                const bool gone = waitUntil(
                    [&] { return paintedShare(display, parent, kParentBackground) < 0.1; });
                if (!painted || !gone) {
                    fail(0, std::string(who) + ": cycle " + std::to_string(cycle) +
                                (painted ? "" : ": the editor did not paint") +
                                (gone ? "" : ": its window stayed after the close"));
                    ++failures;
                    return;
                }
            }
        };
        std::thread firstHost(run, std::ref(one), first, firstParent, "first editor");
        std::thread secondHost(run, std::ref(two), second, secondParent, "second editor");
        firstHost.join();
        secondHost.join();
        audio.stop();
        one.close();
        two.close();
    }
    library.close();
    return failures.load() == 0 ? 0 : 50;
}

int runHabit(const std::string& name, const std::vector<std::string>& arguments) {
    const std::string argument = arguments.empty() ? "" : arguments[0];
    if (name == "error-trap") {
        return errorTrapAroundThePopupThenUnload();
    }
    if (name == "no-server") {
        return editorWithoutAServer();
    }
    if (name == "display-lost") {
        return displayLost(argument == "exit");
    }
    if (name == "two-editors") {
        return twoEditorsOnTwoThreads(argument == "shared");
    }
    return fail(2, "no habit " + name);
}

// A hang is told from a slow sanitizer build on a busy machine by `bound`.
//
// The ThreadSanitizer runtime of this toolchain now and then fails in a child on this kernel
// before anything of ours is to blame: it cannot map the shadow of a range ("ThreadSanitizer
// failed to allocate ... (errno: 12)") and exits with 66. Such an ending is run again, at
// most twice; every other ending stands (a race report also exits with 66, but says so), and
// the child's standard error reaches the log either way.
Ending runChild(const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& env = {},
                std::chrono::milliseconds bound = 40s) {
    std::vector<std::string> all{"--habit"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (int attempt = 0;; ++attempt) {
        FILE* errors = std::tmpfile();
        const pid_t child = spawnSelf(all, env, -1, errors ? fileno(errors) : -1);
        if (child < 0) {
            if (errors) {
                std::fclose(errors);
            }
            ADD_FAILURE() << "could not start a child process";
            return {};
        }
        const Ending ending = waitForChild(child, bound);
        std::string said;
        if (errors) {
            std::rewind(errors);
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, errors)) > 0;) {
                said.append(buffer, n);
            }
            std::fclose(errors);
            std::fputs(said.c_str(), stderr);
        }
        const bool runtimeFailed =
            ending.exitedWith(66) &&
            said.find("ThreadSanitizer failed to allocate") != std::string::npos;
        if (!runtimeFailed || attempt == 2) {
            return ending;
        }
        std::fprintf(stderr, "the sanitizer runtime could not map its memory: the child again\n");
    }
}

// --- The tests ---------------------------------------------------------------------------

// The host of a habit that runs in this process: its own connection with its window, the
// user's hands (a second connection that moves the pointer, presses buttons and reads the
// screen), and an instance of the library, switched on. What a test adds after it (the
// audio thread, the user's thread) goes first; then the instance, before its library.
struct InProcessHost {
    Connection hostConnection = connect();
    Connection handsConnection = connect();
    ::Display* host = hostConnection.get();
    ::Display* hands = handsConnection.get();
    ::Window parent = 0;
    x11_test::PluginLibrary library;
    std::unique_ptr<Plugin> plugin;

    // The host's window at (x, y), the library loaded and the instance switched on; a fatal
    // failure of the test when any of it cannot be had (ASSERT_NO_FATAL_FAILURE around it).
    void start(int x = kParentX, int y = kParentY) {
        ASSERT_TRUE(host && hands);
        parent = makeParent(host, x, y, kParentBackground);
        std::string error;
        ASSERT_TRUE(library.open(kLibraryPath, error)) << error;
        plugin = std::make_unique<Plugin>(library.vstPluginMain());
        ASSERT_TRUE(plugin->made());
        plugin->switchOn();
    }
};

TEST(HostHabits, UnloadLeavesNoErrorHandler) {
    const Ending ending = runChild({"error-trap"});
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

TEST(HostHabits, EditorOpenWithoutAWindowAnswersZero) {
    // No server at all: nothing listens on that TCP port.
    const Ending noServer = runChild({"no-server"}, {{"DISPLAY", "127.0.0.1:987"}});
    EXPECT_TRUE(noServer.exitedWith(0)) << "DISPLAY names no server: " << noServer.describe();

    // A parent that is no window (the host destroyed it), and none at all.
    InProcessHost session;
    ::Display* host = session.host;
    ASSERT_NE(host, nullptr);
    const ::Window destroyed = makeParent(host, kParentX, kParentY, kParentBackground);
    XDestroyWindow(host, destroyed);
    XSync(host, False);
    ASSERT_NO_FATAL_FAILURE(session.start());
    const ::Window parent = session.parent;
    Plugin& plugin = *session.plugin;
    EXPECT_EQ(plugin.openEditor(destroyed), 0) << "a destroyed parent";
    EXPECT_EQ(plugin.openEditor(0), 0) << "no parent";
    // A refusal leaves nothing open: the next open into a real window shows the editor.
    EXPECT_EQ(plugin.openEditor(parent), 1);
    EXPECT_TRUE(waitUntil(
        [&] {
            plugin.dispatch(vst::effEditIdle);
            return paintedShare(host, parent, kParentBackground) > 0.9;
        },
        kHangGuard));
    plugin.dispatch(vst::effEditClose);
}

TEST(HostHabits, LoadOpenUnloadCyclesKeepSocketsFlat) {
    if (x11_test::PluginLibrary::isLoaded(kLibraryPath)) {
        GTEST_SKIP() << "an earlier test of this process keeps the library loaded";
    }
    const Connection connection = connect();
    ::Display* host = connection.get();
    ASSERT_NE(host, nullptr);
    const ::Window parent = makeParent(host, kParentX, kParentY, kParentBackground);
    const int before = socketCount();
    int afterFirst = -1;
    const auto start = Clock::now();
    constexpr int kCycles = 300;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        x11_test::PluginLibrary library;
        std::string error;
        ASSERT_TRUE(library.open(kLibraryPath, error)) << error;
        {
            Plugin plugin(library.vstPluginMain());
            ASSERT_TRUE(plugin.made());
            plugin.switchOn();
            ASSERT_EQ(plugin.openEditor(parent), 1) << "cycle " << cycle;
            for (int i = 0; i < 3; ++i) {
                plugin.dispatch(vst::effEditIdle);
            }
            plugin.dispatch(vst::effEditClose);
        }
        ASSERT_TRUE(library.close()) << "cycle " << cycle << ": the library stayed loaded";
        const int now = socketCount();
        if (cycle == 1) {
            afterFirst = now;
            ASSERT_LE(now, before + 1) << "the first cycle left " << now - before << " sockets";
        }
        ASSERT_LE(now, afterFirst)
            << "after cycle " << cycle << ": " << now << " sockets, " << before
            << " before the first load and " << afterFirst << " after it";
    }
    std::printf("%d cycles in %.1f s; sockets: %d before, %d after the first, %d at the end\n",
                kCycles, std::chrono::duration<double>(Clock::now() - start).count(), before,
                afterFirst, socketCount());
}

// The host's display is a private Xvfb over TCP, killed once the child is ready.
Ending runWithDisplayLost(const char* mode) {
    PrivateServer server;
    if (!server.start()) {
        ADD_FAILURE() << "could not start Xvfb";
        return {};
    }
    int ready[2];
    if (pipe(ready) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::vector<std::pair<std::string, std::string>> env{{"DISPLAY", server.tcpDisplay()}};
    if (std::strcmp(mode, "exit") == 0) {
        // The host leaves through exit() with its instance alive, as hosts do there.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
    }
    const pid_t child = spawnSelf({"--habit", "display-lost", mode}, env, ready[1]);
    close(ready[1]);
    if (child < 0) {
        close(ready[0]);
        ADD_FAILURE() << "could not start a child process";
        return {};
    }
    pollfd wait{ready[0], POLLIN, 0};
    char signal = 0;
    const bool isReady = poll(&wait, 1, 30000) == 1 && read(ready[0], &signal, 1) == 1;
    close(ready[0]);
    server.kill();
    const Ending ending = waitForChild(child, 40s);
    EXPECT_TRUE(isReady) << "the child never got ready: " << ending.describe();
    return ending;
}

TEST(HostHabits, LostDisplayExitsWithTheHandlersStatus) {
    const Ending ending = runWithDisplayLost("exit");
    EXPECT_TRUE(ending.exitedWith(42)) << ending.describe();
    std::printf("the host ended %.2f s after the server: %s\n", ending.seconds,
                ending.describe().c_str());
}

TEST(HostHabits, LostDisplayLeavesAQuietHostPlaying) {
    const Ending ending = runWithDisplayLost("carry-on");
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

// A host that idles the editor at a rate of its own, or never: the editor paints and the
// piano plays all the same, and every tap plays its note and then its Note Off, with a
// length. How soon it paints, how soon a click is heard and how near a tap's note comes to
// the tap's length depend on the machine: the test prints them, and the benchmark script
// (scripts/bench.sh) reports them; a cap on a wait here only guards against a hang.
struct IdleRate {
    const char* name;
    int hertz; // 0: never
};
void PrintTo(const IdleRate& c, std::ostream* out) {
    *out << c.name;
}

class EditorPaintsAndPlaysWithoutIdle : public ::testing::TestWithParam<IdleRate> {};

TEST_P(EditorPaintsAndPlaysWithoutIdle, AtIdleRate) {
    const int hertz = GetParam().hertz;
    InProcessHost session;
    ASSERT_NO_FATAL_FAILURE(session.start());
    ::Display* hands = session.hands;
    const ::Window parent = session.parent;
    Plugin& plugin = *session.plugin;
    Audio audio({&plugin});

    // The editor shown by a host that idles it as fast as it can, twice: the first showing
    // in the process loads the fonts (a host has usually shown it before, or another plug-in
    // has loaded them), the second takes what a paint takes in this build on this machine,
    // printed beside the paint of the case's host.
    double immediatePaintMs = -1.0;
    for (int showing = 0; showing < 2; ++showing) {
        ASSERT_EQ(plugin.openEditor(parent), 1);
        const auto start = Clock::now();
        ASSERT_TRUE(waitUntil([&] {
            plugin.dispatch(vst::effEditIdle);
            return paintedShare(hands, parent, kParentBackground) > 0.9;
        })) << "the editor idled at once did not paint";
        immediatePaintMs = millisecondsBetween(start, Clock::now());
        plugin.dispatch(vst::effEditClose);
        ASSERT_TRUE(waitUntil([&] { return paintedShare(hands, parent, kParentBackground) < 0.1; }))
            << "the editor's window stayed after effEditClose";
    }

    constexpr int kTaps = 30;
    constexpr auto kTap = 60ms;
    std::atomic<bool> opened{false};
    std::atomic<bool> done{false};
    Clock::time_point openedAt;
    double paintMs = -1.0;
    double clickMs = -1.0;
    std::vector<double> tapErrors;   // samples; NAN for a tap that played nothing
    std::vector<int64_t> tapLengths; // samples; -1 for a tap without its note or Note Off
    std::thread user([&] {
        struct Finish {
            std::atomic<bool>& flag;
            ~Finish() { flag = true; }
        } finish{done};
        if (!waitUntil([&] { return opened.load(); })) {
            return;
        }
        if (waitUntil([&] { return paintedShare(hands, parent, kParentBackground) > 0.9; })) {
            paintMs = millisecondsBetween(openedAt, Clock::now());
        }
        moveTo(hands, kParentX + kPianoC3X, kParentY + kPianoC3Y);
        std::this_thread::sleep_for(50ms);
        size_t from = plugin.midi().size();
        const auto pressed = Clock::now();
        button(hands, 1, true);
        const auto heard = plugin.waitForMidi(from + 1, kHangGuard);
        const int on = findMidi(heard, kNoteOnC3, from);
        if (on >= 0) {
            clickMs = millisecondsBetween(pressed, heard[on].at);
        }
        button(hands, 1, false);
        plugin.waitForMidi(from + 2, kHangGuard);
        std::this_thread::sleep_for(100ms);
        for (int tap = 0; tap < kTaps; ++tap) {
            from = plugin.midi().size();
            button(hands, 1, true);
            const auto down = Clock::now();
            std::this_thread::sleep_for(kTap);
            button(hands, 1, false);
            const auto up = Clock::now();
            const auto events = plugin.waitForMidi(from + 2, kHangGuard);
            const int noteOn = findMidi(events, kNoteOnC3, from);
            const int noteOff = noteOn < 0 ? -1 : findMidi(events, kNoteOffC3, noteOn);
            tapLengths.push_back(noteOff < 0 ? -1 : events[noteOff].sample - events[noteOn].sample);
            const double tapSamples =
                std::chrono::duration<double>(up - down).count() * kSampleRate;
            tapErrors.push_back(noteOff < 0 ? NAN
                                            : std::fabs(static_cast<double>(events[noteOff].sample -
                                                                            events[noteOn].sample) -
                                                        tapSamples));
            if (noteOff < 0) {
                break; // judged below; the taps after it would each wait out the guard
            }
            std::this_thread::sleep_for(60ms);
        }
    });
    // The test's thread is the host's interface thread.
    const intptr_t openAnswer = plugin.openEditor(parent);
    openedAt = Clock::now();
    opened = true;
    // The host's idle timer: its first idle comes a period after the open.
    while (!done) {
        if (hertz > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 / hertz));
            plugin.dispatch(vst::effEditIdle);
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    user.join();
    plugin.dispatch(vst::effEditClose);
    audio.stop();
    plugin.close();

    // How near each tap's note came to the tap: a note starts and ends up to a block after
    // the tap's press and release, and on a loaded machine as much later as a thread is held
    // (a sanitizer build on two cores once held one for 30 ms in some 700 taps). Figures for
    // the benchmark; a tap cut to nothing errs by its whole 60 ms (2880 samples).
    constexpr double kTapBound = kBlockSize + 0.010 * kSampleRate;
    int missing = 0;
    int within = 0;
    double worst = 0.0;
    std::vector<double> sorted;
    for (const double e : tapErrors) {
        if (std::isnan(e)) {
            ++missing;
            continue;
        }
        within += e <= kTapBound;
        worst = std::max(worst, e);
        sorted.push_back(e);
    }
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? NAN : sorted[sorted.size() / 2];
    const int zeroLength =
        static_cast<int>(std::count_if(tapErrors.begin(), tapErrors.end(), [](double e) {
            return !std::isnan(e) && e >= 0.055 * kSampleRate;
        }));
    std::printf("idle %d Hz: painted %.1f ms after the open (%.1f ms when idled at once), "
                "click heard %.1f ms after the press; taps: %d of %d within %.0f samples, "
                "error median %.0f worst %.0f samples, %d about zero length, %d without a "
                "note\n",
                hertz, paintMs, immediatePaintMs, clickMs, within, kTaps, kTapBound, median, worst,
                zeroLength, missing);
    EXPECT_EQ(openAnswer, 1);
    EXPECT_GE(paintMs, 0.0) << "the editor did not paint";
    EXPECT_GE(clickMs, 0.0) << "the click on the piano played no note";
    // Every tap: its Note On, then its Note Off, a length apart (a synthesizer may drop a
    // note that ends where it starts). An editor that waits for the host's idle plays none
    // at all when the host never idles it.
    for (size_t tap = 0; tap < tapLengths.size(); ++tap) {
        EXPECT_NE(tapLengths[tap], -1) << "tap " << tap << ": no note, or no Note Off after it";
        EXPECT_NE(tapLengths[tap], 0) << "tap " << tap << ": a note of no length";
    }
    EXPECT_EQ(tapLengths.size(), static_cast<size_t>(kTaps)) << "the taps did not all run";
}

INSTANTIATE_TEST_SUITE_P(HostHabits, EditorPaintsAndPlaysWithoutIdle,
                         ::testing::Values(IdleRate{"Never", 0}, IdleRate{"At10Hz", 10},
                                           IdleRate{"At60Hz", 60}),
                         [](const auto& info) { return std::string(info.param.name); });

// A click as quick as a click can be (press and release in one request to the server), on
// the piano of an editor that a host idles at 60 Hz: the note it plays must have a length,
// its note-off in a later audio block than its Note On (a synthesizer may drop a note that
// ends where it starts).
TEST(HostHabits, QuickClickPlaysANoteOfAtLeastABlock) {
    InProcessHost session;
    ASSERT_NO_FATAL_FAILURE(session.start());
    ::Display* hands = session.hands;
    const ::Window parent = session.parent;
    Plugin& plugin = *session.plugin;
    Audio audio({&plugin});
    ASSERT_EQ(plugin.openEditor(parent), 1);

    constexpr int kClicks = 40;
    std::atomic<bool> done{false};
    std::vector<int64_t> lengths; // samples; -1 for a click that played nothing
    std::thread user([&] {
        moveTo(hands, kParentX + kPianoC3X, kParentY + kPianoC3Y);
        waitUntil([&] { return paintedShare(hands, parent, kParentBackground) > 0.9; });
        for (int click = 0; click < kClicks; ++click) {
            const size_t from = plugin.midi().size();
            XTestFakeButtonEvent(hands, 1, True, 0);
            XTestFakeButtonEvent(hands, 1, False, 0);
            XSync(hands, False);
            const auto events = plugin.waitForMidi(from + 2, kHangGuard);
            const int on = findMidi(events, kNoteOnC3, from);
            const int off = on < 0 ? -1 : findMidi(events, kNoteOffC3, on);
            lengths.push_back(off < 0 ? -1 : events[off].sample - events[on].sample);
            if (off < 0) {
                break; // the clicks after it would each wait out the guard
            }
            std::this_thread::sleep_for(50ms);
        }
        done = true;
    });
    while (!done) {
        std::this_thread::sleep_for(std::chrono::microseconds(1000000 / 60));
        plugin.dispatch(vst::effEditIdle);
    }
    user.join();
    plugin.dispatch(vst::effEditClose);
    audio.stop();
    const auto zero = std::count(lengths.begin(), lengths.end(), 0);
    const auto silent = std::count(lengths.begin(), lengths.end(), -1);
    std::printf("%d quick clicks: %ld notes of no length, %ld without a note, shortest %ld "
                "samples\n",
                kClicks, static_cast<long>(zero), static_cast<long>(silent),
                static_cast<long>(*std::min_element(lengths.begin(), lengths.end())));
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(silent, 0);
}

// The axis menu opened by a click where the screen ends below it: the menu has to go up
// over the pointer, and the release of the opening click must not choose.
struct MenuPlace {
    const char* name;
    bool corner; // the bottom-right corner; otherwise the bottom edge
};
void PrintTo(const MenuPlace& c, std::ostream* out) {
    *out << c.name;
}

class AxisMenuClickAtScreenEdgeChoosesNothing : public ::testing::TestWithParam<MenuPlace> {};

TEST_P(AxisMenuClickAtScreenEdgeChoosesNothing, AtPlace) {
    InProcessHost session;
    ::Display* hands = session.hands;
    ASSERT_TRUE(session.host && hands);
    ASSERT_EQ(shownPopup(hands), 0u) << "a popup was up before the test";
    const int screenWidth = DisplayWidth(hands, DefaultScreen(hands));
    const int screenHeight = DisplayHeight(hands, DefaultScreen(hands));
    // The menu's control (x 528-548, y 28-38 of the editor) ends where the screen ends: at
    // its bottom edge, and at its right edge too in the corner. The click is at its middle.
    const int parentX = GetParam().corner ? screenWidth - kAxisMenuRight : 300;
    const int parentY = screenHeight - kAxisMenuBottom;
    const int clickX = parentX + kAxisMenuX;
    const int clickY = parentY + kAxisMenuY;
    ASSERT_NO_FATAL_FAILURE(session.start(parentX, parentY));
    const ::Window parent = session.parent;
    Plugin& plugin = *session.plugin;
    const int32_t axis = plugin.findParameter("leftY");
    ASSERT_GE(axis, 0);
    ASSERT_EQ(plugin.openEditor(parent), 1);
    for (int i = 0; i < 3; ++i) {
        plugin.dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(10ms);
    }
    const float before = plugin.parameter(axis);

    std::atomic<bool> done{false};
    bool shown = false;
    bool openAfterTheClick = false;
    bool closed = false;
    XWindowAttributes menu{};
    std::thread user([&] {
        moveTo(hands, clickX, clickY);
        button(hands, 1, true);
        shown = waitUntil([&] { return shownPopup(hands, &menu) != 0; });
        std::this_thread::sleep_for(50ms);
        button(hands, 1, false);
        std::this_thread::sleep_for(200ms);
        openAfterTheClick = shownPopup(hands) != 0;
        closed = dismissPopup(hands);
        done = true;
    });
    while (!done) {
        plugin.dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(10ms);
    }
    user.join();
    for (int i = 0; i < 3; ++i) {
        plugin.dispatch(vst::effEditIdle);
        std::this_thread::sleep_for(10ms);
    }
    std::printf("pointer at %d,%d; menu at %d,%d, %d x %d\n", clickX, clickY, menu.x, menu.y,
                menu.width, menu.height);
    EXPECT_TRUE(shown) << "the click opened no menu";
    EXPECT_LE(menu.x + menu.width, screenWidth) << "the menu goes off the screen";
    EXPECT_LE(menu.y + menu.height, screenHeight) << "the menu goes off the screen";
    EXPECT_TRUE(openAfterTheClick) << "the menu went with the click that opened it";
    EXPECT_TRUE(closed) << "neither Escape nor a click beside it closed the menu";
    EXPECT_EQ(plugin.parameter(axis), before) << "the click chose an entry";
    for (const Automation& a : plugin.automations()) {
        EXPECT_NE(a.index, axis) << "the host was told of a choice: " << a.value;
    }
    plugin.dispatch(vst::effEditClose);
}

INSTANTIATE_TEST_SUITE_P(HostHabits, AxisMenuClickAtScreenEdgeChoosesNothing,
                         ::testing::Values(MenuPlace{"BottomEdge", false},
                                           MenuPlace{"BottomRightCorner", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Sharing {
    const char* name;
    const char* argument;
};
void PrintTo(const Sharing& c, std::ostream* out) {
    *out << c.name;
}

class TwoEditorsOnTwoThreads : public ::testing::TestWithParam<Sharing> {};

TEST_P(TwoEditorsOnTwoThreads, OpenIdleAndCloseAtOnce) {
    // Fifty cycles of each editor: some 20 s in a sanitizer build, twice that on a busy machine.
    const Ending ending = runChild({"two-editors", GetParam().argument}, {}, 100s);
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

INSTANTIATE_TEST_SUITE_P(HostHabits, TwoEditorsOnTwoThreads,
                         ::testing::Values(Sharing{"OwnConnections", "own"},
                                           Sharing{"SharedConnectionWithXInitThreads", "shared"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Fontconfig keeps its caches to the end of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--habit") == 0) {
        return runHabit(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
