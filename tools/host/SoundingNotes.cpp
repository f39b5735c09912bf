/*
 * Keeps, per channel, counts of started notes and the sustain pedal's state from the messages it
 * observes, and turns what remains into ending messages on release. observe and release share the
 * two arrays, so release returns what the observed stream left open and resets the record.
 */
#include "SoundingNotes.h"

namespace host {

namespace {
constexpr int kSustain = 64;
constexpr int kAllSoundOff = 120;
constexpr int kAllNotesOff = 123;
} // namespace

void SoundingNotes::observe(const MidiBytes& bytes) {
    // Data bytes are masked to 7 bits, so an index never passes 127. For example, 0x91 0x3C 0x00
    // is channel 1, note 60, velocity 0, and lowers that note's count.
    const int kind = bytes[0] & 0xF0;
    const int channel = bytes[0] & 0x0F;
    const int data1 = bytes[1] & 0x7F;
    const int data2 = bytes[2] & 0x7F;
    uint8_t& count = starts[channel][data1];
    if (kind == 0x90 && data2 > 0) {
        // Saturates at 255 rather than wrapping to 0.
        if (count < 255) {
            ++count;
        }
    } else if (kind == 0x80 || kind == 0x90) {
        if (count > 0) {
            --count;
        }
    } else if (kind == 0xB0 && data1 == kSustain) {
        // Values 64 to 127 count as down, 0 to 63 as up.
        sustained[channel] = data2 >= 64;
    } else if (kind == 0xB0 && (data1 == kAllSoundOff || data1 == kAllNotesOff)) {
        // Only the note counts are cleared; the pedal state stays.
        starts[channel].fill(0);
    }
}

std::vector<MidiBytes> SoundingNotes::release() {
    std::vector<MidiBytes> answers;
    for (int channel = 0; channel < 16; ++channel) {
        for (int note = 0; note < 128; ++note) {
            if (starts[channel][note] > 0) {
                answers.push_back(
                    {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0x00, 0x00});
            }
        }
        starts[channel].fill(0);
    }
    for (int channel = 0; channel < 16; ++channel) {
        if (sustained[channel]) {
            answers.push_back(
                {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(kSustain), 0x00, 0x00});
            sustained[channel] = false;
        }
    }
    return answers;
}

int SoundingNotes::soundingCount() const {
    int count = 0;
    for (const auto& channel : starts) {
        for (uint8_t started : channel) {
            count += started > 0 ? 1 : 0;
        }
    }
    return count;
}

} // namespace host
