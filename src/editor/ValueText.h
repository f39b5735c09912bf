// The texts of the panel's four value displays. Each converter writes at most 22 characters
// and a NUL. The arithmetic is the panel's own (see PanelGroup::onChange), done in double
// precision on the float value, so that a display says what the engine plays.
#pragma once

namespace editor {

void formatVelocity(float value, char* text);    // "velocity %d", truncate(v x 127)
void formatTranspose(float value, char* text);   // "transpose %+d", truncate((v - 0.5) x 72)
void formatSensitivity(float value, char* text); // "sensitive %d%%", 1 + truncate(v x 99)
void formatUserCc(float value, char* text);      // "user c.c. %d", truncate(v x 127)

} // namespace editor
