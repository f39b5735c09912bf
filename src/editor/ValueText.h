// The texts of the panel's value displays: each reads its value as the parameter table says a
// person reads it (groups::Reading), so that a display says what the engine plays. Each
// writes at most 22 characters and a NUL.
#pragma once

#include "groups/ParamTable.h"

namespace editor {

// `reading.format` with the number `value` reads as.
void formatReading(const groups::Reading& reading, float value, char* text);

void formatVelocity(float value, char* text);    // "velocity %d", truncate(v x 127)
void formatTranspose(float value, char* text);   // "transpose %+d", truncate((v - 0.5) x 72)
void formatSensitivity(float value, char* text); // "sensitive %d%%", 1 + truncate(v x 99)
void formatUserCc(float value, char* text);      // "user c.c. %d", truncate(v x 127)

} // namespace editor
