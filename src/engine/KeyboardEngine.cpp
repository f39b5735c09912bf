#include "engine/KeyboardEngine.h"

#include "groups/Saturating.h"
#include "groups/Truncate.h"
#include "platform/Input.h"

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

void KeyboardEngine::scan(QwertyGroup& keys, const PanelGroup& panel, MidiOutput& midi) {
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
            press(k, groups::truncateToInt(value), keys, panel, midi);
        } else {
            release(k, midi);
        }
        states[k] = state;
        keys.descriptor(QwertyGroup::assignmentItem(k)).setKeyState(state);
    }
}

void KeyboardEngine::press(int key, int32_t assignment, QwertyGroup& keys, const PanelGroup& panel,
                           MidiOutput& midi) {
    switch (assignment) {
    case groups::kAssignSustain:
        midi.sendToTarget(kTargetSustain, 127.0, Path::kAudioThread);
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
    default:
        break;
    }
    if (assignment < 0) {
        pressed[key] = Press::kNothing;
        return;
    }
    int32_t velocity = panel.velocity();
    if (const int32_t offset = midi.velocityOffset(); offset != 0) {
        velocity = groups::clampInt(groups::addSaturated(velocity, offset), 0, 127);
    }
    // Wrapping arithmetic: a saturated assignment from a hostile host must not overflow.
    const auto note =
        static_cast<int32_t>(static_cast<uint32_t>(assignment) + static_cast<uint32_t>(up + down) +
                             static_cast<uint32_t>(panel.transpose()));
    notes[key] = note;
    keys.descriptor(QwertyGroup::assignmentItem(key))
        .pressedNote.store(note, std::memory_order_relaxed);
    pressed[key] = Press::kNote;
    midi.sendNote(note, velocity, Path::kAudioThread);
}

void KeyboardEngine::release(int key, MidiOutput& midi) {
    switch (pressed[key]) {
    case Press::kNote:
        midi.sendNote(notes[key], 0, Path::kAudioThread);
        break;
    case Press::kSustain:
        midi.sendToTarget(kTargetSustain, 0.0, Path::kAudioThread);
        break;
    case Press::kOctaveDown:
        down = 0;
        break;
    case Press::kOctaveUp:
        up = 0;
        break;
    case Press::kNothing:
        break;
    }
    pressed[key] = Press::kNothing;
}

} // namespace engine
