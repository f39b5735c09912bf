// The global parameter indices as the host sees them, and the groups they map to:
// 0-132 the on-screen piano, 133-151 the control panel, 152-213 the computer keys and
// 214-275 their note assignments (214 + k belongs to key k).
#pragma once

#include <cstdint>

namespace core {

constexpr int32_t kNumParams = 276;
constexpr int32_t kNumPrograms = 10;

constexpr int32_t kPianoFirst = 0;
constexpr int32_t kPanelFirst = 133;
constexpr int32_t kQwertyFirst = 152;
constexpr int32_t kAssignmentFirst = 214;

// Panel parameters by global index.
constexpr int32_t kParamVelocity = 136;
constexpr int32_t kParamTranspose = 138;
constexpr int32_t kParamKeyboardOn = 142;
constexpr int32_t kParamMouseOn = 143;
constexpr int32_t kParamSensitivity = 145;
constexpr int32_t kParamUserCc = 147;
constexpr int32_t kParamLeftX = 148;
constexpr int32_t kParamLeftY = 149;
constexpr int32_t kParamRightX = 150;
constexpr int32_t kParamRightY = 151;

} // namespace core
