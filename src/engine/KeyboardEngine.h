// Plays the computer keyboard by polling: on every audio callback each watched key's state
// is read, and a key whose state changed since the previous poll sends its Note On or
// note-off, works the sustain pedal, or shifts the octave while held. Shifts, transposition
// and velocity apply when a note starts; the release always answers what the press did
// (the note it sent, the pedal it pressed, the shift it set), whatever the key's assignment
// has become meanwhile, so that no note, pedal or shift is ever left hanging. A key stays
// watched until its release has been answered, even if it is unassigned while held.
// A key's code may move with the keyboard layout; a key that is down keeps being polled
// with the code it went down with, so its release is seen whatever the layout did meanwhile,
// and a key whose new code is already down takes that as its state without playing.
//
// Threads: scan runs on the audio thread only; the per-key state it keeps is touched there
// alone (the assignment items' `link` and `pressedNote` are atomics so that other threads
// may look). The codes are atomics that followCodes writes on the user-interface thread.
#pragma once

#include "engine/MidiOutput.h"
#include "engine/PanelGroup.h"
#include "groups/QwertyGroup.h"

#include <atomic>
#include <cstdint>

namespace engine {

class KeyboardEngine {
public:
    static constexpr int32_t kOctave = 12;

    // Takes the keys' virtual-key codes and states once the group is laid out.
    void bindKeys(const groups::QwertyGroup& keys);
    // Takes the keys' virtual-key codes anew after the keyboard layout changed them; the
    // audio thread's scans may go on meanwhile. User-interface thread.
    void followCodes(const groups::QwertyGroup& keys);
    // The code with which key `key` is polled while it is up.
    int32_t code(int key) const { return codes[key].load(std::memory_order_relaxed); }

    // One poll of the 62 keys. Does nothing when the panel's keyboard switch is off.
    void scan(groups::QwertyGroup& keys, const PanelGroup& panel, MidiOutput& midi);

    int32_t octaveDown() const { return down; }
    int32_t octaveUp() const { return up; }

private:
    // What a key's press did, so that its release can undo exactly that.
    enum class Press : uint8_t { kNothing, kNote, kSustain, kOctaveDown, kOctaveUp };

    void press(int key, int32_t assignment, groups::QwertyGroup& keys, const PanelGroup& panel,
               MidiOutput& midi);
    void release(int key, MidiOutput& midi);

    int32_t down = 0; // 0, or -12 while an octave-down key is held
    int32_t up = 0;   // 0, or +12 while an octave-up key is held
    // Compact copies of what the scan reads on every callback, so that a scan touches a few
    // cache lines instead of 124 descriptors; the descriptors' `link` and `pressedNote` are
    // written on each change for anyone who looks.
    std::atomic<int32_t> codes[groups::QwertyGroup::kKeyCount] = {};
    // The code each key was last polled with; a key that is down keeps it until its release.
    int32_t polledCodes[groups::QwertyGroup::kKeyCount] = {};
    int16_t states[groups::QwertyGroup::kKeyCount] = {};
    int32_t notes[groups::QwertyGroup::kKeyCount] = {};
    Press pressed[groups::QwertyGroup::kKeyCount] = {};
};

// A scan sends at most one message per key (its state changes once at most); the audio
// thread's event block leaves room for two.
static_assert(MidiOutput::kKeyMessagesPerBlock >= 2 * groups::QwertyGroup::kKeyCount,
              "the event block holds every message of a key scan");

} // namespace engine
