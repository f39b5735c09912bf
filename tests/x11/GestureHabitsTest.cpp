// zabrin.so under hosts that act while the user's hand is busy: a knob held or an axis menu
// open while the host closes the editor, unloads the plug-in, opens the editor again, hides
// or destroys its window; a host that guards every plug-in call and every callback with a
// recursive lock of its own, during a drag and during keyboard-layout switches; a host that
// closes the editor from inside a callback and unloads at once; another client grabbing the
// pointer and the keyboard during a drag; seventy editors at once.
// Each habit runs in a child process ("--habit NAME"), so that a hang is a failure with a
// bound and a crash is one with a signal; the child times the host's calls and prints them.
// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "HostHabits.h"
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace habits;
using namespace std::chrono_literals;

namespace {

const char* const kLibraryPath = ZABRIN_SO_PATH;

constexpr unsigned long kParentBackground = 0x20D040;
constexpr int kParentX = 40;
constexpr int kParentY = 30;
// Places on the 554 x 250 editor: the sensitivity knob's centre, a point up and to its right
// for the drag to reach, and the left button's y-axis menu.
constexpr int kKnobX = 474;
constexpr int kKnobY = 64;
constexpr int kDragToX = 520;
constexpr int kDragToY = 20;
constexpr int kAxisMenuX = 535;
constexpr int kAxisMenuY = 33;
// A host's call that does not wait for the user's hand returns in well under 100 ms on an idle
// machine (the benchmark script prints these times). One that waits for the hand returns only
// once the hand lets go, which in these habits comes after the call or after a hold far
// longer than this; the cap, fifty times the design figure, also catches a call that waits
// on a timer of its own, and leaves room for a sanitizer build on a loaded machine.
constexpr double kPromptMs = 5000.0;

double millisecondsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

int fail(int code, const std::string& what) {
    std::fprintf(stderr, "gesture habit: %s\n", what.c_str());
    return code;
}

// --- A host with a lock of its own -------------------------------------------------------

// One instance and its host: every dispatch and every callback of the editor's kinds
// (automation, gestures, display updates) runs under the host's recursive mutex, as many
// hosts guard their plug-ins; the callbacks are recorded with the thread they came on, and
// `onCall` may act inside one.
class LockingHost {
public:
    struct Call {
        int32_t opcode;
        int32_t index;
        std::thread::id thread;
    };

    explicit LockingHost(x11_test::Entry entry) {
        creating = this;
        record = entry(&callback);
        creating = nullptr;
        if (record) {
            record->user = this;
        }
    }
    ~LockingHost() { close(); }
    LockingHost(const LockingHost&) = delete;
    LockingHost& operator=(const LockingHost&) = delete;

    bool made() const { return record != nullptr; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr) {
        const std::lock_guard<std::recursive_mutex> lock(hostLock);
        return record ? record->dispatcher(record, opcode, index, value, ptr, 0.0f) : 0;
    }
    void switchOn() {
        dispatch(vst::effOpen);
        dispatch(vst::effMainsChanged, 0, 1);
    }
    intptr_t openEditor(::Window parent) {
        return dispatch(vst::effEditOpen, 0, 0,
                        reinterpret_cast<void*>(static_cast<uintptr_t>(parent)));
    }
    void close() {
        if (record) {
            dispatch(vst::effClose);
            record = nullptr;
        }
    }
    std::vector<Call> calls() {
        const std::lock_guard<std::mutex> lock(callsMutex);
        return heard;
    }
    int count(int32_t opcode) {
        const std::vector<Call> all = calls();
        return static_cast<int>(std::count_if(all.begin(), all.end(),
                                              [&](const Call& c) { return c.opcode == opcode; }));
    }

    std::recursive_mutex hostLock;
    std::function<void(LockingHost&, int32_t opcode)> onCall;

private:
    static intptr_t VSTCALL callback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t,
                                     void*, float) {
        LockingHost* self =
            effect && effect->user ? static_cast<LockingHost*>(effect->user) : creating;
        switch (opcode) {
        case vst::audioMasterVersion:
            return 2400;
        case vst::audioMasterWantMidi:
            return 1;
        case vst::audioMasterAutomate:
        case vst::audioMasterBeginEdit:
        case vst::audioMasterEndEdit:
        case vst::audioMasterUpdateDisplay:
            if (self) {
                const std::lock_guard<std::recursive_mutex> lock(self->hostLock);
                {
                    const std::lock_guard<std::mutex> calls(self->callsMutex);
                    self->heard.push_back({opcode, index, std::this_thread::get_id()});
                }
                if (self->onCall) {
                    self->onCall(*self, opcode);
                }
            }
            return 1;
        default:
            return 0;
        }
    }

    static inline LockingHost* creating = nullptr;
    vst::AEffect* record = nullptr;
    std::mutex callsMutex;
    std::vector<Call> heard;
};

// The host's GUI thread idling its editor at 30 Hz, under its lock, until stopped.
class IdleThread {
public:
    explicit IdleThread(LockingHost& host)
        : thread([this, &host] {
              while (running) {
                  host.dispatch(vst::effEditIdle);
                  std::this_thread::sleep_for(33ms);
              }
          }) {}
    ~IdleThread() { stop(); }
    void stop() {
        running = false;
        if (thread.joinable()) {
            thread.join();
        }
    }

private:
    std::atomic<bool> running{true};
    std::thread thread;
};

// The host's side of a habit: its connection and window, the user's hands, the library.
struct Stage {
    Connection hostConnection = connect();
    Connection handsConnection = connect();
    ::Display* host = hostConnection.get();
    ::Display* hands = handsConnection.get();
    ::Window parent = 0;
    x11_test::PluginLibrary library;

    int start() {
        if (!host || !hands) {
            return fail(10, "no display");
        }
        parent = makeParent(host, kParentX, kParentY, kParentBackground);
        std::string error;
        if (!library.open(kLibraryPath, error)) {
            return fail(11, error);
        }
        return 0;
    }
    bool painted(const std::function<void()>& idle) {
        return waitUntil(
            [&] {
                idle();
                return paintedShare(host, parent, kParentBackground) > 0.9;
            },
            kHangGuard);
    }
    // Takes hold of the knob and turns it a little; the button stays down.
    void holdKnob() {
        moveTo(hands, kParentX + kKnobX, kParentY + kKnobY);
        button(hands, 1, true);
        std::this_thread::sleep_for(100ms);
        moveTo(hands, kParentX + kDragToX, kParentY + kDragToY);
        std::this_thread::sleep_for(200ms);
    }
    void openAxisMenu() {
        moveTo(hands, kParentX + kAxisMenuX, kParentY + kAxisMenuY);
        button(hands, 1, true);
        button(hands, 1, false);
    }
};

// A sum of the editor's 554 x 250 pixels in `parent`, as the host's connection reads them.
uint64_t imageSum(::Display* display, ::Window parent) {
    XImage* image = XGetImage(display, parent, 0, 0, 554, 250, AllPlanes, ZPixmap);
    if (!image) {
        return 0;
    }
    uint64_t sum = 0;
    for (int y = 0; y < 250; ++y) {
        for (int x = 0; x < 554; ++x) {
            sum = sum * 31 + (XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return sum;
}

// --- The habits --------------------------------------------------------------------------

// A knob held (`menu` false) or an axis menu open (true) while the host does `action`:
// "close" (effEditClose), "unload" (effClose and dlclose), "reopen" (effEditOpen again),
// "hide" (the host's window unmapped) or "destroy" (the host's window destroyed). The host's
// call returns at once, the gesture ends (a drag's end edit reaches the host, the menu goes
// choosing nothing), and the plug-in closes and unloads.
int gestureWhileTheHostActs(bool menu, const std::string& action) {
    Stage stage;
    if (const int failed = stage.start()) {
        return failed;
    }
    auto plugin = std::make_unique<LockingHost>(stage.library.vstPluginMain());
    if (!plugin->made()) {
        return fail(11, "no instance");
    }
    plugin->switchOn();
    if (plugin->openEditor(stage.parent) != 1) {
        return fail(12, "effEditOpen refused");
    }
    if (!stage.painted([&] { plugin->dispatch(vst::effEditIdle); })) {
        return fail(13, "the editor did not paint");
    }
    auto idler = std::make_unique<IdleThread>(*plugin);
    if (menu) {
        stage.openAxisMenu();
        if (!waitUntil([&] { return shownPopup(stage.hands) != 0; })) {
            return fail(14, "the axis menu did not open");
        }
    } else {
        stage.holdKnob();
        if (!waitUntil([&] { return plugin->count(vst::audioMasterAutomate) > 0; })) {
            button(stage.hands, 1, false);
            return fail(14, "the drag reached the host with no value");
        }
    }
    const int automatedBefore = plugin->count(vst::audioMasterAutomate);
    double callMs = 0.0;
    const auto at = Clock::now();
    if (action == "close") {
        plugin->dispatch(vst::effEditClose);
        callMs = millisecondsSince(at);
    } else if (action == "unload") {
        idler->stop();
        plugin->close();
        callMs = millisecondsSince(at);
    } else if (action == "reopen") {
        plugin->openEditor(stage.parent);
        callMs = millisecondsSince(at);
    } else if (action == "hide" || action == "destroy") {
        if (action == "hide") {
            XUnmapWindow(stage.host, stage.parent);
        } else {
            XDestroyWindow(stage.host, stage.parent);
        }
        XSync(stage.host, False);
    } else {
        return fail(2, "no action " + action);
    }
    // The gesture ends by itself, while the hand is still down: the drag's end edit reaches
    // the host (at its idle), the menu goes from the screen. How soon is printed.
    const bool ended = waitUntil([&] {
        if (menu) {
            return shownPopup(stage.hands) == 0;
        }
        if (action == "unload") {
            return true; // judged below, from what effClose delivered
        }
        return plugin->count(vst::audioMasterEndEdit) >= plugin->count(vst::audioMasterBeginEdit);
    });
    const double endMs = millisecondsSince(at);
    button(stage.hands, 1, false);
    const int begun = plugin->count(vst::audioMasterBeginEdit);
    const int endedEdits = plugin->count(vst::audioMasterEndEdit);
    const int automatedAfter = plugin->count(vst::audioMasterAutomate);
    idler->stop();
    const auto closing = Clock::now();
    plugin->dispatch(vst::effEditClose);
    plugin->close();
    const double closeMs = millisecondsSince(closing);
    std::printf("%s during the %s: host's call %.1f ms, gesture ended after %.1f ms, then "
                "effEditClose and effClose %.1f ms\n",
                action.c_str(), menu ? "menu" : "drag", callMs, endMs, closeMs);
    plugin.reset();
    if (!stage.library.close()) {
        return fail(15, "the library stayed in the process after dlclose");
    }
    if (callMs > kPromptMs) {
        return fail(20, "the host's call took " + std::to_string(callMs) + " ms");
    }
    if (closeMs > static_cast<double>(kHangGuard.count())) {
        return fail(21, "closing and effClose took " + std::to_string(closeMs) + " ms");
    }
    if (!ended) {
        return fail(22, menu ? "the menu stayed up" : "the drag went on");
    }
    if (!menu && endedEdits != begun) {
        return fail(23, std::to_string(begun) + " edits begun, " + std::to_string(endedEdits) +
                            " ended");
    }
    if (menu && automatedAfter != automatedBefore) {
        return fail(24, "the dismissed menu chose an entry");
    }
    return 0;
}

// Every call the editor makes reaches the host on its GUI thread (the idling one here), never
// while the host's call waits for the editor: a host that holds its recursive lock around
// every plug-in call and callback closes the editor during a drag (`what` "drag"), or idles
// it through a dozen keyboard-layout switches (`what` "layouts").
int recursiveLockHost(const std::string& what) {
    Stage stage;
    if (const int failed = stage.start()) {
        return failed;
    }
    auto plugin = std::make_unique<LockingHost>(stage.library.vstPluginMain());
    if (!plugin->made()) {
        return fail(11, "no instance");
    }
    plugin->switchOn();
    if (plugin->openEditor(stage.parent) != 1) {
        return fail(12, "effEditOpen refused");
    }
    if (!stage.painted([&] { plugin->dispatch(vst::effEditIdle); })) {
        return fail(13, "the editor did not paint");
    }
    std::thread::id gui;
    int result = 0;
    if (what == "drag") {
        auto idler = std::make_unique<IdleThread>(*plugin);
        stage.holdKnob();
        waitUntil([&] { return plugin->count(vst::audioMasterAutomate) > 0; });
        // The host's GUI thread takes its lock and closes the editor while the knob is held.
        std::atomic<double> closeMs{0.0};
        std::thread closer([&] {
            const std::lock_guard<std::recursive_mutex> lock(plugin->hostLock);
            const auto at = Clock::now();
            plugin->dispatch(vst::effEditClose);
            closeMs = millisecondsSince(at);
        });
        const bool closed = waitUntil([&] { return closeMs > 0.0; },
                                      std::chrono::milliseconds(static_cast<int>(kPromptMs)));
        button(stage.hands, 1, false);
        closer.join();
        idler->stop();
        std::printf("effEditClose under the host's lock during a drag: %.1f ms\n", closeMs.load());
        if (!closed) {
            result = fail(20, "effEditClose waited for the user's hand");
        }
        plugin->dispatch(vst::effEditIdle); // what the close ended reaches the host
        if (plugin->count(vst::audioMasterEndEdit) != plugin->count(vst::audioMasterBeginEdit)) {
            result = fail(21, "a begun edit was never ended");
        }
        gui = std::thread::id{}; // calls came on the idling thread or the closing one
    } else {
        // The host's GUI thread is this one: it idles at 30 Hz under its lock while the
        // layout switches.
        gui = std::this_thread::get_id();
        const char* const layouts[] = {"-layout de", "-layout fr", "-layout us"};
        std::atomic<bool> switching{true};
        std::atomic<int> switches{0};
        std::thread keyboard([&] {
            for (int i = 0; i < 15 && switching; ++i) {
                xtest::setLayout(layouts[i % 3]);
                ++switches;
                std::this_thread::sleep_for(60ms);
            }
            switching = false;
        });
        const auto end = Clock::now() + 20s;
        double longest = 0.0;
        while (switching && Clock::now() < end) {
            const auto at = Clock::now();
            plugin->dispatch(vst::effEditIdle);
            longest = std::max(longest, millisecondsSince(at));
            std::this_thread::sleep_for(33ms);
        }
        const bool finished = !switching;
        switching = false;
        keyboard.join();
        for (int i = 0; i < 5; ++i) {
            plugin->dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(33ms);
        }
        xtest::setLayout("-layout us");
        std::printf("%d layout switches; longest effEditIdle %.1f ms; %d display updates\n",
                    switches.load(), longest, plugin->count(vst::audioMasterUpdateDisplay));
        if (!finished) {
            result = fail(20, "the layout switches did not finish");
        }
        if (plugin->count(vst::audioMasterUpdateDisplay) == 0) {
            result = fail(21, "no display update reached the host");
        }
        if (longest > kPromptMs) {
            result = fail(22, "effEditIdle waited " + std::to_string(longest) + " ms");
        }
    }
    for (const LockingHost::Call& call : plugin->calls()) {
        if (gui != std::thread::id{} && call.thread != gui) {
            result = fail(23, "opcode " + std::to_string(call.opcode) +
                                  " reached the host off its GUI thread");
        }
    }
    plugin->dispatch(vst::effEditClose);
    plugin->close();
    plugin.reset();
    stage.library.close();
    return result;
}

// The host closes the editor from inside the editor's audioMasterBeginEdit, then, as soon as
// that call has returned, calls effClose and unloads the library; twenty cycles.
int closeFromACallbackThenUnload() {
    Stage stage;
    if (const int failed = stage.start()) {
        return failed;
    }
    for (int cycle = 0; cycle < 20; ++cycle) {
        if (cycle > 0) {
            std::string error;
            if (!stage.library.open(kLibraryPath, error)) {
                return fail(11, error);
            }
        }
        auto plugin = std::make_unique<LockingHost>(stage.library.vstPluginMain());
        if (!plugin->made()) {
            return fail(11, "no instance");
        }
        plugin->switchOn();
        if (plugin->openEditor(stage.parent) != 1) {
            return fail(12, "effEditOpen refused");
        }
        if (!stage.painted([&] { plugin->dispatch(vst::effEditIdle); })) {
            return fail(13, "the editor did not paint");
        }
        std::atomic<bool> closedInside{false};
        plugin->onCall = [&](LockingHost& host, int32_t opcode) {
            if (opcode == vst::audioMasterBeginEdit && !closedInside) {
                closedInside = true;
                host.dispatch(vst::effEditClose);
            }
        };
        moveTo(stage.hands, kParentX + kKnobX, kParentY + kKnobY);
        button(stage.hands, 1, true);
        button(stage.hands, 1, false);
        // The host idles (its editor's calls come there) until its callback closed the editor.
        waitUntil([&] {
            plugin->dispatch(vst::effEditIdle);
            return closedInside.load();
        });
        if (!closedInside) {
            return fail(14, "no begin edit reached the host in cycle " + std::to_string(cycle));
        }
        plugin->close();
        plugin.reset();
        if (!stage.library.close()) {
            return fail(15, "the library stayed in the process after dlclose");
        }
    }
    return 0;
}

// Seventy instances, each with its editor open in a window of the host's: every one opens,
// paints, and repaints when the host changes a value.
int seventyEditors() {
    Stage stage;
    if (const int failed = stage.start()) {
        return failed;
    }
    constexpr int kEditors = 70;
    std::vector<std::unique_ptr<LockingHost>> plugins;
    std::vector<::Window> parents;
    int result = 0;
    for (int i = 0; i < kEditors; ++i) {
        // Overlapping windows: the last ones lie on top, whole.
        parents.push_back(i == 0 ? stage.parent
                                 : makeParent(stage.host, kParentX + (i % 10) * 4,
                                              kParentY + (i / 10) * 4, kParentBackground));
        plugins.push_back(std::make_unique<LockingHost>(stage.library.vstPluginMain()));
        if (!plugins.back()->made()) {
            return fail(11, "no instance " + std::to_string(i + 1));
        }
        plugins.back()->switchOn();
        if (plugins.back()->openEditor(parents.back()) != 1) {
            result = fail(20, "editor " + std::to_string(i + 1) + " refused");
            break;
        }
    }
    if (result == 0) {
        LockingHost& last = *plugins.back();
        const ::Window lastParent = parents.back();
        if (!waitUntil([&] {
                last.dispatch(vst::effEditIdle);
                return paintedShare(stage.host, lastParent, kParentBackground) > 0.9;
            })) {
            result = fail(21, "the last editor did not paint");
        }
        // A program switch of the host's reaches the last editor's window (its keys' texts
        // change), through the repaint that the plug-in asks of its window.
        const uint64_t before = imageSum(stage.host, lastParent);
        last.dispatch(vst::effSetProgram, 0, 1);
        if (!waitUntil([&] {
                last.dispatch(vst::effEditIdle);
                return imageSum(stage.host, lastParent) != before;
            })) {
            result = fail(22, "the last editor did not show the program switch");
        }
    }
    for (auto& plugin : plugins) {
        plugin->dispatch(vst::effEditClose);
        plugin->close();
    }
    plugins.clear();
    stage.library.close();
    return result;
}

// The user holds a knob of one instance's editor. Meanwhile a second instance's editor opens
// (and paints) and closes, and then the host closes the first editor: none of these calls
// waits for the hand, which lets go once they are done (or after a hold far longer than they
// take, and a call that waited for it returns only then). Prints the times (the benchmark
// script reports them).
int heldDrag() {
    constexpr auto kHold = kHangGuard;
    Stage stage;
    if (const int failed = stage.start()) {
        return failed;
    }
    const ::Window otherParent =
        makeParent(stage.host, kParentX, kParentY + 300, kParentBackground);
    auto plugin = std::make_unique<LockingHost>(stage.library.vstPluginMain());
    auto other = std::make_unique<LockingHost>(stage.library.vstPluginMain());
    if (!plugin->made() || !other->made()) {
        return fail(11, "no instance");
    }
    plugin->switchOn();
    other->switchOn();
    if (plugin->openEditor(stage.parent) != 1) {
        return fail(12, "effEditOpen refused");
    }
    if (!stage.painted([&] { plugin->dispatch(vst::effEditIdle); })) {
        return fail(13, "the editor did not paint");
    }
    std::atomic<bool> callsDone{false};
    std::atomic<bool> letGo{false};
    std::thread hand([&] {
        moveTo(stage.hands, kParentX + kKnobX, kParentY + kKnobY);
        button(stage.hands, 1, true);
        std::this_thread::sleep_for(100ms);
        moveTo(stage.hands, kParentX + kDragToX, kParentY + kDragToY);
        waitUntil([&] { return callsDone.load(); }, kHold);
        letGo = true;
        button(stage.hands, 1, false);
    });
    std::this_thread::sleep_for(300ms); // the drag under way
    auto at = Clock::now();
    const intptr_t opened = other->openEditor(otherParent);
    const double openMs = millisecondsSince(at);
    const bool openHeld = !letGo;
    at = Clock::now();
    const bool otherPainted =
        waitUntil([&] { return paintedShare(stage.host, otherParent, kParentBackground) > 0.9; }) &&
        !letGo;
    const double paintMs = millisecondsSince(at);
    at = Clock::now();
    other->dispatch(vst::effEditClose);
    const double otherCloseMs = millisecondsSince(at);
    const bool otherCloseHeld = !letGo;
    at = Clock::now();
    plugin->dispatch(vst::effEditClose);
    const double closeMs = millisecondsSince(at);
    const bool closeHeld = !letGo;
    callsDone = true;
    hand.join();
    std::printf("during a drag: another instance's effEditOpen %.1f ms, its first paint %.1f ms, "
                "its effEditClose %.1f ms; the dragged editor's effEditClose %.1f ms\n",
                openMs, paintMs, otherCloseMs, closeMs);
    plugin->close();
    other->close();
    plugin.reset();
    other.reset();
    stage.library.close();
    if (opened != 1) {
        return fail(20, "the other editor was refused");
    }
    if (!otherPainted) {
        return fail(21, "the other editor did not paint while the drag was held");
    }
    const std::pair<bool, double> calls[] = {
        {openHeld, openMs}, {otherCloseHeld, otherCloseMs}, {closeHeld, closeMs}};
    for (const auto& [held, ms] : calls) {
        if (!held || ms > kPromptMs) {
            return fail(22, "a host's call waited " + std::to_string(ms) + " ms for the hand");
        }
    }
    return 0;
}

// Another client grabs the pointer and the keyboard while a knob is held. The press's
// implicit grab is an active grab of the editor's connection, so X refuses the pointer grab
// (AlreadyGrabbed) and the drag goes on; the keyboard grab is granted and leaves the pointer
// to the drag. Should a server let the pointer grab go, the drag must end at once. Either
// way every begun edit is ended and the next click on the knob is a gesture of its own.
int grabTakenDuringADrag() {
    Stage stage;
    if (const int failed = stage.start()) {
        return failed;
    }
    Connection grabberConnection = connect();
    ::Display* grabber = grabberConnection.get();
    if (!grabber) {
        return fail(10, "no display for the grabbing client");
    }
    const ::Window grabWindow = makeParent(grabber, 700, 500, 0x000000);
    auto plugin = std::make_unique<LockingHost>(stage.library.vstPluginMain());
    if (!plugin->made()) {
        return fail(11, "no instance");
    }
    plugin->switchOn();
    if (plugin->openEditor(stage.parent) != 1) {
        return fail(12, "effEditOpen refused");
    }
    if (!stage.painted([&] { plugin->dispatch(vst::effEditIdle); })) {
        return fail(13, "the editor did not paint");
    }
    auto idler = std::make_unique<IdleThread>(*plugin);
    stage.holdKnob();
    if (!waitUntil([&] { return plugin->count(vst::audioMasterAutomate) > 0; })) {
        button(stage.hands, 1, false);
        return fail(14, "the drag reached the host with no value");
    }
    const int pointerGrab = XGrabPointer(grabber, grabWindow, False, ButtonPressMask, GrabModeAsync,
                                         GrabModeAsync, 0, 0, CurrentTime);
    const int keyboardGrab =
        XGrabKeyboard(grabber, grabWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(grabber, False);
    bool endedAtOnce = true;
    bool wentOn = true;
    if (pointerGrab == GrabSuccess) {
        endedAtOnce = waitUntil([&] {
            return plugin->count(vst::audioMasterEndEdit) >=
                   plugin->count(vst::audioMasterBeginEdit);
        });
    } else {
        // The drag still follows the hand.
        const int automated = plugin->count(vst::audioMasterAutomate);
        moveTo(stage.hands, kParentX + kKnobX, kParentY + kKnobY + 60);
        wentOn = waitUntil([&] { return plugin->count(vst::audioMasterAutomate) > automated; });
    }
    button(stage.hands, 1, false);
    XUngrabPointer(grabber, CurrentTime);
    XUngrabKeyboard(grabber, CurrentTime);
    XSync(grabber, False);
    const bool released = waitUntil([&] {
        return plugin->count(vst::audioMasterEndEdit) == plugin->count(vst::audioMasterBeginEdit);
    });
    // The next click takes hold of the knob afresh and lets go of it.
    const int begunBefore = plugin->count(vst::audioMasterBeginEdit);
    moveTo(stage.hands, kParentX + kKnobX, kParentY + kKnobY);
    button(stage.hands, 1, true);
    std::this_thread::sleep_for(100ms);
    button(stage.hands, 1, false);
    const bool clickedAgain = waitUntil([&] {
        return plugin->count(vst::audioMasterBeginEdit) > begunBefore &&
               plugin->count(vst::audioMasterEndEdit) == plugin->count(vst::audioMasterBeginEdit);
    });
    std::printf("another client's pointer grab during a drag: %s; keyboard grab: %s\n",
                pointerGrab == GrabSuccess ? "granted" : "refused",
                keyboardGrab == GrabSuccess ? "granted" : "refused");
    idler->stop();
    const auto closing = Clock::now();
    plugin->dispatch(vst::effEditClose);
    plugin->close();
    const double closeMs = millisecondsSince(closing);
    plugin.reset();
    stage.library.close();
    if (!endedAtOnce) {
        return fail(20, "the pointer grab was taken and the drag went on");
    }
    if (!wentOn) {
        return fail(21, "the drag stopped following the hand under another client's grabs");
    }
    if (!released) {
        return fail(22, "an edit begun during the drag was never ended");
    }
    if (!clickedAgain) {
        return fail(23, "the next click on the knob was not a gesture of its own");
    }
    if (closeMs > static_cast<double>(kHangGuard.count())) {
        return fail(24, "closing and effClose took " + std::to_string(closeMs) + " ms");
    }
    return 0;
}

int runHabit(const std::string& name, const std::vector<std::string>& arguments) {
    const std::string argument = arguments.empty() ? "" : arguments[0];
    if (name == "drag") {
        return gestureWhileTheHostActs(false, argument);
    }
    if (name == "menu") {
        return gestureWhileTheHostActs(true, argument);
    }
    if (name == "recursive-lock") {
        return recursiveLockHost(argument);
    }
    if (name == "close-from-callback") {
        return closeFromACallbackThenUnload();
    }
    if (name == "seventy-editors") {
        return seventyEditors();
    }
    if (name == "grab-taken") {
        return grabTakenDuringADrag();
    }
    if (name == "held-drag") {
        return heldDrag();
    }
    return fail(2, "no habit " + name);
}

// A hang is told from a slow sanitizer build on a busy machine by `bound` (the TSan build with
// a load of 15 on two cores took 26 s for twenty close-from-callback cycles).
Ending runChild(const std::vector<std::string>& arguments, std::chrono::milliseconds bound = 100s) {
    std::vector<std::string> all{"--habit"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const pid_t child = spawnSelf(all, {});
    if (child < 0) {
        ADD_FAILURE() << "could not start a child process";
        return {};
    }
    return waitForChild(child, bound);
}

// --- The tests ---------------------------------------------------------------------------

struct HostAction {
    const char* name;
    const char* gesture; // "drag" or "menu"
    const char* action;
};
void PrintTo(const HostAction& c, std::ostream* out) {
    *out << c.name;
}

class GestureWhileTheHostActs : public ::testing::TestWithParam<HostAction> {};

TEST_P(GestureWhileTheHostActs, EndsAtOnceAndFreesTheHost) {
    const Ending ending = runChild({GetParam().gesture, GetParam().action});
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

INSTANTIATE_TEST_SUITE_P(GestureHabits, GestureWhileTheHostActs,
                         ::testing::Values(HostAction{"DragClose", "drag", "close"},
                                           HostAction{"DragUnload", "drag", "unload"},
                                           HostAction{"DragReopen", "drag", "reopen"},
                                           HostAction{"DragHide", "drag", "hide"},
                                           HostAction{"DragDestroy", "drag", "destroy"},
                                           HostAction{"MenuClose", "menu", "close"},
                                           HostAction{"MenuUnload", "menu", "unload"},
                                           HostAction{"MenuReopen", "menu", "reopen"},
                                           HostAction{"MenuHide", "menu", "hide"},
                                           HostAction{"MenuDestroy", "menu", "destroy"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GestureHabits, RecursiveLockHostClosesDuringADrag) {
    const Ending ending = runChild({"recursive-lock", "drag"});
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

TEST(GestureHabits, RecursiveLockHostThroughLayoutSwitches) {
    const Ending ending = runChild({"recursive-lock", "layouts"});
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

TEST(GestureHabits, CloseFromACallbackThenUnload) {
    for (int process = 0; process < 3; ++process) {
        const Ending ending = runChild({"close-from-callback"});
        EXPECT_TRUE(ending.exitedWith(0)) << "process " << process << ": " << ending.describe();
    }
}

TEST(GestureHabits, AnotherEditorOpensPaintsAndClosesDuringADrag) {
    const Ending ending = runChild({"held-drag"});
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

TEST(GestureHabits, AnotherClientGrabsDuringADrag) {
    const Ending ending = runChild({"grab-taken"});
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

TEST(GestureHabits, SeventyEditors) {
    // 39 s in the TSan build, 84 s with a load of 15 on two cores.
    const Ending ending = runChild({"seventy-editors"}, 300s);
    EXPECT_TRUE(ending.exitedWith(0)) << ending.describe();
}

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
