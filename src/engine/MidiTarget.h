// What a mouse axis (or the sustain key) drives: a controller number 0-127, the velocity
// offset of computer-keyboard notes, channel pressure or pitch bend. The last two codes
// equal the status bytes of the messages they produce.
#pragma once

#include <cstdint>

namespace engine {

enum MidiTarget : int32_t {
    kTargetNone = -1,         // the axis sends nothing
    kTargetModulation = 1,    // controller 1
    kTargetBreath = 2,        // controller 2
    kTargetVolume = 7,        // controller 7
    kTargetBalance = 8,       // controller 8
    kTargetPan = 10,          // controller 10
    kTargetSustain = 64,      // controller 64, the sustain pedal
    kTargetAllNotesOff = 123, // controller 123, all notes off (a panic's last word)
    kTargetVelocity = 192,    // sets the velocity offset; no message
    kTargetPressure = 208,    // Channel Pressure
    kTargetPitchBend = 224,   // Pitch Bend
};

} // namespace engine
