// The on-screen piano and key learning: a pressed piano key sounds at velocity 127, shows
// pressed through host automation of its sections, and gives its note to the computer key
// selected for learning; an assignment button gives that key its special code.
#include "core/PerformerEffect.h"

#include "groups/NoteText.h"

namespace core {

using groups::QwertyGroup;

void PerformerEffect::learnNote(int32_t note) {
    const int key = qwerty.selectedKey.exchange(-1);
    if (key < 0 || key >= QwertyGroup::kKeyCount) {
        return;
    }
    const int item = QwertyGroup::assignmentItem(key);
    // Written straight into the live value: the host is not told of the assignment.
    qwerty.setValue(item, static_cast<float>(note));
    char text[groups::kNoteTextSize];
    groups::noteText(note, text);
    qwerty.descriptor(item).setName(text);
    finishLearning(key);
}

void PerformerEffect::learnFromButton(int32_t tag) {
    const groups::ParamDescriptor* button = parameterDescriptor(tag);
    if (!button) {
        return;
    }
    const int key = qwerty.selectedKey.exchange(-1);
    if (key < 0 || key >= QwertyGroup::kKeyCount) {
        return;
    }
    const int item = QwertyGroup::assignmentItem(key);
    qwerty.setValue(item, static_cast<float>(button->specialAssignment()));
    qwerty.descriptor(item).setName(button->text);
    finishLearning(key);
}

void PerformerEffect::finishLearning(int key) {
    setParameterAutomated(kQwertyFirst + key, 0.0f);
    repaintKey(key);
}

void PerformerEffect::repaintKey(int key) {
    const groups::ParamDescriptor& d = qwerty.descriptor(key);
    platform::invalidateRect(getEditorWindow(), {d.x, d.y, d.x + d.width + 1, d.y + d.height + 1},
                             false);
}

void PerformerEffect::highlightNote(int32_t note, bool on) {
    using groups::PianoGroup;
    const int32_t t = note - PianoGroup::kLowestNote;
    if (t < 0 || t >= PianoGroup::kUpperCount) {
        return;
    }
    const float v = on ? 1.0f : 0.0f;
    const int white = PianoGroup::whitePosition(t % 12);
    if (white != -1) {
        setParameterAutomated(PianoGroup::kLowerFirst + 7 * (t / 12) + white, v);
    }
    setParameterAutomated(t, v);
}

void PerformerEffect::pianoNoteOn(int32_t note) {
    if (qwerty.selectedKey.load() != -1) {
        learnNote(note);
    }
    highlightNote(note, true);
    midi.sendNote(note, 127, engine::Path::kQueued);
}

void PerformerEffect::pianoNoteOff(int32_t note) {
    highlightNote(note, false);
    midi.sendNote(note, 0, engine::Path::kQueued);
}

} // namespace core
