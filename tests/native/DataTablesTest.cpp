// The plug-in's data tables, each checked whole against a copy written out here by hand: the
// 62 computer keys (legends, virtual-key codes, places), the 19 panel descriptors, the axis
// menu, and the ten programs as a new instance stores them. The copies are deliberately
// literal and independent of the production tables, so that a slip in one entry of either
// shows up as a difference.
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace testing_host;
using groups::ParamDescriptor;

namespace {

// One computer key: name is the upper legend, empty where the key has none, and text is the main
// legend. Rows lie 29 pixels apart, and most keys in a row are 22 apart, so a 21-wide key leaves a
// 1-pixel gap. The test adds the origin, so "1" at dx 22 lands at x 143.
struct KeyRow {
    int32_t index; // global parameter index of the key
    const char* name;
    const char* text;
    int32_t code; // virtual-key code
    int32_t dx;   // from the group's origin (121, 26)
    int32_t dy;
    int32_t width;
};

// clang-format off
constexpr KeyRow kKeyTable[] = {
    {152, "~", "`", 0xC0, 0, 0, 21},
    {153, "!", "1", 0x31, 22, 0, 21},
    {154, "@", "2", 0x32, 44, 0, 21},
    {155, "#", "3", 0x33, 66, 0, 21},
    {156, "$", "4", 0x34, 88, 0, 21},
    {157, "%", "5", 0x35, 110, 0, 21},
    {158, "^", "6", 0x36, 132, 0, 21},
    {159, "&", "7", 0x37, 154, 0, 21},
    {160, "*", "8", 0x38, 176, 0, 21},
    {161, "(", "9", 0x39, 198, 0, 21},
    {162, ")", "0", 0x30, 220, 0, 21},
    {163, "_", "-", 0xBD, 242, 0, 21},
    {164, "+", "=", 0xBB, 264, 0, 21},
    {165, "back", "space", 0x08, 286, 0, 30},
    {166, "", "tab", 0x09, 0, 29, 30},
    {167, "", "Q", 0x51, 31, 29, 21},
    {168, "", "W", 0x57, 53, 29, 21},
    {169, "", "E", 0x45, 75, 29, 21},
    {170, "", "R", 0x52, 97, 29, 21},
    {171, "", "T", 0x54, 119, 29, 21},
    {172, "", "Y", 0x59, 141, 29, 21},
    {173, "", "U", 0x55, 163, 29, 21},
    {174, "", "I", 0x49, 185, 29, 21},
    {175, "", "O", 0x4F, 207, 29, 21},
    {176, "", "P", 0x50, 229, 29, 21},
    {177, "{", "[", 0xDB, 251, 29, 21},
    {178, "}", "]", 0xDD, 273, 29, 21},
    {179, "|", "\\", 0xDC, 295, 29, 21},
    {180, "caps", "lock", 0x14, 0, 58, 37},
    {181, "", "A", 0x41, 38, 58, 21},
    {182, "", "S", 0x53, 60, 58, 21},
    {183, "", "D", 0x44, 82, 58, 21},
    {184, "", "F", 0x46, 104, 58, 21},
    {185, "", "G", 0x47, 126, 58, 21},
    {186, "", "H", 0x48, 148, 58, 21},
    {187, "", "J", 0x4A, 170, 58, 21},
    {188, "", "K", 0x4B, 192, 58, 21},
    {189, "", "L", 0x4C, 214, 58, 21},
    {190, ":", ";", 0xBA, 236, 58, 21},
    {191, "\"", "'", 0xDE, 258, 58, 21},
    {192, "", "enter", 0x0D, 280, 58, 36},
    {193, "", "shift", 0xA0, 0, 87, 52},
    {194, "", "Z", 0x5A, 53, 87, 21},
    {195, "", "X", 0x58, 75, 87, 21},
    {196, "", "C", 0x43, 97, 87, 21},
    {197, "", "V", 0x56, 119, 87, 21},
    {198, "", "B", 0x42, 141, 87, 21},
    {199, "", "N", 0x4E, 163, 87, 21},
    {200, "", "M", 0x4D, 185, 87, 21},
    {201, "<", ",", 0xBC, 207, 87, 21},
    {202, ">", ".", 0xBE, 229, 87, 21},
    {203, "?", "/", 0xBF, 251, 87, 21},
    {204, "", "up", 0x26, 273, 87, 21},
    {205, "", "shft", 0xA1, 295, 87, 21},
    {206, "", "ctrl", 0xA2, 0, 116, 37},
    {207, "", "alt", 0xA4, 38, 116, 21},
    {208, "", "spacebar", 0x20, 60, 116, 146},
    {209, "", "alt", 0xA5, 207, 116, 21},
    {210, "", "ctrl", 0xA3, 229, 116, 21},
    {211, "", "lft", 0x25, 251, 116, 21},
    {212, "", "dwn", 0x28, 273, 116, 21},
    {213, "", "rght", 0x27, 295, 116, 21},
};

// One panel item with its absolute place. The links -2, -3 and -4 of sustain, oct- and oct+ are
// the values the presets store for the spacebar, lft and rght keys. For knobs and on/off switches
// the width and height columns hold pairs such as 0 and 127 or 1 and 100, and these are compared
// exactly as stored.
struct PanelRow {
    int32_t index;
    const char* name;
    const char* text;
    int32_t kind; // 2 knob, 3 display, 6 guide panel, 7 assignment button, 8 on/off, 9 menu
    int32_t link;
    int32_t x; // the panel is laid out at (0, 0)
    int32_t y;
    int32_t width;
    int32_t height;
};

constexpr PanelRow kPanelTable[] = {
    {133, "titleL", "", 6, 0, 0, 0, 100, 180},
    {134, "titleR", "", 6, 0, 457, 0, 100, 180},
    {135, "veloPD", "", 3, 0, 488, 127, 66, 11},
    {136, "velo", "", 2, 0, 463, 120, 0, 15},
    {137, "tranPD", "", 3, 0, 488, 151, 66, 11},
    {138, "tran", "", 2, 0, 463, 144, 0, 15},
    {139, "sustain", "sus", 7, -2, 45, 176, 40, 10},
    {140, "oct-", "oct-", 7, -3, 470, 176, 24, 10},
    {141, "oct+", "oct+", 7, -4, 495, 176, 24, 10},
    {142, "qwe on", "", 8, 0, 535, 110, 0, 1},
    {143, "mou on", "", 8, 0, 535, 15, 0, 1},
    {144, "sensPD", "", 3, 0, 488, 60, 66, 11},
    {145, "sens", "", 2, 0, 463, 53, 1, 100},
    {146, "midiPD", "", 3, 0, 488, 84, 66, 11},
    {147, "midi", "", 2, 0, 463, 77, 0, 127},
    {148, "leftX", "", 9, 0, 495, 28, 20, 10},
    {149, "leftY", "", 9, 0, 528, 28, 20, 10},
    {150, "rightX", "", 9, 0, 495, 38, 20, 10},
    {151, "rightY", "", 9, 0, 528, 38, 20, 10},
};

// The assignments a preset sets, by global index, with the key's main legend; every other
// assignment of the program is -1.
struct PresetRow {
    // index lies in 214 to 275, the assignment parameters; key is the legend used to cross-check
    // that index; value is a note number or one of -2, -3 and -4.
    int32_t index;
    const char* key;
    float value;
};

// Single manual has 22 assignments, with notes 60 to 78 on the home and upper letter rows. An
// assignment sits 62 after its key, so A, which is key 181, has assignment 243.
constexpr PresetRow kSingleManualTable[] = {
    {230, "W", 61}, {231, "E", 63}, {233, "T", 66}, {234, "Y", 68}, {235, "U", 70},
    {237, "O", 73}, {238, "P", 75}, {240, "]", 78}, {243, "A", 60}, {244, "S", 62},
    {245, "D", 64}, {246, "F", 65}, {247, "G", 67}, {248, "H", 69}, {249, "J", 71},
    {250, "K", 72}, {251, "L", 74}, {252, ";", 76}, {253, "'", 77},
    {270, "spacebar", -2}, {273, "lft", -3}, {275, "rght", -4},
};

// Double manual has 40 assignments: notes 58 to 77 on the digit and upper letter rows, 36 to 52 on
// the home and bottom rows, and the same three negative values.
constexpr PresetRow kDoubleManualTable[] = {
    {215, "1", 58}, {217, "3", 61}, {218, "4", 63}, {220, "6", 66}, {221, "7", 68},
    {222, "8", 70}, {224, "0", 73}, {225, "-", 75}, {229, "Q", 59}, {230, "W", 60},
    {231, "E", 62}, {232, "R", 64}, {233, "T", 65}, {234, "Y", 67}, {235, "U", 69},
    {236, "I", 71}, {237, "O", 72}, {238, "P", 74}, {239, "[", 76}, {240, "]", 77},
    {244, "S", 37}, {245, "D", 39}, {247, "G", 42}, {248, "H", 44}, {249, "J", 46},
    {251, "L", 49}, {252, ";", 51}, {256, "Z", 36}, {257, "X", 38}, {258, "C", 40},
    {259, "V", 41}, {260, "B", 43}, {261, "N", 45}, {262, "M", 47}, {263, ",", 48},
    {264, ".", 50}, {265, "/", 52},
    {270, "spacebar", -2}, {273, "lft", -3}, {275, "rght", -4},
};

// A new program's values outside the assignments; every index not listed is 0.
const std::map<int32_t, float> kProgramDefaults = {
    {136, 1.0f}, {138, 0.5f}, {142, 1.0f}, {145, 0.5f}, {149, 1.0f}, {151, 2.0f},
};

struct MenuRow {
    const char* text;
    int32_t target; // -1 none, 0-127 a controller, 192 velocity, 208 pressure, 224 bend
};

// The "user" entry (last) is checked with the user controller set to 63.
constexpr MenuRow kMenuTable[] = {
    {"----", -1}, {"bend", 224}, {"mod", 1}, {"aftr", 208}, {"brth", 2},
    {"bal", 8},   {"vol", 7},    {"pan", 10}, {"vel", 192}, {"user", 63},
};
// clang-format on

class DataTablesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.load(), nullptr); }
    core::PerformerEffect& plugin() { return host.plugin(); }
    // d dereferences whatever parameterDescriptor returns, so every index passed to it must have a
    // descriptor.
    const ParamDescriptor& d(int32_t index) { return *plugin().parameterDescriptor(index); }
    TestHost host;
};

TEST_F(DataTablesTest, ComputerKeysMatchTheKeyTable) {
    ASSERT_EQ(std::size(kKeyTable), 62u);
    for (size_t k = 0; k < std::size(kKeyTable); ++k) {
        const KeyRow& r = kKeyTable[k];
        // The copy's own order is asserted, so that a misplaced row stops the test instead of
        // comparing every later key with the wrong parameter.
        ASSERT_EQ(r.index, 152 + static_cast<int32_t>(k)) << "the copy itself is out of order";
        const ParamDescriptor& key = d(r.index);
        // SCOPED_TRACE adds the key number and legend to each failure in this iteration.
        SCOPED_TRACE(testing::Message() << "key " << k << " \"" << r.text << "\"");
        EXPECT_STREQ(key.name, r.name);
        EXPECT_STREQ(key.text, r.text);
        EXPECT_EQ(key.code, r.code);
        EXPECT_EQ(key.kind, 5);
        // Key k is parameter 152 + k and links to 62 + k. For Q, k is 15, which gives parameter
        // 167 and link 77.
        EXPECT_EQ(key.link.load(), 62 + static_cast<int32_t>(k));
        EXPECT_EQ(key.x, 121 + r.dx);
        EXPECT_EQ(key.y, 26 + r.dy);
        EXPECT_EQ(key.width, r.width);
        EXPECT_EQ(key.height, 28);

        // The assignment of key k is parameter 214 + k. Every assignment shares kind 6, a
        // three-space text and a 1 by 1 place at (121, 142).
        const ParamDescriptor& assignment = d(r.index + 62);
        EXPECT_EQ(assignment.kind, 6);
        EXPECT_STREQ(assignment.text, "   ");
        EXPECT_EQ(assignment.code, 0);
        EXPECT_EQ(assignment.link.load(), 0);
        EXPECT_EQ(assignment.x, 121);
        EXPECT_EQ(assignment.y, 142);
        EXPECT_EQ(assignment.width, 1);
        EXPECT_EQ(assignment.height, 1);
    }
}

TEST_F(DataTablesTest, PanelMatchesThePanelTable) {
    ASSERT_EQ(std::size(kPanelTable), 19u);
    for (size_t i = 0; i < std::size(kPanelTable); ++i) {
        const PanelRow& r = kPanelTable[i];
        // Panel items run from 133 to 151 in table order, and the loop expects code 0 for every
        // one of them.
        ASSERT_EQ(r.index, 133 + static_cast<int32_t>(i)) << "the copy itself is out of order";
        const ParamDescriptor& p = d(r.index);
        SCOPED_TRACE(testing::Message() << "panel item " << i << " \"" << r.name << "\"");
        EXPECT_STREQ(p.name, r.name);
        EXPECT_STREQ(p.text, r.text);
        EXPECT_EQ(p.kind, r.kind);
        EXPECT_EQ(p.code, 0);
        EXPECT_EQ(p.link.load(), r.link);
        EXPECT_EQ(p.x, r.x);
        EXPECT_EQ(p.y, r.y);
        EXPECT_EQ(p.width, r.width);
        EXPECT_EQ(p.height, r.height);
    }
}

TEST_F(DataTablesTest, AxisMenuMatchesTheMenuTable) {
    engine::PanelGroup& panel = plugin().panelGroup();
    ASSERT_EQ(std::size(kMenuTable), static_cast<size_t>(engine::PanelGroup::kMenuEntryCount));
    // onChange takes the index counted from 133, the panel's first parameter. The midi knob is set
    // before the loop because the user entry takes its controller from it.
    plugin().setParameter(147, 0.5f); // "midi": controller 63 for the "user" entry
    panel.onChange(147 - 133);
    for (size_t entry = 0; entry < std::size(kMenuTable); ++entry) {
        EXPECT_STREQ(engine::PanelGroup::kMenu[entry].text, kMenuTable[entry].text) << entry;
        // Each menu entry is chosen through leftX, parameter 148, and read back as the target of
        // axis 0.
        plugin().setParameter(148, static_cast<float>(entry)); // "leftX"
        panel.onChange(148 - 133);
        EXPECT_EQ(panel.axisTarget(0), kMenuTable[entry].target) << kMenuTable[entry].text;
    }
}

// Every one of the 276 stored values of each of the ten programs, and their names.
TEST_F(DataTablesTest, ProgramsHoldThePresetTablesAndDefaults) {
    // The expected assignments of each program, all 62 keys; -1 where a table lists none.
    std::map<int32_t, float> assignments[10];
    // All ten programs start with the 62 assignments 214 to 275 at -1, and a preset overwrites
    // only the keys it lists.
    for (std::map<int32_t, float>& program : assignments) {
        for (int32_t i = 214; i < 276; ++i) {
            program[i] = -1.0f;
        }
    }
    // fill looks up the key table at index - 214, because assignments start 62 after the keys at
    // 152. For 243 that is row 29, "A".
    const auto fill = [&](int32_t program, const PresetRow* first, const PresetRow* last) {
        for (const PresetRow* r = first; r != last; ++r) {
            // The legend in the copy names the key whose assignment the index is.
            EXPECT_STREQ(kKeyTable[r->index - 214].text, r->key) << r->index;
            assignments[program][r->index] = r->value;
        }
    };
    fill(0, std::begin(kSingleManualTable), std::end(kSingleManualTable));
    fill(1, std::begin(kDoubleManualTable), std::end(kDoubleManualTable));
    // Semitones gives key k the note 36 + k, so 214 gets 36 and 275 gets 97.
    for (int32_t i = 214; i < 276; ++i) {
        assignments[2][i] = 36.0f + static_cast<float>(i - 214);
    }
    // These check the expectations themselves against two hand-worked values before anything is
    // compared with the plug-in.
    EXPECT_EQ(assignments[0].at(243), 60.0f); // "A"
    EXPECT_EQ(assignments[2].at(275), 97.0f); // "rght"

    // Programs 3 to 9 are named unused and keep every assignment at -1.
    const char* const names[10] = {"Single manual", "Double manual", "Semitones", "unused",
                                   "unused",        "unused",        "unused",    "unused",
                                   "unused",        "unused"};
    for (int32_t p = 0; p < 10; ++p) {
        const core::ProgramSlot& slot = plugin().program(p);
        EXPECT_STREQ(slot.name, names[p]) << p;
        for (int32_t i = 0; i < 276; ++i) {
            const auto listed = kProgramDefaults.find(i);
            // Below 214 a value is its default from kProgramDefaults, or 0 when none is listed;
            // from 214 on it is the assignment built above. Every expected value is a whole number
            // or a half, so exact float comparison fits.
            const float expected = i >= 214                           ? assignments[p].at(i)
                                   : listed != kProgramDefaults.end() ? listed->second
                                                                      : 0.0f;
            EXPECT_EQ(slot.values[i], expected) << "program " << p << ", index " << i;
        }
    }
}

} // namespace
