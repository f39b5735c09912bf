// The real DLL's editor under quick hands: a button that goes down and up in one SendInput
// call is already up when the editor handles its press, as with a touchpad tap or a busy
// interface thread; and the mouse wheel, which turns a knob under the pointer and is left to
// the host's window elsewhere. These tests share the desktop's input state and run one at a
// time.
#include "LiveEditorFixture.h"

#include <windows.h>

#include <string>

using namespace wine_test;

namespace {

constexpr int32_t kMouseOn = 143;
constexpr int32_t kVelo = 136;
constexpr int32_t kAssignmentOfQ = 229; // computer key 15, "Q"
constexpr POINT kMouseSwitch{540, 18};
constexpr POINT kKeyQ{160, 70};
constexpr POINT kPianoC3{244, 200}; // upper section of note 60
constexpr POINT kPianoE3{269, 200}; // upper section of note 64
constexpr POINT kVeloKnob{470, 130};

Bytes noteOn(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x7F, 0x00};
}
Bytes noteOff(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x00, 0x00};
}

// Counts the wheel messages that reach the host's window: the editor's window passes on
// those it does not use.
LONG_PTR hostProcedure = 0;
int hostWheels = 0;

LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL) {
        ++hostWheels;
    }
    return CallWindowProcA(reinterpret_cast<WNDPROC>(hostProcedure), window, message, wParam,
                           lParam);
}

class EditorInputTest : public LiveEditorTest {
protected:
    void SetUp() override {
        LiveEditorTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        hostWheels = 0;
        hostProcedure = SetWindowLongPtrA(window.handle(), GWLP_WNDPROC,
                                          reinterpret_cast<LONG_PTR>(countingProcedure));
        ASSERT_NE(hostProcedure, 0);
    }
    void TearDown() override {
        SetWindowLongPtrA(window.handle(), GWLP_WNDPROC, hostProcedure);
        LiveEditorTest::TearDown();
    }

    // The primary button down and up in one SendInput call at editor point `at`; the press
    // is handled after that, then the host idles the editor.
    void tap(POINT at) {
        const POINT screen = window.toScreen(at.x, at.y);
        ASSERT_TRUE(input.moveCursor(screen.x, screen.y));
        INPUT inputs[2]{};
        inputs[0].type = INPUT_MOUSE;
        inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        inputs[1].type = INPUT_MOUSE;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
        ASSERT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0) << "up before the press is handled";
        settle();
    }

    // The wheel turned by `delta` with the pointer at editor point `at`.
    void wheel(POINT at, int delta) {
        const POINT screen = window.toScreen(at.x, at.y);
        ASSERT_TRUE(input.moveCursor(screen.x, screen.y));
        INPUT turn{};
        turn.type = INPUT_MOUSE;
        turn.mi.dwFlags = MOUSEEVENTF_WHEEL;
        turn.mi.mouseData = static_cast<DWORD>(delta);
        ASSERT_EQ(SendInput(1, &turn, sizeof(INPUT)), 1u);
        settle();
    }

    void settle() {
        Sleep(20);
        EditorWindow::pump();
        plugin->dispatch(vst::effEditIdle);
    }

    // The MIDI that has reached the host once the audio thread delivered the queue.
    std::vector<Bytes> midi() {
        Sleep(50); // a few audio blocks
        return takeBytes();
    }

    // The gesture calls of the host since the last call, as "opcode index".
    std::vector<std::string> gestures() {
        std::vector<std::string> all;
        for (const host::HostCallRecord& c : recorder.takeCalls()) {
            if (c.opcode == vst::audioMasterBeginEdit) {
                all.push_back("begin " + std::to_string(c.index));
            } else if (c.opcode == vst::audioMasterAutomate) {
                all.push_back("automate " + std::to_string(c.index) + " " + std::to_string(c.opt));
            } else if (c.opcode == vst::audioMasterEndEdit) {
                all.push_back("end " + std::to_string(c.index));
            }
        }
        return all;
    }
};

TEST_F(EditorInputTest, QuickClickTogglesTheMouseSwitch) {
    ASSERT_EQ(plugin->getParameter(kMouseOn), 0.0f);
    tap(kMouseSwitch);
    EXPECT_EQ(plugin->getParameter(kMouseOn), 1.0f);
    tap(kMouseSwitch);
    EXPECT_EQ(plugin->getParameter(kMouseOn), 0.0f);
}

TEST_F(EditorInputTest, QuickClickOnAPianoKeyPlaysAndReleasesItsNote) {
    midi();
    tap(kPianoC3);
    EXPECT_EQ(midi(), (std::vector<Bytes>{noteOn(60), noteOff(60)}));
    EXPECT_EQ(plugin->getParameter(36), 0.0f) << "the key shows released again";
}

TEST_F(EditorInputTest, QuickClicksOnAKeyAndThenThePianoTeachTheKey) {
    tap(kKeyQ);
    tap(kPianoE3);
    EXPECT_EQ(plugin->getParameter(kAssignmentOfQ), 64.0f);
    EXPECT_EQ(plugin->text(vst::effGetParamName, kAssignmentOfQ), "E3");
    EXPECT_EQ(midi(), (std::vector<Bytes>{noteOn(64), noteOff(64)}));
}

TEST_F(EditorInputTest, WheelOverAKnobTurnsItOneShownStepAsAGesture) {
    ASSERT_EQ(plugin->getParameter(kVelo), 1.0f);
    recorder.takeCalls();
    wheel(kVeloKnob, -WHEEL_DELTA);
    const float oneDown = plugin->getParameter(kVelo);
    EXPECT_EQ(static_cast<int>(static_cast<double>(oneDown) * 127.0), 126) << oneDown;
    EXPECT_EQ(gestures(), (std::vector<std::string>{
                              "begin 136", "automate 136 " + std::to_string(oneDown), "end 136"}));
    wheel(kVeloKnob, WHEEL_DELTA);
    EXPECT_EQ(plugin->getParameter(kVelo), 1.0f);
    EXPECT_EQ(hostWheels, 0) << "the editor used both turns";
}

TEST_F(EditorInputTest, WheelElsewhereGoesToTheHost) {
    recorder.takeCalls();
    wheel(kPianoC3, WHEEL_DELTA);
    wheel(kKeyQ, -WHEEL_DELTA);
    EXPECT_EQ(hostWheels, 2);
    EXPECT_TRUE(gestures().empty());
    EXPECT_EQ(plugin->getParameter(kVelo), 1.0f);
}

} // namespace
