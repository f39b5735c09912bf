/*
 * Formats MIDI messages for the monitor: noteName maps a number to a flat pitch name and octave,
 * describeMidi decodes the status byte's kind and appends the channel, and formatMidi prefixes the
 * raw bytes in hex.
 */
#include "MidiText.h"

#include <cstdio>

namespace host {

namespace {
constexpr const char* kPitchNames[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                         "Gb", "G",  "Ab", "A",  "Bb", "B"};
constexpr int kBendCentre = 8192;
} // namespace

std::string noteName(int note) {
    if (note < 0 || note > 127) {
        return "?";
    }
    // The octave is note / 12 - 2: note 60 gives C3, note 0 gives C-2.
    return kPitchNames[note % 12] + std::to_string(note / 12 - 2);
}

std::string describeMidi(const std::array<uint8_t, 4>& bytes) {
    const int kind = bytes[0] & 0xF0;
    const int channel = (bytes[0] & 0x0F) + 1;
    const int data1 = bytes[1] & 0x7F;
    const int data2 = bytes[2] & 0x7F;
    std::string text;
    switch (kind) {
    case 0x90:
        // A Note On with velocity 0 is shown as a Note Off, without a velocity.
        text = data2 == 0 ? "Note Off  " + noteName(data1)
                          : "Note On  " + noteName(data1) + " vel " + std::to_string(data2);
        break;
    case 0x80:
        text = "Note Off  " + noteName(data1) + " vel " + std::to_string(data2);
        break;
    case 0xB0:
        text = "Control Change  " + std::to_string(data1) + " = " + std::to_string(data2);
        break;
    case 0xD0:
        text = "Channel Pressure  " + std::to_string(data1);
        break;
    case 0xE0: {
        const int bend = data1 | (data2 << 7);
        // The 14-bit value is centred on 8192: bytes E0 00 40 give 8192 and an offset of 0, shown
        // without a sign.
        const int offset = bend - kBendCentre;
        text = "Pitch Bend  " + std::to_string(bend) + " (" + (offset > 0 ? "+" : "") +
               std::to_string(offset) + ")";
        break;
    }
    default:
        // Returns before the channel suffix; Poly Pressure and Program Change fall here too.
        text = kind < 0x80 ? "not a status byte" : "other";
        return text;
    }
    if (channel != 1) {
        text += "  ch " + std::to_string(channel);
    }
    return text;
}

std::string formatMidi(const std::array<uint8_t, 4>& bytes) {
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%02X %02X %02X %02X", bytes[0], bytes[1], bytes[2], bytes[3]);
    return std::string(hex) + "  " + describeMidi(bytes);
}

} // namespace host
