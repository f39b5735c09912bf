// One program: a name and a stored copy of all 276 parameter values. A new slot holds the
// defaults: velocity 127, no transposition, computer keyboard on, mouse off, sensitivity at
// its middle, left Y bending and right Y modulating, and no key assigned.
//
// Threads: slots are read and written by the host's program operations on its dispatcher
// thread; the audio thread never touches them.
#pragma once

#include "core/ParamIndex.h"

namespace core {

constexpr int kProgramNameSize = 24;                 // 23 characters and the NUL
constexpr const char* kUnusedProgramName = "unused"; // a program no preset fills

// Copies at most `maxChars` characters of `source` and a terminating NUL into `target`.
// Either pointer may be null, in which case nothing is written.
void copyText(char* target, const char* source, int maxChars);

struct ProgramSlot {
    ProgramSlot();

    char name[kProgramNameSize];
    float values[kNumParams];
};

} // namespace core
