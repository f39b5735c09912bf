#include "vst2/PerformerEdition.h"

#include "editor/PerformerEditor.h"
#include "groups/ParamDescriptor.h"
#include "platform/EventLoop.h"
#include "platform/HostText.h"
#include "vst2/KitEditorAdapter.h"

#include <cstring>
#include <new>

namespace vst {

namespace {

// The capabilities this plug-in confirms; every other text answers -1.
constexpr const char* kCapabilities[] = {
    "sendVstEvents",       "sendVstMidiEvent",   "receiveVstEvents",
    "receiveVstMidiEvent", "receiveVstTimeInfo", "conformsToWindowRules",
};

} // namespace

PerformerEdition::PerformerEdition(HostCallback host)
    : AudioEffectX(host, core::kNumPrograms, core::kNumParams),
      plugin(host ? static_cast<engine::HostLink*>(this) : nullptr) {
    if (host) {
        setNumInputs(0);
        setNumOutputs(0);
        setFlag(effFlagsCanReplacing, true);
        setFlag(effFlagsHasVu, false);
        setFlag(effFlagsHasClip, false);
        setFlag(effFlagsIsSynth, true);
    }
    setUniqueID(core::kPluginUniqueId);
    try {
        auto made =
            std::make_unique<editor::PerformerEditor>(plugin, static_cast<kit::EditorHost*>(this));
        view = made.get();
        // Registers itself as this effect's editor; the effect base deletes it, and the
        // editor with it.
        new KitEditorAdapter(this, std::move(made));
        plugin.setValueView(view);
    } catch (const std::bad_alloc&) {
        view = nullptr;
        editorFailed = true;
    }
}

PerformerEdition::~PerformerEdition() {
    // The editor outlives the core (the effect base deletes it last), so a window still open
    // is closed while the controls can still reach the plug-in.
    if (view) {
        view->close();
    }
    plugin.setValueView(nullptr);
    if (keptCalls) {
        keptCalls->deliver(); // the gestures the close ended
        keptCalls->close();
    }
    // The host may have closed the last editor from the window thread (inside a call it was
    // given there): that thread is let finish before the library can go.
    platform::finishWindowThread();
}

void PerformerEdition::keepEditorCallsForIdle() {
    if (!keptCalls) {
        keptCalls = platform::HostCallQueue::create(&deliverKept, this);
    }
}

bool PerformerEdition::keepHostCall(int32_t opcode, int32_t index, intptr_t, float opt) {
    if (!keptCalls || !(platform::onWindowThread() || platform::windowLockHeld())) {
        return false;
    }
    switch (opcode) {
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
        keptCalls->record({opcode, index, opt});
        return true;
    default:
        return false;
    }
}

void PerformerEdition::deliverKept(void* owner, const platform::HostCall& call) {
    auto* self = static_cast<PerformerEdition*>(owner);
    if (self && self->host) {
        self->host(&self->cEffect, call.what, call.index, 0, nullptr, call.value);
    }
}

intptr_t PerformerEdition::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                      float opt) {
    const bool editorCall =
        opcode == effEditIdle || opcode == effEditOpen || opcode == effEditClose;
    if (!keptCalls || !editorCall) {
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
    // Kept for the call (the host may close this instance from inside one it is given).
    const std::shared_ptr<platform::HostCallQueue> calls = keptCalls;
    if (opcode == effEditIdle) {
        calls->hostIdles();
    }
    calls->deliver(); // what the window thread kept since the last idle comes first
    if (calls->isClosed()) {
        return 0; // the host closed this instance from inside one of them
    }
    const intptr_t answer = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    calls->deliver();
    return answer;
}

// The core's host link.

bool PerformerEdition::sendMidi(const engine::MidiMessage* messages, int32_t count) {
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

void PerformerEdition::parameterEdited(int32_t index, float value) {
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void PerformerEdition::beginGesture(int32_t index) {
    beginEdit(index);
}

void PerformerEdition::endGesture(int32_t index) {
    endEdit(index);
}

void PerformerEdition::parameterNamesChanged() {
    callHost(audioMasterUpdateDisplay);
}

void PerformerEdition::idleHost() {
    hostIdle();
}

// The dispatcher's operations.

void PerformerEdition::setParameter(int32_t index, float value) {
    plugin.setParameter(index, value);
}

float PerformerEdition::getParameter(int32_t index) {
    return plugin.getParameter(index);
}

void PerformerEdition::processReplacing(float**, float**, int32_t sampleFrames) {
    plugin.processReplacing(sampleFrames);
}

void PerformerEdition::setProgram(int32_t program) {
    plugin.setProgram(program);
}

int32_t PerformerEdition::getProgram() {
    return plugin.getProgram();
}

void PerformerEdition::setProgramName(const char* name) {
    plugin.setProgramName(name);
}

void PerformerEdition::getProgramName(char* name) {
    plugin.getProgramName(name);
}

void PerformerEdition::copyHostText(char* target, const char* text) {
    // A layout's legends may be any character: the host reads them in its own encoding.
    char converted[groups::kDescriptorTextSize];
    platform::toHostText(text, converted, groups::kDescriptorTextSize);
    copyText(target, converted, kMaxParamTextLength);
}

void PerformerEdition::getParameterName(int32_t index, char* text) {
    char name[groups::kDescriptorTextSize];
    plugin.getParameterName(index, name);
    copyHostText(text, name);
}

void PerformerEdition::getParameterLabel(int32_t index, char* label) {
    char text[groups::kDescriptorTextSize];
    plugin.getParameterLabel(index, text);
    copyHostText(label, text);
}

void PerformerEdition::getParameterDisplay(int32_t index, char* text) {
    if (!text) {
        return;
    }
    if (!plugin.findGroup(index).group) {
        text[0] = '\0';
        return;
    }
    float2string(plugin.getParameter(index), text);
}

void PerformerEdition::setSampleRate(float rate) {
    AudioEffectX::setSampleRate(rate);
    plugin.setSampleRate(rate);
}

void PerformerEdition::suspend() {
    plugin.suspend();
}

void PerformerEdition::resume() {
    plugin.resume();
    wantEvents();
}

int32_t PerformerEdition::processEvents(VstEvents*) {
    return 1;
}

bool PerformerEdition::getProgramNameIndexed(int32_t, int32_t index, char* text) {
    return plugin.getProgramNameIndexed(index, text);
}

bool PerformerEdition::copyProgram(int32_t destination) {
    return plugin.copyProgram(destination);
}

bool PerformerEdition::getEffectName(char* name) {
    copyText(name, "Zabrin", kMaxEffectNameLength);
    return true;
}

bool PerformerEdition::getVendorString(char* text) {
    copyText(text, "Ovindu", kMaxVendorTextLength);
    return true;
}

bool PerformerEdition::getProductString(char* text) {
    copyText(text, "Zabrin VST", kMaxVendorTextLength);
    return true;
}

int32_t PerformerEdition::canDo(const char* text) {
    for (const char* capability : kCapabilities) {
        if (std::strcmp(text, capability) == 0) {
            return 1;
        }
    }
    return -1;
}

} // namespace vst
