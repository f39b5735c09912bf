// The parameter groups: the global index mapping, the layouts' geometry and legends, note
// texts, and the panel's derived engine settings.
#include "TestHost.h"

#include "groups/NoteText.h"
#include "platform/headless/HeadlessInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

using namespace testing_host;
using groups::ParamDescriptor;

namespace {

// Each test gets a freshly loaded plug-in through its own TestHost; SetUp asserts fatally on a
// null load, so no test body runs without a plug-in.
class GroupsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.load(), nullptr); }
    core::PerformerEffect& plugin() { return host.plugin(); }
    // d() dereferences the descriptor pointer unchecked, so it is only for indices the mapping
    // covers; the first test shows indices outside it give null.
    const ParamDescriptor& d(int32_t index) { return *plugin().parameterDescriptor(index); }
    TestHost host;
};

TEST_F(GroupsTest, GlobalIndexMapsToGroupAndLocalIndex) {
    struct Row {
        int32_t index;
        groups::ParamGroup* group;
        int local;
    };
    core::PerformerEffect& p = plugin();
    // One row at each side of every boundary: piano holds 0..132, the panel 133..151 as locals
    // 0..18, the qwerty group 152..275 as locals 0..123, and 276 returns to the panel as local 19.
    // The panel's locals therefore do not come from one contiguous global range.
    const Row rows[] = {
        {0, &p.pianoGroup(), 0},     {132, &p.pianoGroup(), 132},  {133, &p.panelGroup(), 0},
        {151, &p.panelGroup(), 18},  {152, &p.qwertyGroup(), 0},   {213, &p.qwertyGroup(), 61},
        {214, &p.qwertyGroup(), 62}, {275, &p.qwertyGroup(), 123}, {276, &p.panelGroup(), 19},
    };
    for (const Row& r : rows) {
        core::GroupItem item = p.findGroup(r.index);
        EXPECT_EQ(item.group, r.group) << r.index;
        EXPECT_EQ(item.local, r.local) << r.index;
    }
    // 277 is the first index past the end; 1000 and -1 probe both sides, and the group lookup and
    // the descriptor lookup must agree on null there.
    for (int32_t outside : {277, 1000, -1}) {
        EXPECT_EQ(p.findGroup(outside).group, nullptr) << outside;
        EXPECT_EQ(p.parameterDescriptor(outside), nullptr) << outside;
    }
}

TEST_F(GroupsTest, ParametersOutsideTheRangeReadZeroAndWriteNothing) {
    core::PerformerEffect& p = plugin();
    p.setParameter(277, 5.0f);
    p.setParameter(-1, 5.0f);
    EXPECT_EQ(p.getParameter(277), 0.0f);
    EXPECT_EQ(p.getParameter(-7), 0.0f);
    // The buffer is refilled with "stale" before each call, so a text function that leaves it
    // alone for an out-of-range index fails; each must write an empty string.
    char text[64] = "stale";
    vst::PerformerEdition& edition = host.edition();
    for (auto op :
         {&vst::PerformerEdition::getParameterName, &vst::PerformerEdition::getParameterLabel,
          &vst::PerformerEdition::getParameterDisplay}) {
        std::strcpy(text, "stale");
        (edition.*op)(277, text);
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(p.getParameter(275), -4.0f) << "neighbour untouched";
}

// Octaves start at -2, so each step of 12 notes raises the octave: 60 is 5*12 giving C3, and 127
// is 10*12+7 giving G in octave 10-2 = 8. Anything outside 0..127 reads "Er".
TEST(NoteTextTest, FlatNamesAndOctavesFromMinusTwo) {
    struct Row {
        int note;
        const char* text;
    };
    for (Row r : {Row{0, "C-2"}, Row{1, "Db-2"}, Row{11, "B-2"}, Row{12, "C-1"}, Row{23, "B-1"},
                  Row{24, "C0"}, Row{60, "C3"}, Row{61, "Db3"}, Row{107, "B6"}, Row{127, "G8"},
                  Row{128, "Er"}, Row{-1, "Er"}}) {
        char text[groups::kNoteTextSize];
        groups::noteText(r.note, text);
        EXPECT_STREQ(text, r.text) << r.note;
    }
}

TEST_F(GroupsTest, AssignmentValuesGiveTheirNoteTexts) {
    struct Row {
        float value;
        const char* text;
    };
    // Values from 0 up truncate to a note (61.9 to 61, Db3; -0.5 to 0, C-2) and fall back to "Er"
    // past 127, as noteText does. Whole negative values name functions (-1 empty, -2 sus, -3 oct-,
    // -4 oct+, -5 soft, -11 panic), while -12 and -1e30 give "err".
    const Row rows[] = {{60.0f, "C3"},   {61.9f, "Db3"},  {0.0f, "C-2"},    {11.0f, "B-2"},
                        {12.0f, "C-1"},  {23.0f, "B-1"},  {24.0f, "C0"},    {127.0f, "G8"},
                        {128.0f, "Er"},  {-0.5f, "C-2"},  {-1.0f, ""},      {-2.0f, "sus"},
                        {-3.0f, "oct-"}, {-4.0f, "oct+"}, {-12.0f, "err"},  {-1e30f, "err"},
                        {1e30f, "Er"},   {-5.0f, "soft"}, {-11.0f, "panic"}};
    // Each row in its own key's assignment; the switch rebuilds every text from the values.
    for (size_t k = 0; k < std::size(rows); ++k) {
        plugin().setParameter(core::kAssignmentFirst + static_cast<int32_t>(k), rows[k].value);
    }
    // Until this program switch the names still hold whatever texts were built before the values
    // were set.
    plugin().setProgram(0);
    for (size_t k = 0; k < std::size(rows); ++k) {
        EXPECT_STREQ(d(core::kAssignmentFirst + static_cast<int32_t>(k)).name, rows[k].text)
            << rows[k].value;
    }
}

TEST_F(GroupsTest, PianoSectionsTileSevenOctaves) {
    struct Row {
        int32_t item;
        const char* name;
        int32_t note;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };
    const int x0 = 26;
    const int y0 = 190;
    // Upper items 0..83 give one section per note 24..107, seven octaves of 12; lower items
    // 84..132 are the 49 white keys. Each octave spans 72 pixels: C1 sits at x0 + 72 and C3 at x0
    // + 216, and seven octaves end at x0 + 504.
    const Row rows[] = {
        {0, "C0", 24, x0, y0, 6, 34},
        {1, "Db0", 25, x0 + 6, y0, 7, 34},
        {36, "C3", 60, x0 + 216, y0, 6, 34},
        {37, "Db3", 61, x0 + 222, y0, 7, 34},
        {83, "B6", 107, x0 + 499, y0, 5, 34},
        {84, "C0", 24, x0, y0 + 34, 10, 22},
        {86, "E0", 28, x0 + 20, y0 + 34, 11, 22},
        {91, "C1", 36, x0 + 72, y0 + 34, 10, 22},
        {105, "C3", 60, x0 + 216, y0 + 34, 10, 22},
        {132, "B6", 107, x0 + 494, y0 + 34, 10, 22},
    };
    for (const Row& r : rows) {
        const ParamDescriptor& p = d(r.item);
        EXPECT_STREQ(p.name, r.name) << r.item;
        EXPECT_EQ(p.code, r.note) << r.item;
        EXPECT_EQ(p.x, r.x) << r.item;
        EXPECT_EQ(p.y, r.y) << r.item;
        EXPECT_EQ(p.width, r.width) << r.item;
        EXPECT_EQ(p.height, r.height) << r.item;
        // Kind and legend switch at item 84, where the lower row begins.
        EXPECT_EQ(p.kind, r.item < 84 ? groups::kKindPianoUpper : groups::kKindPianoLower);
        EXPECT_STREQ(p.text, r.item < 84 ? "keytop" : "keybot");
    }
    // Within a row the sections follow each other with no gap, up to x0 + 504.
    for (auto [first, last] : {std::pair{0, 83}, std::pair{84, 132}}) {
        // Sections abut exactly: the right edge of item i is the left edge of item i + 1, leaving
        // neither gaps nor overlaps.
        for (int i = first; i < last; ++i) {
            ASSERT_EQ(d(i).x + d(i).width, d(i + 1).x) << i;
        }
        EXPECT_EQ(d(last).x + d(last).width, x0 + 504);
    }
}

// Five rows spaced 29 pixels apart, each key 28 high, so rows have a one-pixel gap; keys in a row
// are also one pixel apart and every row ends at x0 + 316. Each key's link is the local index 62 +
// k, the item 62 places later in its group.
TEST_F(GroupsTest, ComputerKeysFollowTheRowRule) {
    const int x0 = 121;
    const int y0 = 26;
    int rowEnds = 0;
    for (int32_t k = 0; k < 62; ++k) {
        const ParamDescriptor& key = d(core::kQwertyFirst + k);
        EXPECT_EQ(key.kind, groups::kKindKeyButton);
        EXPECT_EQ(key.height, 28);
        EXPECT_EQ(key.link.load(), 62 + k);
        EXPECT_EQ((key.y - y0) % 29, 0);
        // A key ends its row when it is the last key or the next key has another y; this relies on
        // the keys being stored row by row.
        const bool lastInRow = k == 61 || d(core::kQwertyFirst + k + 1).y != key.y;
        if (lastInRow) {
            EXPECT_EQ(key.x + key.width, x0 + 316) << "row ends at key " << k;
            ++rowEnds;
        } else {
            EXPECT_EQ(key.x + key.width + 1, d(core::kQwertyFirst + k + 1).x) << k;
        }
    }
    EXPECT_EQ(rowEnds, 5);
    // Global 208 is local 56 of the qwerty group; the bar runs 146 pixels, from x0 + 60 to x0 +
    // 206.
    const ParamDescriptor& space = d(208);
    EXPECT_STREQ(space.text, "spacebar");
    EXPECT_EQ(space.x, x0 + 60);
    EXPECT_EQ(space.x + space.width, x0 + 206);
    EXPECT_EQ(space.code, 0x20);
}

TEST_F(GroupsTest, KeyLegendsAndCodes) {
    struct Row {
        int32_t index;
        const char* name;
        const char* text;
        int32_t code;
    };
    // The name is the upper legend and the text the lower one, often empty on top; the code is the
    // virtual-key code the headless input is polled with, such as 0x41 for A.
    const Row rows[] = {
        {152, "~", "`", 0xC0},       {165, "back", "space", 0x08}, {179, "|", "\\", 0xDC},
        {180, "caps", "lock", 0x14}, {181, "", "A", 0x41},         {191, "\"", "'", 0xDE},
        {193, "", "shift", 0xA0},    {204, "", "up", 0x26},        {205, "", "shft", 0xA1},
        {209, "", "alt", 0xA5},      {211, "", "lft", 0x25},       {213, "", "rght", 0x27},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(d(r.index).name, r.name) << r.index;
        EXPECT_STREQ(d(r.index).text, r.text) << r.index;
        EXPECT_EQ(d(r.index).code, r.code) << r.index;
    }
    // Index 270 lies in the assignment range 214..275, yet its descriptor is a one-pixel guide
    // panel at the qwerty layout's left edge x = 121.
    const ParamDescriptor& assignment = d(270);
    EXPECT_EQ(assignment.kind, groups::kKindGuidePanel);
    EXPECT_STREQ(assignment.text, "   ");
    EXPECT_EQ(assignment.x, 121);
    EXPECT_EQ(assignment.y, 142);
    EXPECT_EQ(assignment.width, 1);
}

TEST(ParamDescriptorTest, SetLeavesPressedNoteAndCutsLongTexts) {
    ParamDescriptor d{};
    d.pressedNote.store(77);
    // The name is cut to 32 characters; the atomic pressedNote keeps the 77 stored before, and the
    // last argument lands in link.
    d.set(2, 1, 2, "a name of more than thirty-two characters", "t", 3, 4, 5, 6);
    EXPECT_EQ(d.pressedNote.load(), 77);
    EXPECT_EQ(std::string(d.name), std::string("a name of more than thirty-two characters", 32));
    EXPECT_EQ(d.link.load(), 6);
}

TEST_F(GroupsTest, PanelDerivesTheEngineSettings) {
    struct Row {
        int32_t index;
        float value;
        int32_t (engine::PanelGroup::*field)() const;
        int32_t expected;
    };
    using P = engine::PanelGroup;
    // Velocity truncates value * 127 (0.999 gives 126.87, so 126; 0.5 gives 63). Transpose spans
    // -36..36 over 0..1 and also truncates toward zero: 0.51 gives 0.72, so 0; 0.52 gives 1.44, so
    // 1; 0.48 gives -1.44, so -1.
    const Row rows[] = {
        {136, 1.0f, &P::velocity, 127},  {136, 0.999f, &P::velocity, 126},
        {136, 0.5f, &P::velocity, 63},   {136, 0.0f, &P::velocity, 0},
        {138, 0.0f, &P::transpose, -36}, {138, 1.0f, &P::transpose, 36},
        {138, 0.5f, &P::transpose, 0},   {138, 0.51f, &P::transpose, 0},
        {138, 0.52f, &P::transpose, 1},  {138, 0.48f, &P::transpose, -1},
        {142, 0.0f, &P::keyboardOn, 0},  {143, 1.0f, &P::mouseOn, 1},
        {147, 0.5f, &P::userCc, 63},
    };
    engine::PanelGroup& panel = plugin().panelGroup();
    for (const Row& r : rows) {
        plugin().setParameter(r.index, r.value);
        // onChange takes the local index, the global index minus kPanelFirst, and returns 0 for
        // each of these panel items.
        EXPECT_EQ(panel.onChange(r.index - core::kPanelFirst), 0);
        EXPECT_EQ((panel.*r.field)(), r.expected) << r.index << " = " << r.value;
    }
}

TEST(PanelSensitivityTest, FollowsKnobAndScreenWidth) {
    TestHost host;
    // The screen size is set before load so the plug-in sees it from the start; sensitivity then
    // depends on both the knob and that width.
    headless::setScreenSize(1000, 700);
    ASSERT_NE(host.load(), nullptr);
    engine::PanelGroup& panel = host.plugin().panelGroup();
    for (auto [knob, expected] : {std::pair{0.0f, 0.03333}, std::pair{1.0f, 3.36633}}) {
        host.plugin().setParameter(core::kParamSensitivity, knob);
        panel.onChange(engine::PanelGroup::kSensitivity);
        EXPECT_NEAR(panel.sensitivity(), expected, 1e-9) << knob;
    }
}

TEST_F(GroupsTest, AxisMenusMapEntriesToTargets) {
    engine::PanelGroup& panel = plugin().panelGroup();
    // Defaults of a new program: left Y bends, right Y modulates, X axes silent.
    EXPECT_EQ(panel.axisTarget(0), engine::kTargetNone);
    EXPECT_EQ(panel.axisTarget(1), engine::kTargetPitchBend);
    EXPECT_EQ(panel.axisTarget(2), engine::kTargetNone);
    EXPECT_EQ(panel.axisTarget(3), 1);
    // Menu entry n gives expected[n]; entry 0 is kTargetNone, -1.
    const int32_t expected[] = {-1, 224, 1, 208, 2, 8, 7, 10, 192};
    for (int entry = 0; entry < static_cast<int>(std::size(expected)); ++entry) {
        plugin().setParameter(core::kParamLeftX, static_cast<float>(entry));
        panel.onChange(engine::PanelGroup::kLeftX);
        EXPECT_EQ(panel.axisTarget(0), expected[entry]) << entry;
    }
    const float pastTheLastEntry = static_cast<float>(engine::PanelGroup::kMenuEntryCount);
    // A fractional value truncates to its entry (2.7 gives entry 2, target 1); negative values,
    // huge ones and the entry count itself fall back to kTargetNone.
    for (float v : {2.7f, pastTheLastEntry, -1.0f, 1e30f, -1e30f}) {
        plugin().setParameter(core::kParamLeftX, v);
        panel.onChange(engine::PanelGroup::kLeftX);
        EXPECT_EQ(panel.axisTarget(0), v == 2.7f ? 1 : engine::kTargetNone) << v;
    }
}

TEST_F(GroupsTest, UserEntryCopiesTheControllerWhenNotified) {
    engine::PanelGroup& panel = plugin().panelGroup();
    plugin().setParameter(core::kParamUserCc, 0.5f);
    // The user entry copies the controller number once, when LeftX is notified: 0.5 gives 63. A
    // later controller change reaches the axis only when LeftX is notified again, which then gives
    // 127.
    panel.onChange(engine::PanelGroup::kUserCc);
    plugin().setParameter(core::kParamLeftX, static_cast<float>(engine::PanelGroup::kUserEntry));
    panel.onChange(engine::PanelGroup::kLeftX);
    EXPECT_EQ(panel.axisTarget(0), 63);
    plugin().setParameter(core::kParamUserCc, 1.0f);
    panel.onChange(engine::PanelGroup::kUserCc);
    EXPECT_EQ(panel.axisTarget(0), 63) << "the axis keeps the number it copied";
    panel.onChange(engine::PanelGroup::kLeftX);
    EXPECT_EQ(panel.axisTarget(0), 127);
}

TEST_F(GroupsTest, HostChangesReachTheEngineOnlyWhenNotified) {
    // setParameter only stores the value, so the derived velocity keeps its default 127;
    // re-selecting the current program re-derives it from the stored 0.5 as 63.
    plugin().setParameter(core::kParamVelocity, 0.5f);
    EXPECT_EQ(plugin().panelGroup().velocity(), 127);
    plugin().setProgram(plugin().getProgram());
    EXPECT_EQ(plugin().panelGroup().velocity(), 63);
}

TEST_F(GroupsTest, HostileValuesConvertToDefinedIntegers) {
    engine::PanelGroup& panel = plugin().panelGroup();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float value;
        int32_t velocity;
    };
    // Conversion saturates instead of wrapping: NaN gives 0, +inf and 1e30 give INT32_MAX, and
    // -inf and -1e30 give INT32_MIN.
    for (Row r : {Row{nan, 0}, Row{inf, INT32_MAX}, Row{-inf, INT32_MIN}, Row{1e30f, INT32_MAX},
                  Row{-1e30f, INT32_MIN}}) {
        plugin().setParameter(core::kParamVelocity, r.value);
        panel.onChange(engine::PanelGroup::kVelocity);
        EXPECT_EQ(panel.velocity(), r.velocity) << r.value;
    }
}

} // namespace
