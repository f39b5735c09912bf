// Playing and learning in the open editor: clicks on the piano, the computer keys, the
// assignment buttons, knobs, switches and menus reach the parameters, the engine and the
// host; parameter changes reach the controls.
#include "EditorFixture.h"
#include "kit/OptionMenu.h"

#include <set>

using namespace testing_host;

namespace {

using headless::MouseStep;
using kit::Point;

// Click points inside the controls.
constexpr Point kKeyQ{160, 70};      // computer key 15, parameter 167
constexpr Point kKeyW{180, 70};      // computer key 16, parameter 168
constexpr Point kPianoC3{244, 200};  // upper section of note 60, parameter 36
constexpr Point kSustain{60, 180};   // parameter 139
constexpr Point kOctaveUp{505, 180}; // parameter 141
constexpr Point kMouseSwitch{540, 18};
constexpr Point kKeyboardSwitch{540, 113};
constexpr Point kLeftXMenu{500, 33};
constexpr Point kLeftYMenu{535, 33};
constexpr Point kVeloKnob{470, 130};

MouseStep leftAt(int x, int y) {
    MouseStep s;
    s.left = true;
    s.x = x;
    s.y = y;
    return s;
}

class EditorRoutingTest : public OpenEditorTest {
protected:
    // (index, value) of every audioMasterAutomate since the last call.
    std::vector<std::pair<int32_t, float>> automation() {
        std::vector<std::pair<int32_t, float>> all;
        for (const HostCall& c : host.takeCalls()) {
            if (c.opcode == vst::audioMasterAutomate) {
                all.push_back({c.index, c.opt});
            }
        }
        return all;
    }
    groups::QwertyGroup& qwerty() { return plugin().qwertyGroup(); }
    engine::PanelGroup& panel() { return plugin().panelGroup(); }
    const char* noteText(int key) { return qwerty().descriptor(62 + key).name; }
    void switchMouseOn() {
        leftClick(kMouseSwitch);
        ASSERT_EQ(panel().mouseOn(), 1);
    }
};

TEST_F(EditorRoutingTest, PianoSectionsPlayTheirNotes) {
    struct Case {
        Point at;
        const char* on;
        const char* off;
        std::set<int32_t> shown; // sections that show the note pressed
    };
    const Case cases[] = {
        {kPianoC3, "90 3C 7F 00", "90 3C 00 00", {36, 105}},
        {{246, 235}, "90 3C 7F 00", "90 3C 00 00", {36, 105}}, // lower-row item 105, white key 21
        {{30, 235}, "90 18 7F 00", "90 18 00 00", {0, 84}},    // lower 84: note 24
        {{525, 235}, "90 6B 7F 00", "90 6B 00 00", {83, 132}}, // lower 132, k 48: note 107
        {{250, 200}, "90 3D 7F 00", "90 3D 00 00", {37}},      // Db3: no lower section
    };
    for (const Case& c : cases) {
        leftClick(c.at);
        EXPECT_EQ(midi(), (std::vector<std::string>{c.on, c.off})) << c.on;
        std::set<int32_t> shown;
        for (auto [index, value] : automation()) {
            shown.insert(index);
        }
        EXPECT_EQ(shown, c.shown) << c.on;
        EXPECT_EQ(qwerty().selectedKey, -1);
    }
}

TEST_F(EditorRoutingTest, EveryReleaseReportOfAPianoKeySendsANoteOff) {
    // Pressed, dragged off the key (a 0 report), released (a second 0 report).
    leftClick(kPianoC3, {leftAt(kPianoC3.x, kPianoC3.y), leftAt(300, 100)});
    EXPECT_EQ(midi(), (std::vector<std::string>{"90 3C 7F 00", "90 3C 00 00", "90 3C 00 00"}));
    EXPECT_EQ(plugin().getParameter(36), 0.0f);
    EXPECT_EQ(plugin().getParameter(105), 0.0f);
}

TEST_F(EditorRoutingTest, KeyTakesTheNoteClickedAfterIt) {
    leftClick(kKeyQ);
    EXPECT_EQ(qwerty().selectedKey, 15);
    EXPECT_EQ(automation(), (std::vector<std::pair<int32_t, float>>{{167, 1.0f}, {167, 0.0f}}));
    leftClick(kKeyW); // ignored while Q waits
    EXPECT_EQ(qwerty().selectedKey, 15);
    headless::takeInvalidations();

    leftClick(kPianoC3);
    EXPECT_EQ(plugin().getParameter(214 + 15), 60.0f);
    EXPECT_STREQ(noteText(15), "C3");
    EXPECT_EQ(qwerty().selectedKey, -1);
    EXPECT_EQ(midi(), (std::vector<std::string>{"90 3C 7F 00", "90 3C 00 00"}));
    // The key is repainted with its new text.
    bool repainted = false;
    for (const auto& i : headless::takeInvalidations()) {
        repainted |= i.area.left == 152 && i.area.top == 55 && i.area.right == 174 &&
                     i.area.bottom == 84 && !i.erase;
    }
    EXPECT_TRUE(repainted);

    // And the computer key now plays it.
    headless::setKeyDown('Q', true);
    EXPECT_EQ(midi(), std::vector<std::string>{"90 3C 7F 00"});
    headless::setKeyDown('Q', false);
    EXPECT_EQ(midi(), std::vector<std::string>{"90 3C 00 00"});
}

TEST_F(EditorRoutingTest, RightClickClearsAKeyAndKeepsTheSelection) {
    int key64 = -1;
    for (int k = 0; k < 62 && key64 < 0; ++k) {
        key64 = plugin().getParameter(214 + k) == 64.0f ? k : -1;
    }
    ASSERT_GE(key64, 0) << "program 0 has a key for note 64";
    ASSERT_NE(key64, 15);
    leftClick(kKeyQ);
    automation();
    const auto& d = *plugin().parameterDescriptor(152 + key64);
    rightClick({d.x + 5, d.y + 5});
    EXPECT_EQ(plugin().getParameter(214 + key64), -1.0f);
    EXPECT_STREQ(noteText(key64), "");
    EXPECT_EQ(qwerty().selectedKey, 15);
    EXPECT_EQ(qwerty().rightButtonFlag, 1);
    // A press and a release at once, and the button ends up.
    EXPECT_EQ(automation(),
              (std::vector<std::pair<int32_t, float>>{{152 + key64, 1.0f}, {152 + key64, 0.0f}}));
    EXPECT_EQ(editor().control(152 + key64)->getValue(), 0.0f);
    // The cleared key is no longer played.
    headless::setKeyDown(d.code, true);
    EXPECT_TRUE(midi().empty());
    headless::setKeyDown(d.code, false);

    // A left click afterwards is told apart again.
    leftClick(kKeyW);
    EXPECT_EQ(qwerty().rightButtonFlag, 0);
}

TEST_F(EditorRoutingTest, MiddleButtonOnAKeyDoesNothing) {
    middleClick(kKeyQ);
    EXPECT_TRUE(automation().empty());
    EXPECT_EQ(qwerty().selectedKey, -1);
}

TEST_F(EditorRoutingTest, AssignmentButtonsCompleteALearningOnly) {
    const float before = plugin().getParameter(214 + 15);
    leftClick(kSustain);
    EXPECT_EQ(automation(), (std::vector<std::pair<int32_t, float>>{{139, 1.0f}, {139, 0.0f}}));
    EXPECT_EQ(plugin().getParameter(214 + 15), before);

    leftClick(kKeyQ);
    automation();
    leftClick(kOctaveUp);
    EXPECT_EQ(plugin().getParameter(214 + 15), -4.0f);
    EXPECT_STREQ(noteText(15), "oct+");
    EXPECT_EQ(qwerty().selectedKey, -1);
    // The learning (which lets Q's button go back up) comes before the button's own value.
    EXPECT_EQ(automation(),
              (std::vector<std::pair<int32_t, float>>{{167, 0.0f}, {141, 1.0f}, {141, 0.0f}}));
}

TEST_F(EditorRoutingTest, ProgramSwitchClearsTheSelection) {
    leftClick(kKeyQ);
    ASSERT_EQ(qwerty().selectedKey, 15);
    host.dispatch(vst::effSetProgram, 0, 1);
    EXPECT_EQ(qwerty().selectedKey, -1);
}

TEST_F(EditorRoutingTest, KnobTurnSetsParameterDisplayAndEngine) {
    editor().setKnobMode(kit::kLinearMode);
    ASSERT_EQ(plugin().getParameter(136), 1.0f);
    headless::takeTextDraws();
    // Down 75 pixels: half the linear range.
    leftClick(kVeloKnob, {leftAt(kVeloKnob.x, kVeloKnob.y + 75)});
    EXPECT_EQ(plugin().getParameter(136), 0.5f);
    EXPECT_EQ(panel().velocity(), 63);
    EXPECT_EQ(editor().control(135)->getValue(), 0.5f);
    const auto calls = host.takeCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().opcode, vst::audioMasterBeginEdit);
    EXPECT_EQ(calls.front().index, 136);
    EXPECT_EQ(calls.back().opcode, vst::audioMasterEndEdit);
    bool automated = false;
    for (const HostCall& c : calls) {
        automated |= c.opcode == vst::audioMasterAutomate && c.index == 136 && c.opt == 0.5f;
    }
    EXPECT_TRUE(automated);
    // The display redraws while the knob turns (the drag keeps the editor idling).
    bool shown = false;
    for (const auto& t : headless::takeTextDraws()) {
        shown |= t.text == "velocity 63";
    }
    EXPECT_TRUE(shown);
}

TEST_F(EditorRoutingTest, SwitchesToggleTheirParameterAndTheEngine) {
    ASSERT_EQ(panel().keyboardOn(), 1);
    leftClick(kKeyboardSwitch);
    EXPECT_EQ(plugin().getParameter(142), 0.0f);
    EXPECT_EQ(panel().keyboardOn(), 0);
    leftClick(kKeyboardSwitch);
    EXPECT_EQ(plugin().getParameter(142), 1.0f);
    EXPECT_EQ(panel().keyboardOn(), 1);
    EXPECT_EQ(automation(), (std::vector<std::pair<int32_t, float>>{{142, 0.0f}, {142, 1.0f}}));
}

TEST_F(EditorRoutingTest, AxisMenuPollsTheMouseBeforeItsNewTargetApplies) {
    switchMouseOn();
    panel().setValue(engine::PanelGroup::kRightY, 0.0f); // keep the right button silent
    panel().onChange(engine::PanelGroup::kRightY);
    ASSERT_EQ(panel().axisTarget(engine::PanelGroup::kAxisLeftY), 224);
    // The left button is held (seen by an idle poll), then let go; the menu is opened with
    // the right button before any other poll.
    headless::setKeyDown(platform::kVkLeftButton, true);
    host.dispatch(vst::effEditIdle);
    headless::setKeyDown(platform::kVkLeftButton, false);
    midi();
    headless::queuePopupAnswer(2); // "mod"
    rightClick(kLeftYMenu);
    EXPECT_EQ(plugin().getParameter(149), 2.0f);
    EXPECT_EQ(panel().axisTarget(engine::PanelGroup::kAxisLeftY), 1);
    // The release went to the old target: pitch bend back to the centre, not modulation 0.
    EXPECT_EQ(midi(), std::vector<std::string>{"E0 00 40 00"});
}

TEST_F(EditorRoutingTest, ChoosingTheCurrentEntryAgainStillNotifies) {
    headless::queuePopupAnswer(9); // "user", with the user controller 0
    leftClick(kLeftXMenu);
    ASSERT_EQ(panel().axisTarget(engine::PanelGroup::kAxisLeftX), 0);
    panel().setValue(engine::PanelGroup::kUserCc, 1.0f);
    panel().onChange(engine::PanelGroup::kUserCc);
    EXPECT_EQ(panel().axisTarget(engine::PanelGroup::kAxisLeftX), 0);
    headless::queuePopupAnswer(9);
    leftClick(kLeftXMenu);
    EXPECT_EQ(panel().axisTarget(engine::PanelGroup::kAxisLeftX), 127);
}

TEST_F(EditorRoutingTest, HostChangesReachTheControls) {
    vst::AEffect* e = host.edition().getAeffect();
    // A knob's value also goes to the display before it; a display keeps its own until then.
    e->setParameter(e, 138, 0.25f);
    EXPECT_EQ(editor().control(138)->getValue(), 0.25f);
    EXPECT_EQ(editor().control(137)->getValue(), 0.25f);
    e->setParameter(e, 135, 1.0f);
    EXPECT_EQ(editor().control(135)->getValue(), 1.0f);
    EXPECT_EQ(editor().control(136)->getValue(), 1.0f);

    // A menu polls the mouse and shows the entry; the engine follows only when notified.
    switchMouseOn();
    const int reads = headless::cursorReads();
    e->setParameter(e, 149, 2.0f);
    EXPECT_EQ(headless::cursorReads(), reads + 1);
    auto* menu = dynamic_cast<kit::OptionMenu*>(editor().control(149));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentEntry(), 2);
    EXPECT_EQ(panel().axisTarget(engine::PanelGroup::kAxisLeftY), 224);
    e->setParameter(e, 149, 12.0f); // no such entry: the menu stays
    EXPECT_EQ(menu->currentEntry(), 2);

    // Other kinds take the value as it is; nothing changes in a closed editor.
    e->setParameter(e, 167, 1.0f);
    EXPECT_EQ(editor().control(167)->getValue(), 1.0f);
    host.dispatch(vst::effEditClose);
    e->setParameter(e, 149, 3.0f);
    EXPECT_EQ(plugin().getParameter(149), 3.0f);
}

TEST_F(EditorRoutingTest, OpeningPollsTheMouseOnceForEachAxisMenu) {
    switchMouseOn();
    host.dispatch(vst::effEditClose);
    const int reads = headless::cursorReads();
    open();
    EXPECT_EQ(headless::cursorReads(), reads + 4);
}

TEST_F(EditorRoutingTest, ReportsWithoutAControlOrParameterChangeNothing) {
    auto image = platform::Image::blank(1, 1);
    platform::Canvas canvas(*image);
    kit::DrawContext context(editor().getFrame(), canvas);
    kit::Control stray({0, 0, 1, 1}, &editor(), 300, nullptr);
    stray.setValue(1.0f);
    editor().valueChanged(context, stray);
    EXPECT_TRUE(host.takeCalls().empty());

    // A key whose redraw code names an item that has no control: the selection happens and
    // the redraw is skipped.
    host.dispatch(vst::effEditClose);
    plugin().parameterDescriptor(157)->kind = 4; // key 5 gets no control
    open();
    ASSERT_EQ(editor().control(157), nullptr);
    kit::DrawContext openContext(editor().getFrame(), canvas);
    kit::Control key5({0, 0, 1, 1}, &editor(), 157, nullptr);
    key5.setValue(1.0f);
    editor().valueChanged(openContext, key5);
    EXPECT_EQ(qwerty().selectedKey, 5);
    plugin().parameterDescriptor(157)->kind = groups::kKindKeyButton;
}

} // namespace
