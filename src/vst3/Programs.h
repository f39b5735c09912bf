// The ten programs as the VST3 edition lists, saves and restores them: each a name and one
// raw value per parameter of the table (what VST 2.x, the banks and the LV2 state store), and
// which one is current. The component fills it from the plug-in object and hands it back on
// restore; the controller keeps a copy for the host's program list and texts.
//
// Threads: plain data; whoever holds one owns it (the host's UI thread, in practice).
#pragma once

#include "groups/ParamTable.h"

#include <cstdint>

namespace vst3edition {

constexpr int32_t kProgramCount = 10;
constexpr int kProgramNameSize = 24; // 23 characters and the NUL, as the core keeps them

struct Program {
    char name[kProgramNameSize];
    float values[groups::kParamCount];
};

struct Programs {
    Program programs[kProgramCount];
    int32_t current;
};

// Ten programs named `name`, each holding a new program's value of every parameter; the
// first is current.
void resetPrograms(Programs& programs, const char* name = "unused");

// Copies `text` into a program name, cut at 23 bytes without splitting a UTF-8 character.
void setProgramName(Program& program, const char* text);

} // namespace vst3edition
