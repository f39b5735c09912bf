#include "editor/ValueText.h"

#include "groups/Truncate.h"

#include <cstdint>
#include <cstdio>

namespace editor {

namespace {
// Enough for every text: the longest is "sensitive 2147483649%".
constexpr int kTextSize = 23;
} // namespace

void formatVelocity(float value, char* text) {
    std::snprintf(text, kTextSize, "velocity %d",
                  groups::truncateToInt(static_cast<double>(value) * 127.0));
}

void formatTranspose(float value, char* text) {
    std::snprintf(text, kTextSize, "transpose %+d",
                  groups::truncateToInt((static_cast<double>(value) - 0.5) * 72.0));
}

void formatSensitivity(float value, char* text) {
    // 1 - truncate(v x -99) is 1 + truncate(v x 99) for every v; in 64 bits so that the
    // saturated extremes cannot overflow.
    const int64_t percent =
        1 - static_cast<int64_t>(groups::truncateToInt(static_cast<double>(value) * -99.0));
    std::snprintf(text, kTextSize, "sensitive %lld%%", static_cast<long long>(percent));
}

void formatUserCc(float value, char* text) {
    std::snprintf(text, kTextSize, "user c.c. %d",
                  groups::truncateToInt(static_cast<double>(value) * 127.0));
}

} // namespace editor
