#include "engine/KeyboardEngine.h"

#include "groups/Saturating.h"
#include "groups/Truncate.h"
#include "platform/Input.h"

#include <iterator>

namespace engine {

using groups::QwertyGroup;

void KeyboardEngine::bindKeys(const QwertyGroup& keys) {
    followCodes(keys);
    for (int k = 0; k < QwertyGroup::kKeyCount; ++k) {
        polledCodes[k] = codes[k].load(std::memory_order_relaxed);
        states[k] =
            static_cast<int16_t>(keys.descriptor(QwertyGroup::assignmentItem(k)).keyState());
    }
}

void KeyboardEngine::followCodes(const QwertyGroup& keys) {
    for (int k = 0; k < QwertyGroup::kKeyCount; ++k) {
        codes[k].store(keys.descriptor(k).virtualKey(), std::memory_order_relaxed);
    }
}

int32_t KeyboardEngine::steppedVelocity(int32_t velocity, bool louder) {
    if (louder) {
        for (const int32_t v : kVelocityLevels) {
            if (v > velocity) {
                return v;
            }
        }
        return kVelocityLevels[std::size(kVelocityLevels) - 1];
    }
    for (size_t i = std::size(kVelocityLevels); i-- > 0;) {
        if (kVelocityLevels[i] < velocity) {
            return kVelocityLevels[i];
        }
    }
    return kVelocityLevels[0];
}

int32_t KeyboardEngine::latchedNote(int32_t note, int32_t octaves) {
    // From the latched shift back towards none, the first that keeps the note in range.
    for (int32_t o = octaves; o != 0; o += o > 0 ? -1 : 1) {
        const int64_t moved = static_cast<int64_t>(note) + int64_t{kOctave} * o;
        if (moved >= 0 && moved <= 127) {
            return static_cast<int32_t>(moved);
        }
    }
    return note;
}

int32_t KeyboardEngine::keyVelocity(const PanelGroup& panel) const {
    const int32_t stepped = velocityLevel();
    return stepped != 0 ? stepped : panel.velocity();
}

void KeyboardEngine::resetPerformer(MidiOutput& midi) {
    level.store(0, std::memory_order_relaxed);
    latchedOctaves.store(0, std::memory_order_relaxed);
    if (latchedSustain.exchange(0, std::memory_order_acq_rel) != 0) {
        midi.sendToTarget(kTargetSustain, 0.0, Path::kQueued,
                          sustainChannel.load(std::memory_order_relaxed));
    }
}

void KeyboardEngine::panic(MidiOutput& midi, MouseEngine& mouse) {
    // Bit c: the pedal is down on channel c (latched, or a sustain key held).
    uint32_t pedals = 0;
    if (latchedSustain.exchange(0, std::memory_order_acq_rel) != 0) {
        pedals |= 1u << sustainChannel.load(std::memory_order_relaxed);
    }
    for (int k = 0; k < QwertyGroup::kKeyCount; ++k) {
        // The key stays down, but its release has nothing left to answer: it plays again
        // only when pressed again.
        if (pressed[k] == Press::kNote) {
            midi.sendNote(notes[k], 0, Path::kAudioThread, channels[k]);
            pressed[k] = Press::kNothing;
        } else if (pressed[k] == Press::kSustain) {
            pedals |= 1u << channels[k];
            pressed[k] = Press::kNothing;
        }
    }
    midi.endQueuedNotes(); // the on-screen piano's
    for (int32_t c = 0; pedals != 0; ++c, pedals >>= 1) {
        if (pedals & 1) {
            midi.sendToTarget(kTargetSustain, 0.0, Path::kAudioThread, c);
        }
    }
    midi.sendToTarget(kTargetPitchBend, 0.0, Path::kAudioThread);
    mouse.restNow(midi, kTargetPitchBend);
    midi.sendToTarget(kTargetAllNotesOff, 0.0, Path::kAudioThread);
}

void KeyboardEngine::scan(QwertyGroup& keys, const PanelGroup& panel, MidiOutput& midi,
                          MouseEngine& mouse) {
    if (panicRequested.exchange(false, std::memory_order_acq_rel)) {
        panic(midi, mouse);
    }
    if (!panel.keyboardOn()) {
        return;
    }
    for (int k = 0; k < QwertyGroup::kKeyCount; ++k) {
        // A key that is down is watched with the code it went down with: if the layout has
        // moved its code since, the new code would never see this release.
        int32_t code = polledCodes[k];
        if (states[k] == 0) {
            code = codes[k].load(std::memory_order_relaxed);
            if (code != polledCodes[k]) {
                // The layout moved this key (looked at whatever its assignment, so that it
                // is taken at once). If its new code is down, that press began under the old
                // layout, as another key's: it becomes the state, not a press.
                polledCodes[k] = code;
                const auto state = static_cast<int16_t>(platform::keyState(code) & ~1);
                states[k] = state;
                keys.descriptor(QwertyGroup::assignmentItem(k))
                    .link.store(state, std::memory_order_relaxed);
                continue;
            }
        }
        // Values from kAssignNone - 1 (excluded) to kAssignNone truncate to "no assignment".
        // Compared as floats: the full conversion is needed only when the key's state changes.
        constexpr float kNone = static_cast<float>(groups::kAssignNone);
        const float value = keys.value(QwertyGroup::assignmentItem(k));
        if (value <= kNone && value > kNone - 1.0f && pressed[k] == Press::kNothing) {
            continue; // unassigned and nothing to answer: not polled
        }
        // Bit 0 (pressed since the last query) is ignored: only the current state counts.
        const auto state = static_cast<int16_t>(platform::keyState(code) & ~1);
        if (state == states[k]) {
            continue;
        }
        if (state != 0) {
            press(k, groups::truncateToInt(value), keys, panel, midi, mouse);
        } else {
            release(k, midi);
        }
        states[k] = state;
        keys.descriptor(QwertyGroup::assignmentItem(k)).setKeyState(state);
    }
}

void KeyboardEngine::press(int key, int32_t assignment, QwertyGroup& keys, const PanelGroup& panel,
                           MidiOutput& midi, MouseEngine& mouse) {
    pressed[key] = Press::kNothing;
    switch (assignment) {
    case groups::kAssignSustain:
        channels[key] = midi.channel();
        midi.sendToTarget(kTargetSustain, 127.0, Path::kAudioThread, channels[key]);
        pressed[key] = Press::kSustain;
        return;
    case groups::kAssignOctaveDown:
        down = -kOctave;
        pressed[key] = Press::kOctaveDown;
        return;
    case groups::kAssignOctaveUp:
        up = kOctave;
        pressed[key] = Press::kOctaveUp;
        return;
    case groups::kAssignSofter:
    case groups::kAssignLouder:
        level.store(steppedVelocity(keyVelocity(panel), assignment == groups::kAssignLouder),
                    std::memory_order_relaxed);
        return;
    case groups::kAssignAccent:
        ++accents;
        pressed[key] = Press::kAccent;
        return;
    case groups::kAssignOctaveDownLatched:
    case groups::kAssignOctaveUpLatched: {
        const int32_t step = assignment == groups::kAssignOctaveUpLatched ? 1 : -1;
        latchedOctaves.store(
            groups::clampInt(latchedOctave() + step, -kMaxLatchedOctaves, kMaxLatchedOctaves),
            std::memory_order_relaxed);
        return;
    }
    case groups::kAssignSustainLatch: {
        // Released where it was latched; latched on the channel of the moment.
        if (latchedSustain.load(std::memory_order_acquire) == 0) {
            sustainChannel.store(midi.channel(), std::memory_order_relaxed);
        }
        const bool latch = latchedSustain.fetch_xor(1, std::memory_order_acq_rel) == 0;
        midi.sendToTarget(kTargetSustain, latch ? 127.0 : 0.0, Path::kAudioThread,
                          sustainChannel.load(std::memory_order_relaxed));
        return;
    }
    case groups::kAssignPanic:
        panic(midi, mouse);
        return;
    default:
        break;
    }
    if (assignment < 0) {
        return;
    }
    int32_t velocity = keyVelocity(panel);
    if (accents > 0) {
        velocity = kAccentVelocity;
    } else if (const int32_t offset = midi.velocityOffset(); offset != 0) {
        velocity = groups::clampInt(groups::addSaturated(velocity, offset), 0, 127);
    }
    // Wrapping arithmetic: a saturated assignment from a hostile host must not overflow.
    const auto shifted =
        static_cast<int32_t>(static_cast<uint32_t>(assignment) + static_cast<uint32_t>(up + down) +
                             static_cast<uint32_t>(panel.transpose()));
    const int32_t note = latchedNote(shifted, latchedOctave());
    notes[key] = note;
    keys.descriptor(QwertyGroup::assignmentItem(key))
        .pressedNote.store(note, std::memory_order_relaxed);
    pressed[key] = Press::kNote;
    channels[key] = midi.channel();
    midi.sendNote(note, velocity, Path::kAudioThread, channels[key]);
}

void KeyboardEngine::release(int key, MidiOutput& midi) {
    switch (pressed[key]) {
    case Press::kNote:
        midi.sendNote(notes[key], 0, Path::kAudioThread, channels[key]);
        break;
    case Press::kSustain:
        midi.sendToTarget(kTargetSustain, 0.0, Path::kAudioThread, channels[key]);
        break;
    case Press::kOctaveDown:
        down = 0;
        break;
    case Press::kOctaveUp:
        up = 0;
        break;
    case Press::kAccent:
        --accents;
        break;
    case Press::kNothing:
        break;
    }
    pressed[key] = Press::kNothing;
}

} // namespace engine
