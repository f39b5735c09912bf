// zabrin.so in a host's process as the process itself is used: a host that forks helpers
// (which end with exit(), exec another program, or fail to exec one and exit(127)) while
// the plug-in plays, the descriptors the plug-in leaves to such helpers, and a host that
// idles an editor it has closed while a mouse button is held: the mouse's travel still
// plays, whether or not an editor is open. And a server that refuses new clients for a
// moment, as a busy one does, while the plug-in connects.
// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "HostHabits.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

using namespace habits;
using namespace std::chrono_literals;

namespace {

const char* const kLibraryPath = ZABRIN_SO_PATH;

constexpr int32_t kMouseOn = 143;
constexpr Bytes kNoteOnC3{0x90, 0x3C, 0x7F, 0x00};
constexpr Bytes kBendCentre{0xE0, 0x00, 0x40, 0x00};
constexpr Bytes kModulationZero{0xB0, 0x01, 0x00, 0x00};

// The library loaded and one instance switched on, with the host's own X connection for its
// hands (XTest).
struct Session {
    Connection handsConnection = connect();
    ::Display* hands = handsConnection.get();
    x11_test::PluginLibrary library;
    std::unique_ptr<Plugin> plugin;

    void start() {
        ASSERT_NO_FATAL_FAILURE(load());
        ASSERT_NO_FATAL_FAILURE(makeInstance());
    }
    void load() {
        ASSERT_NE(hands, nullptr);
        std::string error;
        ASSERT_TRUE(library.open(kLibraryPath, error)) << error;
    }
    void makeInstance() {
        plugin = std::make_unique<Plugin>(library.vstPluginMain());
        ASSERT_TRUE(plugin->made());
        plugin->switchOn();
    }

    void setParameter(int32_t index, float value) {
        plugin->effect()->setParameter(plugin->effect(), index, value);
    }

    // One audio block on the test's thread; the MIDI it sent.
    std::vector<Bytes> block() {
        const size_t before = plugin->midi().size();
        plugin->process();
        const auto events = plugin->midi();
        std::vector<Bytes> sent;
        for (size_t i = before; i < events.size(); ++i) {
            sent.push_back(events[i].bytes);
        }
        return sent;
    }

    // A host that idles its closed editor for `length`, every 5 ms: the key watch sees an
    // XTest button a little after the server has it, and the mouse poll runs at each idle.
    void idleClosedEditor(std::chrono::milliseconds length = 150ms) {
        const auto end = Clock::now() + length;
        while (Clock::now() < end) {
            plugin->dispatch(vst::effEditIdle);
            std::this_thread::sleep_for(5ms);
        }
    }

    // The first block, run after an idle of the closed editor each, that sends other than
    // `held` (what every block sends while a button is held); empty when none did before the
    // guard against a hang.
    std::vector<Bytes> firstBlockOtherThan(const std::vector<Bytes>& held) {
        std::vector<Bytes> sent;
        waitUntil(
            [&] {
                plugin->dispatch(vst::effEditIdle);
                sent = block();
                return sent != held;
            },
            kHangGuard);
        return sent;
    }

    // A key held with XTest until its Note On reaches the host (the audio thread plays
    // meanwhile), then let go; whether it sounded.
    bool keySounds() {
        const size_t before = plugin->midi().size();
        const KeyCode code = XKeysymToKeycode(hands, XK_a);
        XTestFakeKeyEvent(hands, code, True, 0);
        XSync(hands, False);
        const bool sounded = waitUntil(
            [&] {
                const auto events = plugin->midi();
                for (size_t i = before; i < events.size(); ++i) {
                    if (events[i].bytes == kNoteOnC3) {
                        return true;
                    }
                }
                return false;
            },
            kHangGuard);
        XTestFakeKeyEvent(hands, code, False, 0);
        XSync(hands, False);
        return sounded;
    }
};

// --- A host that forks ---------------------------------------------------------------------

enum class ChildEnd { kExit, kExecMissingThenExit127, kExec };

struct ForkCase {
    const char* name;
    ChildEnd end;
};
void PrintTo(const ForkCase& c, std::ostream* out) {
    *out << c.name;
}

class ForkedHelperLeavesTheKeysPlaying : public ::testing::TestWithParam<ForkCase> {};

// A helper forked while the plug-in plays, ended as helpers end: the parent's keys sound
// after it as before, twice over (a second helper of the same kind changes nothing either).
TEST_P(ForkedHelperLeavesTheKeysPlaying, AfterTheHelperEnds) {
    Session session;
    ASSERT_NO_FATAL_FAILURE(session.start());
    Audio audio({session.plugin.get()});
    ASSERT_TRUE(session.keySounds()) << "a key before any fork";

    for (int helper = 0; helper < 2; ++helper) {
        SCOPED_TRACE("helper " + std::to_string(helper + 1));
        std::fflush(nullptr); // the child's exit() flushes its copy of stdio's buffers
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            switch (GetParam().end) {
            case ChildEnd::kExit:
                std::exit(0);
            case ChildEnd::kExecMissingThenExit127:
                execl("/nonexistent/zabrin-helper", "zabrin-helper", static_cast<char*>(nullptr));
                std::exit(127);
            case ChildEnd::kExec:
                execl("/bin/true", "true", static_cast<char*>(nullptr));
                std::exit(126);
            }
            std::exit(125);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status),
                  GetParam().end == ChildEnd::kExecMissingThenExit127 ? 127 : 0);
        // The child's ending has reached the parent's watch thread, if it reaches it at all.
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(session.keySounds()) << "a key after the helper ended";
    }
    audio.stop();
}

INSTANTIATE_TEST_SUITE_P(ProcessHabits, ForkedHelperLeavesTheKeysPlaying,
                         ::testing::Values(ForkCase{"exit", ChildEnd::kExit},
                                           ForkCase{"ExecFailsThenExit127",
                                                    ChildEnd::kExecMissingThenExit127},
                                           ForkCase{"exec", ChildEnd::kExec}),
                         [](const auto& info) { return std::string(info.param.name); });

std::set<int> openDescriptors() {
    std::set<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) {
        return fds;
    }
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) {
            fds.insert(std::atoi(entry->d_name));
        }
    }
    closedir(dir);
    return fds;
}

// What the plug-in opens (the key watch's wake descriptor and connection, the editor's
// connection and its thread's wake descriptor) is closed in a program the host execs.
TEST(ProcessHabits, PluginDescriptorsAreCloseOnExec) {
    Connection hostConnection = connect();
    ::Display* host = hostConnection.get();
    ASSERT_NE(host, nullptr);
    Session session;
    ASSERT_NE(session.hands, nullptr);
    const std::set<int> before = openDescriptors();
    ASSERT_NO_FATAL_FAILURE(session.start());
    const ::Window parent = makeParent(host, 40, 30, 0x20D040);
    ASSERT_EQ(session.plugin->openEditor(parent), 1);
    session.plugin->dispatch(vst::effEditIdle);

    int opened = 0;
    for (const int fd : openDescriptors()) {
        if (before.count(fd) != 0) {
            continue;
        }
        const int flags = fcntl(fd, F_GETFD);
        if (flags < 0) {
            continue; // closed since it was listed
        }
        ++opened;
        char target[256] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        if (readlink(link.c_str(), target, sizeof target - 1) < 0) {
            target[0] = '\0';
        }
        EXPECT_NE(flags & FD_CLOEXEC, 0) << "descriptor " << fd << " (" << target << ")";
    }
    // Two connections and two wake descriptors at least.
    EXPECT_GE(opened, 4);
    session.plugin->dispatch(vst::effEditClose);
}

// --- The mouse with the editor closed -------------------------------------------------------

// The bytes for `travel` pixels of upward travel on a screen `width` pixels wide with the
// sensitivity knob at `knob`: pitch bend, or the modulation controller.
Bytes bendFor(int travel, int width, double knob = 0.5) {
    const double value = travel * (knob + 0.01) * 3333.0 / width;
    int bend = 8192 - static_cast<int>(std::trunc(value * (-8192.0 / 127.0)));
    bend = bend < 0 ? 0 : (bend > 16383 ? 16383 : bend);
    return {0xE0, static_cast<uint8_t>(bend & 0x7F), static_cast<uint8_t>((bend >> 7) & 0x7F),
            0x00};
}
Bytes modulationFor(int travel, int width, double knob = 0.5) {
    int n = static_cast<int>(std::trunc(travel * (knob + 0.01) * 3333.0 / width));
    n = n < 0 ? 0 : (n > 127 ? 127 : n);
    return {0xB0, 0x01, static_cast<uint8_t>(n), 0x00};
}

class ClosedEditorMouse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(session.start());
        session.setParameter(kMouseOn, 1.0f);
        // The panel follows the live values (the mouse switched on) at a program load.
        session.plugin->dispatch(vst::effSetProgram, 0,
                                 session.plugin->dispatch(vst::effGetProgram));
        width = DisplayWidth(session.hands, DefaultScreen(session.hands));
        x = width / 2;
        y = DisplayHeight(session.hands, DefaultScreen(session.hands)) / 2;
        session.block();
    }
    void TearDown() override {
        if (!session.hands) {
            return;
        }
        for (unsigned b : {1u, 3u}) {
            button(session.hands, b, false);
        }
    }

    // Button `number` held at the screen's centre, then the cursor 10 pixels up, with the
    // host idling its closed editor all along, until a block plays the travel (every block
    // does while the button is held).
    void holdAndMoveUp(unsigned number) {
        moveTo(session.hands, x, y);
        button(session.hands, number, true);
        session.idleClosedEditor(); // the poll anchors where the button went down
        moveTo(session.hands, x, y - 10);
        session.firstBlockOtherThan({});
    }

    Session session;
    int width = 0;
    int x = 0;
    int y = 0;
};

TEST_F(ClosedEditorMouse, TravelPlaysThenZeroOnRelease) {
    struct Row {
        const char* name;
        unsigned button; // XTest's, with the mapping as made: 1 primary, 3 secondary
        Bytes moved;
        Bytes zero;
    };
    const Row rows[] = {
        {"primary", 1, bendFor(10, width), kBendCentre},
        {"secondary", 3, modulationFor(10, width), kModulationZero},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        holdAndMoveUp(row.button);
        EXPECT_EQ(session.block(), std::vector<Bytes>{row.moved});
        EXPECT_EQ(session.block(), std::vector<Bytes>{row.moved}) << "on every block while held";
        button(session.hands, row.button, false);
        EXPECT_EQ(session.firstBlockOtherThan({row.moved}), std::vector<Bytes>{row.zero});
        EXPECT_TRUE(session.block().empty());
    }
}

// A host that suspends while the mouse bends and idles its closed editor: the release found
// while suspended centres the bend in the first block after resume.
TEST_F(ClosedEditorMouse, ReleaseWhileSuspendedCentresTheBendAfterResume) {
    holdAndMoveUp(1);
    EXPECT_EQ(session.block(), std::vector<Bytes>{bendFor(10, width)});
    session.plugin->dispatch(vst::effMainsChanged, 0, 0);
    button(session.hands, 1, false);
    session.idleClosedEditor();
    session.plugin->dispatch(vst::effMainsChanged, 0, 1);
    EXPECT_EQ(session.block(), std::vector<Bytes>{kBendCentre}) << "the first block after resume";
    EXPECT_TRUE(session.block().empty());
}

// The host automates the sensitivity during a bend, hostile values among its own: the bend
// follows each value it takes, every block carries one well-formed bend, and the travel is
// still there when an ordinary value comes back.
TEST_F(ClosedEditorMouse, AutomatedSensitivityFollowsTheHeldTravel) {
    const int32_t sensitivity = session.plugin->findParameter("sens");
    ASSERT_GE(sensitivity, 0);
    holdAndMoveUp(1);
    EXPECT_EQ(session.block(), std::vector<Bytes>{bendFor(10, width)});

    session.setParameter(sensitivity, 1.0f);
    EXPECT_EQ(session.block(), std::vector<Bytes>{bendFor(10, width, 1.0)});
    for (const float hostile : {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(), -1.0f, 1e30f}) {
        SCOPED_TRACE(hostile);
        session.setParameter(sensitivity, hostile);
        session.idleClosedEditor(10ms);
        const std::vector<Bytes> sent = session.block();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][0], 0xE0);
        EXPECT_LT(sent[0][1], 0x80);
        EXPECT_LT(sent[0][2], 0x80);
    }
    session.setParameter(sensitivity, 0.5f);
    session.idleClosedEditor(10ms);
    EXPECT_EQ(session.block(), std::vector<Bytes>{bendFor(10, width)});
    button(session.hands, 1, false);
    EXPECT_EQ(session.firstBlockOtherThan({bendFor(10, width)}), std::vector<Bytes>{kBendCentre});
}

// --- A server that turns clients away for a moment ------------------------------------------

// $DISPLAY's server reached over TCP at 127.0.0.1:N through a relay of the test's own, which
// listens only while told to: a client that connects while it does not is refused, as a
// busy server refuses some for a moment.
class LateServer {
public:
    LateServer() {
        const char* display = std::getenv("DISPLAY");
        const char* colon = display ? std::strchr(display, ':') : nullptr;
        if (!colon) {
            return;
        }
        serverPath = "/tmp/.X11-unix/X" + std::to_string(std::atoi(colon + 1));
        // A display number whose port is free now.
        for (int n = 300; n < 400 && number < 0; ++n) {
            const int probe = listenOn(n);
            if (probe >= 0) {
                ::close(probe);
                number = n;
            }
        }
        if (number >= 0) {
            worker = std::thread([this] { serve(); });
        }
    }
    ~LateServer() {
        stopping = true;
        if (worker.joinable()) {
            worker.join();
        }
    }
    LateServer(const LateServer&) = delete;
    LateServer& operator=(const LateServer&) = delete;

    bool ready() const { return number >= 0; }
    std::string display() const { return "127.0.0.1:" + std::to_string(number); }

    // Refuses clients from now on, and listens again `delay` after this call.
    void refuseFor(std::chrono::milliseconds delay) {
        openAt = Clock::now() + delay;
        closeNow = true;
        while (closeNow) {
            std::this_thread::sleep_for(1ms);
        }
    }

private:
    static int listenOn(int display) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(6000 + display));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 16) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            return -1;
        }
        return fd;
    }

    int connectToServer() const {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, serverPath.c_str(), sizeof address.sun_path - 1);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Accepts while listening and copies bytes both ways between each client and the server.
    void serve() {
        int listener = -1;
        std::vector<std::pair<int, int>> pairs; // client, server
        while (!stopping) {
            if (closeNow) {
                if (listener >= 0) {
                    ::close(listener);
                    listener = -1;
                }
                closeNow = false;
            }
            if (listener < 0 && Clock::now() >= openAt.load()) {
                listener = listenOn(number);
            }
            std::vector<pollfd> fds;
            for (const auto& [client, server] : pairs) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (listener >= 0) {
                fds.push_back({listener, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), 2) <= 0) {
                continue;
            }
            std::vector<std::pair<int, int>> kept;
            for (size_t p = 0; p < pairs.size(); ++p) {
                if (copy(fds[2 * p], pairs[p].second) && copy(fds[2 * p + 1], pairs[p].first)) {
                    kept.push_back(pairs[p]);
                } else {
                    ::close(pairs[p].first);
                    ::close(pairs[p].second);
                }
            }
            if (listener >= 0 && fds.back().revents != 0) {
                const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = client >= 0 ? connectToServer() : -1;
                if (server >= 0) {
                    kept.emplace_back(client, server);
                } else if (client >= 0) {
                    ::close(client);
                }
            }
            pairs = kept;
        }
        for (const auto& [client, server] : pairs) {
            ::close(client);
            ::close(server);
        }
        if (listener >= 0) {
            ::close(listener);
        }
    }

    // What `from` has to read goes to `to`; false when either end is gone.
    static bool copy(const pollfd& from, int to) {
        if (from.revents == 0) {
            return true;
        }
        char buffer[65536];
        const ssize_t got = read(from.fd, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = write(to, buffer + sent, static_cast<size_t>(got - sent));
            if (n <= 0) {
                return false;
            }
            sent += n;
        }
        return true;
    }

    std::string serverPath;
    int number = -1;
    std::atomic<Clock::time_point> openAt{Clock::time_point::min()};
    std::atomic<bool> closeNow{false};
    std::atomic<bool> stopping{false};
    std::thread worker;
};

// The key watch's connection, made when the instance is, and the editor's, made at
// effEditOpen, each meet a server that refuses them for 40 ms: both are tried again, so
// the keys play and the editor opens.
TEST(ProcessHabits, ConnectionsOutlastAServerThatRefusesForAMoment) {
    LateServer server;
    ASSERT_TRUE(server.ready());
    Session session; // the host's own hands on $DISPLAY as it is
    ASSERT_NE(session.hands, nullptr);
    const ::Window parent = makeParent(session.hands, 40, 30, 0x20D040);
    // The plug-in reaches the server through the relay; the test's own connections do not.
    struct DisplayNamed {
        const std::string before = std::getenv("DISPLAY");
        explicit DisplayNamed(const std::string& name) { setenv("DISPLAY", name.c_str(), 1); }
        ~DisplayNamed() { setenv("DISPLAY", before.c_str(), 1); }
    } named(server.display());

    ASSERT_NO_FATAL_FAILURE(session.load());
    server.refuseFor(40ms);
    ASSERT_NO_FATAL_FAILURE(session.makeInstance());
    Audio audio({session.plugin.get()});
    EXPECT_TRUE(session.keySounds()) << "the key watch's connection";

    server.refuseFor(40ms);
    EXPECT_EQ(session.plugin->openEditor(parent), 1) << "the editor's connection";
    session.plugin->dispatch(vst::effEditClose);
    audio.stop();
    session.plugin->close();
}

} // namespace

// Fontconfig keeps its caches to the end of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// No leak check in a forked helper: it would wait for the allocator's lock, which another
// thread of the test may have held at the fork, for ever.
const pid_t testProcess = getpid();
extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() {
    return getpid() != testProcess ? 1 : 0;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Xvfb resets when its last client goes: one connection for the run keeps it up between
    // tests.
    const Connection keepServer = connect();
    return RUN_ALL_TESTS();
}
