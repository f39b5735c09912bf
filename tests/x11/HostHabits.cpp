#include "HostHabits.h"

#include "BlockMidi.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

// Read by spawnSelf to build the child's environment, and passed unchanged to Xvfb.
extern char** environ;

namespace habits {

namespace {

// The host whose instance is being made: the entry calls back before the record has a user.
std::mutex creationMutex;
// Lets callback find its Plugin while the entry function is still running and the record has no
// user yet; it is written only while creationMutex is held.
std::atomic<Plugin*> creating{nullptr};

// Opcodes that answer() replies to with the sample rate and the block size.
constexpr int32_t kGetSampleRate = 16;
constexpr int32_t kGetBlockSize = 17;
// The editor's size: makeParent adds 20 pixels each way, and paintedShare samples exactly this
// area from the parent's top-left corner.
constexpr int kEditorWidth = 554;
constexpr int kEditorHeight = 250;

} // namespace

// The lock is held across the entry call, so calls the plug-in makes during creation reach this
// object. If the entry returns null, record stays null and dispatch() returns 0.
Plugin::Plugin(Entry entry) {
    std::lock_guard<std::mutex> lock(creationMutex);
    creating.store(this);
    record = entry(&Plugin::callback);
    if (record) {
        record->user = this;
    }
    // Cleared so that a later call whose effect has no user returns 0 instead of reaching this
    // object.
    creating.store(nullptr);
}

Plugin::~Plugin() {
    close();
}

// Prefers the Plugin stored in effect->user, falls back to the one under construction, and answers
// 0 when neither exists.
intptr_t Plugin::callback(vst::AEffect* effect, int32_t opcode, int32_t index, intptr_t, void* ptr,
                          float opt) {
    Plugin* host = effect && effect->user ? static_cast<Plugin*>(effect->user) : creating.load();
    return host ? host->answer(opcode, index, ptr, opt) : 0;
}

intptr_t Plugin::answer(int32_t opcode, int32_t index, void* ptr, float opt) {
    switch (opcode) {
    case vst::audioMasterVersion:
        return 2400;
    case vst::audioMasterWantMidi:
        return 1;
    case kGetSampleRate:
        return static_cast<intptr_t>(kSampleRate);
    case kGetBlockSize:
        return kBlockSize;
    case vst::audioMasterAutomate: {
        std::lock_guard<std::mutex> lock(mutex);
        automated.push_back({index, opt});
        return 0;
    }
    // The record's field 0 holds the sample position and field 1 the sample rate; the rest are
    // zero. A pointer to the member array is returned, so it stays valid after the call but is
    // overwritten by the next request.
    case vst::audioMasterGetTime: {
        std::lock_guard<std::mutex> lock(mutex);
        timeRecord.fill(0.0);
        timeRecord[0] = static_cast<double>(position.load(std::memory_order_relaxed));
        timeRecord[1] = kSampleRate;
        return reinterpret_cast<intptr_t>(timeRecord.data());
    }
    // A null list returns 0 without recording anything or waking waiters. Non-MIDI events are
    // skipped, and each MIDI event is stamped with the block's start position plus its delta and
    // with the arrival time.
    case vst::audioMasterProcessEvents: {
        if (!ptr) {
            return 0;
        }
        const auto now = Clock::now();
        const int64_t block = position.load(std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(mutex);
        block_midi::forEachEvent(ptr, [&](const block_midi::Event& e) {
            if (e.isMidi()) {
                heard.push_back({e.bytes, block + e.deltaFrames, now});
            }
        });
        // Wakes waitForMidi so it can recheck the count.
        arrived.notify_all();
        return 1;
    }
    default:
        return 0;
    }
}

intptr_t Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    return record ? record->dispatcher(record, opcode, index, value, ptr, opt) : 0;
}

// Sends open, then sample rate, then block size, then turns the mains on.
void Plugin::switchOn() {
    dispatch(vst::effOpen);
    dispatch(vst::effSetSampleRate, 0, 0, nullptr, kSampleRate);
    dispatch(vst::effSetBlockSize, 0, kBlockSize);
    dispatch(vst::effMainsChanged, 0, 1);
}

// The X window id travels through the pointer argument as an integer.
intptr_t Plugin::openEditor(::Window parent) {
    return dispatch(vst::effEditOpen, 0, 0,
                    reinterpret_cast<void*>(static_cast<uintptr_t>(parent)));
}

// Null channel pointers are passed because the plug-in's output is not used. The position advances
// only after the block, so MIDI sent during the block is stamped with that block's start. Unlike
// dispatch(), this needs a non-null record.
void Plugin::process() {
    float* none[1] = {nullptr};
    record->processReplacing(record, none, none, kBlockSize);
    position.fetch_add(kBlockSize, std::memory_order_relaxed);
}

// Clearing record makes a second close, including the one the destructor makes, return 0 without
// dispatching.
intptr_t Plugin::close() {
    if (!record) {
        return 0;
    }
    const intptr_t answer = dispatch(vst::effClose);
    record = nullptr;
    return answer;
}

float Plugin::parameter(int32_t index) const {
    return record->getParameter(record, index);
}

// Each name is read into a zeroed 64-byte buffer and compared exactly. The first matching index is
// returned, or -1 when no name matches.
int32_t Plugin::findParameter(const char* name) {
    for (int32_t i = 0; i < record->numParams; ++i) {
        char text[64] = {};
        dispatch(vst::effGetParamName, i, 0, text);
        if (std::strcmp(text, name) == 0) {
            return i;
        }
    }
    return -1;
}

std::vector<StampedMidi> Plugin::midi() {
    std::lock_guard<std::mutex> lock(mutex);
    return heard;
}

// After the timeout it returns whatever was heard, even if that is fewer than count, so the caller
// has to check the size.
std::vector<StampedMidi> Plugin::waitForMidi(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    arrived.wait_for(lock, timeout, [&] { return heard.size() >= count; });
    return heard;
}

std::vector<Automation> Plugin::automations() {
    std::lock_guard<std::mutex> lock(mutex);
    return automated;
}

// Each run of the thread's function processes the plugins in list order.
Audio::Audio(std::vector<Plugin*> plugins)
    : AudioThread([plugins] {
          for (Plugin* plugin : plugins) {
              plugin->process();
          }
      }) {}

::Window makeParent(::Display* display, int x, int y, unsigned long background) {
    // The window is 20 pixels wider and taller than the editor.
    const ::Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, kEditorWidth + 20,
                            kEditorHeight + 20, 0, 0, background);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent e;
    // Waits for MapNotify so the window is viewable before an editor is opened in it.
    do {
        XWindowEvent(display, window, StructureNotifyMask, &e);
    } while (e.type != MapNotify);
    // Stops selecting events so that unread structure events do not pile up on this connection.
    XSelectInput(display, window, 0);
    XSync(display, False);
    return window;
}

::Window childOf(::Display* display, ::Window parent) {
    ::Window root = 0;
    ::Window up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window first = 0;
    // Returns the first entry of the server's child list, or 0 when the window has no children or
    // the query fails; the list is freed in both cases.
    if (XQueryTree(display, parent, &root, &up, &children, &count) && count > 0) {
        first = children[0];
    }
    if (children) {
        XFree(children);
    }
    return first;
}

// Counts the pixels whose low 24 bits differ from background. For example, 13850 painted pixels
// out of the 554 × 250 = 138500 in the area give 0.1. A failed capture gives 0.
double paintedShare(::Display* display, ::Window parent, unsigned long background) {
    XImage* image =
        XGetImage(display, parent, 0, 0, kEditorWidth, kEditorHeight, AllPlanes, ZPixmap);
    if (!image) {
        return 0.0;
    }
    long painted = 0;
    for (int y = 0; y < kEditorHeight; ++y) {
        for (int x = 0; x < kEditorWidth; ++x) {
            painted += (XGetPixel(image, x, y) & 0xFFFFFF) != background;
        }
    }
    XDestroyImage(image);
    return static_cast<double>(painted) / (kEditorWidth * kEditorHeight);
}

// Makes up to six attempts. Even attempts press Escape; odd attempts click 5 pixels outside the
// menu at its top row, to the left when the menu's x is above 10 and to the right of its right
// edge otherwise. Each attempt waits up to 500 ms for the popup to go.
bool dismissPopup(::Display* display) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        XWindowAttributes menu{};
        if (!shownPopup(display, &menu)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (attempt % 2 == 0) {
            key(display, XK_Escape);
        } else {
            moveTo(display, menu.x > 10 ? menu.x - 5 : menu.x + menu.width + 5, menu.y);
            button(display, 1, true);
            button(display, 1, false);
        }
        if (waitUntil([&] { return shownPopup(display) == 0; }, std::chrono::milliseconds(500))) {
            return true;
        }
    }
    return false;
}

// XSync makes each faked event reach the server before the caller's next step.
void moveTo(::Display* display, int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, 0);
    XSync(display, False);
}

void button(::Display* display, unsigned number, bool down) {
    XTestFakeButtonEvent(display, number, down ? True : False, 0);
    XSync(display, False);
}

// Sends a press followed by a release of the keycode mapped to the keysym.
void key(::Display* display, unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XSync(display, False);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return test_wait::waitUntil(condition, timeout);
}

// Runs this executable with the given arguments and a copy of the environment in which each
// override replaces any entry with the same name. passFd becomes descriptor 3 and errorFd becomes
// stderr. Returns -1 if the spawn fails.
pid_t spawnSelf(const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& env, int passFd,
                int errorFd) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : env) {
            // The "=" is part of the compared prefix: an override of DISPLAY drops "DISPLAY=:0"
            // but keeps "DISPLAYX=1".
            replaced |= entry.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        environment.push_back(name + "=" + value);
    }
    std::vector<std::string> args{"/proc/self/exe"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // argv and envp point into args and environment, which must stay alive until posix_spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (passFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    }
    if (errorFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    }
    pid_t child = -1;
    if (posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data()) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// False for a child that was killed, hung or ended by a signal.
bool Ending::exitedWith(int code) const {
    return finished && WIFEXITED(status) && WEXITSTATUS(status) == code;
}

std::string Ending::describe() const {
    if (!finished) {
        return "hung (killed after " + std::to_string(seconds) + " s)";
    }
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    }
    return "status " + std::to_string(status);
}

// Polls every 5 ms. On a waitpid error or once the bound passes, the child is sent SIGKILL and
// reaped, and finished stays false. seconds holds the time elapsed at the last poll.
Ending waitForChild(pid_t child, std::chrono::milliseconds bound) {
    Ending ending;
    const auto start = Clock::now();
    for (;;) {
        const pid_t done = waitpid(child, &ending.status, WNOHANG);
        ending.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (done == child) {
            ending.finished = true;
            return ending;
        }
        if (done < 0 || Clock::now() - start > bound) {
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return ending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

PrivateServer::~PrivateServer() {
    kill();
}

// Starts Xvfb with its display number written to descriptor 3, which is the write end of a pipe,
// and its stdout and stderr sent to /dev/null.
bool PrivateServer::start() {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"),
                    const_cast<char*>("-displayfd"),
                    const_cast<char*>("3"),
                    const_cast<char*>("-listen"),
                    const_cast<char*>("tcp"),
                    const_cast<char*>("-screen"),
                    const_cast<char*>("0"),
                    const_cast<char*>("1024x768x24"),
                    nullptr};
    const bool spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // Closing this copy of the write end makes read() return end-of-file if Xvfb exits without
    // writing a number.
    close(fds[1]);
    if (!spawned) {
        pid = -1;
        close(fds[0]);
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string text;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        text += c;
    }
    close(fds[0]);
    // No number means the server did not come up, so it is killed and reaped.
    if (text.empty()) {
        kill();
        return false;
    }
    number = std::stoi(text);
    return true;
}

// Resetting pid to -1 makes later calls, including the destructor's, do nothing.
void PrivateServer::kill() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// Counts this process's descriptors whose link target begins with "socket:", skipping the "." and
// ".." entries.
int socketCount() {
    int sockets = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(fds)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            char target[64] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
            sockets += length > 0 && std::strncmp(target, "socket:", 7) == 0;
        }
        closedir(fds);
    }
    return sockets;
}

// Half-open range: begin is included and end is not.
bool AddressRange::contains(const void* address) const {
    const auto a = reinterpret_cast<uintptr_t>(address);
    return a >= begin && a < end;
}

// Walks the loaded objects, matches dlpi_name exactly against path, and spans from the lowest
// start to the highest end of their PT_LOAD segments. The range stays {0, 0} when no loaded object
// matches.
AddressRange addressRangeOf(const std::string& path) {
    struct Search {
        const std::string& path;
        AddressRange range;
    } search{path, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (!info->dlpi_name || s->path != info->dlpi_name) {
                return 0;
            }
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) {
                    continue;
                }
                const uintptr_t from = info->dlpi_addr + segment.p_vaddr;
                const uintptr_t to = from + segment.p_memsz;
                // A begin of 0 marks the range as not yet set.
                if (s->range.begin == 0 || from < s->range.begin) {
                    s->range.begin = from;
                }
                s->range.end = std::max(s->range.end, to);
            }
            return 0;
        },
        &search);
    return search.range;
}

} // namespace habits
