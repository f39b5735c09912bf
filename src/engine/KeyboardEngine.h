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
// The performer's state: the key velocity stepped by the softer and louder keys, the
// latched octave and the latched sustain pedal. It belongs to the performance, not to a
// program: no program stores it, and a program switch, a reset and a loaded state return it
// to the knob's velocity, octave 0 and the pedal up. A panic ends every note the keys sound,
// the pedal, the bend and the mouse's targets, then asks the chain for all notes off; keys
// still held play again only once pressed again.
//
// Threads: scan runs on the audio thread only; the per-key state it keeps is touched there
// alone (the assignment items' `link` and `pressedNote` are atomics so that other threads
// may look). The codes are atomics that followCodes writes on the user-interface thread.
// The performer's state is atomics that the editor reads; resetPerformer and requestPanic
// run on any thread but the audio thread.
#pragma once

#include "engine/MidiOutput.h"
#include "engine/MouseEngine.h"
#include "engine/PanelGroup.h"
#include "groups/QwertyGroup.h"

#include <atomic>
#include <cstdint>

namespace engine {

class KeyboardEngine {
public:
    static constexpr int32_t kOctave = 12;
    // The latched octave goes this many octaves each way at most.
    static constexpr int32_t kMaxLatchedOctaves = 4;
    // The key velocity's levels, which the softer and louder keys step through from
    // wherever the velocity is: 1 (the softest note that still sounds), then the eight
    // dynamics ppp to fff, about 16 apart, ending at 127.
    static constexpr int32_t kVelocityLevels[] = {1, 16, 33, 49, 64, 80, 96, 112, 127};
    static constexpr int32_t kAccentVelocity = 127;

    // Takes the keys' virtual-key codes and states once the group is laid out.
    void bindKeys(const groups::QwertyGroup& keys);
    // Takes the keys' virtual-key codes anew after the keyboard layout changed them; the
    // audio thread's scans may go on meanwhile. User-interface thread.
    void followCodes(const groups::QwertyGroup& keys);
    // The code with which key `key` is polled while it is up.
    int32_t code(int key) const { return codes[key].load(std::memory_order_relaxed); }

    // One poll of the 62 keys, after a panic asked for since the last one. Polls nothing
    // when the panel's keyboard switch is off.
    void scan(groups::QwertyGroup& keys, const PanelGroup& panel, MidiOutput& midi,
              MouseEngine& mouse);

    int32_t octaveDown() const { return down; }
    int32_t octaveUp() const { return up; }

    // The velocity stepped to by the softer and louder keys; 0 while notes take the knob's.
    int32_t velocityLevel() const { return level.load(std::memory_order_relaxed); }
    // The velocity of the next key note without accent or mouse: the level, or the knob's.
    int32_t keyVelocity(const PanelGroup& panel) const;
    // Octaves, -4 to 4.
    int32_t latchedOctave() const { return latchedOctaves.load(std::memory_order_relaxed); }
    bool sustainLatched() const { return latchedSustain.load(std::memory_order_relaxed) != 0; }

    // The next level below (`louder` false) or above `velocity`, within 1-127.
    static int32_t steppedVelocity(int32_t velocity, bool louder);
    // `note` moved by `octaves` latched octaves, as far as it stays within 0-127.
    static int32_t latchedNote(int32_t note, int32_t octaves);

    // Returns the performer's state to the knob's velocity, octave 0 and the pedal up (a
    // latched pedal is released). Any thread but the audio thread.
    void resetPerformer(MidiOutput& midi);
    // The next scan panics first, whether the keyboard is on or not. Any thread.
    void requestPanic() { panicRequested.store(true, std::memory_order_release); }

private:
    // What a key's press did, so that its release can undo exactly that.
    enum class Press : uint8_t { kNothing, kNote, kSustain, kOctaveDown, kOctaveUp, kAccent };

    void press(int key, int32_t assignment, groups::QwertyGroup& keys, const PanelGroup& panel,
               MidiOutput& midi, MouseEngine& mouse);
    void release(int key, MidiOutput& midi);
    // Audio thread.
    void panic(MidiOutput& midi, MouseEngine& mouse);

    int32_t down = 0;    // 0, or -12 while an octave-down key is held
    int32_t up = 0;      // 0, or +12 while an octave-up key is held
    int32_t accents = 0; // accent keys held
    std::atomic<int32_t> level{0};
    std::atomic<int32_t> latchedOctaves{0};
    std::atomic<int32_t> latchedSustain{0};
    std::atomic<int32_t> sustainChannel{0}; // where the latched pedal went down
    std::atomic<bool> panicRequested{false};
    // Compact copies of what the scan reads on every callback, so that a scan touches a few
    // cache lines instead of 124 descriptors; the descriptors' `link` and `pressedNote` are
    // written on each change for anyone who looks.
    std::atomic<int32_t> codes[groups::QwertyGroup::kKeyCount] = {};
    // The code each key was last polled with; a key that is down keeps it until its release.
    int32_t polledCodes[groups::QwertyGroup::kKeyCount] = {};
    int16_t states[groups::QwertyGroup::kKeyCount] = {};
    int32_t notes[groups::QwertyGroup::kKeyCount] = {};
    // The channel of each key's note or pedal, which its release goes to.
    int32_t channels[groups::QwertyGroup::kKeyCount] = {};
    Press pressed[groups::QwertyGroup::kKeyCount] = {};
};

// A scan sends at most one message per key (its state changes once at most); a panic adds a
// Note Off per key at most, the pedal's release, the bend's centre and all notes off (the
// rest of the mouse's targets is within the mouse's share: the step sent no travel to them
// after it). The on-screen piano's notes that a panic ends (one, unless a host clicks
// several) go beyond; more than the block holds would follow in a second call.
static_assert(MidiOutput::kKeyMessagesPerBlock >= 2 * groups::QwertyGroup::kKeyCount + 3,
              "the event block holds every message of a key scan and a panic");

} // namespace engine
