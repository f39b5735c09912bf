// The three key layouts a new instance comes with: "Single manual" (program 0),
// "Double manual" (1) and "Semitones" (2). They touch only the note assignments; every
// other value keeps the program defaults.
#pragma once

#include "core/ProgramSlot.h"

namespace core {

struct PresetValue {
    int32_t index; // global parameter index; -1 ends a list
    float value;
};

// Stores a list of (index, value) pairs, ended by index -1, into a program.
void setPresetValues(ProgramSlot& slot, const PresetValue* list);

// Names programs 0-2 and writes their assignments.
void writeFactoryPresets(ProgramSlot* programs);

} // namespace core
