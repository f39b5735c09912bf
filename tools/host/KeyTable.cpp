/*
 * Turns the 62 key assignments into the Help table's text: each float is truncated to an int code,
 * looked up first as a key function and otherwise named as a MIDI note, and only keys with a name
 * reach the table.
 */
#include "KeyTable.h"

#include "MidiText.h"
#include "groups/KeyFunctions.h"

#include <cmath>

namespace host {

namespace {

// clang-format off
constexpr const char* kKeyNames[kComputerKeys] = {
    "` (backtick)", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace",
    "Tab", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]", "\\",
    "Caps Lock", "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "Enter",
    "Left Shift", "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "Up", "Right Shift",
    "Left Ctrl", "Left Alt", "Space", "Right Alt", "Right Ctrl", "Left", "Down", "Right",
};
// clang-format on

constexpr int kNoteColumn = 16;

} // namespace

std::string computerKeyName(int key) {
    return key >= 0 && key < kComputerKeys ? kKeyNames[key] : "";
}

std::string assignmentText(float assignment) {
    // Beyond what an int holds, no code or note: truncating such a value is undefined.
    if (!std::isfinite(assignment) || std::fabs(assignment) > 1000.0f) {
        return "";
    }
    // Truncated toward zero, so 60.7 and 60.2 both give code 60.
    const int code = static_cast<int>(std::trunc(assignment)); // as the plug-in reads it
    if (const groups::KeyFunction* function = groups::keyFunction(code)) {
        return function->playsText;
    }
    return code >= 0 && code <= 127 ? noteName(code) : "";
}

std::string keyTableText(const std::vector<float>& assignments) {
    std::string text = "Key             Plays\r\n";
    // Stops at the shorter of the given list and the 62 named keys.
    for (size_t key = 0; key < assignments.size() && key < kComputerKeys; ++key) {
        const std::string plays = assignmentText(assignments[key]);
        if (plays.empty()) {
            continue;
        }
        std::string name = computerKeyName(static_cast<int>(key));
        // Pads every name to 16 characters so the plays column lines up under the heading's
        // "Plays", which also starts at column 16.
        name.resize(kNoteColumn, ' ');
        text += name + plays + "\r\n";
    }
    return text;
}

} // namespace host
