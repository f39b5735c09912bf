#include "lv2/PortTable.h"

#include "core/FactoryPresets.h"
#include "core/ParamIndex.h"
#include "engine/PanelGroup.h"
#include "groups/KeyNames.h"
#include "groups/NoteText.h"
#include "groups/PianoGroup.h"
#include "groups/QwertyGroup.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace lv2 {

namespace {

using groups::Key;

// A computer key's place, as its ports are named: the symbol's stem and the name's. The
// places are those of a US keyboard, whichever layout is in force (the keys follow places,
// not characters).
struct KeyPlace {
    Key key;
    const char* stem;
    const char* name;
};

// clang-format off
constexpr KeyPlace kKeyPlaces[] = {
    {groups::kKeyBacktick, "backtick", "Backtick"},
    {groups::kKey1, "1", "1"}, {groups::kKey2, "2", "2"}, {groups::kKey3, "3", "3"},
    {groups::kKey4, "4", "4"}, {groups::kKey5, "5", "5"}, {groups::kKey6, "6", "6"},
    {groups::kKey7, "7", "7"}, {groups::kKey8, "8", "8"}, {groups::kKey9, "9", "9"},
    {groups::kKey0, "0", "0"},
    {groups::kKeyMinus, "minus", "Minus"},
    {groups::kKeyEquals, "equals", "Equals"},
    {groups::kKeyBackspace, "backspace", "Backspace"},
    {groups::kKeyTab, "tab", "Tab"},
    {groups::kKeyQ, "q", "Q"}, {groups::kKeyW, "w", "W"}, {groups::kKeyE, "e", "E"},
    {groups::kKeyR, "r", "R"}, {groups::kKeyT, "t", "T"}, {groups::kKeyY, "y", "Y"},
    {groups::kKeyU, "u", "U"}, {groups::kKeyI, "i", "I"}, {groups::kKeyO, "o", "O"},
    {groups::kKeyP, "p", "P"},
    {groups::kKeyLeftBracket, "left_bracket", "Left bracket"},
    {groups::kKeyRightBracket, "right_bracket", "Right bracket"},
    {groups::kKeyBackslash, "backslash", "Backslash"},
    {groups::kKeyCapsLock, "caps_lock", "Caps Lock"},
    {groups::kKeyA, "a", "A"}, {groups::kKeyS, "s", "S"}, {groups::kKeyD, "d", "D"},
    {groups::kKeyF, "f", "F"}, {groups::kKeyG, "g", "G"}, {groups::kKeyH, "h", "H"},
    {groups::kKeyJ, "j", "J"}, {groups::kKeyK, "k", "K"}, {groups::kKeyL, "l", "L"},
    {groups::kKeySemicolon, "semicolon", "Semicolon"},
    {groups::kKeyApostrophe, "apostrophe", "Apostrophe"},
    {groups::kKeyEnter, "enter", "Enter"},
    {groups::kKeyLeftShift, "left_shift", "Left Shift"},
    {groups::kKeyZ, "z", "Z"}, {groups::kKeyX, "x", "X"}, {groups::kKeyC, "c", "C"},
    {groups::kKeyV, "v", "V"}, {groups::kKeyB, "b", "B"}, {groups::kKeyN, "n", "N"},
    {groups::kKeyM, "m", "M"},
    {groups::kKeyComma, "comma", "Comma"},
    {groups::kKeyPeriod, "period", "Period"},
    {groups::kKeySlash, "slash", "Slash"},
    {groups::kKeyUp, "up", "Up arrow"},
    {groups::kKeyRightShift, "right_shift", "Right Shift"},
    {groups::kKeyLeftCtrl, "left_ctrl", "Left Ctrl"},
    {groups::kKeyLeftAlt, "left_alt", "Left Alt"},
    {groups::kKeySpace, "space", "Space bar"},
    {groups::kKeyRightAlt, "right_alt", "Right Alt"},
    {groups::kKeyRightCtrl, "right_ctrl", "Right Ctrl"},
    {groups::kKeyLeft, "left", "Left arrow"},
    {groups::kKeyDown, "down", "Down arrow"},
    {groups::kKeyRight, "right", "Right arrow"},
};
// clang-format on

constexpr bool placesInKeyOrder() {
    for (int k = 0; k < groups::kNamedKeyCount; ++k) {
        if (kKeyPlaces[k].key != k) {
            return false;
        }
    }
    return true;
}
static_assert(std::size(kKeyPlaces) == groups::kNamedKeyCount, "one place per computer key");
static_assert(placesInKeyOrder(), "the places stand in key order");

// The panel's items by their editor names, with their port names.
struct PanelPort {
    const char* editorName; // the descriptor's name, checked against the layout
    const char* symbol;
    const char* name;
};

constexpr PanelPort kPanelPorts[] = {
    {"titleL", "guide_left", "Quick guide panel"},
    {"titleR", "guide_right", "Mouse legend panel"},
    {"veloPD", "velocity_display", "Velocity display"},
    {"velo", "velocity", "Velocity"},
    {"tranPD", "transpose_display", "Transpose display"},
    {"tran", "transpose", "Transpose"},
    {"sustain", "sustain_button", "Sustain button"},
    {"oct-", "octave_down_button", "Octave down button"},
    {"oct+", "octave_up_button", "Octave up button"},
    {"qwe on", "keyboard_on", "Computer keyboard on"},
    {"mou on", "mouse_on", "Mouse on"},
    {"sensPD", "sensitivity_display", "Sensitivity display"},
    {"sens", "sensitivity", "Mouse sensitivity"},
    {"midiPD", "user_cc_display", "User controller display"},
    {"midi", "user_cc", "User controller"},
    {"leftX", "left_x", "Left button X axis"},
    {"leftY", "left_y", "Left button Y axis"},
    {"rightX", "right_x", "Right button X axis"},
    {"rightY", "right_y", "Right button Y axis"},
};
static_assert(std::size(kPanelPorts) == engine::PanelGroup::kItemCount, "one row per panel item");

// A key's assignment values that are functions, not notes.
const ScalePoint kAssignmentPoints[] = {
    {static_cast<float>(groups::kAssignNone), "no note"},
    {static_cast<float>(groups::kAssignSustain), "sustain"},
    {static_cast<float>(groups::kAssignOctaveDown), "octave down"},
    {static_cast<float>(groups::kAssignOctaveUp), "octave up"},
};
constexpr float kLowestAssignment = static_cast<float>(groups::kAssignOctaveUp);
constexpr float kHighestNote = 127.0f;

std::string lowered(const char* text) {
    std::string s(text);
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

ControlPort pianoPort(const groups::ParamDescriptor& d, bool upper) {
    char note[groups::kNoteTextSize];
    groups::noteText(d.code, note);
    const char* row = upper ? "upper" : "lower";
    return {std::string("piano_") + row + "_" + lowered(note),
            std::string("Piano ") + row + " " + note,
            PortKind::kToggle,
            0.0f,
            1.0f,
            0.0f,
            true,
            {}};
}

ControlPort panelPort(const groups::ParamDescriptor& d, const PanelPort& row) {
    if (std::strcmp(d.name, row.editorName) != 0) {
        throw std::logic_error(std::string("panel item ") + d.name + " stands where " +
                               row.editorName + " was");
    }
    ControlPort port{row.symbol, row.name, PortKind::kFloat, 0.0f, 1.0f, 0.0f, false, {}};
    switch (d.kind) {
    case groups::kKindKnob:
        break;
    case groups::kKindOnOff:
        port.kind = PortKind::kToggle;
        break;
    case groups::kKindAssignButton:
        port.kind = PortKind::kToggle;
        port.editorOnly = true;
        break;
    case groups::kKindMenu:
        port.kind = PortKind::kMenu;
        port.maximum = static_cast<float>(engine::PanelGroup::kMenuEntryCount - 1);
        for (int e = 0; e < engine::PanelGroup::kMenuEntryCount; ++e) {
            port.points.push_back({static_cast<float>(e), engine::PanelGroup::kMenu[e].text});
        }
        break;
    default: // value displays and guide panels: their values only mirror the editor
        port.editorOnly = true;
        break;
    }
    return port;
}

} // namespace

std::vector<ControlPort> controlPorts() {
    // The groups as a new instance lays them out, and program 0 as it loads.
    auto piano = std::make_unique<groups::PianoGroup>();
    auto panel = std::make_unique<engine::PanelGroup>();
    auto qwerty = std::make_unique<groups::QwertyGroup>();
    piano->layout(0, 0);
    panel->layout(0, 0);
    qwerty->layout(0, 0);
    auto programs = std::make_unique<core::ProgramSlot[]>(core::kNumPrograms);
    core::writeFactoryPresets(programs.get());

    std::vector<ControlPort> ports;
    ports.reserve(core::kNumParams);
    for (int i = 0; i < groups::PianoGroup::kItemCount; ++i) {
        ports.push_back(pianoPort(piano->descriptor(i), i < groups::PianoGroup::kLowerFirst));
    }
    for (int i = 0; i < engine::PanelGroup::kItemCount; ++i) {
        ports.push_back(panelPort(panel->descriptor(i), kPanelPorts[i]));
    }
    for (int k = 0; k < groups::QwertyGroup::kKeyCount; ++k) {
        const KeyPlace& place = kKeyPlaces[k];
        ports.push_back({std::string("key_") + place.stem + "_button",
                         std::string("Key ") + place.name + " button",
                         PortKind::kToggle,
                         0.0f,
                         1.0f,
                         0.0f,
                         true,
                         {}});
    }
    for (int k = 0; k < groups::QwertyGroup::kKeyCount; ++k) {
        const KeyPlace& place = kKeyPlaces[k];
        ports.push_back({std::string("key_") + place.stem + "_note",
                         std::string("Key ") + place.name + " note",
                         PortKind::kInteger,
                         kLowestAssignment,
                         kHighestNote,
                         0.0f,
                         false,
                         {std::begin(kAssignmentPoints), std::end(kAssignmentPoints)}});
    }
    if (ports.size() != static_cast<size_t>(core::kNumParams)) {
        throw std::logic_error("one port per parameter");
    }
    for (size_t i = 0; i < ports.size(); ++i) {
        ports[i].defaultValue = clampToPort(ports[i], programs[0].values[i]);
    }
    return ports;
}

float clampToPort(const ControlPort& port, float value) {
    if (std::isnan(value)) {
        return port.defaultValue;
    }
    return std::fmin(std::fmax(value, port.minimum), port.maximum);
}

} // namespace lv2
