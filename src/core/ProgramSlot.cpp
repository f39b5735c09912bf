#include "core/ProgramSlot.h"

#include <cstring>

namespace core {

namespace {

struct Default {
    int32_t index;
    float value;
};

// Every other value of a new program is 0: "mou on" off, both X axes "----".
constexpr Default kDefaults[] = {
    {kParamVelocity, 1.0f},    // velocity 127
    {kParamTranspose, 0.5f},   // no transposition
    {kParamKeyboardOn, 1.0f},  // computer keyboard plays
    {kParamSensitivity, 0.5f}, // sensitivity knob at its middle
    {kParamLeftY, 1.0f},       // "bend"
    {kParamRightY, 2.0f},      // "mod"
};

} // namespace

ProgramSlot::ProgramSlot() {
    std::memset(name, 0, sizeof name);
    std::strcpy(name, kUnusedProgramName);
    for (float& v : values) {
        v = 0.0f;
    }
    for (const Default& d : kDefaults) {
        values[d.index] = d.value;
    }
    for (int32_t i = kAssignmentFirst; i < kNumParams; ++i) {
        values[i] = -1.0f;
    }
}

} // namespace core
