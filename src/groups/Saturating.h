// Integer sums of values that a host controls. A host may set any float, and a truncated
// infinity is a 32-bit extreme; a sum of two of them must give the extreme it tends to,
// never wrap around to the other end (a full bend up that bends fully down, a loud note
// that becomes a note-off). Pure functions, safe on any thread.
#pragma once

#include <cstdint>
#include <limits>

namespace groups {

constexpr int32_t saturate(int64_t v) {
    constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v < kLow ? kLow : (v > kHigh ? kHigh : v));
}

constexpr int32_t addSaturated(int32_t a, int32_t b) {
    return saturate(static_cast<int64_t>(a) + b);
}

constexpr int32_t subtractSaturated(int32_t a, int32_t b) {
    return saturate(static_cast<int64_t>(a) - b);
}

} // namespace groups
