// The key functions: the values of a computer key's assignment that are not notes. A key's
// assignment is a MIDI note (0-127) or one of these codes, which hosts, programs, banks and
// states store as they are, so codes are only ever appended (-5 after -4), never reordered or
// reused. Each row gives the code, the text the key shows in the editor (also the label of
// the panel's assignment button that gives the function, where there is one), the label
// that hosts show for the value (LV2's scale points), and what the standalone host's key
// table says the key plays. The keyboard engine gives each code its meaning.
//
// Header only, with nothing but constants, so that the standalone host reads it without
// linking the plug-in. Threads: constants only.
#pragma once

#include <cstdint>
#include <iterator>

namespace groups {

// Assignment codes of a computer key.
enum Assignment : int32_t {
    kAssignNone = -1,
    kAssignSustain = -2,
    kAssignOctaveDown = -3,
    kAssignOctaveUp = -4,
    kAssignSofter = -5,
    kAssignLouder = -6,
    kAssignAccent = -7,
    kAssignOctaveDownLatched = -8,
    kAssignOctaveUpLatched = -9,
    kAssignSustainLatch = -10,
    kAssignPanic = -11,
};

struct KeyFunction {
    Assignment code;
    const char* keyText;   // on the key in the editor, at most 5 characters
    const char* label;     // the value's label towards hosts
    const char* playsText; // the standalone host's key table; empty: the key is not listed
};

// In code order: -1, -2, -3 ...
inline constexpr KeyFunction kKeyFunctions[] = {
    {kAssignNone, "", "no note", ""},
    {kAssignSustain, "sus", "sustain", "sustain pedal"},
    {kAssignOctaveDown, "oct-", "octave down", "octave down"},
    {kAssignOctaveUp, "oct+", "octave up", "octave up"},
    {kAssignSofter, "soft", "softer", "velocity down a level"},
    {kAssignLouder, "loud", "louder", "velocity up a level"},
    {kAssignAccent, "acc", "accent", "accent (velocity 127)"},
    {kAssignOctaveDownLatched, "oct<", "octave down, latched", "octave down, latched"},
    {kAssignOctaveUpLatched, "oct>", "octave up, latched", "octave up, latched"},
    {kAssignSustainLatch, "sus*", "sustain latch", "sustain latch"},
    {kAssignPanic, "panic", "panic", "panic (all notes off)"},
};

constexpr int kKeyFunctionCount = static_cast<int>(std::size(kKeyFunctions));
// The lowest code a key can hold; below it a value is no function of this version.
constexpr int32_t kLowestAssignment = -kKeyFunctionCount;

// The row of `code`; null for a note or a value below kLowestAssignment.
constexpr const KeyFunction* keyFunction(int32_t code) {
    return code < 0 && code >= kLowestAssignment ? &kKeyFunctions[-1 - code] : nullptr;
}

constexpr bool keyFunctionsInCodeOrder() {
    for (int i = 0; i < kKeyFunctionCount; ++i) {
        if (kKeyFunctions[i].code != -1 - i) {
            return false;
        }
    }
    return true;
}
static_assert(keyFunctionsInCodeOrder(), "key function codes run -1, -2, ... in table order");

} // namespace groups
