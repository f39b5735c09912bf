// The real DLL under a host that automates: panel values set through setParameter change
// what the keys and the mouse play by the next block, a key's assignment changes its note
// text, a held mouse button comes to rest when the editor closes or the mouse is switched
// off, and setParameter never waits while the interface thread opens and closes the editor.
// Keys and buttons are pressed with SendInput, so these run with the input tests.
#include "EditorWindow.h"
#include "InputInjector.h"
#include "PluginFixture.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace wine_test;

namespace {

constexpr int32_t kBlock = 128;
constexpr int32_t kVelocity = 136;
constexpr int32_t kTranspose = 138;
constexpr int32_t kKeyboardOn = 142;
constexpr int32_t kMouseOn = 143;
constexpr int32_t kLeftX = 148;
constexpr int32_t kLeftY = 149;
constexpr int32_t kAssignmentOfA = 243;

const Bytes kBendCentre{0xE0, 0x00, 0x40, 0x00};

// Pitch bend and controller bytes for `travel` pixels of upward travel with the default
// "sens" of 0.5 on this screen.
double sensitivity() {
    return (0.5 + 0.01) * 3333.0 / GetSystemMetrics(SM_CXSCREEN);
}
Bytes bendFor(int travel) {
    int bend = 8192 + static_cast<int>(std::trunc(travel * sensitivity() * 8192.0 / 127.0));
    bend = bend < 0 ? 0 : (bend > 16383 ? 16383 : bend);
    return {0xE0, static_cast<uint8_t>(bend & 0x7F), static_cast<uint8_t>((bend >> 7) & 0x7F),
            0x00};
}
Bytes controllerFor(uint8_t controller, int travel) {
    int n = static_cast<int>(std::trunc(travel * sensitivity()));
    n = n < 0 ? 0 : (n > 127 ? 127 : n);
    return {0xB0, controller, static_cast<uint8_t>(n), 0x00};
}

class HostAutomationTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        switchOn(kBlock);
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()), 1);
        EditorWindow::pump();
        block();
        ASSERT_TRUE(block().empty()) << "a key or button was down before the test began";
    }
    void TearDown() override {
        input.releaseAll();
        if (plugin && window.editor()) {
            plugin->dispatch(vst::effEditClose);
        }
    }

    std::vector<Bytes> block() {
        plugin->process(kBlock);
        return takeBytes();
    }
    void idle() {
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
    }
    // setParameter from a thread of the host's own, as automation playback does.
    void automate(int32_t index, float value) {
        std::thread([&] { plugin->setParameter(index, value); }).join();
    }
    // The mouse switched on as an editor or a program switch does: the panel is notified.
    void switchMouseOnByProgram() {
        plugin->setParameter(kMouseOn, 1.0f);
        plugin->dispatch(vst::effSetProgram, 0, plugin->dispatch(vst::effGetProgram));
    }
    // The primary button held mid-screen, seen by a poll and moved 10 pixels up.
    void holdPrimaryButtonAndMoveUp() {
        const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
        const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
        ASSERT_TRUE(input.moveCursor(x, y));
        ASSERT_TRUE(input.buttonDown(host::MouseButton::kPrimary));
        idle();
        ASSERT_TRUE(input.moveCursor(x, y - 10));
        idle();
    }

    EditorWindow window{554, 250};
    host::InputInjector input; // releases whatever a failing test left down
};

TEST_F(HostAutomationTest, AutomatedPanelChangesWhatTheKeysPlay) {
    automate(kTranspose, 0.5f + 12.0f / 72.0f);
    automate(kVelocity, 0.5f);
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_EQ(block(), (std::vector<Bytes>{{0x90, 0x48, 0x3F, 0x00}})) << "+12 at velocity 63";
    ASSERT_TRUE(input.keyUp('A'));
    EXPECT_EQ(block(), (std::vector<Bytes>{{0x90, 0x48, 0x00, 0x00}}));

    automate(kKeyboardOn, 0.0f);
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_TRUE(block().empty()) << "the keyboard switched off";
    ASSERT_TRUE(input.keyUp('A'));
    block();
}

TEST_F(HostAutomationTest, AutomatedAssignmentChangesTheNoteAndItsText) {
    automate(kAssignmentOfA, 62.0f);
    EXPECT_EQ(plugin->text(vst::effGetParamName, kAssignmentOfA), "D3");
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_EQ(block(), (std::vector<Bytes>{{0x90, 0x3E, 0x7F, 0x00}}));
    ASSERT_TRUE(input.keyUp('A'));
    EXPECT_EQ(block(), (std::vector<Bytes>{{0x90, 0x3E, 0x00, 0x00}}));
}

TEST_F(HostAutomationTest, AutomatedMouseSwitchAndAxisTarget) {
    automate(kMouseOn, 1.0f);
    block();
    holdPrimaryButtonAndMoveUp();
    EXPECT_EQ(block(), std::vector<Bytes>{bendFor(10)}) << "the mouse switched on by automation";
    // Left Y to "mod" mid-press: the bend back to its centre, then modulation.
    automate(kLeftY, 2.0f);
    EXPECT_EQ(block(), (std::vector<Bytes>{kBendCentre, controllerFor(1, 10)}));
    ASSERT_TRUE(input.buttonUp(host::MouseButton::kPrimary));
    idle();
    EXPECT_EQ(block(), std::vector<Bytes>{controllerFor(1, 0)});
    EXPECT_TRUE(block().empty());
}

TEST_F(HostAutomationTest, ClosingTheEditorBringsAHeldButtonToRest) {
    plugin->setParameter(kLeftX, 6.0f); // "vol", controller 7: rightward travel, none here
    switchMouseOnByProgram();
    holdPrimaryButtonAndMoveUp();
    EXPECT_EQ(block(), (std::vector<Bytes>{controllerFor(7, 0), bendFor(10)}));
    plugin->dispatch(vst::effEditClose);
    EXPECT_EQ(block(), (std::vector<Bytes>{controllerFor(7, 0), kBendCentre}));
    EXPECT_TRUE(block().empty()) << "nothing more for that press";
    ASSERT_TRUE(input.buttonUp(host::MouseButton::kPrimary));
    plugin->dispatch(vst::effEditIdle);
    EXPECT_TRUE(block().empty());
}

TEST_F(HostAutomationTest, MouseSwitchedOffByAutomationBringsAHeldButtonToRest) {
    switchMouseOnByProgram();
    holdPrimaryButtonAndMoveUp();
    EXPECT_EQ(block(), std::vector<Bytes>{bendFor(10)});
    automate(kMouseOn, 0.0f);
    EXPECT_EQ(block(), std::vector<Bytes>{kBendCentre});
    EXPECT_TRUE(block().empty());
    automate(kMouseOn, 1.0f);
    idle();
    EXPECT_TRUE(block().empty()) << "switched on again, the ended press stays ended";
    ASSERT_TRUE(input.buttonUp(host::MouseButton::kPrimary));
    idle();
    EXPECT_TRUE(block().empty());
}

// The host's automation thread calls setParameter while its interface thread opens and
// closes the editor 40 times: no call may wait for the editor. The longest call is printed.
TEST_F(HostAutomationTest, SetParameterNeverWaitsWhileTheEditorOpensAndCloses) {
    plugin->dispatch(vst::effEditClose);
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> longestMicroseconds{0};
    std::atomic<int> calls{0};
    std::atomic<int> overMillisecond{0};
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            const Clock::time_point start = Clock::now();
            plugin->setParameter(kVelocity, static_cast<float>(i % 100) / 100.0f);
            const int64_t us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            if (us > longestMicroseconds.load()) {
                longestMicroseconds.store(us);
            }
            if (us > 1000) {
                overMillisecond.fetch_add(1);
            }
            calls.fetch_add(1);
            Sleep(1);
        }
    });
    const Clock::time_point start = Clock::now();
    for (int cycle = 0; cycle < 40; ++cycle) {
        ASSERT_EQ(plugin->dispatch(vst::effEditOpen, 0, 0, window.handle()), 1);
        idle();
        plugin->dispatch(vst::effEditClose);
    }
    const int64_t cyclesMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    stop.store(true);
    automation.join();
    std::printf("%d setParameter calls during 40 editor open/close cycles (%lld ms): longest "
                "%lld us, %d over 1 ms\n",
                calls.load(), static_cast<long long>(cyclesMs),
                static_cast<long long>(longestMicroseconds.load()), overMillisecond.load());
    EXPECT_GT(calls.load(), 40);
    // A call that waited for an open or a close takes as long as they do; a preempted call
    // may lose a scheduling slice now and then, but never many.
    EXPECT_LE(overMillisecond.load(), 2);
    EXPECT_LT(longestMicroseconds.load(), 20000);
}

} // namespace
