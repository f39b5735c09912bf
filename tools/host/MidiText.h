// How the host shows a MIDI message: the four bytes in hex and what they mean, e.g.
// "90 3C 7F 00  Note On  C3 vel 127". Note names are flat names with the octave numbered so
// that note 60 is C3, as the plug-in labels its keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace host {

std::string noteName(int note);

// The meaning alone: "Note On  C3 vel 127", "Note Off  C3", "Control Change  64 = 127",
// "Channel Pressure  64", "Pitch Bend  9262 (+1070)". A channel other than 1 is named.
std::string describeMidi(const std::array<uint8_t, 4>& bytes);

// The bytes and the meaning.
std::string formatMidi(const std::array<uint8_t, 4>& bytes);

} // namespace host
