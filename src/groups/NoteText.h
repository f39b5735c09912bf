// The text of a MIDI note: flat pitch-class name and octave, note 60 is "C3". Notes outside
// 0-127 are "Er".
#pragma once

namespace groups {

constexpr int kNoteTextSize = 5; // the longest text, "Db-2", and the NUL

void noteText(int note, char* text);

} // namespace groups
