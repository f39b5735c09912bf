#include "core/ProgramSlot.h"

#include <cstring>

namespace core {

ProgramSlot::ProgramSlot() {
    std::memset(name, 0, sizeof name);
    std::strcpy(name, kUnusedProgramName);
    // Velocity 127, no transposition, the computer keyboard on, the mouse off, the
    // sensitivity knob at its middle, the Y axes on "bend" and "mod", no key assigned.
    for (int32_t i = 0; i < kNumParams; ++i) {
        values[i] = groups::paramDefault(i);
    }
}

} // namespace core
