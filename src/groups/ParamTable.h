// The one description of every parameter. Each parameter appears here once: its stable
// symbol (the LV2 port symbol, never changed once released), its VST 2.x name and label,
// the words that hosts showing a name use (LV2's port name), the control that shows it, the
// raw value that VST 2.x, the programs, banks and states store (kind, range, a new program's
// default), its enumeration labels, its value as a person reads it (range, unit,
// whole-number-ness, the editor's value text and wheel step), whether it only mirrors the
// editor, and the plug-in version that first had it. VST 2.x's answers, the program
// defaults, the panel's layout, the editor's value texts and wheel steps and the LV2 ports
// and TTL all read it.
//
// The piano's 133 sections and the computer keyboard's 62 buttons and 62 assignments are
// regular, so they are rows made by rule (`paramInfo`); the control panel's parameters are
// written out in `kPanelParams`. Parameters stand in blocks, in index order: the piano, the
// panel's first 19 items, the computer keyboard, and then every block appended later. Hosts
// store parameters by index, so **blocks and rows are only ever appended**: a new panel
// parameter is a row appended to `kPanelParams`, which lands in the last block (its index
// is the next free one, its panel item the next local one).
//
// It sits in the groups layer, the lowest one that knows what a parameter is (descriptors,
// control kinds, note texts), so that the groups, the engine, the core, the editor and
// every edition may include it. Threads: constants, and functions that only read them
// (allocation-free; `paramPlace` is called on the audio thread).
#pragma once

#include "groups/KeyFunctions.h"
#include "groups/ParamDescriptor.h"
#include "groups/PianoGroup.h"
#include "groups/QwertyGroup.h"

#include <cstdint>
#include <iterator>

namespace groups {

// Plug-in versions, as the VST 2.x vendor version counts them. Each row names the version
// that first had it; an edition whose format versions its ports (LV2) reads it.
constexpr int32_t kFirstVersion = 1;
constexpr int32_t kChannelVersion = 2; // the MIDI channel
#ifndef ZABRIN_APPENDED_TEST_PARAM
constexpr int32_t kPluginVersion = 2;
#else
constexpr int32_t kPluginVersion = 3; // the test build's appended parameter is a later one's
#endif

// How the raw value reads: a knob's 0-1 fraction, an on/off switch (0 or 1), whole numbers
// (some of them labelled: a key's note or function), or an enumeration (only its labels).
enum class ValueKind { kFraction, kToggle, kInteger, kMenu };

// A raw value with a name: a menu entry at its position, a key function at its code.
struct ValueLabel {
    float value;
    const char* text;
};

// A raw value as a person reads it: the whole number
//   base + truncate((raw - centre) x perUnit)
// or, `mirrored`, base - truncate((raw - centre) x -perUnit), which is the same number but
// saturates one further at the top (the sensitivity's text has always been so). One unit is
// one step of the mouse wheel on the knob. `unit` names LV2's unit (null: a bare number).
// A quantity that the engine scales continuously rather than counts: it reads as
// (raw + offset) x scale, in units of `unitLabel` (`unitSymbol` for short).
struct Gain {
    double offset;
    double scale;
    const char* unitLabel;
    const char* unitSymbol;
};

// The mouse's travel sends (knob + 0.01) x 3333 MIDI steps for a travel of the screen's
// whole width, whatever its size in pixels (engine::PanelGroup::sensitivity).
inline constexpr Gain kSensitivityGain{0.01, 3333.0, "MIDI steps per screen width", "steps/screen"};

struct Reading {
    double perUnit;
    double centre;
    int32_t base;
    bool mirrored;
    int32_t minimum; // the numbers that raw values 0 and 1 read as
    int32_t maximum;
    const char* unit;
    const char* format; // the editor's value text, with one %lld for the number
    // Formats that show real values show the whole number above, unless the engine scales
    // the value continuously: then they show it as this gain.
    const Gain* gain = nullptr;
};

// clang-format off
//                                          perUnit centre base mirrored  min  max  unit        format
inline constexpr Reading kVelocityReading{   127.0, 0.0,   0,   false,      0, 127, nullptr,    "velocity %lld"};
inline constexpr Reading kTransposeReading{   72.0, 0.5,   0,   false,    -36,  36, "semitone12TET", "transpose %+lld"};
inline constexpr Reading kSensitivityReading{ 99.0, 0.0,   1,   true,       1, 100, "pc",       "sensitive %lld%%", &kSensitivityGain};
inline constexpr Reading kUserCcReading{     127.0, 0.0,   0,   false,      0, 127, nullptr,    "user c.c. %lld"};
// clang-format on

// The number `raw` reads as, in 64 bits so that saturated extremes cannot overflow.
int64_t shownValue(const Reading& reading, float raw);

// The axis menus' entries, in the order the menus show them; a menu's value is its entry's
// position. The engine gives each its MIDI target (engine::PanelGroup::kMenu), entry by entry.
inline constexpr ValueLabel kAxisMenuLabels[] = {
    {0.0f, "----"}, {1.0f, "bend"}, {2.0f, "mod"}, {3.0f, "aftr"}, {4.0f, "brth"},
    {5.0f, "bal"},  {6.0f, "vol"},  {7.0f, "pan"}, {8.0f, "vel"},  {9.0f, "user"},
};
constexpr int kAxisMenuEntryCount = static_cast<int>(std::size(kAxisMenuLabels));

// The key functions as labelled values of a key's assignment.
struct KeyFunctionLabels {
    ValueLabel labels[kKeyFunctionCount];
};
constexpr KeyFunctionLabels keyFunctionLabels() {
    KeyFunctionLabels l{};
    for (int i = 0; i < kKeyFunctionCount; ++i) {
        l.labels[i] = {static_cast<float>(kKeyFunctions[i].code), kKeyFunctions[i].label};
    }
    return l;
}
inline constexpr KeyFunctionLabels kKeyFunctionLabels = keyFunctionLabels();

#ifdef ZABRIN_APPENDED_TEST_PARAM
inline constexpr ValueLabel kAppendedTestLabels[] = {{0.0f, "first"}, {1.0f, "second"}};
#endif

// Where a panel item sits, from the panel's origin.
struct Place {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

struct PanelParam {
    const char* symbol;
    const char* name;  // VST 2.x
    const char* label; // VST 2.x
    const char* title; // hosts that show words (LV2's port name)
    ControlKind control;
    ValueKind kind;
    float minimum;
    float maximum;
    float defaultValue;       // a new program's
    const ValueLabel* labels; // null: none
    int32_t labelCount;
    const Reading* reading; // a knob and the value display before it; null: none
    Assignment code;        // an assignment button: the key function it gives
    bool editorOnly;        // only mirrors the editor
    int32_t version;
    Place place;
};

// clang-format off
inline constexpr PanelParam kPanelParams[] = {
    {"guide_left", "titleL", "", "Quick guide panel", kKindGuidePanel, ValueKind::kFraction,
     0.0f, 1.0f, 0.0f, nullptr, 0, nullptr, kAssignNone, true, kFirstVersion, {0, 0, 100, 180}},
    {"guide_right", "titleR", "", "Mouse legend panel", kKindGuidePanel, ValueKind::kFraction,
     0.0f, 1.0f, 0.0f, nullptr, 0, nullptr, kAssignNone, true, kFirstVersion, {457, 0, 100, 180}},
    {"velocity_display", "veloPD", "", "Velocity display", kKindDisplay, ValueKind::kFraction,
     0.0f, 1.0f, 0.0f, nullptr, 0, &kVelocityReading, kAssignNone, true, kFirstVersion,
     {488, 127, 66, 11}},
    {"velocity", "velo", "", "Velocity", kKindKnob, ValueKind::kFraction,
     0.0f, 1.0f, 1.0f, nullptr, 0, &kVelocityReading, kAssignNone, false, kFirstVersion,
     {463, 120, 0, 15}},
    {"transpose_display", "tranPD", "", "Transpose display", kKindDisplay, ValueKind::kFraction,
     0.0f, 1.0f, 0.0f, nullptr, 0, &kTransposeReading, kAssignNone, true, kFirstVersion,
     {488, 151, 66, 11}},
    {"transpose", "tran", "", "Transpose", kKindKnob, ValueKind::kFraction,
     0.0f, 1.0f, 0.5f, nullptr, 0, &kTransposeReading, kAssignNone, false, kFirstVersion,
     {463, 144, 0, 15}},
    {"sustain_button", "sustain", keyFunction(kAssignSustain)->keyText, "Sustain button",
     kKindAssignButton, ValueKind::kToggle,
     0.0f, 1.0f, 0.0f, nullptr, 0, nullptr, kAssignSustain, true, kFirstVersion,
     {45, 176, 40, 10}},
    {"octave_down_button", "oct-", keyFunction(kAssignOctaveDown)->keyText, "Octave down button",
     kKindAssignButton, ValueKind::kToggle,
     0.0f, 1.0f, 0.0f, nullptr, 0, nullptr, kAssignOctaveDown, true, kFirstVersion,
     {470, 176, 24, 10}},
    {"octave_up_button", "oct+", keyFunction(kAssignOctaveUp)->keyText, "Octave up button",
     kKindAssignButton, ValueKind::kToggle,
     0.0f, 1.0f, 0.0f, nullptr, 0, nullptr, kAssignOctaveUp, true, kFirstVersion,
     {495, 176, 24, 10}},
    {"keyboard_on", "qwe on", "", "Computer keyboard on", kKindOnOff, ValueKind::kToggle,
     0.0f, 1.0f, 1.0f, nullptr, 0, nullptr, kAssignNone, false, kFirstVersion,
     {535, 110, 0, 1}},
    {"mouse_on", "mou on", "", "Mouse on", kKindOnOff, ValueKind::kToggle,
     0.0f, 1.0f, 0.0f, nullptr, 0, nullptr, kAssignNone, false, kFirstVersion,
     {535, 15, 0, 1}},
    {"sensitivity_display", "sensPD", "", "Sensitivity display", kKindDisplay,
     ValueKind::kFraction, 0.0f, 1.0f, 0.0f, nullptr, 0, &kSensitivityReading, kAssignNone,
     true, kFirstVersion, {488, 60, 66, 11}},
    {"sensitivity", "sens", "", "Mouse sensitivity", kKindKnob, ValueKind::kFraction,
     0.0f, 1.0f, 0.5f, nullptr, 0, &kSensitivityReading, kAssignNone, false, kFirstVersion,
     {463, 53, 1, 100}},
    {"user_cc_display", "midiPD", "", "User controller display", kKindDisplay,
     ValueKind::kFraction, 0.0f, 1.0f, 0.0f, nullptr, 0, &kUserCcReading, kAssignNone, true,
     kFirstVersion, {488, 84, 66, 11}},
    {"user_cc", "midi", "", "User controller", kKindKnob, ValueKind::kFraction,
     0.0f, 1.0f, 0.0f, nullptr, 0, &kUserCcReading, kAssignNone, false, kFirstVersion,
     {463, 77, 0, 127}},
    {"left_x", "leftX", "", "Left button X axis", kKindMenu, ValueKind::kMenu,
     0.0f, kAxisMenuEntryCount - 1.0f, 0.0f, kAxisMenuLabels, kAxisMenuEntryCount, nullptr,
     kAssignNone, false, kFirstVersion, {495, 28, 20, 10}},
    {"left_y", "leftY", "", "Left button Y axis", kKindMenu, ValueKind::kMenu,
     0.0f, kAxisMenuEntryCount - 1.0f, 1.0f, kAxisMenuLabels, kAxisMenuEntryCount, nullptr,
     kAssignNone, false, kFirstVersion, {528, 28, 20, 10}},
    {"right_x", "rightX", "", "Right button X axis", kKindMenu, ValueKind::kMenu,
     0.0f, kAxisMenuEntryCount - 1.0f, 0.0f, kAxisMenuLabels, kAxisMenuEntryCount, nullptr,
     kAssignNone, false, kFirstVersion, {495, 38, 20, 10}},
    {"right_y", "rightY", "", "Right button Y axis", kKindMenu, ValueKind::kMenu,
     0.0f, kAxisMenuEntryCount - 1.0f, 2.0f, kAxisMenuLabels, kAxisMenuEntryCount, nullptr,
     kAssignNone, false, kFirstVersion, {528, 38, 20, 10}},
    {"midi_channel", "channel", "", "MIDI channel", kKindNone, ValueKind::kInteger,
     1.0f, 16.0f, 1.0f, nullptr, 0, nullptr, kAssignNone, false, kChannelVersion, {0, 0, 0, 0}},
#ifdef ZABRIN_APPENDED_TEST_PARAM
    // The test build (CMake option ZABRIN_APPENDED_TEST_PARAM) appends one parameter of a
    // later version here, as a new one is appended, to show every edition taking it.
    {"appended_test", "test", "", "Appended test menu", kKindNone, ValueKind::kMenu,
     0.0f, 1.0f, 1.0f, kAppendedTestLabels, 2, nullptr, kAssignNone, false, 3, {0, 0, 0, 0}},
#endif
};
// clang-format on

constexpr int kPanelParamCount = static_cast<int>(std::size(kPanelParams));
// The panel items of the first version, which stand between the piano and the keyboard.
constexpr int kFirstPanelItems = 19;
static_assert(kPanelParamCount >= kFirstPanelItems, "panel rows are only ever appended");

// The groups that hold the parameters' live values.
enum class GroupId { kNone, kPiano, kPanel, kQwerty };

// A run of parameters with consecutive indices and consecutive items of one group.
struct Block {
    GroupId group;
    int firstItem;
    int count;
};

inline constexpr Block kBlocks[] = {
    {GroupId::kPiano, 0, PianoGroup::kItemCount},
    {GroupId::kPanel, 0, kFirstPanelItems},
    {GroupId::kQwerty, 0, QwertyGroup::kItemCount},
    // Appended: one block per group that grows, in the order the parameters were added.
    {GroupId::kPanel, kFirstPanelItems, kPanelParamCount - kFirstPanelItems},
};

constexpr int blockStart(int block) {
    int first = 0;
    for (int b = 0; b < block; ++b) {
        first += kBlocks[b].count;
    }
    return first;
}
constexpr int kParamCount = blockStart(static_cast<int>(std::size(kBlocks)));

// A parameter's group and its item there.
struct ParamPlace {
    GroupId group = GroupId::kNone;
    int item = 0;
};

// Any thread, the audio thread among them; none for an index out of range.
constexpr ParamPlace paramPlace(int32_t index) {
    if (index < 0) {
        return {};
    }
    int32_t first = 0;
    for (const Block& b : kBlocks) {
        if (index - first < b.count) {
            return {b.group, b.firstItem + (index - first)};
        }
        first += b.count;
    }
    return {};
}

// The index of `group`'s item `item`; -1 for none.
constexpr int32_t paramIndex(GroupId group, int item) {
    int32_t first = 0;
    for (const Block& b : kBlocks) {
        if (b.group == group && item >= b.firstItem && item - b.firstItem < b.count) {
            return first + (item - b.firstItem);
        }
        first += b.count;
    }
    return -1;
}

// Where the name that a parameter shows comes from.
enum class NameSource {
    kFixed,     // `name` as the table gives it
    kKeyLegend, // a computer key's legends, which follow the keyboard layout (`name` is the US one)
    kNoteText,  // the note text of the key's assignment, rebuilt as it changes (`name` empty)
};

constexpr int kSymbolSize = 48;

// One parameter as the table describes it, rows made by rule filled in.
struct ParamInfo {
    ParamPlace place;
    char symbol[kSymbolSize];
    char title[kSymbolSize];
    char name[kDescriptorTextSize];  // VST 2.x, as a new instance lays it out
    char label[kDescriptorTextSize]; // VST 2.x
    NameSource nameSource;
    ControlKind control;
    ValueKind kind;
    float minimum;
    float maximum;
    float defaultValue;
    const ValueLabel* labels;
    int32_t labelCount;
    const Reading* reading;
    bool editorOnly;
    int32_t version;
};

// Parameter `index` (0 to kParamCount - 1); any thread.
ParamInfo paramInfo(int32_t index);

// A parameter's value as the formats that show real values present it (LV2 now, VST3 next),
// while VST 2.x, programs, banks and states keep the raw value: a knob with a reading shows
// its whole number (velocity 0-127, transpose in semitones, the user controller 0-127), or
// its gain where the engine scales it continuously (the mouse sensitivity); a switch shows 0
// or 1 (off or on, as the engine truncates it); everything else shows its raw value (a
// key's note or function code, a menu's position). Any thread, the audio thread among them:
// the conversions allocate nothing and take a bounded number of steps.
struct RealView {
    const Reading* reading; // null: no reading (only `gain` or the raw value itself)
    ValueKind kind;
    float rawMinimum;
    float rawMaximum;
    double minimum;
    double maximum;
    bool integer;     // whole numbers only
    const char* unit; // LV2's unit (its local name in the units vocabulary); null: none

    // What `raw` reads as.
    double fromRaw(float raw) const;
    // A raw value that reads as `real` exactly: a whole number's view takes the nearest whole
    // number, anything out of range its bound; NaN reads as the minimum. Of the raw values
    // that read so, the one nearest the exact inverse; for a gain, the first that the engine
    // scales to `real` or above, so that a typed figure is never shortened by truncation.
    float toRaw(double real) const;
};
RealView realView(const ParamInfo& p);

// A new program's value of parameter `index`, without building the whole row.
float paramDefault(int32_t index);

} // namespace groups
