// Conversions of parameter values to integers. Hosts may set any float, NaN and infinities
// included; every conversion truncates toward zero and saturates to the 32-bit range, with
// NaN giving 0, so that no value is undefined behaviour.
#pragma once

#include <cstdint>
#include <limits>

namespace groups {

constexpr int32_t truncateToInt(double v) {
    if (!(v == v)) { // NaN
        return 0;
    }
    if (v >= 2147483647.0) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v <= -2147483648.0) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

constexpr int32_t clampInt(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

} // namespace groups
