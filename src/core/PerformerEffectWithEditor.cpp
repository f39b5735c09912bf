#include "core/PerformerEffectWithEditor.h"

#include "editor/PerformerEditor.h"
#include "platform/EventLoop.h"

#include <new>

namespace core {

PerformerEffectWithEditor::PerformerEffectWithEditor(vst::HostCallback host)
    : PerformerEffect(host) {
    setUniqueID(kPluginUniqueId);
    try {
        // Registers itself as this effect's editor; the effect base deletes it.
        view = new editor::PerformerEditor(*this);
    } catch (const std::bad_alloc&) {
        editorFailed = true;
    }
}

PerformerEffectWithEditor::~PerformerEffectWithEditor() {
    // The editor outlives this object's groups (the effect base deletes it last), so a window
    // still open is closed while the controls can still reach the plug-in.
    if (view) {
        view->close();
    }
    if (keptCalls) {
        keptCalls->deliver(); // the gestures the close ended
        keptCalls->close();
    }
    // The host may have closed the last editor from the window thread (inside a call it was
    // given there): that thread is let finish before the library can go.
    platform::finishWindowThread();
}

void PerformerEffectWithEditor::keepEditorCallsForIdle() {
    if (!keptCalls) {
        keptCalls = platform::HostCallQueue::create(&deliverKept, this);
    }
}

bool PerformerEffectWithEditor::keepHostCall(int32_t opcode, int32_t index, intptr_t, float opt) {
    if (!keptCalls || !(platform::onWindowThread() || platform::windowLockHeld())) {
        return false;
    }
    switch (opcode) {
    case vst::audioMasterAutomate:
    case vst::audioMasterBeginEdit:
    case vst::audioMasterEndEdit:
    case vst::audioMasterUpdateDisplay:
        keptCalls->record({opcode, index, opt});
        return true;
    default:
        return false;
    }
}

void PerformerEffectWithEditor::deliverKept(void* owner, const platform::HostCall& call) {
    auto* self = static_cast<PerformerEffectWithEditor*>(owner);
    if (self && self->host) {
        self->host(&self->cEffect, call.what, call.index, 0, nullptr, call.value);
    }
}

intptr_t PerformerEffectWithEditor::dispatcher(int32_t opcode, int32_t index, intptr_t value,
                                               void* ptr, float opt) {
    const bool editorCall =
        opcode == vst::effEditIdle || opcode == vst::effEditOpen || opcode == vst::effEditClose;
    if (!keptCalls || !editorCall) {
        return PerformerEffect::dispatcher(opcode, index, value, ptr, opt);
    }
    // Kept for the call (the host may close this instance from inside one it is given).
    const std::shared_ptr<platform::HostCallQueue> calls = keptCalls;
    if (opcode == vst::effEditIdle) {
        calls->hostIdles();
    }
    calls->deliver(); // what the window thread kept since the last idle comes first
    if (calls->isClosed()) {
        return 0; // the host closed this instance from inside one of them
    }
    const intptr_t answer = PerformerEffect::dispatcher(opcode, index, value, ptr, opt);
    calls->deliver();
    return answer;
}

void PerformerEffectWithEditor::setParameter(int32_t index, float value) {
    PerformerEffect::setParameter(index, value);
    if (view) {
        view->setParameter(index, value);
    }
}

} // namespace core
