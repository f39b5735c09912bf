// Real clicks into the real DLL's editor: the pointer is moved with SetCursorPos and the
// buttons pressed with SendInput, the release comes from a second thread while the editor
// tracks the button, and an audio thread calls processReplacing as a host's does. These
// tests share the desktop's input state and run one at a time.
#include "Click.h"
#include "LiveEditorFixture.h"

#include <functional>
#include <memory>

using namespace wine_test;
using host::MouseButton;

namespace {

constexpr int32_t kAssignmentOfQ = 229; // computer key 15, "Q"
constexpr int32_t kVelo = 136;
constexpr int32_t kAssignmentOfA = 243; // computer key 29, "A": C3 in program 0
constexpr POINT kKeyQ{160, 70};
constexpr POINT kKeyA{165, 95};
constexpr POINT kPianoC3{244, 200}; // upper section of note 60
constexpr POINT kPianoE3{269, 200}; // upper section of note 64
constexpr POINT kOctaveUp{505, 180};
constexpr POINT kVeloKnob{470, 130};

Bytes noteOn(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x7F, 0x00};
}
Bytes noteOff(int note) {
    return {0x90, static_cast<uint8_t>(note), 0x00, 0x00};
}

class EditorClickTest : public LiveEditorTest {
protected:
    // A click at editor point `at` (see Click.h), then the editor's idle.
    void click(POINT at, MouseButton button = MouseButton::kPrimary,
               const std::function<void()>& whileHeld = {}) {
        wine_test::click(input, window.toScreen(at.x, at.y), button, whileHeld);
        plugin->dispatch(vst::effEditIdle);
    }

    // The MIDI that has reached the host once the audio thread delivered the queue.
    // Waits for a few audio blocks: 50 ms and at least 18 blocks, however late the clock.
    std::vector<Bytes> midi() {
        const int64_t until = clock->blocks() + 18;
        Sleep(50);
        for (int waited = 0; clock->blocks() < until && waited < 2000; waited += 5) {
            Sleep(5);
        }
        return takeBytes();
    }
};

TEST_F(EditorClickTest, PianoKeyPlaysMiddleC) {
    midi();
    click(kPianoC3);
    EXPECT_EQ(midi(), (std::vector<Bytes>{noteOn(60), noteOff(60)}));
    EXPECT_EQ(plugin->getParameter(36), 0.0f) << "the key shows released again";
}

// The host stops its audio and suspends while the on-screen key is held: the note-off of
// the release must wait for the resume, not be lost.
TEST_F(EditorClickTest, PianoKeyReleasedWhileSuspendedStopsAfterResume) {
    midi();
    click(kPianoC3, MouseButton::kPrimary, [&] {
        Sleep(50); // the Note On goes out with the audio running
        clock->stop();
        plugin->dispatch(vst::effMainsChanged, 0, 0);
    });
    EXPECT_EQ(takeBytes(), std::vector<Bytes>{noteOn(60)});
    plugin->dispatch(vst::effMainsChanged, 0, 1);
    plugin->process(kBlock);
    EXPECT_EQ(takeBytes(), std::vector<Bytes>{noteOff(60)}) << "in the first block after resume";
}

TEST_F(EditorClickTest, KeyLearnsThePianoNoteClickedAfterIt) {
    click(kKeyQ);
    click(kPianoE3);
    EXPECT_EQ(plugin->getParameter(kAssignmentOfQ), 64.0f);
    EXPECT_EQ(plugin->text(vst::effGetParamName, kAssignmentOfQ), "E3");
    // The clicks gave the editor's window the focus, and Wine brings its key state in line
    // with the X server's as a window takes the focus: the key goes down once that settled.
    Sleep(300);
    midi();
    ASSERT_TRUE(input.keyDown('Q'));
    EXPECT_EQ(midi(), std::vector<Bytes>{noteOn(64)});
    ASSERT_TRUE(input.keyUp('Q'));
    EXPECT_EQ(midi(), std::vector<Bytes>{noteOff(64)});
}

TEST_F(EditorClickTest, OctaveUpButtonGivesTheSelectedKeyItsCode) {
    click(kKeyQ);
    click(kOctaveUp);
    EXPECT_EQ(plugin->getParameter(kAssignmentOfQ), -4.0f);
    EXPECT_EQ(plugin->text(vst::effGetParamName, kAssignmentOfQ), "oct+");
}

TEST_F(EditorClickTest, RightClickClearsAKey) {
    ASSERT_EQ(plugin->getParameter(kAssignmentOfA), 60.0f);
    click(kKeyA, MouseButton::kSecondary);
    EXPECT_EQ(plugin->getParameter(kAssignmentOfA), -1.0f);
    EXPECT_EQ(plugin->text(vst::effGetParamName, kAssignmentOfA), "");
    midi();
    ASSERT_TRUE(input.keyDown('A'));
    EXPECT_TRUE(midi().empty()) << "a cleared key plays nothing";
}

TEST_F(EditorClickTest, DraggingTheVelocityKnobIsAnAutomationGesture) {
    plugin->dispatch(vst::effSetEditKnobMode, 0, 2); // linear: up and right raise the value
    recorder.takeCalls();
    const POINT start = window.toScreen(kVeloKnob.x, kVeloKnob.y);
    click(kVeloKnob, MouseButton::kPrimary, [&] {
        for (int step = 1; step <= 5; ++step) { // down 75 pixels
            input.moveCursor(start.x, start.y + 15 * step);
            Sleep(30);
        }
    });
    std::vector<host::HostCallRecord> gesture;
    for (const host::HostCallRecord& c : recorder.takeCalls()) {
        if (c.opcode == vst::audioMasterBeginEdit || c.opcode == vst::audioMasterEndEdit ||
            c.opcode == vst::audioMasterAutomate) {
            gesture.push_back(c);
        }
    }
    ASSERT_GE(gesture.size(), 3u);
    EXPECT_EQ(gesture.front().opcode, vst::audioMasterBeginEdit);
    EXPECT_EQ(gesture.back().opcode, vst::audioMasterEndEdit);
    float previous = 1.0f;
    for (const host::HostCallRecord& c : gesture) {
        EXPECT_EQ(c.index, kVelo);
        if (c.opcode == vst::audioMasterAutomate) {
            EXPECT_LT(c.opt, previous) << "the value only falls";
            previous = c.opt;
        }
    }
    EXPECT_FLOAT_EQ(previous, 0.5f);
    EXPECT_FLOAT_EQ(plugin->getParameter(kVelo), 0.5f);
}

} // namespace
