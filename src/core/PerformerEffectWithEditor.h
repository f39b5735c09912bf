// The object the module entry creates: the plug-in with its editor. It adds nothing to the
// plug-in but the editor, and passes every stored parameter change on to it, so that an open
// editor shows host automation.
//
// Threads: as PerformerEffect; setParameter may run on any host thread.
#pragma once

#include "core/PerformerEffect.h"
#include "platform/HostCallQueue.h"

#include <memory>

namespace editor {
class PerformerEditor;
}

namespace core {

class PerformerEffectWithEditor : public PerformerEffect {
public:
    explicit PerformerEffectWithEditor(vst::HostCallback host);
    ~PerformerEffectWithEditor() override;

    void setParameter(int32_t index, float value) override;
    // effEditIdle, effEditOpen and effEditClose also hand the host the editor's kept calls,
    // after the editor's own work, with no lock of ours held.
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;

    // For a host reached through the VST 2.x callback: the editor's calls to it that are made
    // on the platform's window thread or under the window lock (automation, gestures, display
    // updates) are kept and made at the host's next idle (see platform/HostCallQueue.h).
    void keepEditorCallsForIdle();

    // Raised by the constructor when the editor could not be created.
    bool outOfMemory() const { return editorFailed; }
    // Null when the editor could not be created.
    editor::PerformerEditor* performerEditor() const { return view; }

protected:
    bool keepHostCall(int32_t opcode, int32_t index, intptr_t value, float opt) override;

private:
    static void deliverKept(void* owner, const platform::HostCall& call);

    std::shared_ptr<platform::HostCallQueue> keptCalls; // null: every call made at once
    editor::PerformerEditor* view = nullptr;            // owned by the effect base, as its editor
    bool editorFailed = false;
};

} // namespace core
