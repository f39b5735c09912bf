// The VST 2.x edition's host link: what the core tells its host becomes host callbacks. A
// block of MIDI is one audioMasterProcessEvents call, every message at deltaFrames 0.
#include "core/PerformerEffect.h"

namespace core {

void PerformerEffect::setParameterAutomated(int32_t index, float value) {
    setParameter(index, value);
    parameterEdited(index, value);
}

bool PerformerEffect::sendMidi(const engine::MidiMessage* messages, int32_t count) {
    // The record holds the most that MidiOutput hands over at once; should more come, the
    // rest follows in another call, in order.
    bool accepted = true;
    for (int32_t i = 0; i < count; ++i) {
        const engine::MidiMessage& m = messages[i];
        if (!vstEvents.add(m.status, m.data1, m.data2)) {
            accepted = sendVstEventsToHost(vstEvents.take()) && accepted;
            vstEvents.add(m.status, m.data1, m.data2);
        }
    }
    return sendVstEventsToHost(vstEvents.take()) && accepted;
}

void PerformerEffect::parameterEdited(int32_t index, float value) {
    callHost(vst::audioMasterAutomate, index, 0, nullptr, value);
}

void PerformerEffect::beginGesture(int32_t index) {
    beginEdit(index);
}

void PerformerEffect::endGesture(int32_t index) {
    endEdit(index);
}

void PerformerEffect::parameterNamesChanged() {
    callHost(vst::audioMasterUpdateDisplay);
}

} // namespace core
