// Key learning and the on-screen piano's keys, the same for every model: a pressed piano key
// shows pressed through host automation of its sections and gives its note to the computer
// key selected for learning; an assignment button gives that key its special code.
#include "core/PerformerModel.h"

#include "core/ParamIndex.h"
#include "groups/NoteText.h"
#include "groups/PianoGroup.h"

namespace core {

using groups::QwertyGroup;

void PerformerModel::learnNote(int32_t note) {
    const int key = qwertyGroup().selectedKey.exchange(-1);
    if (key < 0 || key >= QwertyGroup::kKeyCount) {
        return;
    }
    const int item = QwertyGroup::assignmentItem(key);
    // Written straight into the live value: the host is not told of the assignment.
    qwertyGroup().setValue(item, static_cast<float>(note));
    char text[groups::kNoteTextSize];
    groups::noteText(note, text);
    qwertyGroup().descriptor(item).setName(text);
    finishLearning(key);
}

void PerformerModel::learnFromButton(int32_t tag) {
    const groups::ParamDescriptor* button = parameterDescriptor(tag);
    if (!button) {
        return;
    }
    const int key = qwertyGroup().selectedKey.exchange(-1);
    if (key < 0 || key >= QwertyGroup::kKeyCount) {
        return;
    }
    const int item = QwertyGroup::assignmentItem(key);
    qwertyGroup().setValue(item, static_cast<float>(button->specialAssignment()));
    qwertyGroup().descriptor(item).setName(button->text);
    finishLearning(key);
}

void PerformerModel::finishLearning(int key) {
    setParameterAutomated(kQwertyFirst + key, 0.0f);
    repaintKey(key);
}

void PerformerModel::repaintKey(int key) {
    const groups::ParamDescriptor& d = qwertyGroup().descriptor(key);
    platform::invalidateRect(getEditorWindow(), {d.x, d.y, d.x + d.width + 1, d.y + d.height + 1},
                             false);
}

void PerformerModel::highlightNote(int32_t note, bool on) {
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

} // namespace core
