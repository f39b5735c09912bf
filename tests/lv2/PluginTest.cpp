// The LV2 wrapper in this process, through its descriptor as a host calls it, with the
// plug-in object within reach: MIDI composed on other threads leaves in the next run; the
// VST host callback called outside a run, or from another thread during one, never writes
// into the host's buffer; and a run allocates nothing.
#include "lv2/Plugin.h"
#include "LilvHost.h"
#include "XTestInput.h"
#include "lv2/Ui.h"
#include "lv2/Uris.h"
#include "platform/x11/KeyWatch.h"

#ifndef ZABRIN_SANITIZED
#include "AllocationCounter.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#endif

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib defines names (Bool) that the LV2 headers use.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern "C" const LV2_Descriptor* lv2_descriptor(uint32_t index);

namespace {

using lv2_test::UridMap;

constexpr int kNumParams = 277;
constexpr uint32_t kCapacity = 4096;
// Parameters by index.
constexpr int kParamVelocity = 136;
constexpr int kParamKeyboardOn = 142;

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(xtest::display(), nullptr) << "these tests need an X display in $DISPLAY";
        descriptor = lv2_descriptor(0);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(lv2_descriptor(1), nullptr);
        handle = descriptor->instantiate(descriptor, 48000.0, "", urids.features());
        ASSERT_NE(handle, nullptr);
        descriptor->connect_port(handle, lv2::kMidiOutPort, sequence);
        // The ports' defaults, as a host sets them.
        for (const lv2::ControlPort& port : lv2::controlPorts()) {
            controls.push_back(port.defaultValue);
        }
        for (uint32_t i = 0; i < kNumParams; ++i) {
            descriptor->connect_port(handle, lv2::paramPort(static_cast<int32_t>(i)), &controls[i]);
        }
        descriptor->connect_port(handle, lv2::kProgramPort, &program);
        descriptor->activate(handle);
        ASSERT_TRUE(run().empty());
    }
    void TearDown() override {
        if (handle) {
            descriptor->deactivate(handle);
            descriptor->cleanup(handle);
        }
    }

    lv2::Plugin& plugin() { return *static_cast<lv2::Plugin*>(handle); }

    void prepare() {
        std::memset(sequence, 0xEE, sizeof sequence);
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(sequence);
        seq->atom.size = kCapacity;
        seq->atom.type = 0;
    }

    std::vector<std::string> read() {
        std::vector<std::string> events;
        const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(sequence);
        EXPECT_EQ(seq->atom.type, urids.map(LV2_ATOM__Sequence));
        LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
            EXPECT_EQ(ev->time.frames, 0);
            EXPECT_EQ(ev->body.type, urids.map(LV2_MIDI__MidiEvent));
            const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
            std::string text;
            for (uint32_t b = 0; b < ev->body.size; ++b) {
                char hex[4];
                std::snprintf(hex, sizeof hex, b == 0 ? "%02X" : " %02X", bytes[b]);
                text += hex;
            }
            events.push_back(text);
        }
        return events;
    }

    std::vector<std::string> run() {
        prepare();
        descriptor->run(handle, 256);
        return read();
    }

    UridMap urids;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<float> controls;
    float program = 0.0f; // the program selector
    alignas(8) uint8_t sequence[kCapacity] = {};
};

// The mouse's figures typed into the ports: the user controller's number, and the
// sensitivity as a gain in MIDI steps per screen width. With the gain set to the screen's
// width in pixels each pixel of travel is one step: 50 pixels to the right send the user
// controller 50. The poll that an editor's idle runs is run here in its place.
TEST_F(PluginTest, TypedMouseFiguresGiveExactlyTheMidiTheySay) {
    Display* display = xtest::display();
    const int width = DisplayWidth(display, DefaultScreen(display));
    const std::vector<lv2::ControlPort> ports = lv2::controlPorts();
    const auto control = [&](const std::string& symbol) -> float& {
        for (size_t i = 0; i < ports.size(); ++i) {
            if (ports[i].symbol == symbol) {
                return controls[i];
            }
        }
        throw std::runtime_error(symbol);
    };
    control("mouse_on") = 1.0f;
    control("left_x") = 9.0f; // "user"
    control("left_y") = 0.0f; // "----"
    control("user_cc") = 74.0f;
    control("sensitivity") = static_cast<float>(width);
    run();
    XTestFakeMotionEvent(display, DefaultScreen(display), 200, 300, 0);
    XSync(display, False);
    xtest::button(1, true);
    std::vector<std::string> sent;
    const auto step = [&] {
        plugin().performer().pollMouse();
        for (const std::string& bytes : run()) {
            sent.push_back(bytes);
        }
    };
    ASSERT_TRUE(xtest::waitFor([&] {
        step();
        return !sent.empty();
    })) << "the press is seen";
    EXPECT_EQ(sent.back(), "B0 4A 00") << "no travel yet";
    XTestFakeMotionEvent(display, DefaultScreen(display), 250, 300, 0);
    XSync(display, False);
    const bool moved = xtest::waitFor([&] {
        step();
        return sent.back() != "B0 4A 00";
    });
    xtest::button(1, false);
    xtest::waitFor([&] {
        step();
        return sent.back() == "B0 4A 00";
    });
    ASSERT_TRUE(moved);
    for (const std::string& bytes : sent) {
        EXPECT_TRUE(bytes == "B0 4A 00" || bytes == "B0 4A 32")
            << bytes << ": the user controller, at rest or at 50";
    }
    EXPECT_NE(std::find(sent.begin(), sent.end(), "B0 4A 32"), sent.end());
}

TEST_F(PluginTest, MidiComposedOnOtherThreadsLeavesInTheNextRunInOrder) {
    std::thread interfaceThread([this] {
        plugin().performer().pianoNoteOn(60);
        plugin().performer().pianoNoteOff(60);
        plugin().performer().pianoNoteOn(64);
    });
    interfaceThread.join();
    const std::vector<std::string> events = run();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].substr(0, 5), "90 3C");
    EXPECT_EQ(events[1], "90 3C 00");
    EXPECT_EQ(events[2].substr(0, 5), "90 40");
    EXPECT_TRUE(run().empty());
}

TEST_F(PluginTest, DeactivateKeepsOnlyTheMessagesThatBringSomethingToRest) {
    // As a VST host's suspend: a Note On queued before it is dropped, a note-off composed
    // while inactive leads the first run after activate; nothing stale starts.
    core::PerformerEffect& performer = plugin().performer();
    performer.pianoNoteOn(62);
    descriptor->deactivate(handle);
    performer.pianoNoteOff(60);
    performer.pianoNoteOn(64); // refused while inactive
    descriptor->activate(handle);
    EXPECT_EQ(run(), std::vector<std::string>{"90 3C 00"});
    EXPECT_TRUE(run().empty());
}

// The state's bytes as the plug-in stores them, by key, each in a buffer of exactly its size
// (so that a read past its end shows under ASan).
struct StoredState {
    std::map<LV2_URID, std::pair<LV2_URID, std::vector<uint8_t>>> values;
};

TEST_F(PluginTest, RestoreOfDamagedStatesNeverReadsPastThemAndAppliesAllOrNothing) {
    const auto* state =
        static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));
    ASSERT_NE(state, nullptr);
    auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                    uint32_t) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        static_cast<StoredState*>(h)->values[key] = {type, {bytes, bytes + size}};
        return LV2_STATE_SUCCESS;
    };
    auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                       uint32_t* flags) -> const void* {
        auto& values = static_cast<StoredState*>(h)->values;
        auto it = values.find(key);
        if (it == values.end()) {
            return nullptr;
        }
        *size = it->second.second.size();
        *type = it->second.first;
        *flags = LV2_STATE_IS_POD;
        return it->second.second.data();
    };
    StoredState original;
    ASSERT_EQ(state->save(handle, store, &original, 0, nullptr), LV2_STATE_SUCCESS);
    ASSERT_EQ(original.values.size(), 11u);

    // Damage: a run of random bytes over a program, or the program cut short.
    std::mt19937 random(19);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        StoredState damaged = original;
        auto& [type, bytes] = damaged.values[urids.map("urn:zabrin:state#program7")];
        if (round % 2 == 0) {
            bytes.resize(random() % bytes.size());
            bytes.shrink_to_fit();
        } else {
            const size_t at = random() % bytes.size();
            for (size_t i = at; i < std::min(bytes.size(), at + 1 + random() % 8); ++i) {
                bytes[i] = static_cast<uint8_t>(random());
            }
        }
        const LV2_State_Status status = state->restore(handle, retrieve, &damaged, 0, nullptr);
        StoredState after;
        state->save(handle, store, &after, 0, nullptr);
        if (status != LV2_STATE_SUCCESS) {
            ++refused;
            ASSERT_TRUE(after.values == original.values) << "round " << round;
        }
        // What was taken becomes the starting point only through a successful restore.
        ASSERT_EQ(state->restore(handle, retrieve, &original, 0, nullptr), LV2_STATE_SUCCESS);
    }
    EXPECT_GT(refused, 1000);
}

TEST_F(PluginTest, TheHostLinkWritesNothingOutsideRunOrFromAnotherThread) {
    // A block of one Note On, handed to the host link as the engine hands its blocks.
    const engine::MidiMessage note{0x90, 61, 100};
    engine::HostLink& effect = plugin().hostLink();

    // Outside any run: refused, and the buffer of the last run stays as it was.
    prepare();
    uint8_t before[kCapacity];
    std::memcpy(before, sequence, sizeof before);
    EXPECT_FALSE(effect.sendMidi(&note, 1));
    EXPECT_EQ(std::memcmp(before, sequence, sizeof before), 0);

    // From another thread while the host runs blocks: every block holds nothing of it.
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::thread intruder([&] {
        while (!stop.load()) {
            if (effect.sendMidi(&note, 1)) {
                accepted.fetch_add(1);
            }
        }
    });
    int firstWithEvents = -1;
    for (int block = 0; block < 2000 && firstWithEvents < 0; ++block) {
        if (!run().empty()) {
            firstWithEvents = block;
        }
    }
    stop.store(true);
    intruder.join();
    EXPECT_EQ(firstWithEvents, -1) << "a block held another thread's events";
    EXPECT_EQ(accepted.load(), 0);
}

#ifndef ZABRIN_SANITIZED
TEST_F(PluginTest, RunAllocatesNothing) {
    // Keys up, ports unchanged; then every port changed in one run; then queued MIDI.
    std::vector<size_t> counts;
    lv2_test::startCountingAllocations();
    for (int block = 0; block < 100; ++block) {
        descriptor->run(handle, 256);
    }
    counts.push_back(lv2_test::stopCountingAllocations());
    for (float& value : controls) {
        value = value == 0.0f ? 1.0f : 0.0f;
    }
    prepare();
    lv2_test::startCountingAllocations();
    descriptor->run(handle, 256);
    counts.push_back(lv2_test::stopCountingAllocations());
    program = 2.0f; // a program switch
    prepare();
    lv2_test::startCountingAllocations();
    descriptor->run(handle, 256);
    counts.push_back(lv2_test::stopCountingAllocations());
    EXPECT_EQ(plugin().performer().getProgram(), 2);
    plugin().performer().pianoNoteOn(60);
    prepare();
    lv2_test::startCountingAllocations();
    descriptor->run(handle, 256);
    counts.push_back(lv2_test::stopCountingAllocations());
    EXPECT_EQ(read().size(), 1u);
    EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 0, 0}));

    // The counter sees an allocation where there is one.
    lv2_test::startCountingAllocations();
    std::string allocated(100, 'x');
    EXPECT_GE(lv2_test::stopCountingAllocations(), 1u);
}

// System calls made by a thread whose calls trap (see NoSystemCalls), while `trapping`.
std::atomic<bool> trapping{false};
std::atomic<int> trappedCalls{0};
std::atomic<int> firstTrappedCall{-1};

void onTrappedCall(int, siginfo_t* info, void* context) {
    if (trapping.load(std::memory_order_relaxed)) {
        trappedCalls.fetch_add(1, std::memory_order_relaxed);
        int none = -1;
        firstTrappedCall.compare_exchange_strong(none, info->si_syscall);
    }
    // The call is not made; it answers "no such call".
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = -ENOSYS;
}

// From here on every system call of the calling thread but the signal return and the
// thread's exit traps into onTrappedCall instead of reaching the kernel.
bool trapSystemCalls() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rt_sigreturn, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(PluginTest, RunMakesNoSystemCall) {
    struct sigaction action = {};
    action.sa_sigaction = onTrappedCall;
    action.sa_flags = SA_SIGINFO;
    ASSERT_EQ(sigaction(SIGSYS, &action, nullptr), 0);
    // Keys idle, every port changed, a program switch, MIDI queued by another thread, and a
    // key's Note On and
    // note-off, on an audio thread whose system calls trap; it runs blocks without pause
    // (a pause would be a system call) until told to stop.
    plugin().performer().pianoNoteOn(60);
    std::atomic<bool> filtered{false};
    std::atomic<int> blocks{0};
    std::atomic<int> events{0};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        if (!trapSystemCalls()) {
            return;
        }
        filtered.store(true);
        trapping.store(true);
        for (int block = 0; !stop.load(); ++block) {
            if (block == 50) {
                for (float& value : controls) {
                    value = value == 0.0f ? 1.0f : 0.0f;
                }
                controls[kParamKeyboardOn] = 1.0f;
                controls[kParamVelocity] = 1.0f;
            }
            if (block == 60) {
                program = 2.0f; // a program switch, its values over the ports
            }
            prepare();
            descriptor->run(handle, 256);
            const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(sequence);
            LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
                events.fetch_add(1);
            }
            blocks.fetch_add(1);
        }
        trapping.store(false);
    });
    xtest::waitFor([&] { return blocks.load() >= 100; });
    xtest::key(30, true); // A
    xtest::waitFor([&] { return events.load() >= 2; });
    xtest::key(30, false);
    xtest::waitFor([&] { return events.load() >= 3; });
    stop.store(true);
    audio.join();
    ASSERT_TRUE(filtered.load()) << "the system-call filter could not be set";
    EXPECT_EQ(events.load(), 3) << "the piano's note, and A's Note On and note-off";
    EXPECT_EQ(trappedCalls.load(), 0) << "first: system call " << firstTrappedCall.load();

    // The trap sees a system call where there is one.
    std::thread caller([] {
        if (trapSystemCalls()) {
            trapping.store(true);
            syscall(SYS_getpid);
            trapping.store(false);
        }
    });
    caller.join();
    EXPECT_GE(trappedCalls.load(), 1);
    signal(SIGSYS, SIG_DFL);
}
#endif

// A UI without instance-access keeps the values alone: it starts no key watch (nor engines or
// MIDI output, which the watch serves), while its editor opens, idles and takes a value from
// its port. No plug-in instance lives in this test, so any watch would be the UI's.
TEST(PluginUi, WithoutInstanceAccessStartsNoKeyWatch) {
    Display* display = xtest::display();
    ASSERT_NE(display, nullptr) << "this test needs an X display in $DISPLAY";
    ASSERT_EQ(x11::keyWatchThreadId(), 0);
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 554, 250, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
    LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    const LV2_Feature* features[] = {&parentFeature, &idleFeature, nullptr};
    static std::vector<std::pair<uint32_t, float>> written;
    written.clear();
    const LV2UI_Write_Function write = [](LV2UI_Controller, uint32_t port, uint32_t, uint32_t,
                                          const void* buffer) {
        written.emplace_back(port, *static_cast<const float*>(buffer));
    };
    LV2UI_Widget widget = nullptr;
    std::unique_ptr<lv2::Ui> ui(
        lv2::Ui::create(lv2::kPluginUri, write, nullptr, &widget, features));
    ASSERT_NE(ui, nullptr);
    EXPECT_NE(widget, nullptr);
    const float velocity = 100.0f;
    ui->portEvent(lv2::paramPort(kParamVelocity), sizeof velocity, 0, &velocity);
    ui->idle();
    EXPECT_EQ(x11::keyWatchThreadId(), 0) << "the UI started a key watch";
    EXPECT_EQ(x11::keyWatchSource(), x11::KeyWatchSource::kNone);
    EXPECT_TRUE(written.empty()) << "a value the host holds is not written back";
    ui.reset();
    XDestroyWindow(display, parent);
    XSync(display, False);
}

TEST(PluginEntry, RefusesAHostWithoutUridMap) {
    const LV2_Descriptor* descriptor = lv2_descriptor(0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_STREQ(descriptor->URI, "urn:zabrin:plugin");
    const LV2_Feature* none[] = {nullptr};
    EXPECT_EQ(descriptor->instantiate(descriptor, 48000.0, "", none), nullptr);
    EXPECT_EQ(descriptor->extension_data("urn:nothing"), nullptr);
}

} // namespace

// Fontconfig keeps its caches to the end of the process (the UI's editor draws text).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
