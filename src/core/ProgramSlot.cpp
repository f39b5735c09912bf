#include "core/ProgramSlot.h"

#include <cstring>

namespace core {

void copyText(char* target, const char* source, int maxChars) {
    if (target && source) {
        const size_t n = strnlen(source, static_cast<size_t>(maxChars));
        std::memmove(target, source, n);
        target[n] = '\0';
    }
}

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
