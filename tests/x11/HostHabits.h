// The pieces of the host-habit tests: a host of zabrin.so that stamps each MIDI event with
// the sample position of its block and the clock, and keeps the automation it is told of;
// the host's own X windows, pixels and XTest hands; and the process-level tools for habits
// that end a process or a display (child processes with a bounded wait, private Xvfb
// servers, the process's sockets, the address range of a loaded library).
//
// Threads: a Plugin's records are kept under a mutex (the plug-in calls its host from the
// audio thread, the interface thread and threads of its own); the X helpers take the
// connection they are given and belong to the thread that owns it.
#pragma once

#include "NativeHost.h"
#include "PopupSearch.h"
#include "WaitUntil.h"

#include <X11/Xlib.h>

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace habits {

using Clock = std::chrono::steady_clock;
using test_wait::kHangGuard;
using x11_test::Bytes;
using x11_test::Entry;

constexpr int32_t kBlockSize = x11_test::kBlockSize;
constexpr float kSampleRate = x11_test::kSampleRate;

struct StampedMidi {
    Bytes bytes;
    int64_t sample;       // the block's sample position plus the event's delta frames
    Clock::time_point at; // when the host received it
};

struct Automation {
    int32_t index;
    float value;
};

// One instance and the host side that answers it.
class Plugin {
public:
    explicit Plugin(Entry entry); // made() says whether the entry gave a record
    ~Plugin();                    // effClose unless close() ran
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool made() const { return record != nullptr; }
    vst::AEffect* effect() const { return record; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    // effOpen, sample rate, block size and resume, as a host prepares to play.
    void switchOn();
    // effEditOpen into `parent`; its answer.
    intptr_t openEditor(::Window parent);
    // One block of processReplacing on the calling thread.
    void process();
    intptr_t close();
    float parameter(int32_t index) const;
    // The index of the parameter named `name` (effGetParamName), or -1.
    int32_t findParameter(const char* name);

    std::vector<StampedMidi> midi();
    // Waits until `count` events have arrived in all, or `timeout` passed; answers them all.
    std::vector<StampedMidi> waitForMidi(size_t count, std::chrono::milliseconds timeout);
    std::vector<Automation> automations();

    static intptr_t VSTCALL callback(vst::AEffect* effect, int32_t opcode, int32_t index,
                                     intptr_t value, void* ptr, float opt);

private:
    intptr_t answer(int32_t opcode, int32_t index, void* ptr, float opt);

    vst::AEffect* record = nullptr;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<StampedMidi> heard;
    std::vector<Automation> automated;
    std::atomic<int64_t> position{0};
    std::array<double, 16> timeRecord{};
};

// The host's audio thread: a block for each plug-in every 256 frames at 48 kHz.
class Audio : public x11_test::AudioThread {
public:
    explicit Audio(std::vector<Plugin*> plugins);
};

// --- The host's X side -------------------------------------------------------------------

// A connection of the host's own to $DISPLAY, closed when it goes.
struct CloseDisplay {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<::Display, CloseDisplay>;
inline Connection connect() {
    return Connection(XOpenDisplay(nullptr));
}

// A mapped top-level window of the host at (x, y), big enough for the editor, filled with
// `background`; answers once the server has mapped it.
::Window makeParent(::Display* display, int x, int y, unsigned long background);
// The first child of `parent` (the editor's window), 0 when it has none.
::Window childOf(::Display* display, ::Window parent);
// The share (0 to 1) of the editor's 554 x 250 area at the top left of `parent` whose pixels
// are no longer `background`, as XGetImage reads them on the host's connection.
double paintedShare(::Display* display, ::Window parent, unsigned long background);
// A mapped override-redirect window (a popup menu) on the screen; 0 when there is none.
using x11_testing::shownPopup;

// Dismisses the popup menu that is up: Escape, and if that is not heard (a key pressed before
// the menu had the keyboard), a click beside it; answers whether it went.
bool dismissPopup(::Display* display);

// XTest on `display`: each returns once the server has taken the event in.
void moveTo(::Display* display, int x, int y);
void button(::Display* display, unsigned button, bool down);
void key(::Display* display, unsigned long keysym);

// Polls `condition` every millisecond until it holds or `timeout` passed (test_wait's
// waitUntil; its cap guards against a hang, it measures nothing).
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = test_wait::kHangGuard);

// --- Processes, servers, sockets, libraries ----------------------------------------------

// This test program again, in a child process, with `arguments` after its name and `env`
// set over the parent's environment; `passFd`, when not negative, becomes its descriptor 3,
// and `errorFd` its standard error.
pid_t spawnSelf(const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& env, int passFd = -1,
                int errorFd = -1);

struct Ending {
    bool finished = false; // within the bound; otherwise it was killed
    int status = 0;        // as waitpid gives it
    double seconds = 0.0;
    bool exitedWith(int code) const;
    std::string describe() const; // "exit 3", "signal 11 (Segmentation fault)", "hung"
};
// Waits for the child at most `bound`, killing it after that.
Ending waitForChild(pid_t child, std::chrono::milliseconds bound);

// An Xvfb of the test's own, which the test may kill under its clients.
class PrivateServer {
public:
    PrivateServer() = default;
    ~PrivateServer(); // kills it if still running
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Starts it listening on TCP too; false when it did not come up.
    bool start();
    // "127.0.0.1:N": reached over TCP.
    std::string tcpDisplay() const { return "127.0.0.1:" + std::to_string(number); }
    void kill();

private:
    pid_t pid = -1;
    int number = -1;
};

// Descriptors of this process that are sockets.
int socketCount();

// Where a loaded library's segments lie.
struct AddressRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    bool contains(const void* address) const;
};
AddressRange addressRangeOf(const std::string& path);

} // namespace habits
