/*
 * Resets and names the programs; names are always stored NUL-terminated, cut at 23 bytes on a
 * UTF-8 character boundary.
 */
#include "vst3/Programs.h"

#include <cstring>

namespace vst3edition {

void resetPrograms(Programs& programs, const char* name) {
    for (Program& p : programs.programs) {
        setProgramName(p, name);
        for (int32_t i = 0; i < groups::kParamCount; ++i) {
            p.values[i] = groups::paramDefault(i);
        }
    }
    programs.current = 0;
}

void setProgramName(Program& program, const char* text) {
    // Zeroing the whole array first leaves a terminator after any copied length, including an
    // empty or null text.
    std::memset(program.name, 0, sizeof program.name);
    size_t length = text ? std::strlen(text) : 0;
    if (length > kProgramNameSize - 1) {
        length = kProgramNameSize - 1;
        // Back off to the start of the character that would be cut.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    if (length > 0) {
        std::memcpy(program.name, text, length);
    }
}

} // namespace vst3edition
