/*
 * Writes the panel's value texts: each named formatter hands its reading from the parameter table
 * to formatReading, which prints the value that reading shows.
 */
#include "editor/ValueText.h"

#include <cstdio>

namespace editor {

namespace {
// Enough for every text: the longest is "sensitive 2147483649%".
constexpr int kTextSize = 23;
} // namespace

void formatReading(const groups::Reading& reading, float value, char* text) {
    // The buffer must hold 23 chars; snprintf never writes more, cutting a longer text but still
    // ending it with a NUL.
    std::snprintf(text, kTextSize, reading.format,
                  static_cast<long long>(groups::shownValue(reading, value)));
}

void formatVelocity(float value, char* text) {
    formatReading(groups::kVelocityReading, value, text);
}

void formatTranspose(float value, char* text) {
    formatReading(groups::kTransposeReading, value, text);
}

void formatSensitivity(float value, char* text) {
    formatReading(groups::kSensitivityReading, value, text);
}

void formatUserCc(float value, char* text) {
    formatReading(groups::kUserCcReading, value, text);
}

} // namespace editor
