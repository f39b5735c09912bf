// The three key layouts a new instance comes with: "Single manual" (program 0),
// "Double manual" (1) and "Semitones" (2). They touch only the note assignments; every
// other value keeps the program defaults. The presets name keys, not parameter indices, so
// each table reads like the layouts table of the README.
//
// Threads: runs once, while the plug-in object is constructed.
#pragma once

#include "core/ProgramSlot.h"
#include "groups/KeyNames.h"

#include <cstddef>

namespace core {

// One key's assignment in a preset: a MIDI note, or a special code (-2 sustain, -3 octave
// down, -4 octave up).
struct KeyNote {
    groups::Key key;
    float value;
};

// Stores `count` key assignments into a program.
void setPresetValues(ProgramSlot& slot, const KeyNote* notes, size_t count);

// Names programs 0-2 and writes their assignments.
void writeFactoryPresets(ProgramSlot* programs);

} // namespace core
