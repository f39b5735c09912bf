/*
 * Writes a note's flat pitch-class name and its octave, counted down two so that note 60 reads
 * "C3".
 */
#include "groups/NoteText.h"

#include <cstdio>

namespace groups {

namespace {
constexpr const char* kPitchNames[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                         "Gb", "G",  "Ab", "A",  "Bb", "B"};
}

void noteText(int note, char* text) {
    if (note < 0 || note > 127) {
        std::snprintf(text, kNoteTextSize, "Er");
        return;
    }
    // Note 13: 13 % 12 = 1 gives "Db", and 13 / 12 - 2 = -1 gives the octave, so the text is
    // "Db-1".
    std::snprintf(text, kNoteTextSize, "%s%d", kPitchNames[note % 12], note / 12 - 2);
}

} // namespace groups
