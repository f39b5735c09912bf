// The host's own record of what the MIDI it passed on has left sounding: notes started and
// not yet ended, and a held sustain pedal, on each of the 16 channels. On the way out the
// host answers each with its end, so that a synthesizer behind the host keeps no hanging
// note when the plug-in stops in the middle of a phrase (a plug-in that is switched off
// does not release its notes itself).
//
// Threads: the MIDI router's thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host {

using MidiBytes = std::array<uint8_t, 4>;

class SoundingNotes {
public:
    // Follows one message: Note On (velocity 0 is a note-off), Note Off, the sustain pedal
    // (controller 64), All Sound Off and All Notes Off (controllers 120 and 123).
    void observe(const MidiBytes& bytes);

    // Everything still sounding, answered: a Note Off (velocity 0) for every note, each note
    // once however often it was started, then the sustain pedal up where it is down. The
    // record is empty afterwards.
    std::vector<MidiBytes> release();

    int soundingCount() const;

private:
    // Starts of each note on each channel, less its ends. A note started twice (a key and the
    // on-screen piano) is still answered after its first end.
    std::array<std::array<uint8_t, 128>, 16> starts{};
    std::array<bool, 16> sustained{};
};

} // namespace host
