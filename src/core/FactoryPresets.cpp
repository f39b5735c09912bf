#include "core/FactoryPresets.h"

#include "vst/AudioEffectX.h"

namespace core {

namespace {

constexpr float kSustain = -2.0f;
constexpr float kOctaveDown = -3.0f;
constexpr float kOctaveUp = -4.0f;

// One manual: white keys on the middle letter row from C3, black keys above them; space is
// the sustain pedal, the left and right arrows shift the octave.
constexpr PresetValue kSingleManual[] = {
    {230, 61},          // W
    {231, 63},          // E
    {233, 66},          // T
    {234, 68},          // Y
    {235, 70},          // U
    {237, 73},          // O
    {238, 75},          // P
    {240, 78},          // ]
    {243, 60},          // A
    {244, 62},          // S
    {245, 64},          // D
    {246, 65},          // F
    {247, 67},          // G
    {248, 69},          // H
    {249, 71},          // J
    {250, 72},          // K
    {251, 74},          // L
    {252, 76},          // ;
    {253, 77},          // '
    {270, kSustain},    // spacebar
    {273, kOctaveDown}, // lft
    {275, kOctaveUp},   // rght
    {-1, 0},
};

// Two manuals: the upper one with white keys on the upper letter row from B2 and black keys
// on the number row; the lower one with white keys on the bottom row from C1 and black keys
// on the middle row.
constexpr PresetValue kDoubleManual[] = {
    {215, 58},          // 1
    {217, 61},          // 3
    {218, 63},          // 4
    {220, 66},          // 6
    {221, 68},          // 7
    {222, 70},          // 8
    {224, 73},          // 0
    {225, 75},          // -
    {229, 59},          // Q
    {230, 60},          // W
    {231, 62},          // E
    {232, 64},          // R
    {233, 65},          // T
    {234, 67},          // Y
    {235, 69},          // U
    {236, 71},          // I
    {237, 72},          // O
    {238, 74},          // P
    {239, 76},          // [
    {240, 77},          // ]
    {244, 37},          // S
    {245, 39},          // D
    {247, 42},          // G
    {248, 44},          // H
    {249, 46},          // J
    {251, 49},          // L
    {252, 51},          // ;
    {256, 36},          // Z
    {257, 38},          // X
    {258, 40},          // C
    {259, 41},          // V
    {260, 43},          // B
    {261, 45},          // N
    {262, 47},          // M
    {263, 48},          // ,
    {264, 50},          // .
    {265, 52},          // /
    {270, kSustain},    // spacebar
    {273, kOctaveDown}, // lft
    {275, kOctaveUp},   // rght
    {-1, 0},
};

// Every key a note, a semitone apart in key order: "`" plays C1 (36), "rght" C#6 (97).
constexpr float kSemitonesFirstNote = 36.0f;

} // namespace

void setPresetValues(ProgramSlot& slot, const PresetValue* list) {
    for (; list->index != -1; ++list) {
        slot.values[list->index] = list->value;
    }
}

void writeFactoryPresets(ProgramSlot* programs) {
    vst::copyText(programs[0].name, "Single manual", kProgramNameSize - 1);
    setPresetValues(programs[0], kSingleManual);
    vst::copyText(programs[1].name, "Double manual", kProgramNameSize - 1);
    setPresetValues(programs[1], kDoubleManual);
    vst::copyText(programs[2].name, "Semitones", kProgramNameSize - 1);
    for (int32_t i = kAssignmentFirst; i < kNumParams; ++i) {
        programs[2].values[i] = kSemitonesFirstNote + static_cast<float>(i - kAssignmentFirst);
    }
}

} // namespace core
