// The editor under the user's hands: presses that are handled only after their button came
// up again, mice set up for the left hand, and the mouse wheel over the knobs. The headless
// platform delivers input as Windows does: the key state names the physical buttons, the
// window messages the logical ones.
#include "EditorFixture.h"
#include "core/ParamIndex.h"
#include "groups/KeyNames.h"
#include "kit/ParamDisplay.h"

#include <cmath>
#include <string>

using namespace testing_host;

namespace {

using headless::MouseStep;
using kit::Point;

constexpr Point kKeyQ{160, 70};     // computer key 15, parameter 167
constexpr Point kPianoC3{244, 200}; // upper section of note 60, parameter 36
constexpr Point kPianoE3{269, 200}; // upper section of note 64
constexpr Point kMouseSwitch{540, 18};
constexpr Point kKeyboardSwitch{540, 113};
constexpr Point kLeftYMenu{535, 33};
constexpr Point kVeloKnob{470, 130};
constexpr Point kTranKnob{470, 154};
constexpr Point kSensKnob{470, 63};
constexpr Point kMidiKnob{470, 87};
constexpr int32_t kKeyboardOn = core::kParamKeyboardOn;
constexpr int32_t kMouseOn = core::kParamMouseOn;
constexpr int32_t kLeftY = core::kParamLeftY;
constexpr int32_t kVelo = core::kParamVelocity;
constexpr int32_t kAssignmentOfQ = core::kAssignmentFirst + groups::kKeyQ;

MouseStep physicalRightAt(int x, int y) {
    MouseStep s;
    s.right = true;
    s.x = x;
    s.y = y;
    return s;
}

class EditorInputTest : public OpenEditorTest {
protected:
    // The gesture calls (begin, automate, end) since the last call, as "opcode index value".
    std::vector<std::string> gestures() {
        std::vector<std::string> all;
        for (const HostCall& c : host.takeCalls()) {
            if (c.opcode == vst::audioMasterBeginEdit) {
                all.push_back("begin " + std::to_string(c.index));
            } else if (c.opcode == vst::audioMasterEndEdit) {
                all.push_back("end " + std::to_string(c.index));
            } else if (c.opcode == vst::audioMasterAutomate) {
                all.push_back("automate " + std::to_string(c.index));
            }
        }
        return all;
    }
    // What the value display before knob `knob` shows for the knob's parameter now.
    std::string shown(int32_t knob) {
        auto* display = dynamic_cast<kit::ParamDisplay*>(editor().control(knob - 1));
        EXPECT_NE(display, nullptr);
        char text[kit::kTextBufferSize] = "";
        if (display) {
            display->format(plugin().getParameter(knob), text);
        }
        return text;
    }
    groups::QwertyGroup& qwerty() { return plugin().qwertyGroup(); }
};

TEST_F(EditorInputTest, PressWhoseButtonIsAlreadyUpStillCounts) {
    // A switch toggles.
    tap(kMouseSwitch);
    EXPECT_EQ(plugin().getParameter(kMouseOn), 1.0f);
    EXPECT_EQ(plugin().panelGroup().mouseOn(), 1);

    // A piano key plays its note and lets it go.
    host.takeCalls();
    tap(kPianoC3);
    EXPECT_EQ(midi(), (std::vector<std::string>{"90 3C 7F 00", "90 3C 00 00"}));
    EXPECT_EQ(plugin().getParameter(36), 0.0f);

    // A computer key is selected and learns the piano key tapped after it.
    tap(kKeyQ);
    EXPECT_EQ(qwerty().selectedKey, 15);
    tap(kPianoE3);
    EXPECT_EQ(plugin().getParameter(kAssignmentOfQ), 64.0f);
    EXPECT_EQ(qwerty().selectedKey, -1);
    midi();

    // A secondary tap clears a key.
    tap(kKeyQ, platform::kVkRightButton);
    EXPECT_EQ(plugin().getParameter(kAssignmentOfQ), -1.0f);

    // A menu opens.
    headless::queuePopupAnswer(2);
    tap(kLeftYMenu);
    EXPECT_EQ(headless::takePopups().size(), 1u);
    EXPECT_EQ(plugin().getParameter(kLeftY), 2.0f);

    // A knob that sees no drag keeps its value, in every mode, and starts no gesture.
    host.takeCalls();
    for (int mode : {kit::kCircularMode, kit::kRelativeCircularMode, kit::kLinearMode}) {
        editor().setKnobMode(mode);
        tap({kVeloKnob.x - 7, kVeloKnob.y + 10}); // lower left: 0 in circular mode
        EXPECT_EQ(plugin().getParameter(kVelo), 1.0f) << "mode " << mode;
    }
    EXPECT_TRUE(gestures().empty());
}

TEST_F(EditorInputTest, SwappedButtonsFollowThePrimaryButton) {
    headless::setButtonsSwapped(true);
    // The primary button is the physical right one: it selects a key ...
    press(platform::kVkRightButton, kKeyQ, {});
    EXPECT_EQ(qwerty().selectedKey, 15);
    EXPECT_EQ(qwerty().rightButtonFlag, 0);
    // ... plays the piano (and completes the learning) ...
    press(platform::kVkRightButton, kPianoE3, {});
    EXPECT_EQ(midi(), (std::vector<std::string>{"90 40 7F 00", "90 40 00 00"}));
    EXPECT_EQ(plugin().getParameter(kAssignmentOfQ), 64.0f);
    // ... toggles a switch ...
    press(platform::kVkRightButton, kKeyboardSwitch, {});
    EXPECT_EQ(plugin().getParameter(kKeyboardOn), 0.0f);
    // ... and turns a knob while it stays down (physically right).
    editor().setKnobMode(kit::kLinearMode);
    press(platform::kVkRightButton, kVeloKnob, {physicalRightAt(kVeloKnob.x, kVeloKnob.y + 75)});
    EXPECT_EQ(plugin().getParameter(kVelo), 0.5f);

    // The secondary button, the physical left one, clears a key ...
    press(platform::kVkLeftButton, kKeyQ, {});
    EXPECT_EQ(plugin().getParameter(kAssignmentOfQ), -1.0f);
    EXPECT_EQ(qwerty().rightButtonFlag, 1);
    EXPECT_EQ(qwerty().selectedKey, -1);
    // ... and leaves knobs, switches and the piano alone.
    host.takeCalls();
    press(platform::kVkLeftButton, kVeloKnob, {});
    press(platform::kVkLeftButton, kKeyboardSwitch, {});
    press(platform::kVkLeftButton, kPianoC3, {});
    EXPECT_TRUE(gestures().empty());
    EXPECT_TRUE(midi().empty());
    EXPECT_EQ(plugin().getParameter(kKeyboardOn), 0.0f);
    // Either button opens a menu.
    press(platform::kVkLeftButton, kLeftYMenu, {});
    press(platform::kVkRightButton, kLeftYMenu, {});
    EXPECT_EQ(headless::takePopups().size(), 2u);
}

TEST_F(EditorInputTest, WheelTurnsAKnobOneShownStepPerNotch) {
    const float nan = std::nanf("");
    struct Case {
        Point at;
        int32_t knob;
        float from;
        int delta;
        const char* expected; // what the display shows afterwards
    };
    const Case cases[] = {
        {kVeloKnob, 136, 1.0f, -120, "velocity 126"},
        {kVeloKnob, 136, 0.5f, 120, "velocity 64"}, // 63.5 shows 63
        {kVeloKnob, 136, nan, 120, "velocity 1"},   // not a number shows 0
        {kTranKnob, 138, 0.5f, 120, "transpose +1"},
        {kTranKnob, 138, 0.5f, -120, "transpose -1"},
        {kTranKnob, 138, 0.49f, 120, "transpose +1"}, // +0 just below the centre
        {kSensKnob, 145, 0.0f, 240, "sensitive 3%"},  // two notches in one message
        {kMidiKnob, 147, 0.25f, 120, "user c.c. 32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        host.edition().getAeffect()->setParameter(host.edition().getAeffect(), c.knob, c.from);
        host.takeCalls();
        EXPECT_TRUE(headless::wheel(plugin().getEditorWindow(), {c.at.x, c.at.y}, c.delta));
        EXPECT_EQ(shown(c.knob), c.expected);
        const std::string index = std::to_string(c.knob);
        EXPECT_EQ(gestures(), (std::vector<std::string>{"begin " + index, "automate " + index,
                                                        "end " + index}));
        EXPECT_EQ(editor().control(c.knob)->getValue(), plugin().getParameter(c.knob));
    }
    // The panel plays what the display shows.
    host.edition().getAeffect()->setParameter(host.edition().getAeffect(), kVelo, 1.0f);
    headless::wheel(plugin().getEditorWindow(), {kVeloKnob.x, kVeloKnob.y}, -120);
    EXPECT_EQ(plugin().panelGroup().velocity(), 126);
}

TEST_F(EditorInputTest, WheelStopsAtTheEndsAndAddsUpPartsOfANotch) {
    platform::WindowHandle window = plugin().getEditorWindow();
    // At the top already: the wheel is taken, but nothing changes and the host hears nothing.
    ASSERT_EQ(plugin().getParameter(kVelo), 1.0f);
    EXPECT_TRUE(headless::wheel(window, {kVeloKnob.x, kVeloKnob.y}, 360));
    EXPECT_TRUE(gestures().empty());
    // Far down stops at 0.
    EXPECT_TRUE(headless::wheel(window, {kVeloKnob.x, kVeloKnob.y}, -120 * 200));
    EXPECT_EQ(plugin().getParameter(kVelo), 0.0f);
    // Half notches: the second one makes the step.
    host.takeCalls();
    EXPECT_TRUE(headless::wheel(window, {kVeloKnob.x, kVeloKnob.y}, 60));
    EXPECT_TRUE(gestures().empty());
    EXPECT_TRUE(headless::wheel(window, {kVeloKnob.x, kVeloKnob.y}, 60));
    EXPECT_EQ(shown(kVelo), "velocity 1");
}

TEST_F(EditorInputTest, WheelAwayFromTheKnobsIsLeftToTheHost) {
    platform::WindowHandle window = plugin().getEditorWindow();
    for (Point at : {kPianoC3, kKeyQ, kMouseSwitch, kLeftYMenu, Point{500, 130}, Point{5, 245}}) {
        EXPECT_FALSE(headless::wheel(window, {at.x, at.y}, 120)) << at.x << "," << at.y;
    }
    EXPECT_TRUE(gestures().empty());
}

} // namespace
