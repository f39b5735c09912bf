#include "core/FactoryPresets.h"

#include "groups/KeyFunctions.h"

#include <iterator>

namespace core {

namespace {

using namespace groups; // the key names

// Key functions as a program holds them (groups/KeyFunctions.h).
constexpr float kSustain = static_cast<float>(kAssignSustain);
constexpr float kOctaveDown = static_cast<float>(kAssignOctaveDown);
constexpr float kOctaveUp = static_cast<float>(kAssignOctaveUp);

// One manual: white keys on the middle letter row from C3, black keys above them; space is
// the sustain pedal, the left and right arrows shift the octave.
constexpr KeyNote kSingleManual[] = {
    {kKeyW, 61},            // Db3
    {kKeyE, 63},            // Eb3
    {kKeyT, 66},            // Gb3
    {kKeyY, 68},            // Ab3
    {kKeyU, 70},            // Bb3
    {kKeyO, 73},            // Db4
    {kKeyP, 75},            // Eb4
    {kKeyRightBracket, 78}, // Gb4
    {kKeyA, 60},            // C3
    {kKeyS, 62},            // D3
    {kKeyD, 64},            // E3
    {kKeyF, 65},            // F3
    {kKeyG, 67},            // G3
    {kKeyH, 69},            // A3
    {kKeyJ, 71},            // B3
    {kKeyK, 72},            // C4
    {kKeyL, 74},            // D4
    {kKeySemicolon, 76},    // E4
    {kKeyApostrophe, 77},   // F4
    {kKeySpace, kSustain},
    {kKeyLeft, kOctaveDown},
    {kKeyRight, kOctaveUp},
};

// Two manuals: the upper one with white keys on the upper letter row from B2 and black keys
// on the number row; the lower one with white keys on the bottom row from C1 and black keys
// on the middle row.
constexpr KeyNote kDoubleManual[] = {
    {kKey1, 58},            // Bb2
    {kKey3, 61},            // Db3
    {kKey4, 63},            // Eb3
    {kKey6, 66},            // Gb3
    {kKey7, 68},            // Ab3
    {kKey8, 70},            // Bb3
    {kKey0, 73},            // Db4
    {kKeyMinus, 75},        // Eb4
    {kKeyQ, 59},            // B2
    {kKeyW, 60},            // C3
    {kKeyE, 62},            // D3
    {kKeyR, 64},            // E3
    {kKeyT, 65},            // F3
    {kKeyY, 67},            // G3
    {kKeyU, 69},            // A3
    {kKeyI, 71},            // B3
    {kKeyO, 72},            // C4
    {kKeyP, 74},            // D4
    {kKeyLeftBracket, 76},  // E4
    {kKeyRightBracket, 77}, // F4
    {kKeyS, 37},            // Db1
    {kKeyD, 39},            // Eb1
    {kKeyG, 42},            // Gb1
    {kKeyH, 44},            // Ab1
    {kKeyJ, 46},            // Bb1
    {kKeyL, 49},            // Db2
    {kKeySemicolon, 51},    // Eb2
    {kKeyZ, 36},            // C1
    {kKeyX, 38},            // D1
    {kKeyC, 40},            // E1
    {kKeyV, 41},            // F1
    {kKeyB, 43},            // G1
    {kKeyN, 45},            // A1
    {kKeyM, 47},            // B1
    {kKeyComma, 48},        // C2
    {kKeyPeriod, 50},       // D2
    {kKeySlash, 52},        // E2
    {kKeySpace, kSustain},
    {kKeyLeft, kOctaveDown},
    {kKeyRight, kOctaveUp},
};

// Every key a note, a semitone apart in key order: "`" plays C1 (36), "rght" Db6 (97).
constexpr float kSemitonesFirstNote = 36.0f;

} // namespace

void setPresetValues(ProgramSlot& slot, const KeyNote* notes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        slot.values[assignmentParam(notes[i].key)] = notes[i].value;
    }
}

void writeFactoryPresets(ProgramSlot* programs) {
    copyText(programs[0].name, "Single manual", kProgramNameSize - 1);
    setPresetValues(programs[0], kSingleManual, std::size(kSingleManual));
    copyText(programs[1].name, "Double manual", kProgramNameSize - 1);
    setPresetValues(programs[1], kDoubleManual, std::size(kDoubleManual));
    copyText(programs[2].name, "Semitones", kProgramNameSize - 1);
    for (int32_t key = kKeyBacktick; key <= kKeyRight; ++key) {
        programs[2].values[assignmentParam(static_cast<Key>(key))] =
            kSemitonesFirstNote + static_cast<float>(key);
    }
}

} // namespace core
